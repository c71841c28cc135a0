// The barcode font definition dialog: one font's name, barcode type and the settings of the type's
// kind, limited to what the printer's barcode type allows, stored into the list's font blocks on OK.
#include <algorithm>
#include <cstdlib>

#include "database/readers/bcread.h"
#include "database/readers/params.h"
#include "database/store/text.h"
#include "dialogs/barcodes/barcodes.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/namedlist.h"
#include "dialogs/plumbing/plumbing.h"

namespace {

constexpr int kNumberChars = 10;       // height, ratio widths, columns and rows
constexpr LONG kListMax = 1000;        // entries of a number list taken from a database range
constexpr DWORD kWordMax = 0xFFFF;     // columns and rows are 16-bit
constexpr DWORD kByteMax = 0xFF;       // each ratio width is one byte of the ratio
constexpr LONG kNoTypeId = 6;          // the type stored when the list has no selection (CODE39)
// Converts tenths of a millimetre to inches (1/254). Multiplied by the VDPI it gives dots: a
// height of 150 at 300 VDPI gives 150 × 0.003937 × 300 + 0.5 = 177.7, stored as 177. CalcHeight
// turns that back into 150.
constexpr double kInchPerTenthMm = 0.003937007874015748;

// Group of each kind's controls (WindowEnumProc): linear 2, PDF417 3, MaxiCode 5, Data Matrix 4.
LONG GroupOf(LONG kind) {
  switch (kind) {
    case BARKIND_LINEAR: return 2;
    case BARKIND_PDF417: return 3;
    case BARKIND_DATAMATRIX: return 4;
    case BARKIND_MAXICODE: return 5;
    default: return 0;  // no group: all four hidden
  }
}

// Index i matches kRatioIds[i]. Entry 3 belongs to "Other" and is 0, so BcEnableRatio leaves the
// four width fields as they are. A preset's bytes are shown top byte first: BC_RATIO_1_3 fills the
// fields with 1, 3, 1, 3.
const LONG kRatios[4] = {BC_RATIO_1_2, BC_RATIO_1_3, BC_RATIO_2_5, 0};
constexpr int kRatioIds[4] = {IDC_BCD_RATIO12, IDC_BCD_RATIO13, IDC_BCD_RATIO25, IDC_BCD_RATIOOTHER};
constexpr int kRatioFields[4] = {IDC_BCD_BARNARROW, IDC_BCD_BARWIDE, IDC_BCD_SPACENARROW, IDC_BCD_SPACEWIDE};
// The middle two ids are the 90 and 180 degree buttons. Each entry pairs with kRotationBits at the
// same index, so a checked button maps to its option bit and back.
constexpr int kRotationIds[4] = {IDC_BCD_ROT0, IDC_BCD_ROT0 + 1, IDC_BCD_ROT0 + 2, IDC_BCD_ROT270};
constexpr DWORD kRotationBits[4] = {BC_OPT_ROT0, BC_OPT_ROT90, BC_OPT_ROT180, BC_OPT_ROT270};
// The item data of each entry is its text read as a number. BcFillDMCells reads the selected ECC
// back through BcGetCBInt and compares it with 50, 80, 100, 140 and 200.
const char* const kFormats[] = {"01", "02", "03", "04", "05", "06"};
const char* const kEccs[] = {"000", "050", "080", "100", "140", "200"};
constexpr int kBorders = 15;

// Null when the type list has no selection (BcGetCBData gives -1) or when the printer has no type
// with the selected id.
const BarcodeInfo* SelectedType(HWND dialog, const BcState* state) {
  return BcGetInfo(state, BcGetCBData(dialog, IDC_BCD_TYPE));
}

bool Linear(const BarcodeInfo* type) { return type != nullptr && type->kind == BARKIND_LINEAR; }

// p1 of a linear type decides which ratio buttons are offered (RatioOffered) and how the width
// fields behave. Kind 5 lets both spaces be typed. With kind 6 the spaces copy the bars. A
// non-linear or missing type gives 0, which offers no ratio button.
LONG RatioKind(const BarcodeInfo* type) { return Linear(type) ? type->linear.p1 : 0; }

// Whether ratio button i (0 to 3) is offered by the ratio kind.
bool RatioOffered(LONG ratioKind, int i) {
  // Kinds 1, 2 and 3 each allow a single preset: 1 to 3, 1 to 2 and 2 to 5. Kind 4 allows the
  // three presets but not "Other". Kinds 5 and 6 allow all four buttons.
  switch (ratioKind) {
    case 1: return i == 1;
    case 2: return i == 0;
    case 3: return i == 2;
    case 4: return i < 3;
    case 5:
    case 6: return true;
    default: return false;
  }
}

void Enable(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }
void Show(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOWNORMAL : SW_HIDE); }
bool Checked(HWND dialog, int id) { return GetButtonCheck(dialog, id) == BST_CHECKED; }

// CB_ADDSTRING returns the position where the text landed, or a negative error. Item data is
// attached only to a text that was added, and at the returned position rather than at the end.
void AddEntry(HWND dialog, int id, LPCSTR text, LPARAM data) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  if (at >= 0) SendDlgItemMessageA(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
}

