// The printer settings dialog: four global options of the printer kept as per-printer values.
#include <algorithm>
#include <array>

#include "database/readers/params.h"
#include "database/store/text.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "sheets/devpage.h"

namespace {

constexpr LONG kPrinterDefault = -1;
constexpr int kValueNameChars = 32;
#define IDS_GD_NOT_STORED 710  // "The printer settings could not be stored."

// A three-way choice: its value name and which radio button stands for which stored value.
struct Choice {
  const WCHAR* name;
  int defaultId;
  int zeroId;      // the button of a stored 0
  int positiveId;  // the button of a positive value
  LONG positiveValue;
};
constexpr std::array<Choice, 3> kChoices = {{
    {u"UseVectorFonts", IDC_GD_FONTS_DEFAULT, IDC_GD_FONTS_RASTER, IDC_GD_FONTS_VECTOR, 1},
    {u"SubstituteLines", IDC_GD_LINES_DEFAULT, IDC_GD_LINES_DISABLED, IDC_GD_LINES_ENABLED, 1},
    {u"SpoolMode", IDC_GD_SPOOL_DEFAULT, IDC_GD_SPOOL_RAW, IDC_GD_SPOOL_EMF, 1},
}};
constexpr WCHAR kNumZeros[] = u"NumZeros";

BOOL WriteValue(HANDLE hPrinter, const WCHAR* name, LONG value) {
  WCHAR valueName[kValueNameChars];
  // SetPrinterDataW takes a non-const value name, so the name is copied into a writable local
  // buffer first.
  CopyStringW(valueName, name, kValueNameChars);
  // The LONG is written as its 32-bit pattern, so -1 is stored as 0xFFFFFFFF; the result is TRUE
  // only on ERROR_SUCCESS.
  DWORD data = static_cast<DWORD>(value);
  return SetPrinterDataW(hPrinter, valueName, REG_DWORD, reinterpret_cast<LPBYTE>(&data), sizeof data) ==
         ERROR_SUCCESS;
}

void EnableSeparation(HWND dialog, BOOL enable) {
  // Every control whose id lies from IDC_GD_SEP_GROUP through IDC_GD_SEP_RANGE is switched, so the
  // separation controls must keep consecutive ids.
  for (int id = IDC_GD_SEP_GROUP; id <= IDC_GD_SEP_RANGE; ++id) EnableWindow(GetDlgItem(dialog, id), enable);
}

LONG HelpTopicOf(const DlgData* data) {
  // Topic 0 when the dialog has no data block.
  return data != nullptr ? datConstLong(data->record, CONST_ADVANCED_DLG) : 0;
}

}  // namespace

BOOL gdFillDialog(HWND dialog, const DlgData* dialogData) {
  if (dialogData == nullptr || dialogData->record == nullptr) return FALSE;
  const HANDLE hPrinter = dialogData->hPrinter;
  for (const Choice& c : kChoices) {
    // A stored 0 selects zeroId, any positive value positiveId, and any negative value, the -1
    // fallback included, defaultId.
    const LONG stored = ReadPrinterDword(hPrinter, c.name, kPrinterDefault);
    const int id = stored == 0 ? c.zeroId : stored > 0 ? c.positiveId : c.defaultId;
    const int first = std::min({c.defaultId, c.zeroId, c.positiveId});
    // The three ids of each entry must be consecutive, because the group checked here runs from
    // the smallest of them to two above it.
    CheckRadioButton(dialog, first, first + 2, id);
  }
  // The number field shows the stored count when it is positive, else the printer's constant; the
  // group is enabled only when that constant is positive, and that enabled state is what
  // gdSaveDialog tests before it writes the count.
  const LONG stored = ReadPrinterDword(hPrinter, kNumZeros, kPrinterDefault);
  const LONG constant = datConstLong(dialogData->record, CONST_NUM_ZEROS);
  SetDlgItemInt(dialog, IDC_GD_SEP_NUMBER, static_cast<UINT>(stored > 0 ? stored : constant), TRUE);
  EnableSeparation(dialog, constant > 0);
  CheckRadioButton(dialog, IDC_GD_SEP_DEFAULT, IDC_GD_SEP_ZEROS, constant > 0 ? IDC_GD_SEP_ZEROS : IDC_GD_SEP_DEFAULT);
  return TRUE;
}

