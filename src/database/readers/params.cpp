// Parameter names, the accessors that map a parameter id to its storage in the printer data
// record or the device mode, number lists, and the few values derived from them.
#include "database/readers/params.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "database/store/text.h"

const ParamEntry EscNames[ESC_NAME_COUNT] = {
    {1, "StartDoc"}, {2, "EndDoc"}, {3, "StartPage"}, {4, "EndPage"}, {5, "MoveTo"},
    {6, "DlGrStart"}, {7, "DlGrEnd"}, {8, "DlGrRecall"}, {9, "DlGrDelete"}, {10, "DlGrLine"},
    {11, "Inverse"}, {12, "HorzLine"}, {13, "VertLine"}, {14, "Rect"}, {15, "PDF417"},
    {16, "Barcode"}, {17, "Text"}, {18, "MCText"}, {19, "GrStart"}, {20, "GrEnd"}, {21, "GrLine"},
    {22, "ClearPrinter"}, {23, "OverlayStart"}, {24, "OverlayEnd"}, {25, "OverlayRecall"},
    {26, "MCFormat"}, {27, "MCStatus"}, {28, "DlFontStart"}, {29, "DlFontEnd"},
    {30, "DlFontDelete"}, {31, "DlCharHeader"}, {32, "DlCharData"}, {33, "DlCharLine"},
    {34, "DlCharEnd"}, {35, "TestPrint"}, {36, "String1"}, {37, "String2"}, {38, "String3"},
    {39, "String4"}, {40, "String5"}, {41, "String6"}, {42, "String7"}, {43, "String8"},
    {44, "String9"}, {45, "String10"}, {46, "Variable"},
};

const ParamEntry ParamNames[] = {
    {100, "x"}, {101, "y"}, {102, "width"}, {103, "height"}, {104, "Size"}, {105, "ID"},
    {106, "Rot"}, {107, "xExp"}, {108, "yExp"}, {109, "pitch"}, {110, "CountStart"},
    {111, "CountStep"}, {112, "CountNum"}, {113, "xThick"}, {114, "yThick"}, {115, "PDFsecurity"},
    {116, "PDFcolumns"}, {117, "PDFrows"}, {118, "Codepage"}, {120, "loRat"}, {121, "hiRat"},
    {119, "Flag"}, {122, "MCID"}, {123, "CharNum"}, {124, "offset"}, {125, "QRModel"},
    {126, "QRCorrection"}, {127, "QRMask"}, {200, "Pause"}, {201, "MinWidth"}, {202, "MaxWidth"},
    {203, "MinHeight"}, {204, "MaxHeight"}, {205, "LeftMargin"}, {206, "RightMargin"},
    {207, "TopMargin"}, {208, "BottomMargin"}, {209, "MaxCopies"}, {210, "Download"},
    {211, "InvertGr"}, {212, "Optimize"}, {213, "TopDown"}, {214, "FontTopPos"}, {215, "HWRotPage"},
    {216, "HWRotGR"}, {217, "HWRotFont"}, {218, "PageOffset"}, {219, "CutEnabled"},
    {220, "CutValue"}, {221, "CutMultiply"}, {222, "MinHBlockSize"}, {223, "MinVBlockSize"},
    {224, "MinBuffer"}, {225, "FontBuffer"}, {226, "HumanBC"}, {227, "AdvancedDlg"},
    {228, "AboutDlg"}, {229, "PrinterType"}, {230, "NumFonts"}, {231, "HBoxRes"},
    {232, "HOffsetPoint"}, {233, "HOffsetIncrement"}, {234, "HOffsetDelta"}, {235, "HPixPerBox"},
    {236, "VBoxRes"}, {237, "VOffsetPoint"}, {238, "VOffsetIncrement"}, {239, "VOffsetDelta"},
    {240, "VPixPerBox"}, {241, "UseDrawMode"}, {242, "UseRibbonSaver"}, {243, "UseBarDlg"},
    {244, "HDPIRatio"}, {245, "VDPIRatio"}, {246, "UseVector"}, {247, "SubstLines"},
    {248, "NumZeros"}, {249, "SpoolMode"}, {250, "FontDivisor"}, {251, "RotateOrient"},
    {252, "Version"}, {253, "UseSameID"}, {254, "BiDir"}, {255, "DirectPrintOnly"},
    {256, "DeleteGr"}, {257, "CPSupport"}, {258, "NumFontsCP"}, {259, "NumFontsNoCP"},
    {260, "TCSupport"}, {401, "FreeMem"}, {400, "PageNum"}, {402, "DefaultModule"},
    {404, "UseOverlay"}, {405, "Overlay"}, {300, "PageWidth"}, {301, "PageHeight"}, {302, "HDPI"},
    {303, "VDPI"}, {304, "Orientation"}, {305, "Quantity"}, {306, "Cutter"}, {307, "BatchCut"},
    {308, "Darkness"}, {309, "Speed"}, {403, "MemorySize"}, {310, "SensorType"}, {311, "GapLen"},
    {312, "GapOffset"}, {313, "RibbonSaver"}, {314, "FormEdge"}, {316, "PeelOff"},
    {315, "PaperOut"}, {317, "FormLength"}, {318, "ContinuousForm"}, {319, "DrawMode"},
    {320, "SlashedZero"}, {321, "ImmediatePrint"}, {322, "XOffset"}, {323, "YOffset"},
    {324, "UnitMM"}, {325, "MCSlotType1"}, {326, "MCSlotType2"}, {327, "MCSlotType3"},
    {328, "MCSlotType4"}, {329, "MCSlotSize1"}, {330, "MCSlotSize2"}, {331, "MCSlotSize3"},
    {332, "MCSlotSize4"}, {333, "CutterTime"}, {334, "DualBuffer"}, {335, "PrintMode"},
    {336, "MediaType"}, {337, "PauseLabel"}, {338, "GroupCount"}, {339, "CPDefault"},
    {340, "CPSel0"}, {341, "CPSel1"}, {342, "CPSel2"}, {343, "CPSel3"}, {344, "CPSel4"},
    {345, "CPSel5"}, {346, "CPSel6"}, {347, "CPSel7"}, {348, "CPSel8"}, {349, "CPSel9"},
    {350, "CPSel10"}, {351, "CPSel11"}, {352, "CPSel12"}, {353, "CPSel13"}, {354, "CPSel14"},
    {355, "CPSel15"}, {356, "TCSel0"}, {357, "TCSel1"}, {358, "TCSel2"}, {359, "TCSel3"},
    {360, "TCSel4"}, {361, "TCSel5"}, {362, "TCSel6"}, {363, "TCSel7"}, {364, "TCSel8"},
    {365, "TCSel9"}, {PARAM_END_ID, ""},
};

