// The printer data cache.
#include "entry/prncache.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "database/readers/prnread.h"
#include "database/store/datfile.h"
#include "database/store/ini.h"

namespace {

// A file's bytes in 128 bits: enough to tell a file written again with other bytes from one
// written again with the same.
struct ContentHash {
  uint64_t a = 0, b = 0;
  bool operator==(const ContentHash&) const = default;
};

ContentHash HashBytes(const BYTE* p, size_t n) {
  uint64_t a = 0x243F6A8885A308D3ull ^ n, b = 0x13198A2E03707344ull + n;
  const auto mix = [&](uint64_t w) {
    a = (a ^ w) * 0x9E3779B97F4A7C15ull;
    a ^= a >> 32;
    b = (b + w) * 0xC2B2AE3D27D4EB4Full;
    b = (b << 29) | (b >> 35);
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    mix(w);
  }
  uint64_t tail = static_cast<uint64_t>(n - i) << 56;
  std::memcpy(&tail, p + i, n - i);
  mix(tail);
  a ^= b;
  b ^= a * 0xFF51AFD7ED558CCDull;
  return ContentHash{a ^ (a >> 33), b ^ (b >> 31)};
}

// The file `name` as it is now: its stamp, and when it is `sameSize` bytes long, the hash of its
// bytes. `hashed` is false when the bytes could not be read whole under one stamp.
void LookAtFile(const std::u16string& name, DWORD sameSize, DatFileStamp* stamp, ContentHash* hash, bool* hashed) {
  *hashed = false;
  *stamp = DatFileStamp{};
  const HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
  DatFileStampOf(file, stamp);
  if (stamp->present && stamp->sizeHigh == 0 && stamp->sizeLow == sameSize) {
    // A file that grew or shrank meanwhile shows in its stamp after the read.
    std::vector<BYTE> bytes(sameSize > 0 ? sameSize : 1);
    DWORD read = 0;
    DatFileStamp after;
    if (ReadFile(file, bytes.data(), sameSize, &read, nullptr) && read == sameSize) {
      DatFileStampOf(file, &after);
      *hashed = SameDatFileStamp(after, *stamp);
      if (*hashed) *hash = HashBytes(bytes.data(), read);
    }
  }
  CloseHandle(file);
}

struct FileSeen {
  std::u16string name;
  DatFileStamp stamp;
  // The hash of its bytes under that stamp, when they could be read: a file written again with
  // the same bytes (touched, copied over from an unchanged copy) leaves the record as it was.
  bool hashed = false;
  ContentHash hash;
};

// A folder that holds files of cached records, with its change handles: while they stay quiet,
// nothing in the folder changed and the records need not look at their files. `changes` counts the
// changes reported, `nameChanges` those that took, gave or moved a name in it (while none did, a
// file that was missing is missing still); a record remembers the counts at which it last looked.
//
// The folders on the way to it are watched too, for names only: a folder on the path renamed,
// replaced or removed, or a symbolic link on it pointed elsewhere, makes the path name another
// folder, which the folder's own handle never hears of. One look takes the changes of them all.
struct Folder {
  std::u16string name;
  // The handles of the folders on its way up to the drive's root, then the folder's own for names
  // and its own for every change last (so that one wait tells what changed: the wait names the
  // first handle signalled); none when changes are not reported here (the files are then looked
  // at).
  std::vector<HANDLE> handles;
  unsigned long long changes = 0, nameChanges = 0;
  explicit Folder(std::u16string folder) : name(std::move(folder)) { Open(); }
  ~Folder() { Close(); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  void Open() {
    constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
    constexpr DWORD kAll =
        kNames | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_ATTRIBUTES;
    std::u16string path = name;
    for (DWORD what = kAll;; what = kNames) {
      const HANDLE change = handles.size() < MAXIMUM_WAIT_OBJECTS
                                ? FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(path.c_str()), FALSE, what)
                                : INVALID_HANDLE_VALUE;
      if (change == INVALID_HANDLE_VALUE) {
        Close();  // a folder on the way that cannot be watched: the files are looked at every time
        return;
      }
      handles.push_back(change);
      if (handles.size() == 1) continue;  // the folder once more, for its names
      // Up one folder; the drive's root keeps its separator.
      const size_t slash = path.find_last_of(u"\\/");
      if (slash == std::u16string::npos || slash + 1 == path.size()) break;
      path.resize(path.find_first_of(u"\\/") == slash ? slash + 1 : slash);
    }
    std::reverse(handles.begin(), handles.end());
  }
  void Close() {
    for (HANDLE change : handles) FindCloseChangeNotification(change);
    handles.clear();
  }
  // Takes the changes reported since the last look. False when the files must be looked at
  // whatever the handles say: changes are not reported here, or the watches were just made anew.
  bool Look() {
    if (handles.empty()) return false;
    const DWORD count = static_cast<DWORD>(handles.size());
    const DWORD result = WaitForMultipleObjects(count, handles.data(), FALSE, 0);
    if (result == WAIT_TIMEOUT) return true;
    ++changes;
    // Only the folder itself changed: re-armed, its handles go on watching the same folder.
    const HANDLE names = handles[count - 2], every = handles[count - 1];
    if (result == WAIT_OBJECT_0 + count - 1 && FindNextChangeNotification(every)) return true;
    ++nameChanges;
    if (result == WAIT_OBJECT_0 + count - 2 && FindNextChangeNotification(names) && FindNextChangeNotification(every))
      return true;
    // A name changed on the way, or a folder went away or was moved: the path may name another
    // folder now. The watches are made anew for what it names; where that fails, the files are
    // looked at from now on.
    Close();
    Open();
    return false;
  }
};

constexpr unsigned long long kNeverLooked = ~0ULL;

struct Entry {
  PrnCacheKey key;
  std::vector<FileSeen> files;
  // The folders of the files, and the change count of each when the files were last found
  // unchanged. `lookAlways` when a file may change without its folder hearing of it: a file with
  // more than one name, or one reached through a symbolic link.
  std::vector<std::shared_ptr<Folder>> folders;
  std::vector<unsigned long long> looked, lookedNames;
  bool lookAlways = false;
  PrnShared record;  // the cache's own copy, shared with the callers that read it
  LONG languageNumber = 0;
  unsigned long long lastUse = 0;
};

struct Cache {
  std::mutex mutex;
  std::vector<Entry> entries;
  // Shared by the entries whose files live there, and kept a while after the last of them is
  // dropped: the next build of a printer whose file changed finds its folder still watched.
  std::vector<std::shared_ptr<Folder>> folders;
  unsigned long long clock = 0;
  bool enabled = true;
};

// Never destroyed: the records are released by PrnCacheClear (process detach), not at exit,
// when the heaps they come from may be gone.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

std::atomic<unsigned long long> g_generation{0};

// Drops the cache's hold of the entry's record; it goes when its last reader lets it go.
void Release(Entry& entry) {
  if (entry.record == nullptr) return;
  entry.record.reset();
  g_generation.fetch_add(1, std::memory_order_acq_rel);
}

void FreeRecord(PrnData* record) {
  datDestroyPrnData(record);
  GlobalFree(record);
}

// Whether `file` is as the build read it: under the same stamp, or written again since with the
// same bytes (the same size and hash) under a stamp that has settled (a file written within the
// settle time may be written again without its stamp changing); it then takes the new stamp. A
// file that gained a second name or became a symbolic link is taken as changed: its entry
// watches it differently.
bool FileUnchanged(FileSeen& file) {
  DatFileStamp now;
  ContentHash hash;
  bool hashed = false;
  LookAtFile(file.name, file.hashed ? file.stamp.sizeLow : ~DWORD{0}, &now, &hash, &hashed);
  if (SameDatFileStamp(now, file.stamp)) return true;
  if (!file.hashed || !hashed || !(hash == file.hash) || now.links > 1 || now.throughLink)
    return false;
  FILETIME clock;
  GetSystemTimeAsFileTime(&clock);
  if (FileTimeTicks(now.lastWrite) + kDatFileSettleTime >= FileTimeTicks(clock)) return false;
  file.stamp = now;
  return true;
}

// With `names` false (no name in the files' folders changed), the files that were missing are not
// looked for.
bool StampsUnchanged(Entry& entry, bool names) {
  for (FileSeen& file : entry.files)
    if ((names || file.stamp.present) && !FileUnchanged(file)) return false;
  return true;
}

// Whether the entry's files are as its build read them. The files themselves are looked at only
// when a folder of theirs reported a change since the last look, or cannot report one.
bool FilesUnchanged(Entry& entry) {
  bool look = entry.lookAlways, names = entry.lookAlways;
  for (size_t i = 0; i < entry.folders.size(); ++i) {
    Folder& folder = *entry.folders[i];
    const bool reported = folder.Look();
    look = look || !reported || entry.looked[i] != folder.changes;
    names = names || !reported || entry.lookedNames[i] != folder.nameChanges;
  }
  if (!look) return true;
  if (!StampsUnchanged(entry, names)) return false;
  for (size_t i = 0; i < entry.folders.size(); ++i) {
    entry.looked[i] = entry.folders[i]->changes;
    entry.lookedNames[i] = entry.folders[i]->nameChanges;
  }
  return true;
}

std::u16string FolderOf(const std::u16string& file) {
  const size_t slash = file.find_last_of(u"\\/");
  return slash == std::u16string::npos ? u"." : file.substr(0, slash == 0 ? 1 : slash);
}

// The folder watch of `name`, shared with other entries when one exists (with the cache locked).
std::shared_ptr<Folder> FolderWatch(Cache& cache, const std::u16string& name) {
  for (const auto& folder : cache.folders)
    if (folder->name == name) return folder;
  // Room for one more: the folders no entry uses go first.
  constexpr size_t kFolders = 2 * PRN_CACHE_ENTRIES;
  if (cache.folders.size() >= kFolders)
    std::erase_if(cache.folders, [](const std::shared_ptr<Folder>& folder) { return folder.use_count() == 1; });
  auto folder = std::make_shared<Folder>(name);
  cache.folders.push_back(folder);
  return folder;
}

// Sets up the entry's folders (with the cache locked). Each starts as never looked at, so the
// first lookup compares the stamps: a change between the build and the watch is not missed.
void WatchFolders(Cache& cache, Entry& entry) {
  for (const FileSeen& file : entry.files) {
    const std::u16string folder = FolderOf(file.name);
    bool known = false;
    for (const auto& f : entry.folders) known = known || f->name == folder;
    if (!known) entry.folders.push_back(FolderWatch(cache, folder));
  }
  entry.looked.assign(entry.folders.size(), kNeverLooked);
  entry.lookedNames.assign(entry.folders.size(), kNeverLooked);
}

}  // namespace


