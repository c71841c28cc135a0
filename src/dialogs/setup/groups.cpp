// The control groups of the advanced printer set-up dialog: cutter, production module, print mode
// and position, UBI media and scroll bars.
#include "dialogs/setup/groups.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "database/readers/escapes.h"
#include "database/readers/params.h"
#include "database/readers/params.h"
#include "database/store/datstore.h"
#include "dialogs/plumbing/plumbing.h"
#include "dialogs/setup/advanced.h"
#include "entry/frame.h"

namespace {

// Caps both the "|" lists of FillComboBoxStr and the database lists read by UBICheckTransfer.
constexpr int kListItemsMax = 256;   // items taken from one "|" list
// Items longer than this are cut by FindSubStr, which is given this size.
constexpr int kListItemSize = 256;   // one item of a "|" list

// Absent controls are skipped, so templates may leave out any of the groups' controls.
void Enable(HWND dialog, int id, bool enable) {
  if (HWND w = GetDlgItem(dialog, id)) EnableWindow(w, enable ? TRUE : FALSE);
}
void Show(HWND dialog, int id, bool show) {
  if (HWND w = GetDlgItem(dialog, id)) ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}
bool Has(HWND dialog, int id) { return GetDlgItem(dialog, id) != nullptr; }
// Only state 1 counts; an indeterminate button (2) is not checked.
bool Checked(HWND dialog, int id) { return GetButtonCheck(dialog, id) == 1; }

// Returns -1 both when the control is absent and when nothing is selected (CB_GETCURSEL gives
// CB_ERR, -1), so callers handle both alike.
LONG Selection(HWND dialog, int id) {
  if (!Has(dialog, id)) return -1;
  return static_cast<LONG>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0));
}

// A number written at the start of a text (as the database and install defines write them).
LONG TextNumber(LPCSTR text) { return text != nullptr ? static_cast<LONG>(std::strtol(text, nullptr, 10)) : 0; }

// The install define 101 read as a number.
LONG ModuleDefine() { return TextNumber(GetInstallDefine(INSTALL_DEFINE_MODULE)); }

}  // namespace

// ---- Cutter ----

void CutterInit(HWND dialog, const THDEVMODE* dm, const PrnData* record) {
  // CutEnabled 2 offers three radio choices, 1 only the count field, and any other value greys the
  // field.
  const LONG enabled = datConstLong(record, P_CutEnabled);
  if (enabled == 2) {
    // All three are cleared first, so exactly one ends checked.
    for (int id : {CUT_ONCE_BUTTON, CUT_EVERY_BUTTON, CUT_NONE_BUTTON}) CheckButton(dialog, id, 0);
    // A pending batch cut takes precedence over a count. Example: BatchCut 0 and Cutter 5 check
    // "every" and show 5, with the field left enabled.
    if (datDevLong(dm, P_BatchCut) != 0) {
      CheckButton(dialog, CUT_ONCE_BUTTON, 1);
      SetDlgItemInt(dialog, CUT_COUNT_FIELD, 0, FALSE);
      Enable(dialog, CUT_COUNT_FIELD, false);
    } else if (datDevLong(dm, P_Cutter) != 0) {
      SetDlgItemInt(dialog, CUT_COUNT_FIELD, static_cast<UINT>(datDevLong(dm, P_Cutter)), FALSE);
      CheckButton(dialog, CUT_EVERY_BUTTON, 1);
    } else {
      CheckButton(dialog, CUT_NONE_BUTTON, 1);
      SetDlgItemInt(dialog, CUT_COUNT_FIELD, 0, FALSE);
      Enable(dialog, CUT_COUNT_FIELD, false);
    }
  } else if (enabled == 1) {
    SetDlgItemInt(dialog, CUT_COUNT_FIELD, static_cast<UINT>(datDevLong(dm, P_Cutter)), FALSE);
  } else {
    Enable(dialog, CUT_COUNT_FIELD, false);
  }
}

void CutterCommand(HWND dialog, int id) {
  // Unchecking notifications are ignored: only the button now checked decides, and the count field
  // is enabled only for "every".
  if (!Checked(dialog, id)) return;
  Enable(dialog, CUT_COUNT_FIELD, id == CUT_EVERY_BUTTON);
}

