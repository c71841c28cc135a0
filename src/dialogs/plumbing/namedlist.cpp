// The list dialogs of named entries: names, the sorted list, and their files written whole.
#include "dialogs/plumbing/namedlist.h"

#include <cstring>
#include <new>

#include "database/readers/papers.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/plumbing/plumbing.h"

// ---------------------------------------------------------------------------------------------
// Names

LPSTR StripSpace(LPSTR text) {
  if (text == nullptr) return text;
  int length = lstrlenA(text);
  while (length > 0 && text[length - 1] == ' ') --length;
  text[length] = '\0';
  return text;
}

// The buffer is emptied first, so a control that is missing or has no text gives an empty name and
// 0. Only blanks are trimmed: "Ab  " gives "Ab" and 2, but a trailing tab stays.
int GetDlgItemName(HWND dialog, int id, LPSTR name, int size) {
  if (name == nullptr || size < 1) return 0;
  name[0] = '\0';
  GetDlgItemTextA(dialog, id, name, size);
  return lstrlenA(StripSpace(name));
}

// A null on either side never matches, not even two nulls.
BOOL NamesEqual(LPCSTR a, LPCSTR b) { return a != nullptr && b != nullptr && lstrcmpiA(a, b) == 0; }

std::u16string LettersOutsideCodePage(HWND dialog, int id, int size) {
  std::u16string lost;
  // Under a UTF-8 ANSI code page the result is always empty. With no room to read (size < 1) it is
  // empty too.
  if (GetACP() == CP_UTF8 || size < 1) return lost;  // every letter has its bytes
  try {
    std::u16string text(static_cast<size_t>(size), u'\0');
    // GetDlgItemTextW returns the number of units it copied, so the resize drops the unused tail
    // of the buffer.
    text.resize(static_cast<size_t>(GetDlgItemTextW(dialog, id, text.data(), size)));
    for (size_t i = 0; i < text.size(); ++i) {
      // A high surrogate followed by another unit is taken as one letter of two units. U+1F600 is
      // D83D DE00, so units is 2 and the next line moves i past the low half.
      const size_t units = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
      const std::u16string letter = text.substr(i, units);
      i += units - 1;
      CHAR bytes[8];
      WCHAR back[4] = {};
      BOOL usedDefault = FALSE;
      // The letter counts as kept only when it converts without the default character and converts
      // back to the same units. The round trip catches a letter that maps to bytes standing for a
      // different letter.
      const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, letter.data(), static_cast<int>(units), bytes,
                                        sizeof bytes, nullptr, &usedDefault);
      const bool kept = n > 0 && !usedDefault &&
                        MultiByteToWideChar(CP_ACP, 0, bytes, n, back, 4) == static_cast<int>(units) &&
                        std::u16string(back, units) == letter;
      // Each lost letter is added once, in the order it is first met.
      if (!kept && lost.find(letter) == std::u16string::npos) lost += letter;
    }
  } catch (const std::bad_alloc&) {
    lost.clear();
  }
  return lost;
}

void LettersErrorBox(HWND dialog, const std::u16string& letters) {
  WCHAR format[GETSTRING_SIZE], title[GETSTRING_SIZE];
  UILOADSTRINGW(nullptr, STR_NAME_LETTERS, format, GETSTRING_SIZE);
  UILOADSTRINGW(nullptr, STR_ERROR_TITLE, title, GETSTRING_SIZE);
  std::u16string text = format;
  // The letters take the place of the first "%s". A string without one gets them after a blank.
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) {
    text.replace(at, 2, letters);
  } else {
    text += u" " + letters;
  }
  MessageBoxW(dialog, text.c_str(), title, MB_OK | MB_ICONSTOP);
}

bool NameFitsCodePage(HWND dialog, int id) {
  // Uses the default size, so it checks the same 99 characters that a typed name is read with.
  const std::u16string lost = LettersOutsideCodePage(dialog, id);
  if (lost.empty()) return true;
  LettersErrorBox(dialog, lost);
  return false;
}

void NameErrorBox(HWND dialog, UINT stringId) {
  CHAR text[GETSTRING_SIZE], title[GETSTRING_SIZE];
  UILOADSTRING(nullptr, stringId, text, sizeof text);
  UILOADSTRING(nullptr, STR_ERROR_TITLE, title, sizeof title);
  MessageBoxA(dialog, text, title, MB_OK | MB_ICONSTOP);
}

void OopsBox(HWND dialog) {
  CHAR title[GETSTRING_SIZE];
  UILOADSTRING(nullptr, STR_DRIVER_TITLE, title, sizeof title);
  MessageBoxA(dialog, OOPS_TEXT, title, MB_OK | MB_ICONSTOP);
}

// ---------------------------------------------------------------------------------------------
// The sorted list

void NameListReset(HWND dialog, int listId) { SendDlgItemMessageA(dialog, listId, LB_RESETCONTENT, 0, 0); }

