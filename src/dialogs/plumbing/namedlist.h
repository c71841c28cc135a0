// What the two list dialogs of named entries (barcode fonts, label stocks) share: a sorted list
// whose item data is the entry's index, the name typed in a definition dialog and its checks, the
// boxes they show, and the INI file of the entries written whole beside the printer's data file.
#pragma once

#include <string>

#include "platform/platform.h"

#define STR_DRIVER_TITLE 169    // "Driver": warnings and questions
#define STR_ERROR_TITLE 188     // "Error": refusals
#define STR_FILE_NOT_SAVED 640  // the file could not be written; it keeps what it held
#define STR_NAME_LETTERS 642    // "%s": letters of a name that the printer's code page cannot keep
#define STR_FILE_CHANGED_MEANWHILE 643  // someone else changed the file after it was read: not saved
#define NAME_TYPED_SIZE 100     // a typed name is read with at most 99 characters
#define OOPS_TEXT "Oops"

// ---------------------------------------------------------------------------------------------
// Names

// Removes trailing blanks in place; returns `text` (null stays null).
LPSTR StripSpace(LPSTR text);
// The text of control `id` (at most size - 1 characters) with its trailing blanks removed; its
// length. An empty string for a missing control.
int GetDlgItemName(HWND dialog, int id, LPSTR name, int size);
// Names compare without regard to case.
BOOL NamesEqual(LPCSTR a, LPCSTR b);

// The letters of control `id`'s text (at most size - 1 characters of it) that the ANSI code page
// cannot keep, each once, in the order met; empty when every letter fits. A name is stored in that
// code page: such a letter would be stored as "?".
std::u16string LettersOutsideCodePage(HWND dialog, int id, int size = NAME_TYPED_SIZE);
// Refuses a name for those letters, naming them: string 642 under "Error" with the stop icon.
void LettersErrorBox(HWND dialog, const std::u16string& letters);
// Both: false (after the box) when control `id`'s text holds letters the code page cannot keep.
bool NameFitsCodePage(HWND dialog, int id);

// A refusal: string `stringId` under the title "Error" with the stop icon.
void NameErrorBox(HWND dialog, UINT stringId);
// A command the dialog does not know: "Oops" under the title "Driver" with the stop icon.
void OopsBox(HWND dialog);

// ---------------------------------------------------------------------------------------------
// The sorted list: each entry shows a name and carries its index as item data, so the item data,
// not the position, names the entry.

void NameListReset(HWND dialog, int listId);
void NameListAdd(HWND dialog, int listId, LPCSTR name, LONG index);
// Item data of the selected entry; -1 when nothing is selected.
LONG NameListSelected(HWND dialog, int listId);
// Selects the entry whose item data is `index`; nothing when none is.
void NameListSelect(HWND dialog, int listId, LONG index);
// `index` capped at count - 1; a negative index (or an empty list) gives -1.
LONG NameListCap(LONG index, LONG count);

// ---------------------------------------------------------------------------------------------
// Saving: the whole text is built in memory and written in one go to a temporary file beside the
// target, then renamed over it; a failure leaves the old file as it was.

// The file to write beside the data file: its name with the extension after the last "." of the
// file's own name (never of a folder) replaced by `extension`. 0 with ERROR_INVALID_NAME when the
// name has no extension (the result would be the data file itself) or does not fit.
BOOL MakeSaveName(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension);

// The text of an INI file, section by section, lines ended with CR LF. Running out of memory is
// remembered and reported by Save; nothing throws.
class IniText {
 public:
  void Section(LPCSTR name);
  void String(LPCSTR key, LPCSTR value);
  void Long(LPCSTR key, LONG value);
  // A value in double quotes, which the reader strips again: leading or trailing quotes and
  // blanks of the value survive.
  void Quoted(LPCSTR key, LPCSTR value);
  // A value as bare as the reader lets it be: bare when the reader gives it back unchanged, else
  // quoted.
  void Value(LPCSTR key, LPCSTR value);
  const std::string& Text() const { return text_; }
  // Writes the text whole over `file` and drops every cached copy of it (the profile functions'
  // and this thread's INI reader's). 0 and the old file kept on failure; the last error says why.
  BOOL Save(LPCSTR file) const;

 private:
  void Append(LPCSTR a, LPCSTR b = "", LPCSTR c = "", LPCSTR d = "");
  std::string text_;
  bool failed_ = false;
};

// Tells the user that `file` could not be written (with the error code) and that it keeps what it
// held before; title "Error", stop icon.
void ReportSaveFailure(HWND owner, LPCSTR file, DWORD error);