// The numbers from..to (at most kListMax of them), item data = number.
void AddNumbers(HWND dialog, int id, LONG from, LONG to) {
  CHAR text[16];
  // Counts the entries so a wide database range adds at most kListMax of them. When from is
  // greater than to, nothing is added.
  for (LONG n = from, added = 0; n <= to && added < kListMax; ++n, ++added) {
    wsprintfA(text, "%ld", n);
    AddEntry(dialog, id, text, n);
    if (n == to) break;  // to may be the largest LONG
  }
}

void AddTexts(HWND dialog, int id, const char* const* texts, int count) {
  for (int i = 0; i < count; ++i) AddEntry(dialog, id, texts[i], MyAtoL(texts[i]));
}

// The unsigned number typed in a field: leading blanks, then decimal digits; anything else ends
// it. A number too large for 32 bits is the largest one.
DWORD ReadUnsigned(HWND dialog, int id) {
  // Twice the typed limit plus room for the terminator. The text is cleared first, so a failed
  // read gives 0.
  CHAR text[kNumberChars * 2 + 2];
  text[0] = '\0';
  GetDlgItemTextA(dialog, id, text, sizeof text);
  LPCSTR p = text;
  while (*p == ' ') ++p;
  // Uses 64 bits and saturates after each digit, so further digits cannot overflow: "99999999999"
  // gives 4294967295. Empty text or a leading '-' gives 0.
  unsigned long long value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + static_cast<unsigned>(*p - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  return static_cast<DWORD>(value);
}

// A field's unsigned number limited to `limit`, shown again as limited. The number.
DWORD ClampField(HWND dialog, int id, DWORD limit) {
  // Writing the value back also normalises the text: "12abc" is shown as "12", and "70000" with a
  // limit of 65535 is shown as "65535".
  DWORD value = ReadUnsigned(dialog, id);
  if (value > limit) value = limit;
  SetDlgItemInt(dialog, id, value, FALSE);
  return value;
}

void ShowRatio(HWND dialog, LONG ratio) {
  const auto bits = static_cast<DWORD>(ratio);
  // Byte i is counted from the top: 0x02050205 puts 2, 5, 2, 5 into bar narrow, bar wide, space
  // narrow and space wide.
  for (int i = 0; i < 4; ++i) SetDlgItemInt(dialog, kRatioFields[i], (bits >> (24 - 8 * i)) & 0xFF, FALSE);
}

// The position in `ids` of the first checked button, or -1 when none is checked.
int CheckedOf(HWND dialog, const int* ids, int count) {
  for (int i = 0; i < count; ++i)
    if (Checked(dialog, ids[i])) return i;
  return -1;
}

// The typed length of the height field limited to the type's height limits.
LONG LimitedHeight(HWND dialog, const BcState* state, const BarcodeInfo* type) {
  // Clamped first to the minimum p2 and then to the maximum p3. Typing 20 with limits 50 to 1000
  // gives 50. If p2 were above p3, p3 would win.
  LONG height = GetDlgItemUnitLong(dialog, &state->dialogData->dm, IDC_BCD_HEIGHT);
  if (height < type->linear.p2) height = type->linear.p2;
  if (height > type->linear.p3) height = type->linear.p3;
  return height;
}

// The name a type is listed under: its string, else the name the printer's database gives it.
void TypeName(const BcState* state, const BarcodeInfo& type, LPSTR buffer, int size) {
  // GetBarcodeName gives 0 for an id outside 0 to BC_MAX_TYPE_ID or a missing string. The database
  // name is then copied, cut to `size`.
  if (GetBarcodeName(state->instance, buffer, size, type.type) == 0) lstrcpynA(buffer, type.name, size);
}

// The linear settings of a new font or of a stored one (ratio, translation), moved to buttons
// the type offers.
void FillRatio(HWND dialog, const BarcodeInfo* type, LONG ratio, bool fromFont) {
  // A new font asks for the 1 to 2 button. A stored font asks for the preset matching its ratio,
  // else "Other". BcEnableRadio then moves the choice to an enabled button. With ratio kind 1 only
  // 1 to 3 is enabled, so a new font's 1 to 2 request ends on 1 to 3 (index 1).
  int wanted = 0;
  if (fromFont) {
    wanted = 3;
    for (int i = 0; i < 3; ++i)
      if (ratio == kRatios[i]) wanted = i;
  }
  const int checked = BcEnableRadio(dialog, IDC_BCD_RATIO12, IDC_BCD_RATIOOTHER, kRatioIds[wanted]) - IDC_BCD_RATIO12;
  // For "Other", a stored font keeps its own widths in the fields, while a new font starts them at
  // 1, 2, 1, 2. A preset always shows its own widths.
  const LONG shown = checked == 3 ? (fromFont ? ratio : BC_RATIO_1_2) : kRatios[checked];
  BcEnableRatio(dialog, shown, checked, RatioKind(type));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers of the drop-down lists and buttons

BOOL BcSetCurSel(HWND dialog, int id, LPARAM data) {
  // Matches item data, not text, and selects the first match. FALSE leaves the selection as it
  // was.
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, i, 0) == data) {
      SendDlgItemMessageA(dialog, id, CB_SETCURSEL, i, 0);
      return TRUE;
    }
  }
  return FALSE;
}

