// Barcode fonts: the list of the printer's barcode fonts (template 108) and the definition of one
// font (template 109).
//
// A barcode font is a named set of barcode settings (symbology, height or cell sizes, ratio,
// options) that the printer draws itself; applications see it as a printer font. The list lives in
// memory while the dialog is open; OK writes it whole to the barcode fonts file beside the
// printer's data file (extension "BAR"), which the database readers read back at the next load.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"

// Templates and their controls.
#define IDD_BARCODES 108
#define IDD_BARCODE_DEFINE 109

#define IDC_BC_LIST 105         // sorted list of the fonts, item data = font index
#define IDC_BC_DESCRIPTION 111  // one line about the selected font
#define IDC_BC_NEW 101
#define IDC_BC_DELETE 103
#define IDC_BC_CHANGE 104

#define IDC_BCD_NAME 101      // font name, at most 38 characters
#define IDC_BCD_TYPE 102      // barcode type, item data = type id, in id order
#define IDC_BCD_DESCENDER 104
#define IDC_BCD_CHECKDIGIT 105
#define IDC_BCD_ROT0 106      // 106 to 109: rotation 0, 90, 180, 270 degrees
#define IDC_BCD_ROT270 109
// Linear (group 2)
#define IDC_BCD_HEIGHT 202
#define IDC_BCD_UNIT 203
#define IDC_BCD_EXPANSION 205
#define IDC_BCD_RATIO12 207   // 207 "1 to 2", 208 "1 to 3", 209 "2 to 5", 210 "Other"
#define IDC_BCD_RATIO13 208
#define IDC_BCD_RATIO25 209
#define IDC_BCD_RATIOOTHER 210
#define IDC_BCD_BARNARROW 215  // 215 bar narrow, 216 bar wide, 217 space narrow, 218 space wide
#define IDC_BCD_BARWIDE 216
#define IDC_BCD_SPACENARROW 217
#define IDC_BCD_SPACEWIDE 218
#define IDC_BCD_TEXTNONE 220   // 220 none, 221 below, 222 above
#define IDC_BCD_TEXTBELOW 221
#define IDC_BCD_TEXTABOVE 222
// PDF417 (group 3)
#define IDC_BCD_XEXP 302
#define IDC_BCD_YEXP 304
#define IDC_BCD_SECURITY 306
#define IDC_BCD_COLUMNS 308
#define IDC_BCD_ROWS 310
// Data Matrix (group 4)
#define IDC_BCD_CELLWIDTH 402
#define IDC_BCD_CELLS 404
#define IDC_BCD_FORMAT 406
#define IDC_BCD_ECC 408
#define IDC_BCD_BORDERLABEL 409
#define IDC_BCD_BORDER 410
#define IDC_BCD_MIRROR 411
// MaxiCode (group 5)
#define IDC_BCD_STRUCTURED 501

// Commands of the list dialog, and how the definition dialog was opened.
#define BC_CMD_NEW 101
#define BC_CMD_DELETE 103
#define BC_CMD_CHANGE 104

// Strings (English ids).
#define STR_BC_DESCRIPTION 190     // "%s - Barcode %s, "
#define STR_BC_LINEAR 191          // "Height %ldmm, Expansion %d"
#define STR_BC_PDF417 192          // "Height %ld, Width %ld"
#define STR_BC_DATAMATRIX 193      // "ECC %ld"
#define STR_BC_MAXICODE 194        // "Mode %ld"
#define STR_BC_ENTER_NAME 187      // "Please enter font name"
#define STR_BC_NAME_USED 189       // "Font name already used"
#define STR_BC_AUTO 230            // "Auto"
#define STR_BC_TYPE_NAMES 450      // 450 + type id: the type's name
#define STR_BC_NO_FILE_NAME 831    // "The printer's data file "%s" has no extension ..."
#define STR_BC_CANNOT_ADD 832      // "No further barcode font can be added."

#define BC_NAME_CHARS 38           // a font name typed in the definition dialog
#define BC_NAME_READ 100           // the name check reads at most 99 characters
#define BC_MAX_TYPE_ID 47          // types offered in the definition dialog: ids 0 to 47
#define BC_DESCRIPTION_SIZE 1024   // a description, terminator included
#define BC_FONTS_MAX 10000         // fonts the file can number: BARFONT0 to BARFONT9999

// Option mask of a barcode type, and the flags of a barcode font.
#define BC_OPT_DESCENDER 0x2
#define BC_OPT_TEXTBELOW 0x4
#define BC_OPT_TEXTABOVE 0x8
#define BC_OPT_ROT0 0x10
#define BC_OPT_ROT90 0x20
#define BC_OPT_ROT180 0x40
#define BC_OPT_ROT270 0x80
#define BC_OPT_CHECKDIGIT 0x400
#define BC_OPT_CHECKDIGIT_ON 0x800
#define BC_OPT_DESCENDER_ON 0x1000
#define BC_FLAG_TEXTBELOW 0x4
#define BC_FLAG_TEXTABOVE 0x8
#define BC_FLAG_CHECKDIGIT 0x800
#define BC_FLAG_DESCENDER 0x1000

