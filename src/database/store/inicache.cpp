// The per-thread cache of the INI reader: the file being read, and the last few files dropped,
// taken back while their stamp is unchanged.
#include <cstring>

#include "database/store/datfile.h"
#include "database/store/ini.h"
#include "database/store/text.h"

namespace {

// A file dropped from the cache, kept with its stamp from when it was read.
struct KeptFile {
  IniBuffer* buffer;
  DatFileStamp stamp;
};
constexpr int kKeptFiles = 3;

// Per-thread cache: spooler threads read databases at the same time, each through its own copy.
// The cached file, and the last few files dropped: the readers of one printer go back and forth
// between its data file and its companions, and a file taken back unchanged is not read again.
struct ProfileHolder {
  IniBuffer* buffer = nullptr;
  DatFileStamp stamp = {};  // the cached file when it was read
  bool keep = false;        // whether it may be kept when dropped
  KeptFile kept[kKeptFiles] = {};  // most recently dropped first
  ~ProfileHolder() {
    ClearIniBuffer();
    DropKeptIniFiles();
  }
};
thread_local ProfileHolder Profile;
thread_local DWORD ReadFailures = 0;

void DestroyBuffer(IniBuffer* buffer) {
  // Every line, the line vector, the text and the index are blocks of the private heap: they go
  // with it at once.
  if (buffer->heap != nullptr) HeapDestroy(buffer->heap);
  GlobalFree(buffer);
}

// The kept copy of `file`, taken out of the kept files, when the file is still what it was when
// the copy was read (same stamp); null otherwise, and a copy that is out of date is destroyed.
IniBuffer* TakeKept(LPCSTR file, const DatFileStamp& stamp) {
  KeptFile* const kept = Profile.kept;
  for (int i = 0; i < kKeptFiles; ++i) {
    if (kept[i].buffer == nullptr || std::strcmp(kept[i].buffer->fileName, file) != 0) continue;
    IniBuffer* buffer = kept[i].buffer;
    const bool same = stamp.present && SameDatFileStamp(kept[i].stamp, stamp);
    for (int j = i; j + 1 < kKeptFiles; ++j) kept[j] = kept[j + 1];
    kept[kKeptFiles - 1] = KeptFile{};
    if (same) return buffer;
    DestroyBuffer(buffer);
    return nullptr;
  }
  return nullptr;
}

// Keeps a dropped buffer first among the kept files; the oldest kept file goes when all are taken.
void Keep(IniBuffer* buffer, const DatFileStamp& stamp) {
  KeptFile* const kept = Profile.kept;
  if (kept[kKeptFiles - 1].buffer != nullptr) DestroyBuffer(kept[kKeptFiles - 1].buffer);
  for (int j = kKeptFiles - 1; j > 0; --j) kept[j] = kept[j - 1];
  kept[0] = KeptFile{buffer, stamp};
}

}  // namespace

void ClearIniBuffer(void) {
  IniBuffer* buffer = Profile.buffer;
  if (buffer == nullptr) return;
  Profile.buffer = nullptr;
  if (Profile.keep) {
    Keep(buffer, Profile.stamp);
  } else {
    DestroyBuffer(buffer);
  }
}

void DropKeptIniFiles(void) {
  for (KeptFile& kept : Profile.kept) {
    if (kept.buffer != nullptr) DestroyBuffer(kept.buffer);
    kept = KeptFile{};
  }
}

namespace {

// The cached buffer of `file`, read now or taken back from the kept files unchanged; null when
// out of memory (counted, nothing cached).
IniBuffer* OpenBuffer(LPCSTR file) {
  WCHAR wideName[INI_FILENAME_SIZE];
  CopyStr2Unicode(wideName, file, INI_FILENAME_SIZE);
  HANDLE handle = OpenWatchedDatFile(wideName);
  const bool open = handle != INVALID_HANDLE_VALUE && handle != nullptr;
  DatFileStamp stamp;
  DatFileStampOf(handle, &stamp);
  IniBuffer* buffer = TakeKept(file, stamp);
  if (buffer == nullptr) {
    buffer = static_cast<IniBuffer*>(GlobalAlloc(GPTR, sizeof(IniBuffer)));
    if (buffer != nullptr) {
      lstrcpynA(buffer->fileName, file, INI_FILENAME_SIZE);
      buffer->heap = HeapCreate(0, 8192, 0);
      if (buffer->heap == nullptr || !ArrayInit(buffer->heap, &buffer->lines, 500, 100)) {
        if (buffer->heap != nullptr) HeapDestroy(buffer->heap);
        GlobalFree(buffer);
        buffer = nullptr;
      }
    }
    if (buffer != nullptr && !ReadIniFile(buffer, handle)) {
      DestroyBuffer(buffer);
      buffer = nullptr;
    }
    if (buffer == nullptr && open) CountIniReadFailure();
  }
  if (open) CloseHandle(handle);
  if (buffer == nullptr) return nullptr;
  ResetIniSearch(buffer);
  // Kept when dropped only if it was read whole and had settled by then (a file written within
  // the settle time may be written again without its stamp changing).
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  Profile.buffer = buffer;
  Profile.stamp = stamp;
  Profile.keep = stamp.present && buffer->text != nullptr &&
                 FileTimeTicks(stamp.lastWrite) + kDatFileSettleTime < FileTimeTicks(now);
  return buffer;
}

}  // namespace

LONG MyGetProfileString(LPCSTR section, LPCSTR key, LPSTR out, LONG size, LPCSTR file) {
  if (size < 1 || out == nullptr) return 0;
  out[0] = '\0';
  if ((reinterpret_cast<ULONG_PTR>(file) >> 16) == 0) return 0;

  IniBuffer* buffer = Profile.buffer;
  if (buffer == nullptr || std::strcmp(buffer->fileName, file) != 0) {
    // A longer path does not fit the record; it is refused rather than cut into another path.
    // (The cached file's path fits: it was taken here.)
    if (std::strlen(file) > INI_FILENAME_SIZE - 1) return 0;
    if (buffer != nullptr) ClearIniBuffer();
    buffer = OpenBuffer(file);
    if (buffer == nullptr) return 0;
  }
  if (key == nullptr) return 0;
  const LONG length = LookUpIni(buffer, section, key, out, size);
  if (length < 0) {
    out[0] = '\0';
    return 0;
  }
  return length;
}

DWORD IniReadFailures(void) { return ReadFailures; }

void CountIniReadFailure(void) {
  ++ReadFailures;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
}
