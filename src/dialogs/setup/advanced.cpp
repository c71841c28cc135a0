// The advanced printer set-up dialog: one dialog procedure for every family template, driven by
// the control tables.
#include "dialogs/setup/advanced.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "database/readers/escapes.h"
#include "database/readers/params.h"
#include "database/readers/params.h"
#include "dialogs/international/international.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"
#include "dialogs/setup/groups.h"
#include "dialogs/setup/immediate.h"
#include "dialogs/setup/tables.h"
#include "entry/frame.h"

namespace {

// Upper bound on the items taken from one database list; FillDatabaseList stops earlier, at the
// first null or empty entry.
constexpr int kComboItemsMax = 256;  // items taken from one database list

// Decides where a parameter lives: ids in this range are read from and written to the working
// device mode, and every other id is a printer constant of the record, which the dialog only
// reads.
bool IsDeviceParam(LONG id) { return id >= DEV_FIRST && id <= DEV_LAST; }

// Table rows name controls by table number, and TableControlId turns that into the dialog's
// control id; the result is null when this template lacks the control.
HWND Item(HWND dialog, LONG control) { return GetDlgItem(dialog, TableControlId(control)); }

// A control the template leaves out is skipped, so one table row can serve templates that differ
// in their controls.
void Enable(HWND dialog, LONG control, bool enable) {
  if (HWND w = Item(dialog, control)) EnableWindow(w, enable ? TRUE : FALSE);
}

// A limit of a length row in tenths of a millimetre; false when it cannot be had (a dot limit at
// a resolution of 0 is skipped).
bool UnitLimit(const UnitRow& row, const THDEVMODE* dm, LONG limit, LONG& tenths) {
  // The low byte of kind picks the limit's unit: already tenths, or dots. Dots are converted
  // through the horizontal resolution for UNIT_LIMIT_HDOTS and the vertical one for any other
  // kind. Example: 100 dots at 200 dpi gives 100 / 200 * 254 + 0.5 = 127.5, truncated to 127
  // tenths (12.7 mm).
  const LONG kind = row.kind & 0xFF;
  if (kind == UNIT_LIMIT_TENTHS) {
    tenths = limit;
    return true;
  }
  const LONG resolution = datDevLong(dm, kind == UNIT_LIMIT_HDOTS ? P_HDPI : P_VDPI);
  // A resolution of 0 would divide by zero, so that limit is not applied at all.
  if (resolution == 0) return false;
  tenths = static_cast<LONG>(static_cast<double>(limit) / resolution * 254.0 + 0.5);
  return true;
}

// The length typed into a row's field, within the row's limits; `corrected` when a limit applied.
LONG LimitedLength(const UnitRow& row, HWND dialog, const THDEVMODE* dm, bool& corrected) {
  // GetDlgItemUnitLong gives 0 for an empty or non-numeric text, so such a field ends at the low
  // limit when the row has one.
  LONG value = GetDlgItemUnitLong(dialog, dm, TableControlId(row.control));
  corrected = false;
  if ((row.kind & 0xFF) == UNIT_LIMIT_NONE) return value;
  const LONG typed = value;
  LONG limit = 0;
  // Both limits are compared with the typed value, and the high one is applied second, so it wins
  // when low exceeds high. Example: with low 50 and high 1000, a typed 20 gives 50 with corrected
  // set, and a typed 1200 gives 1000.
  if (UnitLimit(row, dm, row.low, limit) && limit > typed) {
    value = limit;
    corrected = true;
  }
  if (UnitLimit(row, dm, row.high, limit) && typed > limit) {
    value = limit;
    corrected = true;
  }
  return value;
}

// The number typed into a row's field (unsigned), within the row's limits when it has them.
LONG LimitedNumber(const NumberRow& row, HWND dialog, bool& corrected) {
  // Read unsigned with no success flag, so a text that is not a number reads as 0.
  const UINT typed = GetDlgItemInt(dialog, TableControlId(row.control), nullptr, FALSE);
  corrected = false;
  // A row whose check low byte is 0 has no limits and returns the typed number as it is.
  if ((row.check & 0xFF) == 0) return static_cast<LONG>(typed);
  // The comparisons are done in 64 bits, so a large unsigned entry is not taken as negative. A
  // value equal to low is also reported as corrected, which only rewrites the same number.
  if (static_cast<int64_t>(typed) <= row.low) {
    corrected = true;
    return row.low;
  }
  if (static_cast<int64_t>(typed) > row.high) {
    corrected = true;
    return row.high;
  }
  return static_cast<LONG>(typed);
}

// Each dependency row of the template enables its dependent control unless the controlling button
// is in the row's state. With state 1, the dependent is greyed while the button is checked and
// enabled otherwise.
void RefreshDependents(HWND dialog, LONG templateId) {
  // Every NextDev* walker follows this pattern: start from 0, get the next row of template t, and
  // stop when 0 comes back.
  for (LONG i = NextDevChDisable(0, templateId); i != 0; i = NextDevChDisable(i, templateId)) {
    const ChDisableRow& row = TableChDisable[i];
    Enable(dialog, row.dependent, GetButtonCheck(dialog, TableControlId(row.control)) != row.state);
  }
}

// The list is emptied first, so refilling never duplicates items; entries 1, 2, … of database list
// row.list are added until one is null or empty.
void FillDatabaseList(HWND dialog, const ComboRow& row, const THDEVMODE* dm, const PrnData* record) {
  const int id = TableControlId(row.control);
  if (GetDlgItem(dialog, id) == nullptr) return;
  SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  LONG count = 0;
  for (LONG k = 1; k <= kComboItemsMax; ++k) {
    LPCSTR item = EscStr(record, row.list, k);
    if (item == nullptr || item[0] == '\0') break;
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    ++count;
  }
  // The parameter value is the zero-based item index. Outside 0..count-1 the list shows no
  // selection, and AdvancedOKHandler then leaves the parameter unchanged. Example: three items and
  // a value of 3 show nothing selected.
  const LONG value = SetupParamValue(dm, record, row.param);
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, value >= 0 && value < count ? static_cast<WPARAM>(value) : static_cast<WPARAM>(-1), 0);
}

