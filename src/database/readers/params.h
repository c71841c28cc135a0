// Parameter ids and their accessors.
//
// Every numeric or string property of a printer or of the user's settings has an id; the name of
// the id is its key in the printer database (and, for a device parameter, the name of the value
// saved in the printer's registry data):
//   1 to 46     escape sequences      [Escapes]      escape pool (GetEscape)
//   100 to 127  printed object values  (none)         names only (ParamName)
//   200 to 260  printer constants     [ConstParams]  datConstLong
//   300 to 365  device parameters     [Defaults]     datDefLong; current values: datDevLong
//   400 to 405  derived values        (computed)     datDevLong, datConstLong
//   500 to 505  printer strings       [ConstParams]  datConstString
//   600 to 654  feature limits        [QuorInfo]     datQuorLong
#pragma once

#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

// A row of a name table.
typedef struct _ParamEntry {
  LONG id;
  LPCSTR name;
} ParamEntry;

#define PARAM_END_ID (-1)       // id of the end row of ParamNames, StringNames and QuorNames
#define ESC_NAME_COUNT 46       // EscNames has exactly 46 rows and no end row
#define PARAM_UNKNOWN 32767     // an unknown device parameter reads as this
#define PARAM_UNKNOWN_NAME "<UNKNOWN>"

// The name tables, row by row in table order: X(id, name). Each list makes both its table and
// the ids' names in the enumerations below, so a name and its row cannot drift apart. An id's
// name in code is its database key behind P_ (E_ for an escape).
#define ESCAPE_NAME_ROWS(X) \
  X(1, StartDoc) X(2, EndDoc) X(3, StartPage) X(4, EndPage) X(5, MoveTo) X(6, DlGrStart) \
  X(7, DlGrEnd) X(8, DlGrRecall) X(9, DlGrDelete) X(10, DlGrLine) X(11, Inverse) X(12, HorzLine) \
  X(13, VertLine) X(14, Rect) X(15, PDF417) X(16, Barcode) X(17, Text) X(18, MCText) \
  X(19, GrStart) X(20, GrEnd) X(21, GrLine) X(22, ClearPrinter) X(23, OverlayStart) \
  X(24, OverlayEnd) X(25, OverlayRecall) X(26, MCFormat) X(27, MCStatus) X(28, DlFontStart) \
  X(29, DlFontEnd) X(30, DlFontDelete) X(31, DlCharHeader) X(32, DlCharData) X(33, DlCharLine) \
  X(34, DlCharEnd) X(35, TestPrint) X(36, String1) X(37, String2) X(38, String3) X(39, String4) \
  X(40, String5) X(41, String6) X(42, String7) X(43, String8) X(44, String9) X(45, String10) \
  X(46, Variable)