void NameListAdd(HWND dialog, int listId, LPCSTR name, LONG index) {
  // LB_ADDSTRING returns the item's sorted position, or a negative code when it was not added. In
  // that case no item data is set.
  const LRESULT at = SendDlgItemMessageA(dialog, listId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  if (at >= 0) SendDlgItemMessageA(dialog, listId, LB_SETITEMDATA, static_cast<WPARAM>(at), index);
}

LONG NameListSelected(HWND dialog, int listId) {
  const LRESULT at = SendDlgItemMessageA(dialog, listId, LB_GETCURSEL, 0, 0);
  if (at < 0) return -1;
  return static_cast<LONG>(SendDlgItemMessageA(dialog, listId, LB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

void NameListSelect(HWND dialog, int listId, LONG index) {
  const LRESULT count = SendDlgItemMessageA(dialog, listId, LB_GETCOUNT, 0, 0);
  for (LRESULT at = 0; at < count; ++at) {
    // Scans every item for the index as item data. With no match the current selection stays as it
    // was.
    if (SendDlgItemMessageA(dialog, listId, LB_GETITEMDATA, static_cast<WPARAM>(at), 0) == index) {
      SendDlgItemMessageA(dialog, listId, LB_SETCURSEL, static_cast<WPARAM>(at), 0);
      return;
    }
  }
}

LONG NameListCap(LONG index, LONG count) {
  // Index 5 with count 3 gives 2. Any index with count 0 gives -1, and so does index -3.
  if (index >= count) index = count - 1;
  return index < 0 ? -1 : index;
}

// ---------------------------------------------------------------------------------------------
// Saving

BOOL MakeSaveName(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension) {
  // A result equal to the data file, case ignored, is refused like a failed build, so the data
  // file is never written over.
  if (!MakeCompanionName(out, size, dataFile, extension) || lstrcmpiA(out, dataFile) == 0) {
    if (out != nullptr && size > 0) out[0] = '\0';
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  return TRUE;
}

void IniText::Append(LPCSTR a, LPCSTR b, LPCSTR c, LPCSTR d) {
  // After the first failure every later append is skipped.
  if (failed_) return;
  try {
    text_.append(a).append(b).append(c).append(d);
  } catch (const std::bad_alloc&) {
    failed_ = true;
  }
}

// Sections after the first are preceded by an empty line.
void IniText::Section(LPCSTR name) { Append(text_.empty() ? "[" : "\r\n[", name, "]\r\n"); }

void IniText::String(LPCSTR key, LPCSTR value) { Append(key, "=", value, "\r\n"); }

void IniText::Long(LPCSTR key, LONG value) {
  CHAR number[32];
  MyLtoA(value, number, 0);
  String(key, number);
}

void IniText::Quoted(LPCSTR key, LPCSTR value) { Append(key, "=\"", value, "\"\r\n"); }

void IniText::Value(LPCSTR key, LPCSTR value) {
  if (value == nullptr) value = "";
  // Read back into room for more than the value: a limit the reader would hit changes nothing here.
  CHAR read[NAME_TYPED_SIZE * 2];
  // The value is written bare only if the reader would return it unchanged. A value too long for
  // the buffer is quoted without being tried.
  const bool bare = lstrlenA(value) < static_cast<int>(sizeof read) - 2 &&
                    IniValueAsRead(value, read, sizeof read) >= 0 && std::strcmp(read, value) == 0;
  if (bare) {
    String(key, value);
  } else {
    Quoted(key, value);
  }
}

BOOL IniText::Save(LPCSTR file) const {
  // Sizes above 0x7FFFFFFF are refused because the length is passed as a DWORD. They are reported
  // as out of memory.
  if (failed_ || text_.size() > 0x7FFFFFFFu) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const BOOL written = PlatformWriteFileWholeA(file, text_.data(), static_cast<DWORD>(text_.size()));
  // The error is saved before the cache flushes below can change it, and it is restored
  // afterwards.
  const DWORD error = GetLastError();
  // Whatever happened, no cache may go on answering with what it read before.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);
  ClearIniBuffer();
  SetLastError(error);
  return written;
}

void ReportSaveFailure(HWND owner, LPCSTR file, DWORD error) {
  CHAR format[GETSTRING_SIZE], title[GETSTRING_SIZE];
  const bool changed = error == ERROR_CHANGED_SINCE_READ;
  // A change made since the file was read gets its own string, which names the file but no error
  // code.
  UILOADSTRING(nullptr, changed ? STR_FILE_CHANGED_MEANWHILE : STR_FILE_NOT_SAVED, format, sizeof format);
  UILOADSTRING(nullptr, STR_ERROR_TITLE, title, sizeof title);
  std::string text;
  try {
    CHAR number[32];
    MyLtoA(static_cast<LONG>(error), number, 0);
    // The format holds %s for the file and %ld for the error code, in that order.
    const std::string f = format;
    // Example: "File %s failed (%ld)" with "A.BAR" and error 5 gives "File A.BAR failed (5)". When
    // either placeholder is missing, or %ld comes first, the text is the format followed by "
    // A.BAR (5)".
    const size_t s = f.find("%s"), n = f.find("%ld");
    if (changed && s != std::string::npos) {
      text = f.substr(0, s) + (file ? file : "") + f.substr(s + 2);  // the refusal names no error code
    } else if (s == std::string::npos || n == std::string::npos || n < s) {
      text = f + " " + (file ? file : "") + " (" + number + ")";
    } else {
      // n + 3 skips the three characters of "%ld".
      text = f.substr(0, s) + (file ? file : "") + f.substr(s + 2, n - s - 2) + number + f.substr(n + 3);
    }
  } catch (const std::bad_alloc&) {
    text.clear();
  }
  // If building the text ran out of memory, the loaded format is shown as it stands.
  MessageBoxA(owner, text.empty() ? format : text.c_str(), title, MB_OK | MB_ICONSTOP);
}