BOOL gdSaveDialog(HWND dialog, const DlgData* dialogData) {
  if (dialogData == nullptr || dialogData->record == nullptr) return FALSE;
  const HANDLE hPrinter = dialogData->hPrinter;
  // Starts TRUE and is ANDed with every write, so one failed write makes the result FALSE while
  // the remaining values are still written.
  BOOL stored = TRUE;
  for (const Choice& c : kChoices) {
    // With neither button checked, -1 is written for the default.
    LONG value = kPrinterDefault;
    if (IsDlgButtonChecked(dialog, c.zeroId) == BST_CHECKED) value = 0;
    else if (IsDlgButtonChecked(dialog, c.positiveId) == BST_CHECKED) value = c.positiveValue;
    stored &= WriteValue(hPrinter, c.name, value);
  }
  // The separation is the printer's to offer: a printer without it keeps what is stored.
  if (IsWindowEnabled(GetDlgItem(dialog, IDC_GD_SEP_ZEROS))) {
    LONG value = kPrinterDefault;
    if (IsDlgButtonChecked(dialog, IDC_GD_SEP_ZEROS) == BST_CHECKED) {
      BOOL number = FALSE;
      const UINT typed = GetDlgItemInt(dialog, IDC_GD_SEP_NUMBER, &number, FALSE);
      // A blank, non-numeric or zero entry is stored as 1, and anything above GD_NUM_ZEROS_MAX as
      // that maximum; typing 0 stores 1, and typing 7 stores 7 when the maximum allows it.
      value = !number || typed == 0 ? 1 : typed > GD_NUM_ZEROS_MAX ? GD_NUM_ZEROS_MAX : static_cast<LONG>(typed);
    }
    // With the zeros button unchecked, -1 is written.
    stored &= WriteValue(hPrinter, kNumZeros, value);
  }
  return stored;
}

INT_PTR CALLBACK GlobalDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgData* data = ParseLPDI(dialog, message, lParam);
  // HelpMessage gets each message first, except WM_INITDIALOG, which arrives before the data block
  // has been checked.
  if (message != WM_INITDIALOG && data != nullptr &&
      HelpMessage(dialog, message, wParam, lParam, data, IDD_GLOBAL, HelpTopicOf(data)))
    return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      // A missing or foreign data block, or a failed fill, closes the dialog at once as cancelled.
      if (data == nullptr || data->signature != DLGDATA_SIGNATURE || !gdFillDialog(dialog, data)) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      HelpInitDialog(dialog, data);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_GD_SEP_DEFAULT:
          // The radio pair only toggles the number field; the rest of the group stays as
          // EnableSeparation left it.
          EnableWindow(GetDlgItem(dialog, IDC_GD_SEP_NUMBER), FALSE);
          return TRUE;
        case IDC_GD_SEP_ZEROS:
          EnableWindow(GetDlgItem(dialog, IDC_GD_SEP_NUMBER), TRUE);
          return TRUE;
        case IDOK:
          if (!gdSaveDialog(dialog, data)) {
            // Say so and stay open: the user may try again or cancel.
            MessageBoxA(dialog, GetString(IDS_GD_NOT_STORED), GetString(188), MB_OK | MB_ICONSTOP);
            return TRUE;
          }
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  // FALSE hands every message not handled above to the dialog manager.
  return FALSE;
}

INT_PTR GlobalDlg(HINSTANCE instance, HWND parent, DlgData* dialogData) {
  return DIALOGBOXPARAM(instance, IDD_GLOBAL, parent, GlobalDlgFn, reinterpret_cast<LPARAM>(dialogData));
}