const ParamEntry StringNames[] = {
    {500, "DarknessLimits"}, {501, "SpeedLimits"}, {502, "SpeedUnit"}, {503, "MCXExp"},
    {504, "MCYExp"}, {505, "DeviceName"}, {656, "Data"}, {PARAM_END_ID, ""},
};

const ParamEntry QuorNames[] = {
    {600, "IncEnabled"}, {601, "IncMaxStep"}, {602, "IncMaxCount"}, {603, "IncMaxElements"},
    {604, "IncMaxLength"}, {605, "FntEnabled"}, {606, "FntHWInc"}, {607, "FntXYIndep"},
    {608, "FntPitchExpands"}, {609, "BarEnabled"}, {610, "BarHWInc"}, {611, "BarMaxCount"},
    {612, "BarTopPos"}, {613, "BoxEnabled"}, {614, "BoxMinWidth"}, {615, "BoxMinHeight"},
    {616, "BoxMaxWidth"}, {617, "BoxMaxHeight"}, {618, "BoxMaxThickX"}, {619, "BoxMaxThickY"},
    {620, "LnEnabled"}, {621, "LnMinWidth"}, {622, "LnMinHeight"}, {623, "LnMaxWidth"},
    {624, "LnMaxHeight"}, {625, "LnMaxThick"}, {626, "InvEnabled"}, {627, "InvMinWidth"},
    {628, "InvMinHeight"}, {629, "InvMaxWidth"}, {630, "InvMaxHeight"}, {631, "GrEnabled"},
    {632, "GrMaxCount"}, {633, "ClkEnabled"}, {634, "ExpEnabled"}, {635, "MCFontEnabled"},
    {636, "MCGraphEnabled"}, {637, "MCFormEnabled"}, {638, "MCFontDel"}, {639, "MCGraphDel"},
    {640, "MCFormDel"}, {641, "MCCharLower"}, {642, "MCCharUpper"}, {643, "MCMaxFonts"},
    {644, "MCMaxGraphs"}, {645, "MCHasStatus"}, {646, "MCMaxExpansions"}, {647, "MCRotFlag"},
    {648, "MCHMirror"}, {649, "MCVMirror"}, {650, "MCFntHWInc"}, {651, "MCFntXYIndep"},
    {652, "MCFntPitchExpands"}, {653, "MCFntMinPitch"}, {654, "MCFntMaxPitch"}, {PARAM_END_ID, ""},
};