std::atomic<unsigned long long> g_hits{0};

struct PrnCacheBuild::Seen {
  std::vector<FileSeen> files;
  bool unstamped = false;
  unsigned long long start = 0;  // when the build began
  DatFileWatch previous = {nullptr, nullptr};

  static void Tell(LPCWSTR name, const DatFileStamp* stamp, void* context) {
    auto* seen = static_cast<Seen*>(context);
    if (name == nullptr) {
      seen->unstamped = true;
      return;
    }
    const std::u16string path(reinterpret_cast<const char16_t*>(name));
    for (const FileSeen& file : seen->files) {
      if (file.name != path) continue;
      // Read twice with two stamps: it changed while the record was built.
      if (!SameDatFileStamp(file.stamp, *stamp)) seen->unstamped = true;
      return;
    }
    // A file written within the settle time before the build began (or later) may be written again
    // without its stamp changing: its record is not kept.
    if (stamp->present && FileTimeTicks(stamp->lastWrite) + kDatFileSettleTime >= seen->start) seen->unstamped = true;
    seen->files.push_back(FileSeen{path, *stamp});
  }
};

namespace {

// The first entry `match` takes whose files are unchanged, marked as used (with the cache locked);
// null when there is none or a file changed (the entry is dropped).
template <typename Match>
Entry* FindEntry(Cache& cache, const Match& match) {
  if (!cache.enabled) return nullptr;
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (!match(*it)) continue;
    if (!FilesUnchanged(*it)) {
      Release(*it);
      cache.entries.erase(it);
      return nullptr;
    }
    it->lastUse = ++cache.clock;
    return &*it;
  }
  return nullptr;
}