// Fills every table-driven control of template t from the device mode or the record, then hands
// over to the family groups. Returning TRUE lets the system give the focus to the first control.
BOOL InitDialog(HWND dialog, DlgData* data) {
  THDEVMODE* dm = &data->dm;
  const PrnData* record = data->record;
  // The two-colour button is only ever shown here, when the printer constant TCSupport is
  // non-zero; nothing in this file hides it.
  if (datConstLong(record, P_TCSupport) != 0)
    if (HWND w = GetDlgItem(dialog, SETUP_TWOCOLOR_BUTTON)) ShowWindow(w, SW_SHOW);
  HelpInitDialog(dialog, data);
  const LONG t = SetupTemplateId(record);
  char unitName[SETUP_UNIT_NAME_SIZE] = "";
  GetUnitName(dm, unitName, sizeof unitName);

  for (LONG i = NextDevScroll(0, t); i != 0; i = NextDevScroll(i, t)) {
    const ScrollRow& row = TableScroll[i];
    HWND bar = Item(dialog, row.control);
    if (bar == nullptr) continue;
    // The range is set without a redraw. HandleScroll with SB_THUMBPOSITION then places the thumb
    // at the parameter value, clamped to the range, and writes its percentage text.
    SetScrollRange(bar, SB_CTL, row.low, row.high, FALSE);
    HandleScroll(dialog, bar, SB_THUMBPOSITION, static_cast<int>(SetupParamValue(dm, record, row.param)));
  }
  for (LONG i = NextDevDisable(0, t); i != 0; i = NextDevDisable(i, t)) {
    const DisableRow& row = TableDisable[i];
    // A disable row only greys its control; nothing in this dialog enables it again.
    if (SetupParamValue(dm, record, row.param) == row.value) Enable(dialog, row.control, false);
  }
  for (LONG i = NextDevUnit(0, t); i != 0; i = NextDevUnit(i, t)) {
    const UnitRow& row = TableUnit[i];
    if (Item(dialog, row.control) != nullptr) SetDlgItemUnit(dialog, dm, TableControlId(row.control), row.param);
    // The unit label is set even when the row's field is absent from the template.
    SetDlgItemTextA(dialog, TableControlId(row.label), unitName);
  }
  for (LONG i = NextDevNumber(0, t); i != 0; i = NextDevNumber(i, t)) {
    const NumberRow& row = TableNumber[i];
    if (Item(dialog, row.control) != nullptr) SetDlgItemLong(dialog, dm, TableControlId(row.control), row.param);
  }
  for (LONG i = NextDevSwitch(0, t); i != 0; i = NextDevSwitch(i, t)) {
    const SwitchRow& row = TableSwitch[i];
    // Several rows that share a parameter with different values act as a radio group: only the row
    // whose value matches is checked.
    CheckButton(dialog, TableControlId(row.control), SetupParamValue(dm, record, row.param) == row.value ? 1 : 0);
  }
  // Runs after the switches, so the dependent controls reflect the button states just set.
  RefreshDependents(dialog, t);
  for (LONG i = NextDevCombo(0, t); i != 0; i = NextDevCombo(i, t)) FillDatabaseList(dialog, TableCombo[i], dm, record);

  CutterInit(dialog, dm, record);
  if (t == SETUP_T_PRODUCTION) ProductionInit(dialog, dm);
  // The "Other" button for immediate commands appears only when IsImmediate accepts the block.
  if (HWND other = GetDlgItem(dialog, SETUP_OTHER_BUTTON)) ShowWindow(other, IsImmediate(data) ? SW_SHOW : SW_HIDE);
  // The print-mode template gets the full mode and position lists; the text template gets only a
  // line naming the mode.
  if (t == SETUP_T_PRINTMODE) CT_Init(dialog, data, TRUE);
  if (t == SETUP_T_PRINTMODE_TEXT) CT_Init(dialog, data, FALSE);
  if (t == SETUP_T_UBI) {
    // The media list must be filled before UBISelectMedia can select from it. Reset FALSE leaves
    // the selection to the device mode rather than to the first item.
    UBICheckTransfer(dialog, dm, record, FALSE);
    UBISelectMedia(dialog, dm, record);
  }
  return TRUE;
}

