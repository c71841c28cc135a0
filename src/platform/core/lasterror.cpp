#include <cerrno>
#include <cstring>
#include <string>

#include "platform/core.h"
#include "core_internal.h"

namespace {
thread_local DWORD t_lastError = 0;
// A name that was not found. Whether the file itself or a folder on its way is missing
// (ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) takes one more look at the disk; it is taken
// when the code is asked for, since most callers of a failed open or a probe never ask.
// A plain buffer, not a string: it must outlive the thread's other objects, whose destructors
// may still fail an open. A longer path is looked at on the spot.
thread_local bool t_notFoundPending = false;
thread_local char t_notFoundPath[1024];
}  // namespace

extern "C" DWORD WINAPI GetLastError(void) {
  if (t_notFoundPending) {
    t_notFoundPending = false;
    t_lastError = tu::core::ErrnoToWin(ENOENT, t_notFoundPath);
  }
  return t_lastError;
}

extern "C" void WINAPI SetLastError(DWORD code) {
  t_notFoundPending = false;
  t_lastError = code;
}

namespace tu::core {

void SetLastErrorFromErrno(int err, const std::string& path) {
  if (err != ENOENT || path.empty() || path.size() >= sizeof t_notFoundPath) {
    SetLastError(ErrnoToWin(err, path));
    return;
  }
  t_lastError = ERROR_FILE_NOT_FOUND;
  std::memcpy(t_notFoundPath, path.c_str(), path.size() + 1);
  t_notFoundPending = true;
}

}  // namespace tu::core
