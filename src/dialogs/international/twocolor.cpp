// The two-colour dialog: up to ten zones of the label printed in a colour class of their own.
#include <algorithm>
#include <string>

#include "database/readers/escapes.h"
#include "database/readers/params.h"
#include "dialogs/international/common.h"
#include "dialogs/international/international.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"

namespace {

constexpr int kTextSize = 128;
// A zone is packed into one DWORD: the colour class in bits 30 and 31, the first position in bits
// 15 to 29, the second position in bits 0 to 14.
constexpr int kClassShift = 30;
constexpr int kFirstShift = 15;
// Fifteen bits per position, the field width that kFirstShift leaves for the second position below
// the first.
constexpr DWORD kPositionMask = 0x7FFF;

LRESULT List(HWND dialog, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(dialog, IDC_TC_LIST, message, wParam, lParam);
}

// The radio button of a colour class; 0 for class 0.
int ClassButton(LONG colourClass) {
  // A zone of class 0 has no button, so its entry shows no class name and selecting it leaves the
  // radio buttons as they were.
  switch (colourClass) {
    case 1: return IDC_TC_CLASS1;
    case 2: return IDC_TC_CLASS2;
    case 3: return IDC_TC_CLASS3;
    default: return 0;
  }
}

// The class of the checked radio button, tested in the order 158, 159, 160 (the default).
LONG CheckedClass(HWND dialog) {
  // When no button is checked the result is still 3, so a typed zone never gets class 0.
  if (GetButtonCheck(dialog, IDC_TC_CLASS2) == BST_CHECKED) return 2;
  if (GetButtonCheck(dialog, IDC_TC_CLASS1) == BST_CHECKED) return 1;
  return 3;
}

// A zone's entry: the name of its class (its button's text without the "&" that marks the
// button's key) and its display text.
std::u16string EntryText(HWND dialog, const THDEVMODE* dm, DWORD zone) {
  std::u16string text;
  const int button = ClassButton(static_cast<LONG>(zone >> kClassShift));
  if (button != 0) {
    WCHAR name[kTextSize];
    GetDlgItemTextW(dialog, button, name, kTextSize);
    for (const WCHAR* c = name; *c != 0; ++c)
      if (*c != u'&') text += *c;
  }
  // Each byte of the narrow display text becomes one UTF-16 unit; going through BYTE keeps bytes
  // of 0x80 and above from sign-extending into large negative values.
  for (LPCSTR c = TCPDataToStr(dm, zone, FALSE); *c != 0; ++c) text += static_cast<WCHAR>(static_cast<BYTE>(*c));
  return text;
}

LRESULT AddEntry(HWND dialog, const THDEVMODE* dm, DWORD zone) {
  const std::u16string text = EntryText(dialog, dm, zone);
  // A negative index (the list refused the string) sets no item data and is returned, so callers
  // do not select it.
  const LRESULT index = List(dialog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  if (index >= 0) List(dialog, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(zone));
  return index;
}

// Add is offered while the device mode has room for another zone.
void UpdateAdd(HWND dialog) { EnableWindow(GetDlgItem(dialog, IDC_TC_ADD), List(dialog, LB_GETCOUNT) < TC_ZONES); }

// The zone the user typed, or 0 (after saying why) when it cannot be built: a resolution of 0
// gives no dots, and a position must lie on the label.
DWORD TypedZone(HWND dialog, const THDEVMODE* dm) {
  // This is checked first because the positions are converted to dots with this resolution, and
  // with 0 every position would become dot 0.
  if (datDevLong(dm, P_VDPI) <= 0) {
    ldError(dialog, STR_TC_NO_RESOLUTION);
    return 0;
  }
  const LONG first = GetDlgItemUnitLong(dialog, dm, IDC_TC_FIRST);
  const LONG second = GetDlgItemUnitLong(dialog, dm, IDC_TC_SECOND);
  const LONG length = datDevLong(dm, P_PageHeight);
  // When the page height is unknown, 0 or not below PARAM_UNKNOWN, PARAM_UNKNOWN itself is the
  // upper bound. Both typed values are compared with that bound before conversion.
  const LONG limit = length > 0 && length < PARAM_UNKNOWN ? length : PARAM_UNKNOWN;
  if (first < 0 || second < 0 || first > limit || second > limit) {
    ldError(dialog, STR_TC_OUTSIDE);
    return 0;
  }
  // The typed values are tenths. After conversion ldPackZone still clamps each one to
  // 0..TC_POSITION_MAX, so a value past that range is cut without a message.
  const auto dots = [dm](LONG tenths) { return static_cast<LONG>(DUConvert(dm, static_cast<DWORD>(tenths), DU_TENTHS_TO_DOTS)); };
  // The class is always 1 to 3, so the packed zone has a class bit set and is never 0. A return of
  // 0 therefore only means a refused input.
  return ldPackZone(CheckedClass(dialog), dots(first), dots(second));
}

// The selected zone's positions and class into the controls.
void ShowSelected(HWND dialog, const THDEVMODE* dm) {
  const LRESULT index = List(dialog, LB_GETCURSEL);
  // With nothing selected the edit fields and radio buttons keep whatever the user typed.
  if (index < 0) return;
  // The item data is the packed zone that AddEntry stored, so positions and class are read back
  // from it rather than from the entry's text.
  const auto zone = static_cast<DWORD>(List(dialog, LB_GETITEMDATA, static_cast<WPARAM>(index)));
  SetDlgItemUnitLong(dialog, dm, IDC_TC_FIRST,
                     static_cast<LONG>(DUConvert(dm, (zone >> kFirstShift) & kPositionMask, DU_DOTS_TO_TENTHS)));
  SetDlgItemUnitLong(dialog, dm, IDC_TC_SECOND,
                     static_cast<LONG>(DUConvert(dm, zone & kPositionMask, DU_DOTS_TO_TENTHS)));
  const int button = ClassButton(static_cast<LONG>(zone >> kClassShift));
  if (button != 0)
    for (int id : {IDC_TC_CLASS1, IDC_TC_CLASS2, IDC_TC_CLASS3}) CheckButton(dialog, id, id == button ? 1 : 0);
}

// Removes the selected entry; its index, or -1 when nothing is selected.
LRESULT DeleteSelected(HWND dialog) {
  const LRESULT index = List(dialog, LB_GETCURSEL);
  if (index < 0) return -1;
  List(dialog, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
  List(dialog, LB_DELETESTRING, static_cast<WPARAM>(index));
  return index;
}

void Command(HWND dialog, DlgData* data, WORD id, WORD code) {
  THDEVMODE* dm = &data->dm;
  switch (id) {
    case IDC_TC_LIST:
      if (code == LBN_SELCHANGE) ShowSelected(dialog, dm);
      return;
    case IDC_TC_ADD:
      // This repeats the disabling done by UpdateAdd, so an Add command that arrives while the
      // list is full adds nothing.
      if (List(dialog, LB_GETCOUNT) >= TC_ZONES) return;
      if (const DWORD zone = TypedZone(dialog, dm); zone != 0) AddEntry(dialog, dm, zone);
      UpdateAdd(dialog);
      return;
    case IDC_TC_CHANGE: {
      if (List(dialog, LB_GETCURSEL) < 0) return;
      const DWORD zone = TypedZone(dialog, dm);
      if (zone == 0) return;  // nothing changes when the typed zone is refused
      // Change is a delete followed by an add: the new entry goes where LB_ADDSTRING puts it and
      // is selected again there. It is not kept at the old index.
      DeleteSelected(dialog);
      const LRESULT index = AddEntry(dialog, dm, zone);
      if (index >= 0) List(dialog, LB_SETCURSEL, static_cast<WPARAM>(index));
      UpdateAdd(dialog);
      return;
    }
    case IDC_TC_DELETE:
      DeleteSelected(dialog);
      UpdateAdd(dialog);
      return;
    // Every other command, such as OK or Cancel, goes to ldEnd. ldEnd gets a save callback that
    // turns ldSaveTwoColor's BOOL into a bool.
    default: {
      const auto save = [](HWND d, DlgData* block) { return ldSaveTwoColor(d, block) != FALSE; };
      ldEnd(dialog, data, id, save);
      return;
    }
  }
}

}  // namespace

// Example: class 2, first 100 dots, second 200 dots gives (2 << 30) | (100 << 15) | 200 =
// 0x803200C8. Only the low two bits of the class are kept.
DWORD ldPackZone(LONG colourClass, LONG first, LONG second) {
  const auto clamp = [](LONG dots) { return static_cast<DWORD>(std::clamp<LONG>(dots, 0, TC_POSITION_MAX)); };
  return (static_cast<DWORD>(colourClass & 3) << kClassShift) | (clamp(first) << kFirstShift) | clamp(second);
}

BOOL ldFillTwoColor(HWND dialog, DlgData* dialogData) {
  if (dialogData == nullptr) return FALSE;
  List(dialog, LB_RESETCONTENT);
  for (LONG i = 0; i < TC_ZONES; ++i) {
    // Slots P_TCSel0 through P_TCSel0 + TC_ZONES - 1 are read in order. A slot holding 0 is empty
    // and skipped, so the list closes up any gaps.
    const auto zone = static_cast<DWORD>(datDevLong(&dialogData->dm, P_TCSel0 + i));
    if (zone != 0) AddEntry(dialog, &dialogData->dm, zone);
  }
  // Class 3 is checked, matching CheckedClass's fallback.
  CheckButton(dialog, IDC_TC_CLASS3, 1);
  UpdateAdd(dialog);
  return TRUE;
}

BOOL ldSaveTwoColor(HWND dialog, DlgData* dialogData) {
  if (dialogData == nullptr) return FALSE;
  const LRESULT count = List(dialog, LB_GETCOUNT);
  for (LONG i = 0; i < TC_ZONES; ++i) {
    // List order becomes slot order. Slots past the list's count are written as 0, so zones
    // deleted in the dialog are cleared in the device mode too.
    const LRESULT zone = i < count ? List(dialog, LB_GETITEMDATA, static_cast<WPARAM>(i)) : 0;
    datSetDevLong(&dialogData->dm, P_TCSel0 + i, static_cast<LONG>(static_cast<DWORD>(zone)));
  }
  return TRUE;
}

INT_PTR CALLBACK TwoColorDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgData* data = ParseLPDI(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    // A printer record without two-colour support ends the dialog with Cancel before any control
    // is filled.
    if (ldValid(data) && datConstLong(data->record, LD_CONST_TC_SUPPORT) == 0) {
      ldError(dialog, STR_TC_UNSUPPORTED);
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    if (ldValid(data)) {
      CHAR unit[UNIT_NAME_CHARS + 1];
      GetUnitName(&data->dm, unit, sizeof unit);
      SetDlgItemTextA(dialog, IDC_TC_UNIT_FIRST, unit);
      SetDlgItemTextA(dialog, IDC_TC_UNIT_SECOND, unit);
    }
    // Help is set up only when ldOpen succeeds.
    if (ldOpen(dialog, data, ldFillTwoColor)) HelpInitDialog(dialog, data);
    return TRUE;
  }
  // Until the data block is valid, every message other than WM_INITDIALOG is left to the default
  // handling.
  if (!ldValid(data)) return FALSE;
  if (HelpMessage(dialog, message, wParam, lParam, data, IDD_TWOCOLOR,
                  datConstLong(data->record, LD_CONST_ADVANCED_DLG)))
    return TRUE;
  if (message != WM_COMMAND) return FALSE;
  Command(dialog, data, LOWORD(wParam), HIWORD(wParam));
  return TRUE;
}

INT_PTR TwoColorDlg(HINSTANCE instance, HWND parent, DlgData* dialogData) {
  // The block pointer travels as the init parameter, which ParseLPDI reads on WM_INITDIALOG.
  return DIALOGBOXPARAM(instance, IDD_TWOCOLOR, parent, TwoColorDlgFn, reinterpret_cast<LPARAM>(dialogData));
}