void CutterOK(HWND dialog, THDEVMODE* dm, const PrnData* record) {
  const LONG enabled = datConstLong(record, P_CutEnabled);
  // Reads 0 when the text is not a number.
  const auto typedCount = [&] { return static_cast<LONG>(GetDlgItemInt(dialog, CUT_COUNT_FIELD, nullptr, FALSE)); };
  if (enabled == 2) {
    // With "once", there is no count and the batch cut is on (AdvancedOKHandler cleared it before
    // this call). With "none", the count is 0. Otherwise the typed count is stored, provided the
    // field exists.
    if (Checked(dialog, CUT_ONCE_BUTTON)) {
      datSetDevLong(dm, P_Cutter, 0);
      datSetDevLong(dm, P_BatchCut, 1);
    } else if (Checked(dialog, CUT_NONE_BUTTON)) {
      datSetDevLong(dm, P_Cutter, 0);
    } else if (Has(dialog, CUT_COUNT_FIELD)) {
      datSetDevLong(dm, P_Cutter, typedCount());
    }
  } else if (enabled == 1 && Has(dialog, CUT_COUNT_FIELD)) {
    datSetDevLong(dm, P_Cutter, typedCount());
  }
}

// ---- Production module ----

void ProductionInit(HWND dialog, const THDEVMODE* dm) {
  // Install define 101 below 1 hides every control from PROD_GROUP_FIRST to PROD_NONE_BUTTON, the
  // whole group.
  if (ModuleDefine() < 1) {
    for (int id = PROD_GROUP_FIRST; id <= PROD_NONE_BUTTON; ++id) Show(dialog, id, false);
    return;
  }
  const LONG module = datDevLong(dm, P_DefaultModule);
  // A negative module checks "none"; otherwise the button that many ids after PROD_SLOT_FIRST is
  // checked, so module 2 checks PROD_SLOT_FIRST + 2.
  CheckButton(dialog, module < 0 ? PROD_NONE_BUTTON : PROD_SLOT_FIRST + static_cast<int>(module), 1);
}

void ProductionOK(HWND dialog, THDEVMODE* dm) {
  // Same test as in ProductionInit, for integers: the group is read only when it was shown.
  if (ModuleDefine() <= 0) return;
  // The chosen slot becomes the production module; a slot that was one and is no longer chosen is
  // cleared. Slots of other types (memory card, expanded memory, overlay) keep their type.
  for (int n = 1; n <= PRN_SLOTS; ++n) {
    // Slot n pairs button PROD_GROUP_FIRST + n with parameter P_MCSlotType1 + n - 1, so slot 1
    // uses P_MCSlotType1.
    const LONG param = P_MCSlotType1 + n - 1;
    if (Checked(dialog, PROD_GROUP_FIRST + n))
      datSetDevLong(dm, param, SLOT_TYPE_PRODUCTION);
    else if (datDevLong(dm, param) == SLOT_TYPE_PRODUCTION)
      datSetDevLong(dm, param, 0);
  }
}

// ---- Print mode and position ----

const LONG OpModeList[CT_MODES][CT_POSITIONS] = {
    {0, -1, -1}, {1, -1, -1}, {2, 3, 4}, {7, 8, -1}, {5, 6, -1},
};

BOOL CT_Check(const PrnData* record) { return SetupTemplateId(record) == SETUP_T_PRINTMODE ? TRUE : FALSE; }

// The printer value's type is discarded. The size it needs is reported even when the call fails,
// such as for a buffer that is too small.
DWORD GetPrinterDataKey(const DlgData* dialogData, LPCSTR name, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (dialogData == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD type = 0, need = 0;
  // const_cast only because GetPrinterDataA takes a non-const name.
  const DWORD rc = GetPrinterDataA(dialogData->hPrinter, const_cast<LPSTR>(name), &type, buffer, size, &need);
  if (needed != nullptr) *needed = need;
  return rc;
}

// Returns -1 (not locked) when the value cannot be read, is shorter than CT_LOCK_BYTES, or its
// last lock byte, read as signed, falls outside 0..CT_MODES-1. A byte of 200 reads as -56 and so
// counts as unlocked.
LONG CT_LockedMode(const DlgData* dialogData) {
  BYTE value[CT_VALUE_SIZE] = {};
  DWORD needed = 0;
  if (GetPrinterDataKey(dialogData, CT_VALUE_NAME, value, sizeof value, &needed) != ERROR_SUCCESS) return -1;
  if (needed < CT_LOCK_BYTES) return -1;
  const LONG mode = static_cast<signed char>(value[CT_LOCK_BYTES - 1]);
  return mode >= 0 && mode < CT_MODES ? mode : -1;
}

BOOL FillComboBoxStr(HWND dialog, int id, LPCSTR list, LONG index) {
  SendDlgItemMessageA(dialog, id, CB_RESETCONTENT, 0, 0);
  // FindSubStr with no buffer gives the number of parts; the items are then fetched 1-based.
  const LONG parts = std::min<LONG>(FindSubStr(list, nullptr, 0, 0), kListItemsMax);
  char item[kListItemSize];
  for (LONG k = 1; k <= parts; ++k) {
    FindSubStr(list, item, k, sizeof item);
    SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  // An index outside the items shows no selection; the function always returns TRUE.
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, index >= 0 && index < parts ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1), 0);
  return TRUE;
}

