// The files the database readers read: mapping a whole file, the stamp that tells whether a file
// changed since it was read, and the per-thread watch that is told of every file a reader opens.
#pragma once

#include "platform/platform.h"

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

// For the readers' own opening of a file: opens `name` for reading (INVALID_HANDLE_VALUE when it
// cannot be opened) and tells the thread's watch of it, as MAPFILE does.
HANDLE OpenWatchedDatFile(LPCWSTR name);
// The stamp of the file open as `file` (INVALID_HANDLE_VALUE or null: present 0).
void DatFileStampOf(HANDLE file, DatFileStamp* stamp);
// The size of the file open as `file` when the readers take it (at most kMaxDatabaseFileBytes);
// else false, with ERROR_FILE_TOO_LARGE for a longer file.
bool DatFileTakenSize(HANDLE file, DWORD* size);
