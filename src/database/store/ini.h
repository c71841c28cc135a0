// The INI reader behind the file back end of the printer database, and the two small containers
// it rests on: MAPFILE (read-only mapping of a whole file) and the growable pointer array.
//
// One file is cached per thread: the file is mapped once, split into lines kept in a private heap,
// and searched on every read through an index of its sections and keys. Reading another file or
// ClearIniBuffer drops the cache.
#pragma once

#include "platform/platform.h"

// Growable array of item pointers; items and the vector come from `heap`, and items are owned by
// the array (freed from the heap when deleted). count <= capacity; slots from count on are never
// read.
typedef struct _Array {
  HANDLE heap;
  LPVOID* items;  // null until initialised
  LONG capacity;
  LONG growth;
  LONG count;
} Array;

BOOL ArrayInit(HANDLE heap, Array* array, LONG initialCapacity, LONG growth);
BOOL ArrayAddItem(Array* array, LPVOID item);
BOOL ArrayRealloc(Array* array, LONG newCapacity);
BOOL ArrayDeleteItem(Array* array, LONG index);  // frees the item, leaves an empty slot
BOOL ArrayEmpty(Array* array);
BOOL ArrayDestroy(Array* array);
LPVOID ArrayGetItem(const Array* array, LONG index);  // null outside 0..count-1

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
// `key` only loads the file into the cache.
LONG MyGetProfileString(LPCSTR section, LPCSTR key, LPSTR out, LONG size, LPCSTR file);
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

// Maps the whole file read-only: view and cursor receive the view's address, size (if given)
// the file size. 1 on success; 0 for a missing, unreadable or empty file. The caller unmaps.
BOOL MAPFILE(LPCWSTR name, LPVOID* view, LPCSTR* cursor, LPDWORD size);

// What a file was when it was read: present or not, and where present its identity (volume and
// file index), size and last write time. Two stamps of one path that are equal say the file was
// not changed between them, except by a same-size write in place within one tick of the file
// system's clock on the same file.
typedef struct _DatFileStamp {
  BOOL present;
  DWORD volume;
  DWORD indexHigh, indexLow;
  DWORD sizeHigh, sizeLow;
  FILETIME lastWrite;
  DWORD links;        // how many names the file has (not compared: it tells nothing of the content)
  BOOL throughLink;   // its name is a symbolic link (not compared either)
} DatFileStamp;

// A file written this long before it was read (or later) may be written again within the same
// tick of the file system's clock without its stamp changing. Two seconds cover the coarsest
// clocks of the file systems a data file may live on. In 100 ns units, as FILETIME counts.
constexpr unsigned long long kDatFileSettleTime = 2ULL * 10000000ULL;
// A FILETIME as one count of 100 ns.
inline unsigned long long FileTimeTicks(const FILETIME& t) {
  return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// The stamp of the file `name` as it is now (a missing or unreadable file: present 0).
void GetDatFileStamp(LPCWSTR name, DatFileStamp* stamp);
inline bool SameDatFileStamp(const DatFileStamp& a, const DatFileStamp& b) {
  return a.present == b.present && a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow &&
         a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow && a.lastWrite.dwLowDateTime == b.lastWrite.dwLowDateTime &&
         a.lastWrite.dwHighDateTime == b.lastWrite.dwHighDateTime;
}

// Watching what the readers read: while a watch is set on a thread, every file that MAPFILE opens
// or fails to open on that thread, and every probe noted with NoteDatFileProbe, is told to
// `seen` with its stamp, taken when the file was opened (before any byte of it was read). Null
// ends the watch. The previous watch is returned so that watches can nest.
typedef void (*PFN_DATFILESEEN)(LPCWSTR name, const DatFileStamp* stamp, void* context);
typedef struct _DatFileWatch {
  PFN_DATFILESEEN seen;
  void* context;
} DatFileWatch;
DatFileWatch SetDatFileWatch(DatFileWatch watch);
// Whether the file `name` (ANSI) exists, told to the thread's watch as a file looked at.
BOOL ProbeDatFile(LPCSTR name);
// Reads the first `size` bytes of the file (fewer when it is shorter) into `out`, telling the
// thread's watch; *fileSize receives the file's size. 0 when it cannot be opened or read.
BOOL ReadDatFileStart(LPCWSTR name, LPVOID out, DWORD size, LPDWORD read, LPDWORD fileSize);
// Something read that has no stamp (a folder's listing): the watch is told with a null name.
void NoteDatUnstamped(void);

// ASCII case-insensitive comparison, 0 equal, 1 different. n < 0: the lengths must be equal and
// the whole strings are compared; n >= 0: the first min(n, len a, len b) characters.
int mystrncmpi(LPCSTR a, LPCSTR b, int n);
int mystrcmpi_(LPCSTR a, LPCSTR b);