// A field of a length or number row lost the focus: values outside the row's limits are corrected
// in the device mode and shown again.
void ValidateField(HWND dialog, THDEVMODE* dm, LONG t, int id) {
  // Length rows store the limited value into the device mode whether or not it changed, and
  // rewrite the field only on a correction. Example in inches with a low limit of 127 tenths:
  // "0.40" reads as 40 * 2.54 = 101 tenths, becomes 127, and shows as (127 + 1.27) * 0.3937 = 50
  // hundredths, "0.50" with the user's separator.
  for (LONG i = NextDevUnit(0, t); i != 0; i = NextDevUnit(i, t)) {
    const UnitRow& row = TableUnit[i];
    // Rows without limits are not stored on focus loss; their text is stored only by OK.
    if (TableControlId(row.control) != id || (row.kind & 0xFF) == UNIT_LIMIT_NONE) continue;
    bool corrected = false;
    const LONG value = LimitedLength(row, dialog, dm, corrected);
    datSetDevLong(dm, row.param, value);
    if (corrected) SetDlgItemUnitLong(dialog, dm, id, value);
  }
  for (LONG i = NextDevNumber(0, t); i != 0; i = NextDevNumber(i, t)) {
    const NumberRow& row = TableNumber[i];
    if (TableControlId(row.control) != id || (row.check & 0xFF) == 0) continue;
    bool corrected = false;
    const LONG value = LimitedNumber(row, dialog, corrected);
    // Number rows touch the device mode only when a limit applied.
    if (!corrected) continue;
    datSetDevLong(dm, row.param, value);
    // The field is refilled from the device mode, so it shows exactly the stored value.
    SetDlgItemLong(dialog, dm, id, row.param);
  }
}

void OtherCommand(HWND dialog, DlgData* data, int id, int code, LONG t) {
  THDEVMODE* dm = &data->dm;
  const PrnData* record = data->record;
  // On the UBI template, switching between transfer and direct refills the media list and selects
  // its first item. A new media or form selection refreshes the texts and sizes shown for it.
  if (t == SETUP_T_UBI) {
    if ((id == UBI_TRANSFER_BUTTON || id == UBI_DIRECT_BUTTON) && code == BN_CLICKED)
      UBICheckTransfer(dialog, dm, record, TRUE);
    if ((id == UBI_MEDIA_LIST || id == UBI_FORM_LIST) && code == CBN_SELCHANGE) UBICheckMedia(dialog, dm, record);
  }
  if (t == SETUP_T_PRINTMODE && id == CT_MODE_LIST && code == CBN_SELCHANGE) CT_ShowPrintModes(dialog, data);
  // A switch click lands in the working device mode at once: the row's value when its button is
  // checked, 0 otherwise. Rows of printer constants are skipped because the record is never
  // written.
  for (LONG i = NextDevSwitch(0, t); i != 0; i = NextDevSwitch(i, t)) {
    const SwitchRow& row = TableSwitch[i];
    if (TableControlId(row.control) != id || !IsDeviceParam(row.param)) continue;
    datSetDevLong(dm, row.param, GetButtonCheck(dialog, id) == 1 ? row.value : 0);
  }
  // Recomputed after every command, edit notifications included, so the dependents follow any
  // button the command changed.
  RefreshDependents(dialog, t);
  // The notification code is tested for any control id; ValidateField finds nothing to do for
  // controls that are not limited fields.
  if (code == EN_KILLFOCUS) ValidateField(dialog, dm, t, id);
}

}  // namespace