// Matches the numeric value of each entry's text, not its item data. Entries of 64 characters or
// more are skipped. With no match the first entry is selected.
void BcSetCBVal(HWND dialog, int id, LONG value) {
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  CHAR text[64];
  for (LRESULT i = 0; i < count; ++i) {
    if (SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof text)) continue;
    text[0] = '\0';
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    if (MyAtoL(text) == value) {
      SendDlgItemMessageA(dialog, id, CB_SETCURSEL, i, 0);
      return;
    }
  }
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
}

LONG BcGetCBData(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return -1;
  return static_cast<LONG>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, at, 0));
}

// Gives 0 for no selection or an over-long entry, so callers cannot tell these apart from an entry
// reading 0.
LONG BcGetCBInt(HWND dialog, int id) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  CHAR text[64];
  if (SendDlgItemMessageA(dialog, id, CB_GETLBTEXTLEN, at, 0) >= static_cast<LRESULT>(sizeof text)) return 0;
  text[0] = '\0';
  SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
  return MyAtoL(text);
}

// Scans first after `wanted`, up to `last`, then from `first` up to `wanted`, so the ids must be
// consecutive. With 106 and 107 disabled and 108 enabled, wanted 106 ends on 108. If no button is
// enabled, `wanted` is checked anyway.
int BcEnableRadio(HWND dialog, int first, int last, int wanted) {
  int checked = wanted;
  if (!IsWindowEnabled(GetDlgItem(dialog, wanted))) {
    int found = 0;
    for (int id = wanted + 1; id <= last && found == 0; ++id)
      if (IsWindowEnabled(GetDlgItem(dialog, id))) found = id;
    for (int id = first; id < wanted && found == 0; ++id)
      if (IsWindowEnabled(GetDlgItem(dialog, id))) found = id;
    if (found != 0) checked = found;
  }
  CheckRadioButton(dialog, first, last, checked);
  return checked;
}

int GetBarcodeName(HINSTANCE instance, LPSTR buffer, int size, LONG id) {
  if (buffer == nullptr || size < 1) return 0;
  // Cleared first, so callers see empty text whenever the function gives 0.
  buffer[0] = '\0';
  if (id < 0 || id > BC_MAX_TYPE_ID) return 0;  // other ids would name unrelated strings
  return UILOADSTRING(instance, static_cast<UINT>(STR_BC_TYPE_NAMES + id), buffer, size);
}

// Dots divided by the VDPI give inches, and times 254 give tenths of a millimetre; the +0.5 rounds
// positive values. 177 dots at 300 VDPI gives 149.86 + 0.5, so 150. A VDPI of 0 gives 0 instead of
// dividing.
LONG CalcHeight(const BcState* state, const BarFontDialog* font) {
  const LONG resolution = datDevLong(&state->dialogData->dm, P_VDPI);
  if (resolution == 0) return 0;
  // A height from the file may be any 32-bit value: the length is held to what a LONG holds.
  const double length = static_cast<double>(font->linear.height) / resolution * 254.0 + 0.5;
  return static_cast<LONG>(std::clamp(length, -2147483648.0, 2147483647.0));
}

// ---------------------------------------------------------------------------------------------
// Filling and arranging