#define PARAM_NAME_ROWS(X) \
  X(100, x) X(101, y) X(102, width) X(103, height) X(104, Size) X(105, ID) X(106, Rot) \
  X(107, xExp) X(108, yExp) X(109, pitch) X(110, CountStart) X(111, CountStep) X(112, CountNum) \
  X(113, xThick) X(114, yThick) X(115, PDFsecurity) X(116, PDFcolumns) X(117, PDFrows) \
  X(118, Codepage) X(120, loRat) X(121, hiRat) X(119, Flag) X(122, MCID) X(123, CharNum) \
  X(124, offset) X(125, QRModel) X(126, QRCorrection) X(127, QRMask) X(200, Pause) \
  X(201, MinWidth) X(202, MaxWidth) X(203, MinHeight) X(204, MaxHeight) X(205, LeftMargin) \
  X(206, RightMargin) X(207, TopMargin) X(208, BottomMargin) X(209, MaxCopies) X(210, Download) \
  X(211, InvertGr) X(212, Optimize) X(213, TopDown) X(214, FontTopPos) X(215, HWRotPage) \
  X(216, HWRotGR) X(217, HWRotFont) X(218, PageOffset) X(219, CutEnabled) X(220, CutValue) \
  X(221, CutMultiply) X(222, MinHBlockSize) X(223, MinVBlockSize) X(224, MinBuffer) \
  X(225, FontBuffer) X(226, HumanBC) X(227, AdvancedDlg) X(228, AboutDlg) X(229, PrinterType) \
  X(230, NumFonts) X(231, HBoxRes) X(232, HOffsetPoint) X(233, HOffsetIncrement) \
  X(234, HOffsetDelta) X(235, HPixPerBox) X(236, VBoxRes) X(237, VOffsetPoint) \
  X(238, VOffsetIncrement) X(239, VOffsetDelta) X(240, VPixPerBox) X(241, UseDrawMode) \
  X(242, UseRibbonSaver) X(243, UseBarDlg) X(244, HDPIRatio) X(245, VDPIRatio) X(246, UseVector) \
  X(247, SubstLines) X(248, NumZeros) X(249, SpoolMode) X(250, FontDivisor) X(251, RotateOrient) \
  X(252, Version) X(253, UseSameID) X(254, BiDir) X(255, DirectPrintOnly) X(256, DeleteGr) \
  X(257, CPSupport) X(258, NumFontsCP) X(259, NumFontsNoCP) X(260, TCSupport) X(401, FreeMem) \
  X(400, PageNum) X(402, DefaultModule) X(404, UseOverlay) X(405, Overlay) X(300, PageWidth) \
  X(301, PageHeight) X(302, HDPI) X(303, VDPI) X(304, Orientation) X(305, Quantity) \
  X(306, Cutter) X(307, BatchCut) X(308, Darkness) X(309, Speed) X(403, MemorySize) \
  X(310, SensorType) X(311, GapLen) X(312, GapOffset) X(313, RibbonSaver) X(314, FormEdge) \
  X(316, PeelOff) X(315, PaperOut) X(317, FormLength) X(318, ContinuousForm) X(319, DrawMode) \
  X(320, SlashedZero) X(321, ImmediatePrint) X(322, XOffset) X(323, YOffset) X(324, UnitMM) \
  X(325, MCSlotType1) X(326, MCSlotType2) X(327, MCSlotType3) X(328, MCSlotType4) \
  X(329, MCSlotSize1) X(330, MCSlotSize2) X(331, MCSlotSize3) X(332, MCSlotSize4) \
  X(333, CutterTime) X(334, DualBuffer) X(335, PrintMode) X(336, MediaType) X(337, PauseLabel) \
  X(338, GroupCount) X(339, CPDefault) X(340, CPSel0) X(341, CPSel1) X(342, CPSel2) \
  X(343, CPSel3) X(344, CPSel4) X(345, CPSel5) X(346, CPSel6) X(347, CPSel7) X(348, CPSel8) \
  X(349, CPSel9) X(350, CPSel10) X(351, CPSel11) X(352, CPSel12) X(353, CPSel13) X(354, CPSel14) \
  X(355, CPSel15) X(356, TCSel0) X(357, TCSel1) X(358, TCSel2) X(359, TCSel3) X(360, TCSel4) \
  X(361, TCSel5) X(362, TCSel6) X(363, TCSel7) X(364, TCSel8) X(365, TCSel9)

#define STRING_NAME_ROWS(X) \
  X(500, DarknessLimits) X(501, SpeedLimits) X(502, SpeedUnit) X(503, MCXExp) X(504, MCYExp) \
  X(505, DeviceName) X(656, Data)

#define QUOR_NAME_ROWS(X) \
  X(600, IncEnabled) X(601, IncMaxStep) X(602, IncMaxCount) X(603, IncMaxElements) \
  X(604, IncMaxLength) X(605, FntEnabled) X(606, FntHWInc) X(607, FntXYIndep) \
  X(608, FntPitchExpands) X(609, BarEnabled) X(610, BarHWInc) X(611, BarMaxCount) \
  X(612, BarTopPos) X(613, BoxEnabled) X(614, BoxMinWidth) X(615, BoxMinHeight) \
  X(616, BoxMaxWidth) X(617, BoxMaxHeight) X(618, BoxMaxThickX) X(619, BoxMaxThickY) \
  X(620, LnEnabled) X(621, LnMinWidth) X(622, LnMinHeight) X(623, LnMaxWidth) \
  X(624, LnMaxHeight) X(625, LnMaxThick) X(626, InvEnabled) X(627, InvMinWidth) \
  X(628, InvMinHeight) X(629, InvMaxWidth) X(630, InvMaxHeight) X(631, GrEnabled) \
  X(632, GrMaxCount) X(633, ClkEnabled) X(634, ExpEnabled) X(635, MCFontEnabled) \
  X(636, MCGraphEnabled) X(637, MCFormEnabled) X(638, MCFontDel) X(639, MCGraphDel) \
  X(640, MCFormDel) X(641, MCCharLower) X(642, MCCharUpper) X(643, MCMaxFonts) \
  X(644, MCMaxGraphs) X(645, MCHasStatus) X(646, MCMaxExpansions) X(647, MCRotFlag) \
  X(648, MCHMirror) X(649, MCVMirror) X(650, MCFntHWInc) X(651, MCFntXYIndep) \
  X(652, MCFntPitchExpands) X(653, MCFntMinPitch) X(654, MCFntMaxPitch)

extern const ParamEntry EscNames[ESC_NAME_COUNT];
extern const ParamEntry ParamNames[];   // 161 rows and the end row
extern const ParamEntry StringNames[];  // 7 rows and the end row
extern const ParamEntry QuorNames[];    // 55 rows and the end row