// The same id selects the dialog template and the table rows of every NextDev* walk.
LONG SetupTemplateId(const PrnData* record) { return datConstLong(record, P_AdvancedDlg); }

// Lets lists, switches and scroll bars show a printer constant through the same kind of row as a
// device parameter.
LONG SetupParamValue(const THDEVMODE* dm, const PrnData* record, LONG param) {
  return IsDeviceParam(param) ? datDevLong(dm, param) : datConstLong(record, param);
}

namespace {
// The working device mode of each advanced dialog open on this thread, as Cancel restores it.
struct SettingsOnEntry {
  // The block the snapshot belongs to, matched by AdvancedKeepSettings.
  const DlgData* block;
  // Copy of the working device mode taken on entry, or replaced since by AdvancedKeepSettings.
  THDEVMODE dm;
  // The entry of the advanced dialog this one was opened inside, so the entries form a stack.
  SettingsOnEntry* outer;
};
// Top of this thread's stack; each thread keeps its own, so dialogs on different threads never see
// each other's snapshots.
thread_local SettingsOnEntry* kOpenSettings = nullptr;
}  // namespace

INT_PTR AdvancedDlg(HINSTANCE instance, HWND owner, DlgData* dialogData) {
  // A block without the signature is refused with IDCANCEL before anything is shown or copied.
  if (dialogData == nullptr || dialogData->signature != DLGDATA_SIGNATURE) return IDCANCEL;
  // The dialog stores clicks and checked fields as they happen; anything but OK takes the working
  // device mode back to what it held on entry (or was sent to the printer since), so that Cancel
  // keeps nothing the printer does not hold.
  SettingsOnEntry entry{dialogData, {}, kOpenSettings};
  // The entry lives in this stack frame, which is why it must be popped before returning.
  std::memcpy(&entry.dm, &dialogData->dm, sizeof entry.dm);
  kOpenSettings = &entry;
  const INT_PTR result = DIALOGBOXPARAM(instance, SetupTemplateId(dialogData->record), owner, AdvancedDlgFn,
                                        reinterpret_cast<LPARAM>(dialogData));
  // Popped before the restore, on every result including -1, so the stack never points at a
  // finished frame.
  kOpenSettings = entry.outer;
  // Any result but IDOK, including -1 for a missing template, copies the snapshot back over the
  // working device mode.
  if (result != IDOK) std::memcpy(&dialogData->dm, &entry.dm, sizeof entry.dm);
  return result;
}

void AdvancedKeepSettings(const DlgData* dialogData) {
  // Walks every open dialog of this thread, so each nested dialog on the same block, not only the
  // innermost, keeps the sent settings on Cancel.
  for (SettingsOnEntry* e = kOpenSettings; e != nullptr; e = e->outer)
    if (e->block == dialogData) std::memcpy(&e->dm, &dialogData->dm, sizeof e->dm);
}

INT_PTR CALLBACK AdvancedDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // ParseLPDI stores only signed blocks but returns the WM_INITDIALOG parameter as given, so the
  // signature is checked again below; a refused block ends the dialog at once with IDCANCEL.
  DlgData* data = ParseLPDI(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    if (data == nullptr || data->signature != DLGDATA_SIGNATURE) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    return InitDialog(dialog, data);
  }
  // Messages that arrive before WM_INITDIALOG, or after a refused block, find no stored pointer
  // and get default handling.
  if (data == nullptr) return FALSE;
  const LONG t = SetupTemplateId(data->record);
  // Help gets the first chance at every message and consumes the ones it handles.
  if (HelpMessage(dialog, message, wParam, lParam, data, t, t)) return TRUE;
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDOK:
          // Stores the remaining controls into the working device mode; IDOK then makes
          // AdvancedDlg keep it instead of restoring the snapshot.
          AdvancedOKHandler(dialog, &data->dm, data->record);
          EndDialog(dialog, IDOK);
          break;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          break;
        case SETUP_TWOCOLOR_BUTTON:
          // Works on the same block, so its changes share this dialog's snapshot and are undone by
          // its Cancel.
          TwoColorDlg(hModule, dialog, data);
          break;
        case CUT_ONCE_BUTTON:
        case CUT_EVERY_BUTTON:
        case CUT_NONE_BUTTON:
          // These radio buttons only grey or enable the count field here; CutterOK reads them at
          // OK.
          CutterCommand(dialog, id);
          break;
        case SETUP_OTHER_BUTTON:
          AdvancedOtherButton(dialog, data);
          break;
        default:
          // Every other control, edit notifications included, goes through OtherCommand.
          OtherCommand(dialog, data, id, code, t);
          break;
      }
      return TRUE;
    }
    case WM_HSCROLL:
      // lParam is the scroll bar's handle and the thumb position is the signed high word.
      // HandleScroll ignores SB_THUMBTRACK, so the value moves only when the thumb is released.
      HandleScroll(dialog, reinterpret_cast<HWND>(lParam), LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
      return TRUE;
  }
  return FALSE;
}