void BcFillChangeDialog(HWND dialog, BcState* state, LONG command) {
  // All the fixed lists are filled and BcInitControls picks their defaults before any font is
  // shown. This order matters because BcFillControls selects values within those lists.
  CHAR unit[UNIT_TEXT_SIZE];
  GetUnitName(&state->dialogData->dm, unit, sizeof unit);
  SetDlgItemTextA(dialog, IDC_BCD_UNIT, unit);
  SendDlgItemMessageA(dialog, IDC_BCD_NAME, EM_LIMITTEXT, BC_NAME_CHARS, 0);
  for (int id : {IDC_BCD_HEIGHT, IDC_BCD_BARNARROW, IDC_BCD_BARWIDE, IDC_BCD_SPACENARROW, IDC_BCD_SPACEWIDE,
                 IDC_BCD_COLUMNS, IDC_BCD_ROWS})
    SendDlgItemMessageA(dialog, id, EM_LIMITTEXT, kNumberChars, 0);

  CHAR name[GETSTRING_SIZE];
  // Types are listed in id order. Only ids 0 to 47 whose kind lies numerically between
  // BARKIND_LINEAR and BARKIND_DATAMATRIX are listed.
  for (LONG id = 0; id <= BC_MAX_TYPE_ID; ++id) {
    const BarcodeInfo* type = BcGetInfo(state, id);
    if (type == nullptr || type->kind < BARKIND_LINEAR || type->kind > BARKIND_DATAMATRIX) continue;
    TypeName(state, *type, name, sizeof name);
    AddEntry(dialog, IDC_BCD_TYPE, name, id);
  }
  // The X and Y expansion ranges come from the PDF417 type's params 0–1 and 2–3. Without that type
  // the three lists stay empty, as do the Data Matrix lists below without a Data Matrix type.
  if (const BarcodeInfo* pdf = BcGetInfo(state, BARTYPE_PDF417)) {
    AddNumbers(dialog, IDC_BCD_XEXP, pdf->params[0], pdf->params[1]);
    AddNumbers(dialog, IDC_BCD_YEXP, pdf->params[2], pdf->params[3]);
    AddNumbers(dialog, IDC_BCD_SECURITY, 0, 8);
  }
  if (const BarcodeInfo* dm = BcGetInfo(state, BARTYPE_DATAMATRIX)) {
    AddNumbers(dialog, IDC_BCD_CELLWIDTH, dm->params[0], dm->params[1]);
    AddTexts(dialog, IDC_BCD_FORMAT, kFormats, 6);
    AddTexts(dialog, IDC_BCD_ECC, kEccs, 6);
    CHAR text[8];
    for (int i = 1; i <= kBorders; ++i) {
      wsprintfA(text, "%02d", i);
      AddEntry(dialog, IDC_BCD_BORDER, text, i);
    }
  }
  BcInitControls(dialog);

  // For Change, the font's type is selected before filling, because BcFillControls takes the kind
  // from the type list. Otherwise the first type, selected by BcInitControls, sets the defaults.
  const LONG current = state->currentFont;
  if (command == BC_CMD_CHANGE && current >= 0 && current < state->fontCount && state->fonts != nullptr) {
    BcSetCurSel(dialog, IDC_BCD_TYPE, state->fonts[current].id);
    BcFillControls(dialog, state, command, TRUE);
  } else {
    BcFillControls(dialog, state, command, FALSE);
  }
}

// ECC gets the last entry ("200"). The cell list is then built for that ECC with 0 requested,
// which selects "Auto". This is why the ECC is set before BcFillDMCells.
void BcInitControls(HWND dialog) {
  for (int id : {IDC_BCD_TYPE, IDC_BCD_EXPANSION, IDC_BCD_XEXP, IDC_BCD_YEXP, IDC_BCD_SECURITY, IDC_BCD_CELLWIDTH,
                 IDC_BCD_FORMAT, IDC_BCD_BORDER})
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
  SetDlgItemTextA(dialog, IDC_BCD_NAME, "");
  SetDlgItemTextA(dialog, IDC_BCD_HEIGHT, "");
  SetDlgItemTextA(dialog, IDC_BCD_COLUMNS, "0");
  SetDlgItemTextA(dialog, IDC_BCD_ROWS, "0");
  const LRESULT eccs = SendDlgItemMessageA(dialog, IDC_BCD_ECC, CB_GETCOUNT, 0, 0);
  if (eccs > 0) SendDlgItemMessageA(dialog, IDC_BCD_ECC, CB_SETCURSEL, eccs - 1, 0);
  BcFillDMCells(dialog, 0);
  CheckButton(dialog, IDC_BCD_MIRROR, BST_UNCHECKED);
  CheckButton(dialog, IDC_BCD_STRUCTURED, BST_UNCHECKED);
}

// The option mask is 0 for an unknown kind or a missing type, which disables descender, check
// digit and every rotation. The border label, border list and mirror box are hidden for every
// kind.
void BcChangeControls(HWND dialog, BcState* state, LONG kind) {
  EnumChildWindows(dialog, WindowEnumProc, GroupOf(kind));
  const BarcodeInfo* type = SelectedType(dialog, state);
  const DWORD mask = type != nullptr && GroupOf(kind) != 0 ? type->options : 0;

  // Read before the list is emptied so that BcSetCBVal can keep the same expansion in the new
  // range. Otherwise the first entry is selected. For non-linear kinds the list stays empty.
  const LONG expansion = BcGetCBInt(dialog, IDC_BCD_EXPANSION);
  SendDlgItemMessageA(dialog, IDC_BCD_EXPANSION, CB_RESETCONTENT, 0, 0);
  if (kind == BARKIND_LINEAR) {
    const LONG ratioKind = RatioKind(type);
    // Ratio kinds 5 and 6 fix the expansion at 1, shown but disabled.
    if (ratioKind == 5 || ratioKind == 6) {
      AddEntry(dialog, IDC_BCD_EXPANSION, "1", 1);
      Enable(dialog, IDC_BCD_EXPANSION, false);
    } else {
      if (type != nullptr) AddNumbers(dialog, IDC_BCD_EXPANSION, type->linear.p6, type->linear.p7);
      Enable(dialog, IDC_BCD_EXPANSION, true);
    }
    BcSetCBVal(dialog, IDC_BCD_EXPANSION, expansion);
    for (int i = 0; i < 4; ++i) Enable(dialog, kRatioIds[i], RatioOffered(ratioKind, i));
    // The width fields start disabled; FillRatio or a ratio click enables them through
    // BcEnableRatio.
    for (int id : kRatioFields) Enable(dialog, id, false);
    Enable(dialog, IDC_BCD_TEXTNONE, true);
    Enable(dialog, IDC_BCD_TEXTBELOW, (mask & BC_OPT_TEXTBELOW) != 0);
    Enable(dialog, IDC_BCD_TEXTABOVE, (mask & BC_OPT_TEXTABOVE) != 0);
  }
  Enable(dialog, IDC_BCD_DESCENDER, (mask & BC_OPT_DESCENDER) != 0);
  Enable(dialog, IDC_BCD_CHECKDIGIT, (mask & BC_OPT_CHECKDIGIT) != 0);
  for (int i = 0; i < 4; ++i) Enable(dialog, kRotationIds[i], (mask & kRotationBits[i]) != 0);
  for (int id : {IDC_BCD_BORDERLABEL, IDC_BCD_BORDER, IDC_BCD_MIRROR}) Show(dialog, id, false);
}