BOOL CT_Init(HWND dialog, DlgData* dialogData, BOOL full) {
  // The lock is read from the printer on each call, so it reflects the printer's current value.
  const LONG locked = CT_LockedMode(dialogData);
  char modes[GETSTRING_SIZE];
  // A null instance loads from this module, in the current language.
  UILOADSTRING(nullptr, STR_CT_MODES, modes, sizeof modes);
  if (full) {
    LONG mode = 0;
    // Unlocked: the user picks, and the list starts at P_PauseLabel. Locked: the controls are
    // greyed and P_PauseLabel is set to the locked mode in the working device mode, which
    // AdvancedDlg's snapshot restore undoes on Cancel.
    if (locked < 0) {
      Enable(dialog, CT_MODE_LABEL, true);
      Enable(dialog, CT_MODE_LIST, true);
      mode = datDevLong(&dialogData->dm, P_PauseLabel);
    } else {
      Enable(dialog, CT_MODE_LABEL, false);
      Enable(dialog, CT_MODE_LIST, false);
      datSetDevLong(&dialogData->dm, P_PauseLabel, locked);
      mode = locked;
    }
    FillComboBoxStr(dialog, CT_MODE_LIST, modes, mode);
    // Fills the position list for the mode just selected.
    CT_ShowPrintModes(dialog, dialogData);
  } else if (locked < 0) {
    char text[GETSTRING_SIZE];
    UILOADSTRING(nullptr, STR_CT_NOT_CONNECTED, text, sizeof text);
    SetDlgItemTextA(dialog, CT_MODE_TEXT, text);
  } else {
    char text[GETSTRING_SIZE];
    // Parts are 1-based, so mode 0 is part 1.
    FindSubStr(modes, text, locked + 1, sizeof text);
    SetDlgItemTextA(dialog, CT_MODE_TEXT, text);
  }
  return TRUE;
}

BOOL CT_ShowPrintModes(HWND dialog, const DlgData* dialogData) {
  LONG mode = Selection(dialog, CT_MODE_LIST);
  // Falls back to mode 0 when the list has no selection or an unknown one.
  if (mode < 0 || mode >= CT_MODES) mode = 0;
  char positions[CT_POSITION_TEXT_SIZE];
  // Each mode has its own position string, at STR_CT_POSITIONS plus the mode.
  UILOADSTRING(nullptr, STR_CT_POSITIONS + static_cast<UINT>(mode), positions, sizeof positions);
  const LONG code = datDevLong(&dialogData->dm, P_PrintMode);
  LONG position = 0;
  // OpModeList has a row per mode and a column per position, with -1 where a mode has fewer
  // positions. The last column holding the device mode's print-mode code is selected, else column
  // 0. Example: mode 2 and code 4 select position 2; after a change to mode 3 that code is absent,
  // so position 0 is selected.
  for (LONG c = 0; c < CT_POSITIONS; ++c)
    if (OpModeList[mode][c] == code) position = c;
  FillComboBoxStr(dialog, CT_POSITION_LIST, positions, position);
  return TRUE;
}

void CT_GetData(HWND dialog, THDEVMODE* dm, const PrnData* record) {
  // Templates without the mode list store nothing.
  if (!Has(dialog, CT_MODE_LIST)) return;
  LONG mode = Selection(dialog, CT_MODE_LIST);
  if (mode < 0 || mode >= CT_MODES) mode = 0;
  LONG position = Selection(dialog, CT_POSITION_LIST);
  if (position < 0 || position >= CT_POSITIONS) position = 0;
  // Example: mode 3 at position 1 stores print mode 8 and pause label 3.
  datSetDevLong(dm, P_PrintMode, OpModeList[mode][position]);
  datSetDevLong(dm, P_PauseLabel, mode);
}

// ---- UBI media ----

BOOL IsUBI(const PrnData* record) { return SetupTemplateId(record) == SETUP_T_UBI ? TRUE : FALSE; }

