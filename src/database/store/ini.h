// The INI reader behind the file back end of the printer database.
//
// One file is cached per thread: the file is read once, split into lines kept in a private heap,
// and searched on every read through an index of its sections and keys (iniindex.h). Reading
// another file or ClearIniBuffer drops the cache (inicache.cpp). The lines are kept in the
// growable pointer array (array.h); the files are opened and stamped through datfile.h.
#pragma once

#include "database/store/array.h"
#include "platform/platform.h"

#define INI_FILENAME_SIZE 256  // path of at most 255 characters
#define INI_SECTION_SIZE 100   // section name of at most 99 characters

// Hash index of the stored lines, kept in the buffer's heap: section headers, and the keys of each
// section already searched. Built on the first search after loading, so that reading a file with
// many sections or a section with many keys stays linear in the file's size.
struct IniIndex;

typedef struct _IniBuffer {
  CHAR fileName[INI_FILENAME_SIZE];
  CHAR sectionName[INI_SECTION_SIZE];  // section last looked up; empty after loading
  HANDLE heap;                         // private heap: every line copy and the line vector
  Array lines;                         // one NUL-terminated copy per stored line, in file order:
                                       // the lines LoadFile stores lie in `text`, others (AddLine)
                                       // are blocks of their own
  LONG sectionLine;                    // header line of the current section; -1 not found,
                                       // -2 no section looked up since loading
  LONG entryLine;                      // line last examined by the entry search
  IniIndex* index;                     // null until the first search; rebuilt when lines change
  CHAR* text;                          // the file's bytes read whole, each stored line ended by a
                                       // NUL in place; one block of the heap, or null
} IniBuffer;

// Value of `key` in `section` of the INI file `file` (ANSI path): its length, 0 when missing or
// empty. `out` receives at most size-1 characters and always a terminator (size >= 1). A `file`
// below 65536 (a model index) or a path longer than 255 characters is refused with 0. A null
// `key` only loads the file into the cache. A file that cannot be held for want of memory also
// answers 0: it is not cached (the next read tries again), the last error is
// ERROR_NOT_ENOUGH_MEMORY and IniReadFailures counts it.
LONG MyGetProfileString(LPCSTR section, LPCSTR key, LPSTR out, LONG size, LPCSTR file);
// How many times this thread's reads met a file they could not hold for want of memory; the count
// only grows. A reader that must tell "not in the file" from "not read" (one about to be written
// back whole) compares it before and after its reads.
DWORD IniReadFailures(void);
void CountIniReadFailure(void);
// Drops this thread's cached file. Safe when nothing is cached. A file that was read whole and had
// not been written for a while before is kept, with the few files dropped before it, and taken
// back by the next read of its path if its stamp is still the same; otherwise it is read anew.
void ClearIniBuffer(void);
// Destroys the files this thread keeps for reading again.
void DropKeptIniFiles(void);

// The steps of a read, on a loaded buffer.
BOOL GetIniString(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size);
void LoadFile(IniBuffer* buffer);
BOOL FindSection(IniBuffer* buffer, LPCSTR name);
BOOL FindEntry(IniBuffer* buffer, LPCSTR key);
void GetValue(IniBuffer* buffer, LPSTR out, LONG size);
// What a read into `size` bytes gives for the line "KEY=`written`": leading blanks skipped, trailing
// blanks and one enclosing pair of double quotes dropped unless the value fills the buffer. Writers
// check with it that a value comes back as they meant it. Its length.
LONG IniValueAsRead(LPCSTR written, LPSTR out, LONG size);
// Line splitting: the next line starts after every CR and LF that follow `cursor`.
LPCSTR GetNextIniLine(LPCSTR cursor, LPCSTR* nextLine, LPCSTR end);
BOOL AddLine(IniBuffer* buffer, LPCSTR start, LPCSTR end);
// Reads the file open as `file` (INVALID_HANDLE_VALUE or null: nothing) whole into the buffer's
// heap and stores its lines; a file that cannot be read whole leaves the buffer as it was. 0 when
// memory for the text or its lines could not be had (nothing of the file is stored then).
BOOL ReadIniFile(IniBuffer* buffer, HANDLE file);
// The buffer's searches start afresh, as after loading.
void ResetIniSearch(IniBuffer* buffer);
// GetIniString, telling the value's length: -1 when the section or key is not found.
LONG LookUpIni(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size);

// Line `index` of the buffer, null outside the stored lines (ArrayGetItem, inline: the searches
// call it for every line they pass).
inline LPCSTR IniLine(const IniBuffer* buffer, LONG index) {
  const Array& lines = buffer->lines;
  TU_ASSERT(lines.count <= lines.capacity);
  if (lines.items == nullptr || index < 0 || index >= lines.count) return nullptr;
  return static_cast<LPCSTR>(lines.items[index]);
}