namespace {

// Linear search up to the end row, or over `limit` rows for a table without one.
LPCSTR FindName(const ParamEntry* table, size_t limit, LONG id) {
  for (size_t i = 0; i < limit && table[i].id != PARAM_END_ID; ++i) {
    if (table[i].id == id) return table[i].name;
  }
  return PARAM_UNKNOWN_NAME;
}

constexpr size_t kNoLimit = SIZE_MAX;

// A field of the device mode; 0 when it lies beyond the record.
template <typename T>
T ReadField(const THDEVMODE* dm, size_t offset) {
  T value{};
  DevModeRead(dm, offset, &value, sizeof value);
  return value;
}

template <typename T>
void WriteField(THDEVMODE* dm, size_t offset, T value) {
  DevModeWrite(dm, offset, &value, sizeof value);
}

constexpr size_t kPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr size_t kPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr size_t kPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr size_t kYResolution = offsetof(DEVMODEW, dmYResolution);
constexpr size_t kOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr size_t kCopies = offsetof(DEVMODEW, dmCopies);
constexpr size_t kRotated = offsetof(THDEVMODE, dmRotated);

// Public field that mirrors device parameters 300 to 303.
size_t MirrorField(LONG id) {
  switch (id) {
    case P_PageWidth: return kPaperWidth;
    case P_PageHeight: return kPaperLength;
    case P_HDPI: return kPrintQuality;
    case P_VDPI: return kYResolution;
    default: return 0;
  }
}

constexpr LONG kMaxNumberChars = 10;

// A number of at most 10 characters drawn from the digits and "-"; `p` moves past them.
LONG ReadNumber(LPCSTR& p) {
  CHAR digits[kMaxNumberChars + 1];
  LONG n = 0;
  while (n < kMaxNumberChars && *p != 0 && myisdigit(static_cast<UCHAR>(*p))) digits[n++] = *p++;
  digits[n] = 0;
  return MyAtoL(digits);
}

void SkipSpaces(LPCSTR& p) {
  while (*p != 0 && myisspace(static_cast<UCHAR>(*p))) ++p;
}

// Moves `p` to the next digit or "-", or to the end of the text.
void SkipToNumber(LPCSTR& p) {
  while (*p != 0 && !myisdigit(static_cast<UCHAR>(*p))) ++p;
}

LONG TruncateToLong(double value) {
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  constexpr LONG kMin = std::numeric_limits<LONG>::min();
  if (value >= static_cast<double>(kMax)) return kMax;
  if (value <= static_cast<double>(kMin)) return kMin;
  return static_cast<LONG>(value);
}

constexpr LONG kDefaultMaxHeight = 1000;
constexpr double kTenthsMmPerInchInv = 0.003937007874015748;  // 1 / 254
constexpr LONG kSlotMaskDefaultModule = SLOT_TYPE_MEMORY | SLOT_TYPE_HEIGHT;

// Longest label that the memory of slot s > 0 holds at the device mode's resolution, or `h`
// unchanged when the resolution gives no dots per line or no vertical resolution.
LONG HeightFromSlotMemory(const PrnData* prn, const THDEVMODE* dm, LONG s, LONG h) {
  const int64_t memory = static_cast<int64_t>(datDevLong(dm, P_MCSlotSize1 + s)) * 1024;
  const double dots = static_cast<double>(datConstLong(prn, P_MaxWidth)) * datDevLong(dm, P_HDPI) *
                      kTenthsMmPerInchInv;
  const auto dotsPerLine = static_cast<int64_t>(dots);
  if (dotsPerLine == 0) return h;
  const int64_t lines = std::min<int64_t>((memory / dotsPerLine) * 8, datConstLong(prn, P_MinBuffer));
  const LONG vdpi = datDevLong(dm, P_VDPI);
  if (vdpi == 0) return h;
  return TruncateToLong(static_cast<double>(lines) / vdpi * 254.0);
}

}  // namespace

