// The language dialog: which of the module's language sets the printer's dialogs speak.
#include <string>

#include "database/readers/language.h"
#include "database/readers/params.h"
#include "dialogs/international/common.h"
#include "dialogs/international/international.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "records/langoffset.h"

namespace {

constexpr int kNameSize = 64;

// String `id` of the module itself, not shifted by the language in use; empty when absent.
std::u16string OwnString(UINT id) {
  WCHAR text[kNameSize];
  const int length = LoadStringW(hModule, id, text, kNameSize);
  return length > 0 ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
}

// Language n's name in its own set: string 400 + n at its own offset.
std::u16string OwnName(LONG n) {
  return OwnString(static_cast<UINT>(LANG_NAME_FIRST + n + (n - 1) * LANG_OFFSET_STEP));
}

LONG HelpTopicOf(const DlgData* data) { return datConstLong(data->record, LD_CONST_ADVANCED_DLG); }

}  // namespace

LONG ldCountLangs(void) {
  LONG count = 0;
  for (LONG n = 1; n <= LANG_COUNT_MAX; ++n)
    if (!OwnName(n).empty()) ++count;
  return count;
}

BOOL ldFillLangs(HWND dialog, DlgData* dialogData) {
  if (dialogData == nullptr) return FALSE;
  // Wide throughout: the names of all languages never fit one 8-bit code page.
  SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_RESETCONTENT, 0, 0);
  LRESULT current = -1;
  for (LONG n = 1; n <= LANG_COUNT_MAX; ++n) {
    const std::u16string own = OwnName(n);
    if (own.empty()) continue;
    WCHAR name[kNameSize];
    UILOADSTRINGW(nullptr, static_cast<UINT>(LANG_NAME_FIRST + n), name, kNameSize);
    const std::u16string entry = std::u16string(name) + u" (" + own + u")";
    const LRESULT index =
        SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    if (index < 0) continue;
    SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_SETITEMDATA, static_cast<WPARAM>(index), n);
    if ((n - 1) * LANG_OFFSET_STEP == LanguageOffset()) current = index;
  }
  SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_SETCURSEL, current >= 0 ? static_cast<WPARAM>(current) : 0, 0);
  return TRUE;
}

BOOL ldSaveLang(HWND dialog, DlgData* dialogData) {
  if (dialogData == nullptr) return FALSE;
  const LRESULT index = SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_GETCURSEL, 0, 0);
  if (index < 0) return FALSE;
  const LRESULT language = SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  if (language < 1) return FALSE;
  return datWriteLanguage(nullptr, dialogData->hPrinter, static_cast<LONG>(language)) != 0;
}

// OK: a chosen language that cannot be written is reported and the dialog stays open (the old
// language file stays); the user may try again or cancel.
bool SaveOrSay(HWND dialog, DlgData* data) {
  if (SendDlgItemMessageW(dialog, IDC_LANG_LIST, CB_GETCURSEL, 0, 0) < 0 || ldSaveLang(dialog, data)) return true;
  HANDLE record[1] = {data->hPrinter};
  CHAR path[MAX_PATH];
  WCHAR wide[MAX_PATH] = {};
  if (datLangFile(record, path, MAX_PATH)) MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
  ldError(dialog, STR_LANG_NOT_SAVED, wide);
  return false;
}

INT_PTR CALLBACK LanguageDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgData* data = ParseLPDI(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    if (ldOpen(dialog, data, ldFillLangs)) HelpInitDialog(dialog, data);
    return TRUE;
  }
  if (!ldValid(data)) return FALSE;
  if (HelpMessage(dialog, message, wParam, lParam, data, IDD_LANGUAGE, HelpTopicOf(data))) return TRUE;
  return message == WM_COMMAND && ldEnd(dialog, data, LOWORD(wParam), SaveOrSay);
}

INT_PTR LanguageDlg(HINSTANCE instance, HWND parent, DlgData* dialogData) {
  return DIALOGBOXPARAM(instance, IDD_LANGUAGE, parent, LanguageDlgFn, reinterpret_cast<LPARAM>(dialogData));
}