#define PARAM_ID_ENUMERATOR(id, name) P_##name = id,
#define ESCAPE_ID_ENUMERATOR(id, name) E_##name = id,

// Escape ids.
enum EscapeId : LONG { ESCAPE_NAME_ROWS(ESCAPE_ID_ENUMERATOR) };

// Parameter ids: printed object values, printer constants, device parameters, derived values,
// printer strings and feature limits.
enum ParamId : LONG {
  PARAM_NAME_ROWS(PARAM_ID_ENUMERATOR)
  STRING_NAME_ROWS(PARAM_ID_ENUMERATOR)
  QUOR_NAME_ROWS(PARAM_ID_ENUMERATOR)
};

#undef PARAM_ID_ENUMERATOR
#undef ESCAPE_ID_ENUMERATOR

// Names: "<UNKNOWN>" for an id not in the table.
LPCSTR ParamName(LONG id);
LPCSTR StringName(LONG id);
LPCSTR EscapeName(LONG id);

// Printer constants 200 to 260; 404 UseOverlay: 1 when a slot's type has SLOT_TYPE_OVERLAY.
// Null record or any other id: 0.
LONG datConstLong(const PrnData* prn, LONG id);
// Copies printer string 500 to 505 into `buffer` and returns its length; 0 and nothing copied
// for a null record or buffer, another id, or a string that does not fit with its terminator.
LONG datConstString(const PrnData* prn, LPSTR buffer, LONG size, LONG id);
// Default of device parameter 300 to 365; any other id (or no record): 32767.
LONG datDefLong(const PrnData* prn, LONG id);
// Feature limit 600 to 654; null record or any other id: 0.
LONG datQuorLong(const PrnData* prn, LONG id);

// Current value of a device parameter or derived value in the device mode. An unknown id reads
// as 32767. A value the record does not hold (no device mode, or a field beyond the record's
// dmSize + dmDriverExtra) reads as 0. PageWidth and PageHeight read whole from the private
// parameter while the public field still shows it, else from the public field.
LONG datDevLong(const THDEVMODE* dm, LONG id);
// Stores a device parameter 300 to 365 (and its public field for 300 to 305). Other ids, and
// fields beyond the record's claimed size, are left alone. The public paper width and length
// hold a label size held to their 16 bits (PublicLength).
void datSetDevLong(THDEVMODE* dm, LONG id, LONG value);
// A length as the 16-bit public fields can show it: held to -32768..32767.
constexpr LONG PublicLength(LONG value) { return value > 32767 ? 32767 : value < -32768 ? -32768 : value; }

// First slot 0 to 3 whose type mask (record) / MCSlotTypeN (device mode) shares a bit with
// `mask`; -1 when none or no record.
LONG GetModule(const PrnData* prn, LONG mask);
LONG GetDefaultModule(const THDEVMODE* dm, LONG mask);
// The slot record, null outside 0 to 3 or without a record.
SlotInfo* GetSlotInfo(PrnData* prn, LONG slot);
const SlotInfo* GetSlotInfo(const PrnData* prn, LONG slot);

// Number list ("1,3,5..7"): sets all `capacity` values to `fill`, stores at most capacity - 1
// numbers and returns how many; -1 on a syntax error (the numbers stored so far stay).
LONG load_limits(LPCSTR text, LONG* values, LONG capacity, LONG fill);

// Longest label in tenths of a millimetre for the printer and the device mode's slot settings;
// 1000 without a record or device mode.
LONG datMaxHeight(const PrnData* prn, const THDEVMODE* dm);

#define DU_DOTS_TO_TENTHS 1  // dots to tenths of a millimetre
#define DU_TENTHS_TO_DOTS 2  // tenths of a millimetre to dots
// Converts a length with the device mode's vertical resolution (VDPI), rounding by half the
// resolution. 0 when the resolution is 0 or the direction is not one of the two above.
DWORD DUConvert(const THDEVMODE* dm, DWORD value, LONG direction);

// Expansion list from a number list: at most 13 factors, 255 in every remaining position of the
// 15. 1, or 0 (list untouched) when the text is not a valid number list.
BOOL GetExpansions(BYTE* list, LPCSTR text);
// GetExpansions of the key's value (at most 127 characters); 0 when the key is missing.
BOOL ReadDATExpansions(LPCSTR section, BYTE* list, LPCSTR key, DatSource src);
// Character set bitmap (CHARSET_BITMAP_SIZE bytes) from a number list of codes; codes 10 and 13
// are always allowed, codes outside 0 to 255 are ignored.
void FillFormatTable(BYTE* bitmap, LPCSTR text);
