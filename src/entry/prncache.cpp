// The printer data cache.
#include "entry/prncache.h"

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "database/readers/prnread.h"
#include "database/store/ini.h"

namespace {

struct FileSeen {
  std::u16string name;
  DatFileStamp stamp;
};

struct Entry {
  PrnCacheKey key;
  std::vector<FileSeen> files;
  PrnData* record = nullptr;  // the cache's own copy, from the global heap
  LONG languageNumber = 0;
  unsigned long long lastUse = 0;
};

struct Cache {
  std::mutex mutex;
  std::vector<Entry> entries;
  unsigned long long clock = 0;
  bool enabled = true;
};

// Never destroyed: the records are released by PrnCacheClear (process detach), not at exit,
// when the heaps they come from may be gone.
Cache& TheCache() {
  static Cache* cache = new Cache;
  return *cache;
}

void Release(Entry& entry) {
  if (entry.record == nullptr) return;
  datDestroyPrnData(entry.record);
  GlobalFree(entry.record);
  entry.record = nullptr;
}

bool FilesUnchanged(const Entry& entry) {
  for (const FileSeen& file : entry.files) {
    DatFileStamp now;
    GetDatFileStamp(reinterpret_cast<LPCWSTR>(file.name.c_str()), &now);
    if (!SameDatFileStamp(now, file.stamp)) return false;
  }
  return true;
}

}  // namespace

// A file written this long before a build began (or later) may be written again within the same
// tick of the file system's clock without its stamp changing: its record is not kept. Two seconds
// cover the coarsest clocks of the file systems a data file may live on.
constexpr unsigned long long kSettleTime = 2ULL * 10000000ULL;  // in 100 ns

unsigned long long Ticks(const FILETIME& t) {
  return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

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
    if (stamp->present && Ticks(stamp->lastWrite) + kSettleTime >= seen->start) seen->unstamped = true;
    seen->files.push_back(FileSeen{path, *stamp});
  }
};

bool PrnCacheFind(const PrnCacheKey& key, PrnData* record, LONG* languageNumber) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.enabled) return false;
  for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it) {
    if (!(it->key == key)) continue;
    if (!FilesUnchanged(*it)) {
      Release(*it);
      cache.entries.erase(it);
      return false;
    }
    if (!datCopyPrnData(record, it->record)) return false;
    it->lastUse = ++cache.clock;
    g_hits.fetch_add(1, std::memory_order_relaxed);
    if (languageNumber != nullptr) *languageNumber = it->languageNumber;
    return true;
  }
  return false;
}

PrnCacheBuild::PrnCacheBuild() : seen_(new Seen) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  seen_->start = Ticks(now);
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
  entry.record = copy;
  entry.languageNumber = languageNumber;

  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.enabled) {
    Release(entry);
    return;
  }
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

void PrnCacheClear(void) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (Entry& entry : cache.entries) Release(entry);
  cache.entries.clear();
}

bool PrnCacheEnable(bool on) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  const bool was = cache.enabled;
  cache.enabled = on;
  if (!on) {
    for (Entry& entry : cache.entries) Release(entry);
    cache.entries.clear();
  }
  return was;
}

unsigned long long PrnCacheHits(void) { return g_hits.load(std::memory_order_relaxed); }
