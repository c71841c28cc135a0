// The printer's "Device" page: buttons to the barcode fonts, the printer settings, the languages
// and the About page.
#include <cstdio>
#include <cstring>

#include "database/readers/params.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "sheets/devpage.h"
#include "sheets/docsheet.h"
#include "sheets/sheetdialogs.h"

namespace {

// The tip buffer has the same size as the template, so snprintf cuts a long result at 511
// characters; the command gets half that.
constexpr int kTipChars = 512;

// The tip names the command that sets the document defaults.
void FillTip(HWND dialog) {
  LanguageTextScope text;  // the page's letters survive the 8-bit round trip (č, ą, ...)
  CHAR format[kTipChars], command[kTipChars / 2], tip[kTipChars];
  GetDlgItemTextA(dialog, IDC_DP_TIP, format, kTipChars);
  UILOADSTRING(hModule, IDS_DP_TIP_COMMAND, command, sizeof command);
  // The template's text holds one %s and nothing else a format would read.
  const char* at = std::strstr(format, "%s");
  // A template without %s keeps its text unchanged.
  if (at == nullptr) return;
  // The template is copied piece by piece rather than used as the format. For example, "Use %s
  // here" with command "X" gives the 4-character prefix "Use ", then "X", then " here".
  std::snprintf(tip, sizeof tip, "%.*s%s%s", static_cast<int>(at - format), format, command, at + 2);
  SetDlgItemTextA(dialog, IDC_DP_TIP, tip);
}

void Enable(HWND dialog, int id, BOOL on) { EnableWindow(GetDlgItem(dialog, id), on); }
void Show(HWND dialog, int id, BOOL on) { ShowWindow(GetDlgItem(dialog, id), on ? SW_SHOW : SW_HIDE); }

void ShowAbout(HWND dialog, DlgData* data) {
  if (ActivateAboutPage(data->sheetData)) return;
  // The flag is cleared only while the modal dialog runs, so AboutDialog opens as a dialog rather
  // than a page; DIALOGBOX returns on close and the flag is set back.
  bAboutPropertyPage = FALSE;
  DIALOGBOX(hModule, datConstLong(data->record, CONST_ABOUT_DLG), dialog, AboutDialog);
  bAboutPropertyPage = TRUE;
}

}  // namespace

INT_PTR CALLBACK PrnDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
    auto* data = page != nullptr ? reinterpret_cast<DlgData*>(page->lParam) : nullptr;
    // The page ends with 0 when there is no page description, no block, or a block without the
    // signature.
    if (data == nullptr || data->signature != DLGDATA_SIGNATURE) {
      EndDialog(dialog, 0);
      return TRUE;
    }
    // The block is handed to ParseLPDI here; every later message gets its block back from
    // ParseLPDI.
    ParseLPDI(dialog, message, reinterpret_cast<LPARAM>(data));
    FillTip(dialog);
    const BOOL barcodes = datConstLong(data->record, CONST_USE_BAR_DLG) != 0;
    Enable(dialog, IDC_DP_BARCODES, barcodes);
    Enable(dialog, IDC_DP_BARCODES_TEXT, barcodes);
    Enable(dialog, IDC_DP_SETTINGS, TRUE);
    Enable(dialog, IDC_DP_SETTINGS_TEXT, TRUE);
    // The language group, button and text are shown only when more than one language exists.
    const BOOL languages = ldCountLangs() > 1;
    for (int id : {IDC_DP_LANG_GROUP, IDC_DP_LANGUAGES, IDC_DP_LANG_TEXT}) Show(dialog, id, languages);
    return TRUE;
  }
  DlgData* data = ParseLPDI(dialog, message, lParam);
  // Messages that have no block, or are not commands, are left to the default handling.
  if (data == nullptr || message != WM_COMMAND) return FALSE;
  switch (LOWORD(wParam)) {
    case IDC_DP_BARCODES:
      BarcodeDlg(hModule, dialog, data);
      return TRUE;
    case IDC_DP_SETTINGS:
      GlobalDlg(hModule, dialog, data);
      return TRUE;
    case IDC_DP_LANGUAGES:
      LanguageDlg(hModule, dialog, data);
      return TRUE;
    case IDC_DP_ABOUT:
      ShowAbout(dialog, data);
      return TRUE;
    case IDOK:
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}
