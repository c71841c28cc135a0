// The file of a list dialog beside the printer's data file, built whole and written in one piece.
#include "dialogs/plumbing/listfile.h"

#include <new>

#include "database/readers/papers.h"
#include "database/store/ini.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"

namespace {

constexpr int kBoxTextSize = 1024;  // wsprintfA writes at most 1024 characters with the terminator
constexpr UINT kStrError = 188;     // "Error"

bool IsSeparator(CHAR c) { return c == '\\' || c == '/' || c == ':'; }

}  // namespace

BOOL MakeListFileName(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension) {
  if (out == nullptr || size < 1) return FALSE;
  out[0] = '\0';
  if (dataFile == nullptr || extension == nullptr || dataFile[0] == '\0') return FALSE;
  bool dot = false;
  for (LONG i = lstrlenA(dataFile) - 1; i >= 0 && !IsSeparator(dataFile[i]); --i) {
    if (dataFile[i] == '.') {
      dot = true;
      break;
    }
  }
  if (!dot || !MakeCompanionName(out, size, dataFile, extension)) {
    out[0] = '\0';
    return FALSE;
  }
  // A data file that already carries the extension would be its own list file.
  if (lstrcmpiA(out, dataFile) == 0) {
    out[0] = '\0';
    return FALSE;
  }
  return TRUE;
}

LPSTR StripSpace(LPSTR text) {
  if (text == nullptr) return text;
  int n = lstrlenA(text);
  while (n > 0 && text[n - 1] == ' ') --n;
  text[n] = '\0';
  return text;
}

int GetDlgItemName(HWND dialog, int id, LPSTR name, int size) {
  if (name == nullptr || size < 1) return 0;
  name[0] = '\0';
  GetDlgItemTextA(dialog, id, name, size);
  return lstrlenA(StripSpace(name));
}

int ErrorBox(HWND owner, UINT textId, LPCSTR text, DWORD number) {
  CHAR format[GETSTRING_SIZE];
  UILOADSTRING(hModule, textId, format, sizeof format);
  CHAR message[kBoxTextSize];
  wsprintfA(message, format, text != nullptr ? text : "", number);
  CHAR title[GETSTRING_SIZE];
  UILOADSTRING(hModule, kStrError, title, sizeof title);
  return MessageBoxA(owner, message, title, MB_OK | MB_ICONSTOP);
}

void IniText::Append(LPCSTR a, LPCSTR b, LPCSTR c) {
  if (failed_) return;
  try {
    for (LPCSTR part : {a, b, c})
      if (part != nullptr) text_ += part;
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

void IniText::Section(LPCSTR name) {
  if (!text_.empty()) Append("\r\n");
  Append("[", name, "]\r\n");
}

void IniText::Key(LPCSTR key, LPCSTR value) {
  if (value == nullptr) value = "";
  std::string clean;
  try {
    clean = value;
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return;
  }
  for (char& c : clean)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  const bool quote = !clean.empty() && (clean.front() == ' ' || clean.front() == '"');
  Append(key, quote ? "=\"" : "=", clean.c_str());
  Append(quote ? "\"\r\n" : "\r\n");
}

void IniText::Long(LPCSTR key, LONG value) {
  CHAR number[16];
  wsprintfA(number, "%ld", value);
  Key(key, number);
}

BOOL SaveIniText(HWND owner, LPCSTR path, const IniText& text) {
  if (path == nullptr || path[0] == '\0') return FALSE;
  DWORD error = ERROR_NOT_ENOUGH_MEMORY;
  if (!text.Failed()) {
    const std::string& bytes = text.Text();
    // The cached copy of the old file goes either way: a failed write may have replaced nothing,
    // but the next read must look at the disk.
    const BOOL written = PlatformWriteFileWholeA(path, bytes.data(), static_cast<DWORD>(bytes.size()));
    error = written ? ERROR_SUCCESS : GetLastError();
    ClearIniBuffer();
    if (written) return TRUE;
  }
  ErrorBox(owner, STR_FILE_NOT_WRITTEN, path, error);
  return FALSE;
}