void UBICheckTransfer(HWND dialog, const THDEVMODE* dm, const PrnData* record, BOOL reset) {
  // A direct-only printer forces direct and greys both buttons, whatever was checked before.
  if (datConstLong(record, P_DirectPrintOnly) != 0) {
    CheckButton(dialog, UBI_TRANSFER_BUTTON, 0);
    CheckButton(dialog, UBI_DIRECT_BUTTON, 1);
    Enable(dialog, UBI_TRANSFER_BUTTON, false);
    Enable(dialog, UBI_DIRECT_BUTTON, false);
  }
  const bool transfer = Checked(dialog, UBI_TRANSFER_BUTTON);
  // Controls 117 and 118 are usable only with transfer.
  Enable(dialog, 117, transfer);
  Enable(dialog, 118, transfer);
  if (!Has(dialog, UBI_MEDIA_LIST)) return;
  // Refilled from database list 4 for transfer or 6 for direct. Without a reset the list is left
  // with no selection, for UBISelectMedia to set.
  SendDlgItemMessageA(dialog, UBI_MEDIA_LIST, CB_RESETCONTENT, 0, 0);
  for (LONG k = 1; k <= kListItemsMax; ++k) {
    LPCSTR item = EscStr(record, transfer ? 4 : 6, k);
    if (item == nullptr || item[0] == '\0') break;
    SendDlgItemMessageA(dialog, UBI_MEDIA_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  if (reset) {
    // A reset selects the first media and refreshes its texts.
    SendDlgItemMessageA(dialog, UBI_MEDIA_LIST, CB_SETCURSEL, 0, 0);
    UBICheckMedia(dialog, dm, record);
  }
}

void UBICheckMedia(HWND dialog, const THDEVMODE* dm, const PrnData* record) {
  const LONG m = Selection(dialog, UBI_MEDIA_LIST);
  const LONG list = Checked(dialog, UBI_TRANSFER_BUTTON) ? 5 : 7;
  // Each media has three texts in list 5 (transfer) or 7 (direct), shown in controls 115..117;
  // media 2 uses items 7, 8 and 9.
  for (LONG k = 1; k <= 3; ++k) SetDlgItemTextA(dialog, 114 + static_cast<int>(k), EscStr(record, list, 3 * m + k));
  const LONG form = Selection(dialog, UBI_FORM_LIST);
  // Each form has two numbers in list 9, shown in controls 105 and 107 in the user's unit as
  // lengths given in tenths of a millimetre. Form 0 uses items 1 and 2, and a missing item reads
  // as 0.
  SetDlgItemUnitLong(dialog, dm, 105, TextNumber(EscStr(record, 9, 2 * form + 1)));
  SetDlgItemUnitLong(dialog, dm, 107, TextNumber(EscStr(record, 9, 2 * form + 2)));
}

void UBISelectMedia(HWND dialog, const THDEVMODE* dm, const PrnData* record) {
  const LONG media = datDevLong(dm, P_MediaType);
  // The count is 0 when the list is absent, which leaves nothing selected.
  const LRESULT count = Has(dialog, UBI_MEDIA_LIST) ? SendDlgItemMessageA(dialog, UBI_MEDIA_LIST, CB_GETCOUNT, 0, 0) : 0;
  SendDlgItemMessageA(dialog, UBI_MEDIA_LIST, CB_SETCURSEL,
                      media >= 0 && media < count ? static_cast<WPARAM>(media) : static_cast<WPARAM>(-1), 0);
}

void UBIGetMedia(HWND dialog, THDEVMODE* dm, const PrnData* record) {
  // A list without a selection leaves the media as it was.
  const LONG media = Selection(dialog, UBI_MEDIA_LIST);
  if (media >= 0) datSetDevLong(dm, P_MediaType, media);
}

// ---- Scroll bars ----

void HandleScroll(HWND dialog, HWND bar, int code, int thumb) {
  if (bar == nullptr) return;
  int low = 0, high = 0;
  GetScrollRange(bar, SB_CTL, &low, &high);
  int position = GetScrollPos(bar, SB_CTL);
  // A page is a tenth of the range and at least 1; a range of 0..200 gives a page of 20.
  const int page = std::max(1, (high - low) / 10);
  switch (code) {
    case SB_LINELEFT: position -= 1; break;
    case SB_LINERIGHT: position += 1; break;
    case SB_PAGELEFT: position -= page; break;
    case SB_PAGERIGHT: position += page; break;
    case SB_THUMBPOSITION: position = thumb; break;
    case SB_LEFT: position = low; break;
    case SB_RIGHT: position = high; break;
    // Dragging does not move the position; only the release (SB_THUMBPOSITION) does.
    case SB_THUMBTRACK:
    case SB_ENDSCROLL: return;
    default: break;
  }
  // Taking min and max keeps the clamp valid for a range given high to low.
  position = std::clamp(position, std::min(low, high), std::max(low, high));
  SetScrollPos(bar, SB_CTL, position, TRUE);
  // Percent of the range, computed in 64 bits so a wide range cannot overflow: a range of 0..200
  // at position 50 shows "25%". An empty range shows 0%.
  const long percent = high == low ? 0 : static_cast<long>(static_cast<int64_t>(position - low) * 100 / (high - low));
  char text[32];
  std::snprintf(text, sizeof text, "%ld%%", percent);
  // The first bar writes SCROLL_FIRST_TEXT; every other bar shares SCROLL_OTHER_TEXT.
  SetDlgItemTextA(dialog, GetDlgCtrlID(bar) == SCROLL_FIRST_BAR ? SCROLL_FIRST_TEXT : SCROLL_OTHER_TEXT, text);
}