// Without a selected type the linear layout is shown with every option disabled.
void BcFillControls(HWND dialog, BcState* state, LONG command, BOOL fromFont) {
  const BarcodeInfo* type = SelectedType(dialog, state);
  if (type == nullptr) {
    BcChangeControls(dialog, state, BARKIND_LINEAR);
    return;
  }
  const LONG kind = type->kind;
  int rotation = IDC_BCD_ROT0;
  if (fromFont) {
    const LONG current = state->currentFont;
    // Without a valid current font, or a type for its id, the controls are left as they were.
    if (current < 0 || current >= state->fontCount || state->fonts == nullptr) return;
    const BarFontDialog& font = state->fonts[current];
    const BarcodeInfo* fontType = BcGetInfo(state, font.id);
    if (fontType == nullptr) return;
    SetDlgItemTextA(dialog, IDC_BCD_NAME, state->fontInfo[current].family);
    BcChangeControls(dialog, state, kind);
    const THDEVMODE* dm = &state->dialogData->dm;
    switch (kind) {
      case BARKIND_LINEAR: {
        // The stored dots are shown in the dialog's unit, then BcCheckHeight clamps them to the
        // font's type.
        SetDlgItemUnitLong(dialog, dm, IDC_BCD_HEIGHT, CalcHeight(state, &font));
        BcSetCBVal(dialog, IDC_BCD_EXPANSION, font.linear.expansion);
        FillRatio(dialog, type, font.linear.ratio, true);
        const DWORD flags = font.linear.flags;
        // If both text bits are set, "below" wins.
        const int text = (flags & BC_FLAG_TEXTBELOW)   ? IDC_BCD_TEXTBELOW
                         : (flags & BC_FLAG_TEXTABOVE) ? IDC_BCD_TEXTABOVE
                                                       : IDC_BCD_TEXTNONE;
        BcEnableRadio(dialog, IDC_BCD_TEXTNONE, IDC_BCD_TEXTABOVE, text);
        BcCheckHeight(dialog, state, fontType);
        break;
      }
      case BARKIND_PDF417:
        BcSetCBVal(dialog, IDC_BCD_XEXP, font.pdf417.width);
        BcSetCBVal(dialog, IDC_BCD_YEXP, font.pdf417.height);
        BcSetCBVal(dialog, IDC_BCD_SECURITY, font.pdf417.security);
        SetDlgItemInt(dialog, IDC_BCD_COLUMNS, font.pdf417.columns, FALSE);
        SetDlgItemInt(dialog, IDC_BCD_ROWS, font.pdf417.rows, FALSE);
        break;
      case BARKIND_DATAMATRIX:
        BcSetCBVal(dialog, IDC_BCD_CELLWIDTH, font.datamatrix.width);
        BcSetCBVal(dialog, IDC_BCD_ECC, font.datamatrix.ecc);
        BcSetCBVal(dialog, IDC_BCD_FORMAT, font.datamatrix.formatId);
        BcSetCBVal(dialog, IDC_BCD_BORDER, font.datamatrix.border);
        // Columns and rows as the cell list packs them; a file's value beyond any symbol's stays
        // within a LONG.
        BcFillDMCells(dialog, static_cast<LONG>(std::min<WORD>(font.datamatrix.columns, 0x7FFF)) * 65536 +
                                  font.datamatrix.rows);
        CheckButton(dialog, IDC_BCD_MIRROR, font.datamatrix.mirror != 0 ? BST_CHECKED : BST_UNCHECKED);
        break;
      case BARKIND_MAXICODE:
        CheckButton(dialog, IDC_BCD_STRUCTURED, font.maxicode.mode == 1 ? BST_CHECKED : BST_UNCHECKED);
        break;
    }
    // The rotation button stays at 0 degrees when the ROT0 bit is set or no bit is set. Otherwise
    // it is the first of 90, 180 and 270 that is set: flags 0x40 give the 180 button.
    const DWORD flags = BcFontFlags(&font, kind);
    CheckButton(dialog, IDC_BCD_DESCENDER, (flags & BC_FLAG_DESCENDER) ? BST_CHECKED : BST_UNCHECKED);
    CheckButton(dialog, IDC_BCD_CHECKDIGIT, (flags & BC_FLAG_CHECKDIGIT) ? BST_CHECKED : BST_UNCHECKED);
    if (!(flags & BC_OPT_ROT0)) {
      for (int i = 1; i < 4; ++i)
        if (flags & kRotationBits[i]) {
          rotation = kRotationIds[i];
          break;
        }
    }
  } else {
    // A new font takes its defaults from the type: text below (or the nearest enabled text
    // button), and descender and check digit from the type's _ON bits.
    BcChangeControls(dialog, state, kind);
    if (kind == BARKIND_LINEAR) {
      FillRatio(dialog, type, 0, false);
      BcEnableRadio(dialog, IDC_BCD_TEXTNONE, IDC_BCD_TEXTABOVE, IDC_BCD_TEXTBELOW);
    }
    const DWORD mask = type->options;
    CheckButton(dialog, IDC_BCD_DESCENDER, (mask & BC_OPT_DESCENDER_ON) ? BST_CHECKED : BST_UNCHECKED);
    CheckButton(dialog, IDC_BCD_CHECKDIGIT, (mask & BC_OPT_CHECKDIGIT_ON) ? BST_CHECKED : BST_UNCHECKED);
  }
  // The chosen rotation moves to the nearest enabled button, as the type's mask allows.
  BcEnableRadio(dialog, IDC_BCD_ROT0, IDC_BCD_ROT270, rotation);
}

