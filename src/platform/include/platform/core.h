// Core platform services: last error, memory, files and mapping, profile files, paths, strings,
// code pages, critical sections, module loading and the user's language. Windows shapes and
// semantics; everything is implemented on Linux in src/platform/core.
#pragma once

#include "platform/wintypes.h"

extern "C" {

// ---- Last error (thread-local) ----
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);

// ---- Global, local and private-heap memory ----
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008
#define HEAP_REALLOC_IN_PLACE_ONLY 0x00000010
#define GMEM_MODIFY 0x0080
#define LMEM_MODIFY 0x0080
#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
HGLOBAL WINAPI GlobalFree(HGLOBAL mem);  // null on success, the block on failure
SIZE_T WINAPI GlobalSize(HGLOBAL mem);
LPVOID WINAPI GlobalLock(HGLOBAL mem);
BOOL WINAPI GlobalUnlock(HGLOBAL mem);
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL WINAPI LocalReAlloc(HLOCAL mem, SIZE_T bytes, UINT flags);
HLOCAL WINAPI LocalFree(HLOCAL mem);
SIZE_T WINAPI LocalSize(HLOCAL mem);
LPVOID WINAPI LocalLock(HLOCAL mem);
BOOL WINAPI LocalUnlock(HLOCAL mem);
HANDLE WINAPI HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
BOOL WINAPI HeapDestroy(HANDLE heap);  // frees every block of the heap
LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes);
BOOL WINAPI HeapFree(HANDLE heap, DWORD flags, LPVOID mem);
SIZE_T WINAPI HeapSize(HANDLE heap, DWORD flags, LPCVOID mem);
HANDLE WINAPI GetProcessHeap(void);

// ---- Files ----
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400  // the name is a symbolic link (the rest is its target's)
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#ifndef ERROR_NO_MORE_FILES
#define ERROR_NO_MORE_FILES 18L
#endif
#ifndef ERROR_NEGATIVE_SEEK
#define ERROR_NEGATIVE_SEEK 131L
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _WIN32_FIND_DATAA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  CHAR cFileName[MAX_PATH];
  CHAR cAlternateFileName[14];
} WIN32_FIND_DATAA, *PWIN32_FIND_DATAA, *LPWIN32_FIND_DATAA;
typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templateFile);
HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templateFile);
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
BOOL WINAPI SetEndOfFile(HANDLE file);
BOOL WINAPI FlushFileBuffers(HANDLE file);
BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write);
// The current time (UTC) in the unit and from the epoch of file times.
void WINAPI GetSystemTimeAsFileTime(LPFILETIME now);
// -1 when a is earlier than b, 0 when equal, 1 when later.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b);
typedef struct _BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;  // the file system the file lives on
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;  // with the volume serial number, the file's identity: two names of one
  DWORD nFileIndexLow;   // file (links, other spellings of its path) give the same three values
} BY_HANDLE_FILE_INFORMATION, *PBY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
// The attributes have FILE_ATTRIBUTE_REPARSE_POINT when the file was opened by a name that is a
// symbolic link (the rest are its target's), as GetFileAttributes gives for that name. A file
// opened for reading without FILE_SHARE_WRITE gives what it was when opened: no one may write it
// while the handle lives.
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI DeleteFileA(LPCSTR name);
BOOL WINAPI DeleteFileW(LPCWSTR name);
BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists);
DWORD WINAPI GetFileAttributesA(LPCSTR name);
DWORD WINAPI GetFileAttributesW(LPCWSTR name);
HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL WINAPI FindClose(HANDLE find);
HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCWSTR name);
LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
BOOL WINAPI UnmapViewOfFile(LPCVOID view);

