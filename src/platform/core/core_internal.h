// Helpers shared by the files of the platform core: text conversion, path mapping and the
// translation of Linux error numbers into Windows last-error codes.
#pragma once

#include <string>
#include <string_view>

#include "platform/core.h"

struct stat;

namespace tu::core {

// ---- Code pages (codepages.cpp) ----
// The code page a caller means: CP_ACP and CP_THREAD_ACP give the current ANSI code page (the
// calling thread's when one is set, else the process's). Returns 0 for a code page this platform
// does not convert.
UINT ResolveCodePage(UINT codePage);
// The calling thread's own ANSI code page, 0 when it has none (threadacp.cpp).
UINT ThreadAcp();
// Whole-string conversions; unmappable characters become '?' (or U+FFFD when decoding UTF-8).
std::u16string MultiToWide(UINT codePage, std::string_view in);
std::string WideToMulti(UINT codePage, std::u16string_view in);
inline std::u16string AcpToWide(std::string_view in) { return MultiToWide(CP_ACP, in); }
inline std::string WideToAcp(std::u16string_view in) { return WideToMulti(CP_ACP, in); }
inline std::string WideToUtf8(std::u16string_view in) { return WideToMulti(CP_UTF8, in); }
inline std::u16string Utf8ToWide(std::string_view in) { return MultiToWide(CP_UTF8, in); }

// ---- Text helpers (strings.cpp) ----
// ASCII case folding: the comparisons of this platform fold A-Z only.
constexpr unsigned FoldAscii(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }
bool EqualsNoCase(std::string_view a, std::string_view b);

// ---- Paths (paths.cpp) ----
// Windows path in the ANSI code page (or wide) to a POSIX path in UTF-8. On failure sets the last
// error and returns false.
bool WinPathToPosixA(LPCSTR path, std::string& out);
bool WinPathToPosixW(LPCWSTR path, std::string& out);
// The Windows (Z:) form of a POSIX path, wide.
std::u16string PosixPathToWinW(const std::string& posixPath);

// ---- Errors (files.cpp) ----
// The Windows code for a Linux errno; `path` (may be empty) tells "file" from "path not found".
DWORD ErrnoToWin(int err, const std::string& path = {});
// SetLastError (ErrnoToWin (err, path)), with a name not found told from a path not found only
// when the code is asked for (lasterror.cpp).
void SetLastErrorFromErrno(int err, const std::string& path);

// ---- Edit sessions (edits.cpp) ----
// Remembers, in the thread's edit session, the version of the file at `path` read now (st null:
// the file is missing).
void NoteFileRead(const std::string& path, const struct stat* st);
// True unless the thread's edit session read `path` and the file has changed since (not counting
// this thread's own writes); then the refusal is noted and the last error is
// ERROR_CHANGED_SINCE_READ. Called with the folder locked.
bool FileUnchangedSinceRead(const std::string& path);
// The file at `path` was just written by this thread: its new version is the session's.
void NoteFileWritten(const std::string& path);

}  // namespace tu::core
