// Windows paths to POSIX paths and back. Drive Z: is the POSIX root; other drive letters may be
// given a folder. Backslashes become slashes; a path without a drive but with a leading separator
// is on drive Z:; a path without either is relative to the current directory. Bytes other than
// separators pass unchanged (the file functions turn their text into UTF-8 first).
#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "core_internal.h"

namespace {

std::shared_mutex g_drivesMutex;
std::array<std::string, 26>& Drives() {
  static auto* drives = [] {
    auto* d = new std::array<std::string, 26>;
    (*d)['Z' - 'A'].assign(1, '/');
    return d;
  }();
  return *drives;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

int DriveIndex(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= 'A' && c <= 'Z') return c - 'A';
  return -1;
}

std::string Slashes(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

// Sets the last error and returns false when the path cannot be mapped.
bool MapToPosix(std::string_view win, std::string& out) {
  if (win.size() >= 2 && IsSeparator(win[0]) && IsSeparator(win[1])) {
    SetLastError(ERROR_BAD_PATHNAME);  // network (UNC) paths have no place here
    return false;
  }
  int drive = -1;
  std::string_view rest = win;
  if (win.size() >= 2 && win[1] == ':' && DriveIndex(win[0]) >= 0) {
    drive = DriveIndex(win[0]);
    rest = win.substr(2);
  } else if (!win.empty() && IsSeparator(win[0])) {
    drive = 'Z' - 'A';
  }
  if (drive < 0) {
    out = Slashes(win);
    return true;
  }
  std::string root;
  {
    std::shared_lock lock(g_drivesMutex);
    root = Drives()[drive];
  }
  if (root.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  out = root;
  if (!rest.empty()) {
    if (out.back() != '/') out.push_back('/');
    out += Slashes(rest);
  }
  return true;
}

std::string MapFromPosix(std::string_view posix) {
  std::string r;
  if (!posix.empty() && posix[0] == '/') r = "Z:";
  for (char c : posix) r.push_back(c == '/' ? '\\' : c);
  return r;
}

// Copies `s` with its terminator when it fits; never cuts.
BOOL CopyOut(const std::string& s, LPSTR out, DWORD outSize) {
  if (s.size() + 1 > outSize) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::memcpy(out, s.c_str(), s.size() + 1);
  return TRUE;
}

}  // namespace

namespace tu::core {

namespace {
// A Windows path as UTF-8 (null when the caller gave none) to POSIX.
bool Utf8WinPathToPosix(const std::string* path, std::string& out) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (path->empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  return MapToPosix(*path, out);
}
}  // namespace

bool WinPathToPosixA(LPCSTR path, std::string& out) {
  const std::string utf8 = path ? WideToUtf8(AcpToWide(path)) : std::string();
  return Utf8WinPathToPosix(path ? &utf8 : nullptr, out);
}

bool WinPathToPosixW(LPCWSTR path, std::string& out) {
  const std::string utf8 = path ? WideToUtf8(path) : std::string();
  return Utf8WinPathToPosix(path ? &utf8 : nullptr, out);
}

std::u16string PosixPathToWinW(const std::string& posixPath) { return Utf8ToWide(MapFromPosix(posixPath)); }

}  // namespace tu::core

extern "C" {

BOOL PlatformSetDriveRoot(CHAR drive, LPCSTR posixRoot) {
  const int index = DriveIndex(drive);
  if (index < 0 || (posixRoot && posixRoot[0] != '/')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string root = posixRoot ? posixRoot : "";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  std::unique_lock lock(g_drivesMutex);
  Drives()[index] = root;
  return TRUE;
}

BOOL PlatformPathToPosix(LPCSTR winPath, LPSTR out, DWORD outSize) {
  if (!winPath || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string posix;
  if (!MapToPosix(winPath, posix)) return FALSE;
  return CopyOut(posix, out, outSize);
}

BOOL PlatformPathFromPosix(LPCSTR posixPath, LPSTR out, DWORD outSize) {
  if (!posixPath || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return CopyOut(MapFromPosix(posixPath), out, outSize);
}

}  // extern "C"