// The bars can be typed only with "Other". The spaces can be typed only for ratio kind 5; for kind
// 6 BcCheckRatio copies the bars into them.
void BcEnableRatio(HWND dialog, LONG ratio, LONG button, LONG ratioKind) {
  if (ratio != 0) ShowRatio(dialog, ratio);
  const bool other = button == 3;
  Enable(dialog, IDC_BCD_BARNARROW, other);
  Enable(dialog, IDC_BCD_BARWIDE, other);
  Enable(dialog, IDC_BCD_SPACENARROW, other && ratioKind == 5);
  Enable(dialog, IDC_BCD_SPACEWIDE, other && ratioKind == 5);
}

// Uses the same p6 to p7 limits as the expansion list, then keeps the value within one byte. With
// limits 1 to 10, typing 12 gives 10. For kind 6, id + 2 maps bar narrow to space narrow and bar
// wide to space wide.
void BcCheckRatio(HWND dialog, BcState* state, int id) {
  const BarcodeInfo* type = SelectedType(dialog, state);
  if (!Linear(type)) return;
  DWORD value = ReadUnsigned(dialog, id);
  if (value < type->linear.p6) value = type->linear.p6;
  if (value > type->linear.p7) value = type->linear.p7;
  if (value > kByteMax) value = kByteMax;  // one byte of the ratio
  SetDlgItemInt(dialog, id, value, FALSE);
  // With free bar widths the spaces follow the bars.
  if (RatioKind(type) == 6 && (id == IDC_BCD_BARNARROW || id == IDC_BCD_BARWIDE))
    SetDlgItemInt(dialog, id + 2, value, FALSE);
}

void BcCheckHeight(HWND dialog, BcState* state, const BarcodeInfo* type) {
  // An empty field is left empty here; OK first writes "0" into it.
  if (!Linear(type) || GetWindowTextLengthW(GetDlgItem(dialog, IDC_BCD_HEIGHT)) == 0) return;
  SetDlgItemUnitLong(dialog, &state->dialogData->dm, IDC_BCD_HEIGHT, LimitedHeight(dialog, state, type));
}

// Each size's item data packs columns × 65536 + rows, so 144 x 144 gives 9437328. The entry whose
// data is nearest `wanted` is selected, and an earlier entry wins a tie. "Auto" has data 0 and
// starts as the best, so asking for 0 keeps "Auto".
void BcFillDMCells(HWND dialog, LONG wanted) {
  HWND list = GetDlgItem(dialog, IDC_BCD_CELLS);
  if (list == nullptr) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  const LONG ecc = BcGetCBInt(dialog, IDC_BCD_ECC);
  LRESULT best = 0;
  long long bestDistance = std::llabs(static_cast<long long>(wanted));
  CHAR text[32];
  auto add = [&](LONG columns, LONG rows) {
    wsprintfA(text, "%d x %d", columns, rows);
    const LONG data = columns * 65536 + rows;
    const LRESULT at = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    if (at < 0) return;
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
    const long long distance = std::llabs(static_cast<long long>(data) - wanted);
    if (distance < bestDistance) {
      best = at;
      bestDistance = distance;
    }
  };
  CHAR autoText[GETSTRING_SIZE];
  UILOADSTRING(nullptr, STR_BC_AUTO, autoText, sizeof autoText);
  const LRESULT first = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(autoText));
  if (first >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(first), 0);
  // ECC 200 offers even squares from 10 to 144 plus six rectangles. Other ECCs offer odd squares
  // up to 49, starting at 9, 11, 13 or 17: ECC 140 gives 17, 19, …, 49.
  if (ecc == 200) {
    for (LONG n = 10; n <= 144; n += 2) add(n, n);
    for (auto [columns, rows] : {std::pair{18, 8}, {32, 8}, {26, 12}, {36, 12}, {36, 16}, {48, 16}}) add(columns, rows);
  } else {
    const LONG from = ecc == 50 ? 11 : (ecc == 80 || ecc == 100) ? 13 : ecc == 140 ? 17 : 9;
    for (LONG n = from; n <= 49; n += 2) add(n, n);
  }
  Enable(dialog, IDC_BCD_FORMAT, ecc != 200);
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(best), 0);
}