// ---- Change notifications ----
// A change handle is signalled when something in its folder changed (not in sub-folders: watching
// a subtree is refused with ERROR_NOT_SUPPORTED), and stays signalled until
// FindNextChangeNotification re-arms it. Offered only on file systems that report every change
// however it is made (local ones): elsewhere FindFirstChangeNotificationW fails with
// ERROR_NOT_SUPPORTED, and the caller must look at the files itself. A folder that is removed or
// renamed leaves its handle signalled for good, and FindNextChangeNotification then fails.
#define FILE_NOTIFY_CHANGE_FILE_NAME 0x00000001
#define FILE_NOTIFY_CHANGE_DIR_NAME 0x00000002
#define FILE_NOTIFY_CHANGE_ATTRIBUTES 0x00000004
#define FILE_NOTIFY_CHANGE_SIZE 0x00000008
#define FILE_NOTIFY_CHANGE_LAST_WRITE 0x00000010
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define INFINITE 0xFFFFFFFF
HANDLE WINAPI FindFirstChangeNotificationW(LPCWSTR folder, BOOL watchSubtree, DWORD filter);
BOOL WINAPI FindNextChangeNotification(HANDLE change);
BOOL WINAPI FindCloseChangeNotification(HANDLE change);
#define MAXIMUM_WAIT_OBJECTS 64
// Waits for a change handle (the only waitable object of this platform): WAIT_OBJECT_0 when it is
// signalled, WAIT_TIMEOUT when `milliseconds` passed first (0 only looks), WAIT_FAILED for any
// other handle.
DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds);
// The same for 1 to MAXIMUM_WAIT_OBJECTS change handles: with `waitAll` FALSE, WAIT_OBJECT_0 + the
// index of the first signalled one; with TRUE, WAIT_OBJECT_0 once all are signalled together.
// One look at the process's changes serves them all.
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds);

// A thread's own watch of folders, beside the change handles: only the thread that made it looks
// at it, so a look takes no lock and waits for no other thread. PlatformWatchFolderOnThread adds a
// folder (any change in it, and the names in each folder on its way up to the root, so that a
// folder on the way renamed or a symbolic link on it pointed elsewhere counts too):
// PLATFORM_WATCH_KEPT when the thread watched it already, PLATFORM_WATCH_MADE when it does from
// now on, PLATFORM_WATCH_NONE where changes are not reported (as FindFirstChangeNotificationW
// refuses) or no watch can be had. A folder removed or renamed is watched no more; asked for
// again, it is watched anew under its name. PlatformThreadChanges takes what the thread's watch
// holds (one look, no wait) and counts the looks that found a change: while the count stays the
// same, nothing changed in any folder the thread watched all along.
#define PLATFORM_WATCH_NONE 0
#define PLATFORM_WATCH_KEPT 1
#define PLATFORM_WATCH_MADE 2
DWORD PlatformWatchFolderOnThread(LPCWSTR folder);
ULONGLONG PlatformThreadChanges(void);
// Whether the thread's watch found a change in `folder` or in a name on its way up in a look after
// the one PlatformThreadChanges counted as `since`; TRUE too when the thread does not watch it
// (any more). Takes no look of its own: it answers from what the last PlatformThreadChanges took.
BOOL PlatformThreadFolderChangedSince(LPCWSTR folder, ULONGLONG since);

// ---- Profile (INI) files ----
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file);
UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
// The user profile (win.ini): section "intl" key "sDecimal" and the like; kept as a platform setting.
DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size);
BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value);

// ---- Strings (lstr* with Windows semantics) ----
int WINAPI lstrlenA(LPCSTR s);
int WINAPI lstrlenW(LPCWSTR s);
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src);
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max);
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max);
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src);
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);
int WINAPIV wsprintfA(LPSTR out, LPCSTR fmt, ...);
int WINAPIV wsprintfW(LPWSTR out, LPCWSTR fmt, ...);

// ---- Code pages ----
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
UINT WINAPI GetACP(void);
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int inLen, LPWSTR out, int outLen);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int inLen, LPSTR out, int outLen,
                               LPCSTR defaultChar, LPBOOL usedDefault);
NTSTATUS WINAPI RtlMultiByteToUnicodeN(PWCH out, ULONG outBytes, PULONG resultBytes, PCCH in, ULONG inBytes);
NTSTATUS WINAPI RtlUnicodeToMultiByteN(PCHAR out, ULONG outBytes, PULONG resultBytes, PCWCH in, ULONG inBytes);

// ---- Critical section ----
typedef struct _CRITICAL_SECTION {
  void* impl;  // owned by the platform
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;
void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs);
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs);
// Whether the calling thread holds the critical section (not a Windows shape: for debug checks).
BOOL PlatformCriticalSectionHeld(LPCRITICAL_SECTION cs);