// Narrow-to-wide ratios: narrow bar, wide bar, narrow space, wide space, top byte first.
#define BC_RATIO_1_2 0x01020102
#define BC_RATIO_1_3 0x01030103
#define BC_RATIO_2_5 0x02050205

// The state of one open barcode fonts dialog. Entry i of `fonts` and `fontInfo` describe the same
// font; both blocks grow and shrink together.
typedef struct _BcState {
  DlgData* dialogData;      // the block the dialog was opened with
  HINSTANCE instance;       // dialogs and strings
  LONG currentFont;         // selected font, -1 for none
  LONG fontCount;
  BarFontDialog* fonts;     // the fonts in the dialogs' form
  LONG typeCount;
  BarcodeInfo* types;       // the printer's barcode types ([Barcodes])
  FontInfo* fontInfo;       // the printer-font form; family = the font's name
  LONG command;             // BC_CMD_NEW or BC_CMD_CHANGE: how the definition dialog was opened
} BcState;

// ---- The list (template 108) ----

// Runs the barcode fonts dialog over `parent` for the block: 1 after OK (the fonts file written),
// 2 after Cancel or for a block without the signature or a printer whose fonts cannot be loaded.
INT_PTR BarcodeDlg(HINSTANCE instance, HWND parent, DlgData* dialogData);
INT_PTR CALLBACK BarcodeDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Loads the printer's barcode types and its barcode fonts into the state. 0 on failure.
BOOL BcFillData(HWND dialog, BcState* state);
// Frees the type and font blocks; BcReleaseFonts frees only the two font blocks (count 0, no
// current font).
void BcReleaseData(HWND dialog, BcState* state);
void BcReleaseFonts(HWND dialog, BcState* state);

void BcFillListBox(HWND dialog, BcState* state);
// Makes `index` the current font (-1: the list's selection), capped to the fonts there are, and
// shows its description.
void BcMakeSelection(HWND dialog, BcState* state, LONG index);
// The font's name, or with details its one-line description; empty for an index out of range.
LPSTR GetBcfDescription(LPSTR buffer, int size, const BcState* state, LONG index, BOOL withDetails);

// New, Change or Delete. 1 when the list must be filled again.
INT_PTR BarCodeChange(HINSTANCE instance, HWND dialog, BcState* state, LONG command);
BOOL BcDeleteFont(HWND dialog, BcState* state, LONG index);
// Appends a zero-filled font; its index, -1 when it cannot be had.
LONG BcAddFont(HWND dialog, BcState* state);
// Gives both font blocks room for exactly `count` fonts: the new blocks are had first, the fonts
// kept are copied, new entries are zero-filled, and only then are the old blocks freed and the
// count set. 0 (and the state unchanged) when memory cannot be had.
BOOL BcReallocData(HWND dialog, BcState* state, LONG count);
// The flags field of the kind's part of a font (0 for an unknown kind).
DWORD BcFontFlags(const BarFontDialog* font, LONG kind);
// The printer's barcode type with that id, or null.
const BarcodeInfo* BcGetInfo(const BcState* state, LONG id);
// Checks the name typed in the definition dialog: not empty, not the name of another font (own
// index -1 for a new one) in any case. 0 after a refusal box.
BOOL BcTestFontName(HWND dialog, BcState* state, LONG ownIndex);
// Writes the whole fonts file. 0 (after a box saying why, the old file kept) on failure.
BOOL BcSaveData(HWND dialog, BcState* state);

// ---- The definition (template 109) ----

INT_PTR CALLBACK BarcodeChgDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void BcFillChangeDialog(HWND dialog, BcState* state, LONG command);
void BcInitControls(HWND dialog);
void BcFillControls(HWND dialog, BcState* state, LONG command, BOOL fromFont);
void BcChangeControls(HWND dialog, BcState* state, LONG kind);
// Stores the controls into font `index`. 1; 0 without a valid index, blocks or type record.
BOOL BcChangeFont(HWND dialog, BcState* state, LONG index);
void BcEnableRatio(HWND dialog, LONG ratio, LONG button, LONG ratioKind);
void BcCheckRatio(HWND dialog, BcState* state, int id);
void BcCheckHeight(HWND dialog, BcState* state, const BarcodeInfo* type);
void BcFillDMCells(HWND dialog, LONG wanted);
// A linear font's height in tenths of a millimetre at the working device mode's VDPI.
LONG CalcHeight(const BcState* state, const BarFontDialog* font);
// The type's name (string 450 + id), empty when there is none. Its length.
int GetBarcodeName(HINSTANCE instance, LPSTR buffer, int size, LONG id);

// Drop-down list helpers.
BOOL BcSetCurSel(HWND dialog, int id, LPARAM data);
void BcSetCBVal(HWND dialog, int id, LONG value);
LONG BcGetCBData(HWND dialog, int id);
LONG BcGetCBInt(HWND dialog, int id);
// Checks `wanted` of the radio buttons first..last, or the nearest enabled one after it, else
// before it. The button checked.
int BcEnableRadio(HWND dialog, int first, int last, int wanted);