// ---------------------------------------------------------------------------------------------
// Storing

BOOL BcChangeFont(HWND dialog, BcState* state, LONG index) {
  if (state == nullptr || state->fonts == nullptr || state->fontInfo == nullptr || index < 0 ||
      index >= state->fontCount) {
    return FALSE;
  }
  BarFontDialog& font = state->fonts[index];
  // The name is written first: up to BC_NAME_CHARS characters plus the terminator, which fills the
  // family field.
  GetDlgItemName(dialog, IDC_BCD_NAME, state->fontInfo[index].family, BC_NAME_CHARS + 1);

  // A missing selection stores kNoTypeId. If the printer has no such type, FALSE is returned with
  // the name and id already written.
  LONG id = BcGetCBData(dialog, IDC_BCD_TYPE);
  if (id < 0) id = kNoTypeId;
  font.id = static_cast<WORD>(id);
  const BarcodeInfo* type = BcGetInfo(state, id);
  if (type == nullptr) return FALSE;
  font.kind = type->kind;

  DWORD flags = 0;
  if (Checked(dialog, IDC_BCD_DESCENDER)) flags |= BC_FLAG_DESCENDER;
  // The check digit is stored only when the type's mask offers it. The rotation takes the bit of
  // the first checked button.
  if (Checked(dialog, IDC_BCD_CHECKDIGIT) && (type->options & BC_OPT_CHECKDIGIT)) flags |= BC_FLAG_CHECKDIGIT;
  if (const int rotation = CheckedOf(dialog, kRotationIds, 4); rotation >= 0) flags |= kRotationBits[rotation];

  switch (font.kind) {
    case BARKIND_LINEAR: {
      const LONG resolution = datDevLong(&state->dialogData->dm, P_VDPI);
      const LONG height = LimitedHeight(dialog, state, type);
      // Tenths of a millimetre become dots at the VDPI: 150 at 300 VDPI stores 177.
      font.linear.height = static_cast<LONG>(height * kInchPerTenthMm * resolution + 0.5);
      const LONG expansion = BcGetCBData(dialog, IDC_BCD_EXPANSION);
      // With no expansion selected, 1 is stored.
      font.linear.expansion = static_cast<WORD>(expansion < 0 ? 1 : expansion);
      // With no ratio button checked, 1 to 2 is stored. For "Other" the four fields pack top byte
      // first, with bar narrow in the top byte: 3, 7, 3, 7 gives 0x03070307.
      const int ratio = CheckedOf(dialog, kRatioIds, 4);
      if (ratio < 0) {
        font.linear.ratio = BC_RATIO_1_2;
      } else if (ratio < 3) {
        font.linear.ratio = kRatios[ratio];
      } else {
        DWORD packed = 0;
        for (int i = 0; i < 4; ++i) packed = (packed << 8) | (ReadUnsigned(dialog, kRatioFields[i]) & kByteMax);
        font.linear.ratio = static_cast<LONG>(packed);
      }
      if (Checked(dialog, IDC_BCD_TEXTBELOW)) flags |= BC_FLAG_TEXTBELOW;
      if (Checked(dialog, IDC_BCD_TEXTABOVE)) flags |= BC_FLAG_TEXTABOVE;
      font.linear.flags = flags;
      break;
    }
    case BARKIND_PDF417:
      font.pdf417.height = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_YEXP));
      font.pdf417.width = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_XEXP));
      font.pdf417.security = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_SECURITY));
      // Columns and rows are clamped to 16 bits and shown again before being stored.
      font.pdf417.columns = static_cast<WORD>(ClampField(dialog, IDC_BCD_COLUMNS, kWordMax));
      font.pdf417.rows = static_cast<WORD>(ClampField(dialog, IDC_BCD_ROWS, kWordMax));
      font.pdf417.flags = flags;
      break;
    case BARKIND_DATAMATRIX: {
      BarFontDataMatrix& d = font.datamatrix;
      // The one cell-width choice fills both width and height. "Auto" or no selection stores 0
      // columns and 0 rows. Item data 0x00200008 stores 32 columns and 8 rows.
      d.width = d.height = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_CELLWIDTH));
      const auto cells = static_cast<DWORD>(BcGetCBData(dialog, IDC_BCD_CELLS) < 0 ? 0 : BcGetCBData(dialog, IDC_BCD_CELLS));
      d.columns = static_cast<WORD>(cells >> 16);
      d.rows = static_cast<WORD>(cells & 0xFFFF);
      d.formatId = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_FORMAT));
      d.ecc = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_ECC));
      d.border = static_cast<WORD>(BcGetCBInt(dialog, IDC_BCD_BORDER));
      d.mirror = Checked(dialog, IDC_BCD_MIRROR) ? 1 : 0;
      d.inverse = 0;
      d.quietZone = 0;
      d.flags = flags;
      break;
    }
    case BARKIND_MAXICODE:
      font.maxicode.mode = Checked(dialog, IDC_BCD_STRUCTURED) ? 1 : 0;
      font.maxicode.flags = flags;
      break;
    default:
      return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// The dialog