Entry* FindEntry(Cache& cache, const PrnCacheKey& key) {
  return FindEntry(cache, [&](const Entry& entry) { return entry.key == key; });
}

}  // namespace

bool PrnCacheFind(const PrnCacheKey& key, PrnData* record, LONG* languageNumber) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  Entry* entry = FindEntry(cache, key);
  if (entry == nullptr || !datCopyPrnData(record, entry->record.get())) return false;
  g_hits.fetch_add(1, std::memory_order_relaxed);
  if (languageNumber != nullptr) *languageNumber = entry->languageNumber;
  return true;
}

PrnShared PrnCacheShare(const PrnCacheKey& key, LONG* languageNumber, PrnCacheFolders* folders) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  Entry* entry = FindEntry(cache, key);
  if (entry == nullptr) return nullptr;
  g_hits.fetch_add(1, std::memory_order_relaxed);
  if (languageNumber != nullptr) *languageNumber = entry->languageNumber;
  if (folders != nullptr) {
    folders->folders.clear();
    folders->reported = !entry->lookAlways;
    for (const auto& folder : entry->folders) {
      folders->folders.push_back(folder->name);
      folders->reported = folders->reported && !folder->handles.empty();
    }
  }
  return entry->record;
}

bool PrnCacheHolds(const PrnData* record) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (record == nullptr || FindEntry(cache, [&](const Entry& entry) { return entry.record.get() == record; }) == nullptr)
    return false;
  g_hits.fetch_add(1, std::memory_order_relaxed);
  return true;
}