BOOL AdvancedOKHandler(HWND dialog, THDEVMODE* dm, const PrnData* record) {
  // The record's first 16 bits must hold PRN_STATE_VALID. A null record passes this test, and
  // SetupTemplateId then yields 0.
  if (record != nullptr && *reinterpret_cast<const WORD*>(record) != PRN_STATE_VALID) return FALSE;
  const LONG t = SetupTemplateId(record);
  // All device switches are cleared before the checked ones write their values. A group with no
  // checked button therefore ends at 0, and the order of the rows cannot matter.
  for (LONG i = NextDevSwitch(0, t); i != 0; i = NextDevSwitch(i, t))
    if (IsDeviceParam(TableSwitch[i].param)) datSetDevLong(dm, TableSwitch[i].param, 0);
  for (LONG i = NextDevSwitch(0, t); i != 0; i = NextDevSwitch(i, t)) {
    const SwitchRow& row = TableSwitch[i];
    if (IsDeviceParam(row.param) && GetButtonCheck(dialog, TableControlId(row.control)) == 1)
      datSetDevLong(dm, row.param, row.value);
  }
  // A field confirmed with Enter never lost the focus: the limits apply here as well.
  for (LONG i = NextDevUnit(0, t); i != 0; i = NextDevUnit(i, t)) {
    // Unlike ValidateField, every length field is stored here, with or without limits; the
    // corrected flag is ignored because the dialog is closing.
    const UnitRow& row = TableUnit[i];
    if (Item(dialog, row.control) == nullptr) continue;
    bool corrected = false;
    datSetDevLong(dm, row.param, LimitedLength(row, dialog, dm, corrected));
  }
  for (LONG i = NextDevNumber(0, t); i != 0; i = NextDevNumber(i, t)) {
    const NumberRow& row = TableNumber[i];
    // Number rows likewise: every present field is stored, even one the user never touched.
    if (Item(dialog, row.control) == nullptr) continue;
    bool corrected = false;
    datSetDevLong(dm, row.param, LimitedNumber(row, dialog, corrected));
  }
  // A list without a selection leaves its parameter as it was.
  for (LONG i = NextDevCombo(0, t); i != 0; i = NextDevCombo(i, t)) {
    const ComboRow& row = TableCombo[i];
    if (Item(dialog, row.control) == nullptr) continue;
    // The selection index is stored as the parameter value, the same mapping FillDatabaseList used
    // to select it.
    const LRESULT selection = SendDlgItemMessageA(dialog, TableControlId(row.control), CB_GETCURSEL, 0, 0);
    if (selection >= 0) datSetDevLong(dm, row.param, static_cast<LONG>(selection));
  }
  // Cleared first, so that P_BatchCut ends at 1 only when CutterOK finds the "once" button
  // checked.
  datSetDevLong(dm, P_BatchCut, 0);
  CutterOK(dialog, dm, record);
  if (t == SETUP_T_PRODUCTION) ProductionOK(dialog, dm);
  for (LONG i = NextDevScroll(0, t); i != 0; i = NextDevScroll(i, t)) {
    const ScrollRow& row = TableScroll[i];
    // The raw scroll position is stored, not the percentage shown beside the bar.
    if (HWND bar = Item(dialog, row.control)) datSetDevLong(dm, row.param, GetScrollPos(bar, SB_CTL));
  }
  if (t == SETUP_T_UBI) UBIGetMedia(dialog, dm, record);
  if (t == SETUP_T_PRINTMODE) CT_GetData(dialog, dm, record);
  return TRUE;
}