LPCSTR ParamName(LONG id) { return FindName(ParamNames, kNoLimit, id); }
LPCSTR StringName(LONG id) { return FindName(StringNames, kNoLimit, id); }
LPCSTR EscapeName(LONG id) { return FindName(EscNames, ESC_NAME_COUNT, id); }

LONG GetModule(const PrnData* prn, LONG mask) {
  if (prn == nullptr) return -1;
  for (LONG s = 0; s < PRN_SLOTS; ++s) {
    if ((prn->slots[s].type & mask) != 0) return s;
  }
  return -1;
}

LONG GetDefaultModule(const THDEVMODE* dm, LONG mask) {
  if (dm == nullptr) return -1;
  for (LONG s = 0; s < PRN_SLOTS; ++s) {
    if ((datDevLong(dm, P_MCSlotType1 + s) & mask) != 0) return s;
  }
  return -1;
}

SlotInfo* GetSlotInfo(PrnData* prn, LONG slot) {
  if (prn == nullptr || slot < 0 || slot >= PRN_SLOTS) return nullptr;
  return &prn->slots[slot];
}

const SlotInfo* GetSlotInfo(const PrnData* prn, LONG slot) {
  return GetSlotInfo(const_cast<PrnData*>(prn), slot);
}

LONG datConstLong(const PrnData* prn, LONG id) {
  if (prn == nullptr) return 0;
  if (id >= CONST_FIRST && id <= CONST_LAST) return prn->resolution.constants[id - CONST_FIRST];
  if (id == P_UseOverlay) return GetModule(prn, SLOT_TYPE_OVERLAY) >= 0 ? 1 : 0;
  return 0;
}

LONG datConstString(const PrnData* prn, LPSTR buffer, LONG size, LONG id) {
  if (prn == nullptr || buffer == nullptr || size <= 0 || id < STR_FIRST || id > STR_LAST) return 0;
  const CHAR* text = prn->resolution.strings[id - STR_FIRST];
  const size_t length = strnlen(text, STR_SIZE);
  if (length >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, text, length);
  buffer[length] = 0;
  return static_cast<LONG>(length);
}

LONG datDefLong(const PrnData* prn, LONG id) {
  if (prn == nullptr || id < DEV_FIRST || id > DEV_LAST) return PARAM_UNKNOWN;
  return prn->resolution.defaults[id - DEV_FIRST];
}

LONG datQuorLong(const PrnData* prn, LONG id) {
  if (prn == nullptr || id < QUOR_FIRST || id > QUOR_LAST) return 0;
  return prn->resolution.limits[id - QUOR_FIRST];
}

LONG datDevLong(const THDEVMODE* dm, LONG id) {
  if (dm == nullptr) return 0;
  switch (id) {
    case P_PageWidth:
    case P_PageHeight:
    case P_HDPI:
    case P_VDPI:
      return ReadField<SHORT>(dm, MirrorField(id));
    case P_Orientation: {
      const LONG landscape = ReadField<SHORT>(dm, kOrientation) == DMORIENT_LANDSCAPE ? 1 : 0;
      const LONG rotated = ReadField<SHORT>(dm, kRotated) != 0 ? 2 : 0;
      return landscape + rotated;
    }
    case P_Quantity: {
      const LONG quantity = ReadField<LONG>(dm, THDMParamOffset(P_Quantity));
      return quantity > 32767 ? quantity : ReadField<SHORT>(dm, kCopies);
    }
    case P_DefaultModule:
      return GetDefaultModule(dm, kSlotMaskDefaultModule);
    case P_MemorySize: {
      LONG s = GetDefaultModule(dm, SLOT_TYPE_MEMORY);
      if (s < 0) {
        LPCSTR define = GetInstallDefine(101);
        if (define == nullptr || MyAtoL(define) <= 0) return 0;
        s = 0;
      }
      return datDevLong(dm, P_MCSlotSize1 + s);
    }
    case P_Overlay:
      return GetDefaultModule(dm, SLOT_TYPE_OVERLAY) >= 0 ? 1 : 0;
    default:
      if (id > P_Quantity && id <= DEV_LAST) return ReadField<LONG>(dm, THDMParamOffset(id));
      return PARAM_UNKNOWN;
  }
}

