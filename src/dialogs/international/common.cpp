// Message boxes of the international dialogs.
#include "dialogs/international/common.h"

#include "dialogs/plumbing/plumbing.h"

namespace {

constexpr int kTextSize = 512;

// A null piece becomes an empty string, and each piece is cut to 255 characters plus its
// terminator before formatting.
void Show(HWND dialog, UINT textId, UINT titleId, UINT type, LPCWSTR first, LPCWSTR second) {
  WCHAR format[kTextSize];
  WCHAR text[kTextSize * 2];
  WCHAR title[64];
  UILOADSTRINGW(nullptr, textId, format, kTextSize);
  UILOADSTRINGW(nullptr, titleId, title, 64);
  // wsprintfW writes at most 1024 characters: the formats are short and the pieces are cut to fit.
  WCHAR a[kTextSize / 2], b[kTextSize / 2];
  lstrcpynW(a, first != nullptr ? first : u"", kTextSize / 2);
  lstrcpynW(b, second != nullptr ? second : u"", kTextSize / 2);
  wsprintfW(text, format, a, b);
  MessageBoxW(dialog, text, title, type);
}

}  // namespace

void ldError(HWND dialog, UINT textId, LPCWSTR first, LPCWSTR second) {
  Show(dialog, textId, STR_TITLE_ERROR, MB_OK | MB_ICONSTOP, first, second);
}

void ldNotice(HWND dialog, UINT textId, LPCWSTR first, LPCWSTR second) {
  Show(dialog, textId, STR_TITLE_WARNING, MB_OK | MB_ICONEXCLAMATION, first, second);
}

bool ldValid(const DlgData* dialogData) { return dialogData != nullptr && dialogData->signature == DLGDATA_SIGNATURE; }

bool ldOpen(HWND dialog, DlgData* dialogData, BOOL (*fill)(HWND, DlgData*)) {
  // fill runs only for a valid block; otherwise, or when fill fails, the dialog ends with
  // IDCANCEL.
  if (ldValid(dialogData) && fill(dialog, dialogData)) return true;
  EndDialog(dialog, IDCANCEL);
  return false;
}

bool ldEnd(HWND dialog, DlgData* dialogData, WORD command, bool (*save)(HWND, DlgData*)) {
  if (command == IDOK) {
    // A failed save leaves the dialog open, but still returns true because the command was
    // handled.
    if (save == nullptr || save(dialog, dialogData)) EndDialog(dialog, IDOK);
    return true;
  }
  if (command == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return true;
  }
  return false;
}