INT_PTR CALLBACK BarcodeChgDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = static_cast<BcState*>(ParseLParam(dialog, message, lParam));
  const DlgData* data = state != nullptr ? state->dialogData : nullptr;
  // A block without the signature ends the dialog on WM_INITDIALOG and leaves every command
  // unhandled. Help messages are tried before the dialog's own handling.
  const bool valid = data != nullptr && data->signature == DLGDATA_SIGNATURE;
  if (valid && HelpMessage(dialog, message, wParam, lParam, data, IDD_BARCODE_DEFINE, IDD_BARCODE_DEFINE))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      if (!valid) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      HelpInitDialog(dialog, data);
      BcFillChangeDialog(dialog, state, state->command);
      return TRUE;
    case WM_COMMAND: {
      if (!valid) return FALSE;
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDC_BCD_TYPE:
          // On Change, refilling after a type change again takes its values from the stored font.
          if (code == CBN_SELCHANGE) BcFillControls(dialog, state, state->command, state->command == BC_CMD_CHANGE);
          return TRUE;
        case IDC_BCD_RATIO12:
        case IDC_BCD_RATIO13:
        case IDC_BCD_RATIO25:
          if (code == BN_CLICKED)
            BcEnableRatio(dialog, kRatios[id - IDC_BCD_RATIO12], id - IDC_BCD_RATIO12, RatioKind(SelectedType(dialog, state)));
          return TRUE;
        case IDC_BCD_RATIOOTHER:
          if (code == BN_CLICKED) {
            const BarcodeInfo* type = SelectedType(dialog, state);
            // The fields keep their current text. With no type selected, kind 5 is used, so all
            // four fields are enabled.
            BcEnableRatio(dialog, 0, 3, type != nullptr ? RatioKind(type) : 5);
          }
          return TRUE;
        case IDC_BCD_BARNARROW:
        case IDC_BCD_BARWIDE:
        case IDC_BCD_SPACENARROW:
        case IDC_BCD_SPACEWIDE:
          if (code == EN_KILLFOCUS) BcCheckRatio(dialog, state, id);
          return TRUE;
        case IDC_BCD_HEIGHT:
          if (code == EN_KILLFOCUS) BcCheckHeight(dialog, state, SelectedType(dialog, state));
          return TRUE;
        case IDC_BCD_COLUMNS:
        case IDC_BCD_ROWS:
          if (code == EN_KILLFOCUS) ClampField(dialog, id, kWordMax);
          return TRUE;
        case IDC_BCD_ECC:
          // Rebuilds the sizes for the new ECC, keeping the size nearest the one selected before.
          // "Auto" stays "Auto".
          if (code == CBN_SELCHANGE) BcFillDMCells(dialog, BcGetCBData(dialog, IDC_BCD_CELLS));
          return TRUE;
        case IDOK: {
          if (code != BN_CLICKED) return TRUE;
          // The width fields and the height are clamped before the name check. The name check is
          // the only step that keeps the dialog open.
          for (int field : kRatioFields) BcCheckRatio(dialog, state, field);
          const BarcodeInfo* type = SelectedType(dialog, state);
          if (Linear(type)) {
            // An empty or unreadable height is a height of 0: it becomes the type's minimum.
            if (GetWindowTextLengthW(GetDlgItem(dialog, IDC_BCD_HEIGHT)) == 0)
              SetDlgItemTextA(dialog, IDC_BCD_HEIGHT, "0");
            BcCheckHeight(dialog, state, type);
          }
          // A new font is appended only after its name is accepted. If no font can be added, a box
          // is shown and the dialog cancels. The new index becomes the current font.
          const bool isNew = state->command != BC_CMD_CHANGE;
          if (!BcTestFontName(dialog, state, isNew ? -1 : state->currentFont)) return TRUE;
          LONG index = state->currentFont;
          if (isNew) {
            index = BcAddFont(dialog, state);
            if (index < 0) {
              NameErrorBox(dialog, STR_BC_CANNOT_ADD);
              EndDialog(dialog, IDCANCEL);
              return TRUE;
            }
            state->currentFont = index;
          }
          // BcChangeFont's result does not change the outcome: the dialog still ends with IDOK.
          if (index >= 0 && index < state->fontCount) BcChangeFont(dialog, state, index);
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}