unsigned long long PrnCacheGeneration(void) { return g_generation.load(std::memory_order_acquire); }

PrnCacheBuild::PrnCacheBuild() : seen_(new Seen) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  seen_->start = FileTimeTicks(now);
  ClearIniBuffer();
  seen_->previous = SetDatFileWatch(DatFileWatch{&Seen::Tell, seen_});
}

PrnCacheBuild::~PrnCacheBuild() {
  SetDatFileWatch(seen_->previous);
  delete seen_;
}

void PrnCacheBuild::Keep(const PrnCacheKey& key, const PrnData* record, LONG languageNumber) {
  if (seen_->unstamped || record == nullptr) return;
  Cache& cache = TheCache();
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (!cache.enabled) return;
  }
  auto* copy = static_cast<PrnData*>(GlobalAlloc(GPTR, sizeof(PrnData)));
  if (copy == nullptr) return;
  if (!datCopyPrnData(copy, record)) {
    GlobalFree(copy);
    return;
  }
  Entry entry;
  entry.key = key;
  entry.files = seen_->files;
  // The bytes the build read: the stamps were taken when the files were opened and have settled,
  // so bytes read under the same stamps are those bytes.
  for (FileSeen& file : entry.files) {
    if (!file.stamp.present || file.stamp.sizeHigh != 0) continue;
    DatFileStamp now;
    LookAtFile(file.name, file.stamp.sizeLow, &now, &file.hash, &file.hashed);
    file.hashed = file.hashed && SameDatFileStamp(now, file.stamp);
  }
  entry.record = PrnShared(copy, FreeRecord);
  entry.languageNumber = languageNumber;
  // A file whose changes its folder may not hear of: one with a second name, or one reached through
  // a symbolic link. A file that takes a name that named none is a change to its folder.
  for (const FileSeen& file : entry.files) {
    if (file.stamp.present && (file.stamp.links > 1 || file.stamp.throughLink)) entry.lookAlways = true;
  }

  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.enabled) {
    Release(entry);
    return;
  }
  WatchFolders(cache, entry);
  entry.lastUse = ++cache.clock;
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (it->key == key) {
      Release(*it);
      cache.entries.erase(it);
      break;
    }
  }
  if (cache.entries.size() >= PRN_CACHE_ENTRIES) {
    auto oldest = cache.entries.begin();
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
      if (it->lastUse < oldest->lastUse) oldest = it;
    Release(*oldest);
    cache.entries.erase(oldest);
  }
  cache.entries.push_back(std::move(entry));
}

void PrnCacheDropRecords(void) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (Entry& entry : cache.entries) Release(entry);
  cache.entries.clear();
}

void PrnCacheClear(void) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (Entry& entry : cache.entries) Release(entry);
  cache.entries.clear();
  cache.folders.clear();
}

bool PrnCacheEnable(bool on) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const bool was = cache.enabled;
  cache.enabled = on;
  if (!on) {
    for (Entry& entry : cache.entries) Release(entry);
    cache.entries.clear();
    cache.folders.clear();
  }
  return was;
}

unsigned long long PrnCacheHits(void) { return g_hits.load(std::memory_order_relaxed); }
