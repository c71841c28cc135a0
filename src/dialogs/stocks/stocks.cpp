// The stocks dialog and the definition of one stock.
#include "dialogs/stocks/stocks.h"

#include <algorithm>
#include <cstring>

#include "database/readers/escapes.h"
#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/text.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/namedlist.h"
#include "dialogs/plumbing/plumbing.h"
#include "forms/forms.h"
#include "forms/paperlist.h"

namespace {

// Fallback limits returned by the three limit readers below when the record pointer is null or its
// state is not PRN_STATE_VALID. CheckMinMax holds typed widths and heights between these bounds.
constexpr LONG kDefaultMaxWidth = 1000;  // tenths of a millimetre, without a printer record
constexpr LONG kDefaultMinWidth = 100;
constexpr LONG kDefaultMinHeight = 100;
// Sizes the buffer that datConstString fills with a whole printer string: a value list or the
// speed unit text. kUnitTextSize sizes one combo entry or one unit name.
constexpr int kLimitsTextSize = 256;
constexpr int kUnitTextSize = 64;

// A DlgData block is accepted only when it carries DLGDATA_SIGNATURE, and a state is usable only
// through such a block. The public entry points below test ValidState before they touch the forms
// table.
bool ValidBlock(const DlgData* data) { return data != nullptr && data->signature == DLGDATA_SIGNATURE; }
bool ValidState(const StockDlgState* state) { return state != nullptr && ValidBlock(state->dialogData); }
bool ValidRecord(const PrnData* record) { return record != nullptr && record->state == PRN_STATE_VALID; }

FormTable* Papers(const StockDlgState* state) { return &state->dialogData->papers; }

// Returns 0 when the array pointer is null or the count is negative. Every loop over the stocks
// then runs zero times instead of reading through a null array.
LONG StockCount(const StockDlgState* state) {
  const FormTable* papers = Papers(state);
  return papers->papers == nullptr || papers->paperCount < 0 ? 0 : papers->paperCount;
}

// Returns null for STOCK_NONE (-1) and for any index at or past the count. Callers read null as
// "no such stock".
PaperInfo* Stock(const StockDlgState* state, LONG index) {
  if (index < 0 || index >= StockCount(state)) return nullptr;
  return &Papers(state)->papers[index];
}

// A paper's name field need not be terminated.
void StockName(const PaperInfo& paper, LPSTR out, int size) {
  // strnlen stops at the end of the field, so an unterminated name is measured as the whole field.
  // lstrcpynA copies count - 1 characters and then the terminator. For example, a 5-character name
  // copied into a 31-byte buffer gives count 6 and copies 5 characters. A 30-character name copied
  // into the same buffer gives count 31 and copies all 30. The copy never reads past the field.
  const int n = static_cast<int>(strnlen(paper.name, sizeof paper.name));
  lstrcpynA(out, paper.name, n + 1 < size ? n + 1 : size);
}

// The value at a list position; 0 for a position outside the list or past its values (an empty
// list holds only the end marker, which is no value to store).
LONG LimitAt(const LONG* values, LRESULT position) {
  // CB_GETCURSEL reports "no selection" as -1, and this line maps that to position 0. So with
  // values {10, 20, LIMITS_END} and no selection the result is 10, while a list that starts with
  // LIMITS_END gives 0.
  if (position < 0 || position >= LIMITS_SLOTS) position = 0;
  const LONG value = values[position];
  return value == LIMITS_END ? 0 : value;
}

// Both dialog procedures get their state through ParseLParam on every message, and each checks the
// result with ValidState before using it.
StockDlgState* StateOf(HWND dialog, UINT message, LPARAM lParam) {
  return static_cast<StockDlgState*>(ParseLParam(dialog, message, lParam));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Printer limits

LONG MaxWidthMM(const PrnData* record) {
  return ValidRecord(record) ? datConstLong(record, P_MaxWidth) : kDefaultMaxWidth;
}
LONG MinWidthMM(const PrnData* record) {
  return ValidRecord(record) ? datConstLong(record, P_MinWidth) : kDefaultMinWidth;
}
LONG MinHeightMM(const PrnData* record) {
  return ValidRecord(record) ? datConstLong(record, P_MinHeight) : kDefaultMinHeight;
}

// The text starts empty, so the parse sees an empty string when datConstString writes nothing. The
// count stops at the first LIMITS_END or at LIMITS_SLOTS. For example, {1, 5, 10, LIMITS_END, ...}
// gives 3.
LONG StockLoadLimits(const PrnData* record, LONG stringId, LONG* values) {
  CHAR text[kLimitsTextSize] = "";
  datConstString(record, text, sizeof text, stringId);
  load_limits(text, values, LIMITS_SLOTS, LIMITS_END);  // a bad list keeps what it read before
  LONG count = 0;
  while (count < LIMITS_SLOTS && values[count] != LIMITS_END) ++count;
  return count;
}

// ---------------------------------------------------------------------------------------------
// The form controls

LONG CheckMinMax(HWND dialog, THDEVMODE* dm, int id, LONG param, LONG minimum, LONG maximum) {
  // GetDlgItemUnit must run first because the value is read back from the device mode, not from
  // the control. For example, with minimum 100 and maximum 1000, a typed 50 is stored as 100, the
  // control is rewritten to show 100, and 100 is returned. A value already in range leaves the
  // control's text as the user typed it.
  GetDlgItemUnit(dialog, dm, id, param);
  LONG value = datDevLong(dm, param);
  LONG held = value;
  if (held < minimum) {
    held = minimum;
  } else if (held > maximum) {
    held = maximum;
  }
  datSetDevLong(dm, param, held);
  if (held != value) SetDlgItemUnit(dialog, dm, id, param);
  return held;
}

// The scan stops at the end marker, and a later match overwrites an earlier one. Combo item i
// corresponds to values[i] because DlgFillFormControls adds one entry per value in the same order.
// For example, values {5, 10, 15} with value 10 selects item 1.
void DlgComboLimits(HWND dialog, LONG value, int listId, const LONG* values) {
  LONG position = 0;
  for (LONG i = 0; i < LIMITS_SLOTS && values[i] != LIMITS_END; ++i)
    if (values[i] == value) position = i;
  SendDlgItemMessageA(dialog, listId, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
}

// Both lists are rebuilt from the printer's value lists. Each combo entry sits at the same
// position as its value, which DlgComboLimits and LimitAt rely on when they convert between
// positions and values.
void DlgFillFormControls(HWND dialog, DlgData* dialogData) {
  const PrnData* record = dialogData->record;
  LONG values[LIMITS_SLOTS];
  CHAR text[kUnitTextSize];

  // The list is emptied first so that repeated calls do not add duplicate entries.
  SendDlgItemMessageA(dialog, IDC_STOCK_DARKNESS, CB_RESETCONTENT, 0, 0);
  const LONG darkness = StockLoadLimits(record, P_DarknessLimits, values);
  for (LONG i = 0; i < darkness; ++i) {
    MyLtoA(values[i], text, 0);
    SendDlgItemMessageA(dialog, IDC_STOCK_DARKNESS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  EnableWindow(GetDlgItem(dialog, IDC_STOCK_DARKNESS), darkness > 0);

  SendDlgItemMessageA(dialog, IDC_STOCK_SPEED, CB_RESETCONTENT, 0, 0);
  const LONG speeds = StockLoadLimits(record, P_SpeedLimits, values);
  CHAR unit[kLimitsTextSize] = "";
  datConstString(record, unit, sizeof unit, P_SpeedUnit);
  // When FindSubStr reports two or more parts, speed i is labelled with part i + 1 of the unit
  // string. Otherwise each entry shows the number itself.
  const bool named = FindSubStr(unit, nullptr, 0, 0) >= 2;  // one name per speed
  for (LONG i = 0; i < speeds; ++i) {
    if (named) {
      FindSubStr(unit, text, i + 1, sizeof text);
    } else {
      MyLtoA(values[i], text, 0);
    }
    SendDlgItemMessageA(dialog, IDC_STOCK_SPEED, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  // The unit label is blank when each entry carries its own name or when there are no speeds.
  // Otherwise the whole unit string appears next to the numbers.
  SetDlgItemTextA(dialog, IDC_STOCK_SPEED_UNIT, named || speeds == 0 ? "" : unit);
  EnableWindow(GetDlgItem(dialog, IDC_STOCK_SPEED), speeds > 0);
  EnableWindow(GetDlgItem(dialog, IDC_STOCK_SPEED_UNIT), speeds > 0);
}

// A form index of 1 or more shows a stored paper's size, darkness and speed. Anything lower shows
// the device mode's own values. The SHORT cast reads the 16-bit fields as signed before they are
// compared with the list values.
void DlgChangeForms(HWND dialog, DlgData* dialogData, LONG formIndex, BOOL switchEnable) {
  THDEVMODE* dm = &dialogData->dm;
  const DWORD props = dialogData->papers.paperProps;
  LONG darkness, speed;
  if (formIndex >= 1) {
    const PaperInfo* paper = FormData(&dialogData->papers, nullptr, formIndex);
    SetDlgItemUnitLong(dialog, dm, IDC_STOCK_WIDTH, PaperWidth(*paper));
    SetDlgItemUnitLong(dialog, dm, IDC_STOCK_HEIGHT, PaperHeight(*paper));
    darkness = static_cast<SHORT>(paper->darkness);
    speed = static_cast<SHORT>(paper->speed);
  } else {
    SetDlgItemUnit(dialog, dm, IDC_STOCK_WIDTH, P_PageWidth);
    SetDlgItemUnit(dialog, dm, IDC_STOCK_HEIGHT, P_PageHeight);
    darkness = datDevLong(dm, P_Darkness);
    speed = datDevLong(dm, P_Speed);
  }
  // The lists are enabled only for the device mode (index below 1), and only when switchEnable is
  // set.
  const BOOL enable = formIndex < 1;
  LONG values[LIMITS_SLOTS];
  // A list is touched only when the table's paperProps has its bit and the printer supplies
  // values. Otherwise its selection and enabled state stay as DlgFillFormControls left them.
  if ((props & FORM_PROP_DARKNESS) && StockLoadLimits(dialogData->record, P_DarknessLimits, values) > 0) {
    DlgComboLimits(dialog, darkness, IDC_STOCK_DARKNESS, values);
    if (switchEnable) EnableWindow(GetDlgItem(dialog, IDC_STOCK_DARKNESS), enable);
  }
  if ((props & FORM_PROP_SPEED) && StockLoadLimits(dialogData->record, P_SpeedLimits, values) > 0) {
    DlgComboLimits(dialog, speed, IDC_STOCK_SPEED, values);
    if (switchEnable) EnableWindow(GetDlgItem(dialog, IDC_STOCK_SPEED), enable);
  }
}

void DlgGetFormControls(HWND dialog, DlgData* dialogData, LONG* speed, LONG* darkness) {
  THDEVMODE* dm = &dialogData->dm;
  const PrnData* record = dialogData->record;
  // CheckMinMax stores the clamped value in the device mode and corrects the control's text. The
  // GetDlgItemUnitLong calls that follow therefore read the corrected text.
  CheckMinMax(dialog, dm, IDC_STOCK_HEIGHT, P_PageHeight, MinHeightMM(record), datMaxHeight(record, dm));
  CheckMinMax(dialog, dm, IDC_STOCK_WIDTH, P_PageWidth, MinWidthMM(record), MaxWidthMM(record));
  dialogData->width = GetDlgItemUnitLong(dialog, dm, IDC_STOCK_WIDTH);
  dialogData->height = GetDlgItemUnitLong(dialog, dm, IDC_STOCK_HEIGHT);

  // Each list is reloaded just before its selection is converted, because LimitAt indexes the same
  // value list the combo was filled from.
  LONG values[LIMITS_SLOTS];
  StockLoadLimits(record, P_SpeedLimits, values);
  if (speed != nullptr) *speed = LimitAt(values, SendDlgItemMessageA(dialog, IDC_STOCK_SPEED, CB_GETCURSEL, 0, 0));
  StockLoadLimits(record, P_DarknessLimits, values);
  if (darkness != nullptr)
    *darkness = LimitAt(values, SendDlgItemMessageA(dialog, IDC_STOCK_DARKNESS, CB_GETCURSEL, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// The stocks dialog

BOOL StockFillData(HWND /*dialog*/, StockDlgState* state) {
  if (state == nullptr) return FALSE;
  // The state is reset so that no stock is current and no definition command is pending when the
  // list dialog opens.
  state->current = STOCK_NONE;
  state->command = 0;
  return TRUE;
}

BOOL StockReleaseData(HWND /*dialog*/, StockDlgState* /*state*/) { return TRUE; }
BOOL StockSaveData(HWND /*dialog*/, StockDlgState* /*state*/) { return TRUE; }

LPSTR GetStockDescription(LPSTR buffer, LONG size, const StockDlgState* state, LONG index, BOOL /*withDetails*/) {
  // A null buffer or a size below 1 is returned untouched. Otherwise the buffer is emptied first,
  // so an invalid state or index yields an empty string.
  if (buffer == nullptr || size < 1) return buffer;
  buffer[0] = '\0';
  const PaperInfo* stock = ValidState(state) ? Stock(state, index) : nullptr;
  if (stock != nullptr) StockName(*stock, buffer, size);
  return buffer;
}

void StockFillListBox(HWND dialog, StockDlgState* state) {
  NameListReset(dialog, IDC_STOCK_LIST);
  if (!ValidState(state)) return;
  // The extra byte leaves room for the terminator when a name fills the whole field.
  CHAR name[PAPER_NAME_SIZE + 1];
  for (LONG i = 0; i < StockCount(state); ++i)
    NameListAdd(dialog, IDC_STOCK_LIST, GetStockDescription(name, sizeof name, state, i, FALSE), i);
}

LONG StockMakeSelection(HWND dialog, StockDlgState* state, LONG index) {
  if (!ValidState(state)) return STOCK_NONE;
  const bool fromList = index < 0;
  // With a negative index the list's selection is the source of the current stock. In that case
  // the list is not reselected on the next line, because it already shows the choice.
  if (fromList) index = NameListSelected(dialog, IDC_STOCK_LIST);
  state->current = NameListCap(index, StockCount(state));
  if (!fromList && state->current >= 0) NameListSelect(dialog, IDC_STOCK_LIST, state->current);
  CHAR text[PAPER_NAME_SIZE + 1];
  SetDlgItemTextA(dialog, IDC_STOCK_DESCRIPTION, GetStockDescription(text, sizeof text, state, state->current, TRUE));
  EnableWindow(GetDlgItem(dialog, IDC_STOCK_CHANGE), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_STOCK_DELETE), TRUE);
  return state->current;
}

LONG StockChange(HINSTANCE instance, HWND dialog, StockDlgState* state, LONG command) {
  if (!ValidState(state)) return 2;
  switch (command) {
    case STOCK_CMD_CHANGE:
      if (Stock(state, state->current) == nullptr) return 2;  // nothing to change
      [[fallthrough]];
    case STOCK_CMD_NEW: {
      // StocksChgDlgFn reads this on OK to decide between appending a new stock and rewriting the
      // current one.
      state->command = command;
      const INT_PTR result = DIALOGBOXPARAM(instance, IDD_STOCK_DEFINE, dialog, StocksChgDlgFn,
                                            reinterpret_cast<LPARAM>(state));
      return result == IDOK ? 1 : 2;
    }
    case STOCK_CMD_DELETE:
      if (Stock(state, state->current) == nullptr) return 2;
      // Delete asks nothing. It returns 1 only when FormDelete succeeds, so that the caller
      // refills the list.
      return FormDelete(Papers(state), state->current) ? 1 : 2;
    default:
      OopsBox(dialog);
      return 2;
  }
}

INT_PTR CALLBACK StocksDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  StockDlgState* state = StateOf(dialog, message, lParam);
  switch (message) {
    case WM_INITDIALOG:
      // An invalid state or a failed reset closes the dialog at once with IDCANCEL.
      if (!ValidState(state) || !StockFillData(dialog, state)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      HelpInitDialog(dialog, state->dialogData);
      StockFillListBox(dialog, state);
      // Selecting entry 0 before StockMakeSelection(STOCK_NONE) makes the first listed stock
      // current whenever there is one.
      SendDlgItemMessageA(dialog, IDC_STOCK_LIST, LB_SETCURSEL, 0, 0);
      StockMakeSelection(dialog, state, STOCK_NONE);
      return TRUE;
    case WM_HELP:
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  // Only WM_HELP and WM_COMMAND reach this point, and HelpMessage gets the first chance to handle
  // them.
  if (!ValidState(state)) return FALSE;
  if (HelpMessage(dialog, message, wParam, lParam, state->dialogData, IDD_STOCKS, IDD_STOCKS)) return TRUE;
  if (message != WM_COMMAND) return FALSE;

  LONG command = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (command) {
    case IDC_STOCK_LIST:
      // A selection change only updates the current stock. A double-click is turned into Change
      // and falls through, so it opens the definition dialog for the stock just selected. Any
      // other list notification ends here.
      if (code == LBN_SELCHANGE) StockMakeSelection(dialog, state, STOCK_NONE);
      if (code != LBN_DBLCLK) return TRUE;
      command = STOCK_CMD_CHANGE;
      [[fallthrough]];
    case IDC_STOCK_NEW:
    case IDC_STOCK_CHANGE:
    case IDC_STOCK_DELETE:
      if (StockChange(state->instance, dialog, state, command) == 1) {
        // After a change the list is refilled and the current stock is reselected. A new stock is
        // current because StockAddStock set it. STOCK_NONE becomes 0. After a delete the old index
        // is capped to the last stock, so deleting stock 2 of 3 selects stock 1.
        StockFillListBox(dialog, state);
        StockMakeSelection(dialog, state, state->current < 0 ? 0 : state->current);
      }
      return TRUE;
    case IDOK:
      StockSaveData(dialog, state);
      StockReleaseData(dialog, state);
      EndDialog(dialog, IDOK);
      return TRUE;
    case IDCANCEL:
      StockReleaseData(dialog, state);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR StocksDlg(HINSTANCE instance, HWND parent, DlgData* dialogData) {
  // The state lives in this stack frame. DialogBoxParam does not return until EndDialog is called,
  // so the pointer passed as lParam stays valid for the dialog's whole life.
  StockDlgState state{};
  state.dialogData = dialogData;
  state.instance = instance;
  state.current = STOCK_NONE;
  return DIALOGBOXPARAM(instance, IDD_STOCKS, parent, StocksDlgFn, reinterpret_cast<LPARAM>(&state));
}

// ---------------------------------------------------------------------------------------------
// The definition dialog

BOOL StockTestStockName(HWND dialog, StockDlgState* state, LONG ownIndex) {
  // The checks run in order: empty name, then the code page, then the other stocks, then the forms
  // database. The first failure shows its message and returns FALSE, which keeps the definition
  // dialog open.
  if (!ValidState(state)) return FALSE;
  // Checked as it will be stored: cut to the length of a stock's name.
  CHAR name[NAME_TYPED_SIZE];
  GetDlgItemName(dialog, IDC_STOCK_NAME, name, sizeof name);
  name[STOCK_NAME_CHARS] = '\0';
  StripSpace(name);
  if (name[0] == '\0') {
    NameErrorBox(dialog, STR_STOCK_NO_NAME);
    return FALSE;
  }
  if (!NameFitsCodePage(dialog, IDC_STOCK_NAME)) return FALSE;
  CHAR other[PAPER_NAME_SIZE + 1];
  for (LONG i = 0; i < StockCount(state); ++i) {
    // Skipping ownIndex lets a changed stock keep its own name. A new stock passes STOCK_NONE,
    // which matches no index, so it is compared with every stock.
    if (i == ownIndex) continue;
    StockName(*Stock(state, i), other, sizeof other);
    if (NamesEqual(name, other)) {
      NameErrorBox(dialog, STR_STOCK_NAME_USED);
      return FALSE;
    }
  }
  // The user-defined paper and the built-in forms keep their names: a stock by one of them would
  // be taken for that paper. Added forms (this printer's own among them) do not count.
  WCHAR wide[NAME_TYPED_SIZE];
  CopyStr2Unicode(wide, name, NAME_TYPED_SIZE);
  // lstrcmpiW compares without regard to case, so a name differing from a built-in form only in
  // capitals is refused too.
  bool taken = lstrcmpiW(wide, PAPER_USER_DEFINED_NAME) == 0;
  DWORD count = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(state->dialogData->hPrinter, &count);
  // The loop stops at the first match. A null forms array leaves only the user-defined name to
  // test. DestroyDatabaseForms is called in every case once the array has been obtained.
  for (DWORD f = 0; forms != nullptr && f < count && !taken; ++f)
    taken = forms[f].Flags == FORM_BUILTIN && forms[f].pName != nullptr && lstrcmpiW(forms[f].pName, wide) == 0;
  DestroyDatabaseForms(forms);
  if (taken) {
    NameErrorBox(dialog, STR_STOCK_SYSTEM_FORM);
    return FALSE;
  }
  return TRUE;
}

LONG StockAddStock(HWND dialog, StockDlgState* state) {
  if (!ValidState(state)) return -1;
  FormTable* papers = Papers(state);
  // The new stock takes index count, so it is appended after every existing stock.
  const LONG index = StockCount(state);
  // The papers file numbers its sections with at most four digits.
  if (index + 1 > SERIES_MAX || !FormRealloc(papers, index + 1)) {
    NameErrorBox(dialog, STR_STOCK_NO_ROOM);
    return -1;
  }
  // Nothing of an earlier record may reach the file: every field starts at zero.
  std::memset(&papers->papers[index], 0, sizeof(PaperInfo));
  state->current = index;
  return index;
}

// The name is cut and stripped exactly as StockTestStockName did, so the stored name is the one
// that passed the checks. The field is zeroed first so that no bytes of an older name remain after
// the terminator.
BOOL StockChangeStock(HWND dialog, StockDlgState* state, LONG index) {
  if (!ValidState(state) || !FormValid(Papers(state))) return FALSE;
  PaperInfo* stock = Stock(state, index);
  if (stock == nullptr) return FALSE;
  CHAR name[NAME_TYPED_SIZE];
  GetDlgItemName(dialog, IDC_STOCK_NAME, name, sizeof name);
  name[STOCK_NAME_CHARS] = '\0';
  StripSpace(name);
  std::memset(stock->name, 0, sizeof stock->name);
  lstrcpynA(stock->name, name, sizeof stock->name);
  stock->id = 0;

  // Returns 0 when the control is missing from the template or nothing is selected; CB_GETCURSEL
  // returns a negative value for no selection. Otherwise it returns the item data, which
  // StockFillChangeDialog set to the kind's id.
  auto itemData = [dialog](int id) -> WORD {
    const LRESULT at = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    if (GetDlgItem(dialog, id) == nullptr || at < 0) return 0;
    return static_cast<WORD>(SendDlgItemMessageA(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  };
  stock->kind = itemData(IDC_STOCK_KIND);
  LONG speed = 0, darkness = 0;
  // This call also clamps the width and height into the device mode and the block. The block's
  // values are then read below.
  DlgGetFormControls(dialog, state->dialogData, &speed, &darkness);
  stock->speed = static_cast<WORD>(speed);
  stock->darkness = static_cast<WORD>(darkness);
  // A stock's size has 16 bits: a longer label is held to what they hold.
  stock->width = static_cast<WORD>(std::clamp<LONG>(state->dialogData->width, 0, 0xFFFF));
  // For example, a height of 70000 is stored as 65535.
  stock->height = static_cast<WORD>(std::clamp<LONG>(state->dialogData->height, 0, 0xFFFF));
  stock->sensor = itemData(IDC_STOCK_SENSOR);
  // These fields are reset to 0 on every store, so changing a stock discards any earlier values
  // they held.
  stock->unit = 0;
  stock->areaCount = 0;
  stock->flags = 0;
  return TRUE;
}

void StockFillControls(HWND dialog, StockDlgState* state, LONG /*command*/, BOOL fromStock) {
  // For New, current is STOCK_NONE, so Stock returns null and the clearing branch runs. When
  // several kind entries carry the stock's kind, the last one stays selected.
  const PaperInfo* stock = fromStock ? Stock(state, state->current) : nullptr;
  if (stock != nullptr) {
    CHAR name[PAPER_NAME_SIZE + 1];
    StockName(*stock, name, sizeof name);
    SetDlgItemTextA(dialog, IDC_STOCK_NAME, name);
    const LRESULT kinds = SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < kinds; ++i) {
      if (SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == stock->kind)
        SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    }
    return;
  }
  SetDlgItemTextA(dialog, IDC_STOCK_NAME, "");
  SetDlgItemTextA(dialog, IDC_STOCK_KIND_TEXT, "");
  SetDlgItemTextA(dialog, IDC_STOCK_SENSOR_TEXT, "");
  SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_SETCURSEL, 0, 0);
}

void StockFillChangeDialog(HWND dialog, StockDlgState* state, LONG command) {
  DlgData* data = state->dialogData;
  // The combos must be filled before DlgChangeForms selects in them. current + 1 turns STOCK_NONE
  // (New) into 0, which shows the device mode's values.
  DlgFillFormControls(dialog, data);
  DlgChangeForms(dialog, data, state->current + 1, FALSE);
  CHAR unit[kUnitTextSize];
  GetUnitName(&data->dm, unit, sizeof unit);
  SetDlgItemTextA(dialog, IDC_STOCK_WIDTH_UNIT, unit);
  SetDlgItemTextA(dialog, IDC_STOCK_HEIGHT_UNIT, unit);

  // The kind list is filled with item data kind->id before StockFillControls searches it for the
  // stock's kind.
  SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_RESETCONTENT, 0, 0);
  if (GetDlgItem(dialog, IDC_STOCK_KIND) != nullptr) {
    for (LONG i = 0; i < FormKindNum(&data->papers); ++i) {
      const PaperKind* kind = FormKindData(&data->papers, i);
      if (kind == nullptr) break;
      const LRESULT at = SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kind->name));
      if (at >= 0) SendDlgItemMessageA(dialog, IDC_STOCK_KIND, CB_SETITEMDATA, static_cast<WPARAM>(at), kind->id);
    }
  }
  // The name is stored with at most this many characters: no more can be typed.
  SendDlgItemMessageA(dialog, IDC_STOCK_NAME, EM_LIMITTEXT, STOCK_NAME_CHARS, 0);
  StockFillControls(dialog, state, command, TRUE);
}

INT_PTR CALLBACK StocksChgDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  StockDlgState* state = StateOf(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    if (!ValidState(state)) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    HelpInitDialog(dialog, state->dialogData);
    StockFillChangeDialog(dialog, state, state->command);
    return TRUE;
  }
  // Messages other than WM_COMMAND and WM_HELP, and any message with an invalid state, are left to
  // the default handling.
  if ((message != WM_COMMAND && message != WM_HELP) || !ValidState(state)) return FALSE;
  DlgData* data = state->dialogData;
  if (HelpMessage(dialog, message, wParam, lParam, data, IDD_STOCK_DEFINE, IDD_STOCK_DEFINE)) return TRUE;
  if (message != WM_COMMAND) return FALSE;

  const int id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  switch (id) {
    case IDC_STOCK_WIDTH:
      // Width and height are held to the printer's limits as soon as a field loses focus, and
      // again on OK through DlgGetFormControls.
      if (code == EN_KILLFOCUS)
        CheckMinMax(dialog, &data->dm, id, P_PageWidth, MinWidthMM(data->record), MaxWidthMM(data->record));
      return TRUE;
    case IDC_STOCK_HEIGHT:
      if (code == EN_KILLFOCUS)
        CheckMinMax(dialog, &data->dm, id, P_PageHeight, MinHeightMM(data->record), datMaxHeight(data->record, &data->dm));
      return TRUE;
    case IDOK: {
      const bool adding = state->command == STOCK_CMD_NEW;
      if (!StockTestStockName(dialog, state, adding ? STOCK_NONE : state->current)) return TRUE;
      // A stock is appended only after its name passes the checks, so a refused name leaves the
      // forms table unchanged.
      const LONG index = adding ? StockAddStock(dialog, state) : state->current;
      if (index < 0) {
        EndDialog(dialog, IDCANCEL);  // nothing was added, and the user was told
        return TRUE;
      }
      StockChangeStock(dialog, state, index);
      // Closing with IDOK makes StockChange return 1, so the list dialog refills its list.
      EndDialog(dialog, IDOK);
      return TRUE;
    }
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}
