// The code page dialog: the printer's default code page and the additional ones it is to hold.
#include "database/readers/params.h"
#include "dialogs/international/common.h"
#include "dialogs/international/international.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"

namespace {

// A code page row is offered when the printer names it and has a code for it.
bool Offered(const PrnData* record, LONG row) {
  // The row must be in 0..PRN_CODEPAGES-1, and only the first character of the name and of the
  // code is tested.
  return record != nullptr && record->codepages[row].name[0] != 0 && record->codepages[row].code[0] != 0;
}

LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

}  // namespace

// Each offered row gets one entry in both lists, and its item data is the row. For example, if
// only rows 0 and 2 are offered, list positions 0 and 1 hold rows 0 and 2.
BOOL ldFillCpage(HWND dialog, DlgData* dialogData) {
  if (dialogData == nullptr) return FALSE;
  const PrnData* record = dialogData->record;
  const THDEVMODE* dm = &dialogData->dm;
  // When CPSupport is 1 the additional list is still filled but cannot be changed.
  if (datConstLong(record, LD_CONST_CP_SUPPORT) == 1) EnableWindow(GetDlgItem(dialog, IDC_CP_EXTRA), FALSE);
  Send(dialog, IDC_CP_DEFAULT, CB_RESETCONTENT);
  Send(dialog, IDC_CP_EXTRA, LB_RESETCONTENT);
  const LONG current = datDevLong(dm, P_CPDefault);
  for (LONG row = 0; row < PRN_CODEPAGES; ++row) {
    if (!Offered(record, row)) continue;
    const auto name = reinterpret_cast<LPARAM>(record->codepages[row].name);
    const LRESULT def = Send(dialog, IDC_CP_DEFAULT, CB_ADDSTRING, 0, name);
    if (def >= 0) {
      Send(dialog, IDC_CP_DEFAULT, CB_SETITEMDATA, static_cast<WPARAM>(def), row);
      // The default is selected only if its row is offered; otherwise the combo box has no
      // selection and ldSaveCpage uses entry 0.
      if (row == current) Send(dialog, IDC_CP_DEFAULT, CB_SETCURSEL, static_cast<WPARAM>(def));
    }
    const LRESULT extra = Send(dialog, IDC_CP_EXTRA, LB_ADDSTRING, 0, name);
    if (extra >= 0) {
      Send(dialog, IDC_CP_EXTRA, LB_SETITEMDATA, static_cast<WPARAM>(extra), row);
      // For LB_SETSEL, wParam is the select flag and lParam is the list position.
      Send(dialog, IDC_CP_EXTRA, LB_SETSEL, datDevLong(dm, P_CPSel0 + row) != 0, extra);
    }
  }
  return TRUE;
}

BOOL ldSaveCpage(HWND dialog, DlgData* dialogData) {
  if (dialogData == nullptr) return FALSE;
  THDEVMODE* dm = &dialogData->dm;
  LRESULT def = Send(dialog, IDC_CP_DEFAULT, CB_GETCURSEL);
  if (def < 0) def = 0;
  // No code page offered: the list answers CB_ERR, which is no code page, and CPDefault stays.
  const LRESULT row = Send(dialog, IDC_CP_DEFAULT, CB_GETITEMDATA, static_cast<WPARAM>(def));
  if (row >= 0 && row < PRN_CODEPAGES) datSetDevLong(dm, P_CPDefault, static_cast<LONG>(row));
  const LRESULT count = Send(dialog, IDC_CP_EXTRA, LB_GETCOUNT);
  // Only the first PRN_CODEPAGES list entries are read, matching the number of CPSel settings.
  for (LRESULT i = 0; i < count && i < PRN_CODEPAGES; ++i) {
    const LRESULT extra = Send(dialog, IDC_CP_EXTRA, LB_GETITEMDATA, static_cast<WPARAM>(i));
    if (extra < 0 || extra >= PRN_CODEPAGES) continue;
    const bool selected = Send(dialog, IDC_CP_EXTRA, LB_GETSEL, static_cast<WPARAM>(i)) > 0;
    datSetDevLong(dm, P_CPSel0 + static_cast<LONG>(extra), selected ? 1 : 0);
  }
  return TRUE;
}

INT_PTR CALLBACK CpageDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgData* data = ParseLPDI(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    // If the fill succeeded but offered nothing, a notice is shown and the dialog stays open.
    if (ldOpen(dialog, data, ldFillCpage) && Send(dialog, IDC_CP_DEFAULT, CB_GETCOUNT) <= 0)
      ldNotice(dialog, STR_CP_NONE);
    return TRUE;
  }
  if (!ldValid(data)) return FALSE;
  // The template has no Help button: only the pop-ups of its controls.
  if (HelpMessage(dialog, message, wParam, lParam, data, IDD_CODEPAGE, IDD_CODEPAGE)) return TRUE;
  // This wraps ldSaveCpage so that its BOOL result becomes the bool that ldEnd expects.
  const auto save = [](HWND d, DlgData* block) { return ldSaveCpage(d, block) != FALSE; };
  return message == WM_COMMAND && ldEnd(dialog, data, LOWORD(wParam), save);
}

INT_PTR CpageDlg(HINSTANCE instance, HWND parent, DlgData* dialogData) {
  return DIALOGBOXPARAM(instance, IDD_CODEPAGE, parent, CpageDlgFn, reinterpret_cast<LPARAM>(dialogData));
}
