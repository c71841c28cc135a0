// Mapping, stamping and watching the files the database readers read.
#include "database/store/datfile.h"

#include <cstdint>

#include "database/store/filecap.h"
#include "database/store/ini.h"
#include "database/store/text.h"

namespace {

// The watch is per thread, so a watch set on one thread is never told of files another thread
// opens.
thread_local DatFileWatch g_watch = {nullptr, nullptr};

HANDLE OpenForReading(LPCWSTR name) {
  // With read sharing only, the open fails while another handle holds the file with write access.
  return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

void DatFileStampOf(HANDLE file, DatFileStamp* stamp) {
  *stamp = DatFileStamp{};
  // The stamp is reset first, so a bad handle or a failed query leaves present 0 and every field
  // zero.
  BY_HANDLE_FILE_INFORMATION info;
  if (file == INVALID_HANDLE_VALUE || file == nullptr || !GetFileInformationByHandle(file, &info)) return;
  stamp->present = TRUE;
  stamp->volume = info.dwVolumeSerialNumber;
  stamp->indexHigh = info.nFileIndexHigh;
  stamp->indexLow = info.nFileIndexLow;
  stamp->sizeHigh = info.nFileSizeHigh;
  stamp->sizeLow = info.nFileSizeLow;
  stamp->lastWrite = info.ftLastWriteTime;
  stamp->links = info.nNumberOfLinks;
  stamp->throughLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool DatFileTakenSize(HANDLE file, DWORD* size) {
  DWORD high = 0;
  // INVALID_FILE_SIZE is also a valid low word of a large file, so only a last error set by
  // GetFileSize marks failure.
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  // The whole 64-bit size is checked, so a file of 4 GiB or more is refused rather than taken as
  // its low word.
  const uint64_t whole = (uint64_t{high} << 32) | low;
  if (whole > kMaxDatabaseFileBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  *size = static_cast<DWORD>(whole);
  return true;
}

HANDLE OpenWatchedDatFile(LPCWSTR name) {
  // The stamp is taken from the open handle before any read. A failed open is told to the watch
  // too, with present 0.
  HANDLE file = OpenForReading(name);
  if (g_watch.seen != nullptr) {
    DatFileStamp stamp;
    DatFileStampOf(file, &stamp);
    g_watch.seen(name, &stamp, g_watch.context);
  }
  return file;
}

void GetDatFileStamp(LPCWSTR name, DatFileStamp* stamp) {
  HANDLE file = OpenForReading(name);
  DatFileStampOf(file, stamp);
  if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
}

DatFileWatch SetDatFileWatch(DatFileWatch watch) {
  const DatFileWatch previous = g_watch;
  g_watch = watch;
  return previous;
}

BOOL ProbeDatFile(LPCSTR name) {
  if (name == nullptr) return FALSE;
  WCHAR wide[INI_FILENAME_SIZE];
  // The name is widened within INI_FILENAME_SIZE characters. The stamp comes from a brief open and
  // close.
  CopyStr2Unicode(wide, name, INI_FILENAME_SIZE);
  DatFileStamp stamp;
  GetDatFileStamp(wide, &stamp);
  if (g_watch.seen != nullptr) g_watch.seen(wide, &stamp, g_watch.context);
  return stamp.present;
}

BOOL ReadDatFileStart(LPCWSTR name, LPVOID out, DWORD size, LPDWORD read, LPDWORD fileSize) {
  *read = 0;
  *fileSize = 0;
  // read and fileSize were zeroed above, so every failure path leaves them 0.
  HANDLE file = OpenWatchedDatFile(name);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return FALSE;
  // The size is checked before reading, so an oversized file is refused without reading any of it.
  const BOOL ok = DatFileTakenSize(file, fileSize) && ReadFile(file, out, size, read, nullptr);
  CloseHandle(file);
  return ok;
}

void NoteDatUnstamped(void) {
  if (g_watch.seen == nullptr) return;
  DatFileStamp none{};
  g_watch.seen(nullptr, &none, g_watch.context);
}

BOOL MAPFILE(LPCWSTR name, LPVOID* view, LPCSTR* cursor, LPDWORD size) {
  HANDLE file = OpenWatchedDatFile(name);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return FALSE;
  DWORD fileSize = 0;
  const bool taken = DatFileTakenSize(file, &fileSize);
  // The size is reported even when mapping then fails.
  if (size != nullptr) *size = fileSize;
  // An empty file cannot be mapped.
  if (!taken || fileSize == 0) {
    CloseHandle(file);
    return FALSE;
  }
  BOOL ok = FALSE;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping != nullptr) {
    LPVOID address = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (address != nullptr) {
      *view = address;
      *cursor = static_cast<LPCSTR>(address);
      ok = TRUE;
    }
    // The view keeps the mapping alive after its handle is closed, so the caller has only the view
    // to unmap.
    CloseHandle(mapping);
  }
  CloseHandle(file);
  return ok;
}