void datSetDevLong(THDEVMODE* dm, LONG id, LONG value) {
  if (dm == nullptr || id < DEV_FIRST || id > DEV_LAST) return;
  switch (id) {
    case P_PageWidth:
    case P_PageHeight:
    case P_HDPI:
    case P_VDPI:
      WriteField<SHORT>(dm, MirrorField(id), static_cast<SHORT>(value));
      break;
    case P_Orientation:
      WriteField<SHORT>(dm, kOrientation, (value & 1) != 0 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
      WriteField<SHORT>(dm, kRotated, value > 1 ? 1 : 0);
      break;
    case P_Quantity:
      WriteField<SHORT>(dm, kCopies, static_cast<SHORT>(value));
      break;
    default:
      break;
  }
  WriteField<LONG>(dm, THDMParamOffset(id), value);
}

LONG load_limits(LPCSTR text, LONG* values, LONG capacity, LONG fill) {
  if (values == nullptr || capacity <= 0) return 0;
  std::fill(values, values + capacity, fill);
  if (text == nullptr || *text == 0) return 0;
  const LONG room = capacity - 1;
  LONG count = 0;
  LPCSTR p = text;
  while (count < room) {
    const LONG first = ReadNumber(p);
    SkipSpaces(p);
    if (*p == 0) {
      values[count++] = first;
      break;
    }
    if (*p == ',') {
      values[count++] = first;
    } else if (*p == '.') {
      SkipToNumber(p);
      const LONG last = ReadNumber(p);
      for (int64_t v = first; v <= last && count < room; ++v) values[count++] = static_cast<LONG>(v);
    } else {
      return -1;
    }
    SkipToNumber(p);
    if (*p == 0) break;
  }
  return count;
}

LONG datMaxHeight(const PrnData* prn, const THDEVMODE* dm) {
  if (prn == nullptr || dm == nullptr) return kDefaultMaxHeight;
  LONG h = datConstLong(prn, P_MaxHeight);
  if (GetModule(prn, SLOT_TYPE_HEIGHT) >= 0) {
    const LONG s = GetDefaultModule(dm, SLOT_TYPE_HEIGHT);
    if (GetModule(prn, SLOT_TYPE_OVERLAY) < 0) {
      if (s >= 0) {
        const LONG m = datDevLong(dm, P_MCSlotSize1 + s);
        if (m >= 2048) {
          h = 25000;
        } else if (m >= 1024) {
          h = 12500;
        }
      }
    } else {
      const LONG half = h / 2;
      if (s == 0) {
        h = half * 2;
      } else if (s < 0) {
        h = half;
      } else {
        h = HeightFromSlotMemory(prn, dm, s, h);
      }
    }
  }
  return std::max(h, datConstLong(prn, P_MinHeight));
}

DWORD DUConvert(const THDEVMODE* dm, DWORD value, LONG direction) {
  const auto v = static_cast<DWORD>(datDevLong(dm, P_VDPI));
  if (v == 0) return 0;
  if (direction == DU_DOTS_TO_TENTHS) return (value * 254 + v / 2) / v;
  if (direction == DU_TENTHS_TO_DOTS) return (value * v + v / 2) / 254;
  return 0;
}

#define EXPANSION_VALUES 14  // load_limits capacity: at most 13 factors

BOOL GetExpansions(BYTE* list, LPCSTR text) {
  if (list == nullptr) return FALSE;
  LONG values[EXPANSION_VALUES];
  const LONG count = load_limits(text, values, EXPANSION_VALUES, -1);
  if (count < 0) return FALSE;
  for (LONG i = 0; i < EXPANSION_SIZE; ++i) {
    list[i] = i < count ? static_cast<BYTE>(values[i]) : EXPANSION_END;
  }
  return TRUE;
}

BOOL ReadDATExpansions(LPCSTR section, BYTE* list, LPCSTR key, DatSource src) {
  CHAR text[128];
  text[0] = 0;
  if (ReadDATString(section, key, text, sizeof text, src) == 0) return FALSE;
  return GetExpansions(list, text);
}

#define CHARSET_CODES 256

void FillFormatTable(BYTE* bitmap, LPCSTR text) {
  if (bitmap == nullptr) return;
  LONG codes[CHARSET_CODES];
  load_limits(text, codes, CHARSET_CODES, -1);
  std::memset(bitmap, 0, CHARSET_BITMAP_SIZE);
  for (LONG c : codes) {
    if (c >= 0 && c < CHARSET_CODES) bitmap[c / 8] |= static_cast<BYTE>(0x80 >> (c % 8));
  }
  bitmap[10 / 8] |= 0x80 >> (10 % 8);
  bitmap[13 / 8] |= 0x80 >> (13 % 8);
}
