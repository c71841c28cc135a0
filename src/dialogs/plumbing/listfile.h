// What the list dialogs share that keep their entries in an INI-format file beside the printer's
// data file (barcode fonts, stocks): the name of that file, the file built whole in memory and
// written in one piece, the names typed for an entry and the boxes that refuse them.
//
// The file is never written key by key: the whole text is built first and then written to a
// temporary file beside the target and renamed over it, so the file on disk is always the old one
// or the new one, whole. A failure keeps the old file and says so.
#pragma once

#include <string>

#include "platform/platform.h"

#define LISTFILE_NAME_SIZE 256  // a path the INI reader can read back: at most 255 characters

// New strings of these dialogs (English ids).
#define STR_FILE_NOT_WRITTEN 830  // "The file %s could not be written ..."
#define STR_NO_FILE_NAME 831      // "No file can be kept beside the printer's data file %s ..."

// The file the module writes beside the printer's data file: the data file's path with the
// extension after the last period of the file's own name replaced by `extension` ("X.DAT" gives
// "X.BAR"). 0 (and `out` empty) when the data file's own name has no period (the data file itself
// must never be overwritten), when the path is empty or when the result does not fit `size` bytes.
BOOL MakeListFileName(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension);

// Removes trailing blanks in place. Returns text.
LPSTR StripSpace(LPSTR text);

// The text of control `id`, at most size - 1 characters, without trailing blanks. Its length.
int GetDlgItemName(HWND dialog, int id, LPSTR name, int size);

// The index of the first entry other than `own` whose name equals `name` without regard to
// case, -1 when there is none. `nameOf(i)` gives the name of entry i (null counts as no name).
template <typename NameOf>
LONG FindNameNoCase(LPCSTR name, LONG count, LONG own, NameOf nameOf) {
  for (LONG i = 0; i < count; ++i) {
    if (i == own) continue;
    LPCSTR other = nameOf(i);
    if (other != nullptr && lstrcmpiA(other, name) == 0) return i;
  }
  return -1;
}

// A refusal: string `textId` of this module (the current language, else English), in a box titled
// "Error" with the stop icon. The string may take a text (%s) and then a number (%lu), given here.
int ErrorBox(HWND owner, UINT textId, LPCSTR text = nullptr, DWORD number = 0);

// An INI-format file built in memory, in the order written: "[section]" lines and "key=value"
// lines, with Windows line ends. A value that starts with a blank or a double quote is written in
// double quotes, so that the reader gives it back as it stands; line breaks and other control
// characters of a value become blanks, so that a value can never start a line of its own.
class IniText {
 public:
  void Section(LPCSTR name);
  void Key(LPCSTR key, LPCSTR value);
  void Long(LPCSTR key, LONG value);
  // True when memory ran out while the text was built: the text must not be written.
  bool Failed() const { return failed_; }
  const std::string& Text() const { return text_; }

 private:
  void Append(LPCSTR a, LPCSTR b = nullptr, LPCSTR c = nullptr);
  std::string text_;
  bool failed_ = false;
};

// Writes the text whole to `path` and drops this thread's cached INI file, so that the next read
// sees the new file. On failure the old file stays, a box over `owner` names the file and the
// system's error code, and the result is 0.
BOOL SaveIniText(HWND owner, LPCSTR path, const IniText& text);