// ---- Module loading ----
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
HMODULE WINAPI LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags);
HMODULE WINAPI LoadLibraryW(LPCWSTR path);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);  // tries "_Name@8" as given, then "Name"
BOOL WINAPI FreeLibrary(HMODULE module);
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size);

// ---- Locale ----
LANGID WINAPI GetUserDefaultLangID(void);
LCID WINAPI GetUserDefaultLCID(void);
DWORD WINAPI GetTickCount(void);
void WINAPI Sleep(DWORD ms);

// ---- Platform settings (not Windows shapes): set by the host and tests ----
void PlatformSetACP(UINT codePage);                 // 1252 (default), 1250, 1251, 1257, 65001
// The calling thread's own ANSI code page, which every A/W conversion on that thread (CP_ACP,
// CP_THREAD_ACP, GetACP) then follows; 0 returns the thread to the process's. A code page this
// platform does not convert is ignored. Returns the thread's previous setting (0: none).
UINT PlatformSetThreadACP(UINT codePage);
void PlatformSetUserDefaultLangID(LANGID lang);     // default 0x0409
// The language a host shows this thread's dialogs in (a browser page's language, one per sheet):
// GetUserDefaultLangID answers it on this thread, and a module may let it win over a language it
// keeps for itself. 0 (the default) returns the thread to the process's user language.
void PlatformSetThreadLangID(LANGID lang);
LANGID PlatformThreadLangID(void);                  // 0: none set for this thread
BOOL PlatformSetDriveRoot(CHAR drive, LPCSTR posixRoot);  // Z: maps to "/" by default
// Windows path (Z:\a\b) to POSIX (/a/b); false when the path cannot be mapped or does not fit.
BOOL PlatformPathToPosix(LPCSTR winPath, LPSTR out, DWORD outSize);
// POSIX path to a Windows path on drive Z:.
BOOL PlatformPathFromPosix(LPCSTR posixPath, LPSTR out, DWORD outSize);
// The user profile (win.ini) read by GetProfileStringA; null restores the default,
// $XDG_CONFIG_HOME/thermalui/win.ini or else $HOME/.config/thermalui/win.ini.
void PlatformSetUserProfilePath(LPCSTR posixPath);
// A module name without a folder ("compstui.dll") that LoadLibraryExW resolves to the platform
// library itself, whose exports then answer GetProcAddress. "compstui.dll" is registered from the
// start. Names compare without regard to case.
BOOL PlatformRegisterBuiltinModule(LPCSTR name);
// Counts the modules freed so far (FreeLibrary). An export found while the count stays the same
// is still the module's: a caller may keep it, with the handle and the count it was found under,
// instead of asking GetProcAddress again, even though handle values are reused after a free.
ULONGLONG PlatformModuleEpoch(void);
// Every file the module writes goes through here: the bytes are written to a temporary file in
// the target's folder, flushed, and renamed over the target (the folder is flushed too), so the
// target is always the old file or the new one, whole. On failure the old file stays, the
// temporary file is removed, FALSE is returned and the last error says why.
// The temporary file is "<target>.tu-<random>", made exclusively and locked while it is written;
// a save first removes the temporary files of the same target whose lock nobody holds (saves that
// were killed).
BOOL PlatformWriteFileWholeA(LPCSTR name, LPCVOID data, DWORD size);
BOOL PlatformWriteFileWholeW(LPCWSTR name, LPCVOID data, DWORD size);
// Fault switch for tests: the next whole-file write (or copy) of the calling thread fails at its
// rename with the POSIX error `error` (EBUSY, EXDEV, ...), after its temporary file was written
// whole. 0 turns it off.
void PlatformFailNextRename(int error);
// Fault switch for tests: the `n`th allocation from now on of the calling thread (GlobalAlloc,
// LocalAlloc, HeapAlloc, their ReAllocs and HeapCreate) fails as when memory cannot be had: null,
// last error ERROR_NOT_ENOUGH_MEMORY; the ones after it are granted again. 0 turns it off.
// Returns how many allocations the thread asked for since the previous call.
ULONG PlatformFailAllocation(ULONG n);

}  // extern "C"
