// The printer data cache: built printer data records kept for reuse while everything that decided
// their content is unchanged.
//
// A record's content follows from its key (the data file's name, the rendering driver module that
// was loaded, the per-printer overrides, the loading flags and the device mode's bytes) and from the
// files its build read: the data file, papers, barcode fonts, card and language files, each by its
// stamp (present or not, volume and file index, size, last write time) taken when it was opened.
// A build that read a file written less than two seconds before it began is not kept: a file
// system clock's tick may hide a second write of the same size in place.
//
// The files are not looked at on every lookup: each folder they live in has a change handle, and
// only after a folder reported a change (or where changes are not reported, or for a file with
// more than one name or reached through a symbolic link, whose changes its folder may not hear of)
// are the stamps taken again and compared.
//
// A lookup whose key matches an entry and whose files all still have their stamps hands out a copy
// of the entry's record with blocks of its own, so the caller may change and release it as one it
// built. Any difference builds anew. A few printers are kept, the least recently used dropped first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "records/prndata.h"

struct PrnCacheKey {
  std::string dataFile;       // the data file's name, as the readers take it
  HMODULE module = nullptr;   // the rendering driver in use (hDatModule)
  unsigned long long moduleLoad = 0;  // which loading of it (DatModuleGeneration)
  LONG useVector = -1, substLines = -1, numZeros = -1, spoolMode = -1;
  DWORD flags = 0;
  bool withDevMode = false;   // a device mode was given (it may claim no bytes)
  std::vector<BYTE> devMode;  // the bytes it claims
  bool operator==(const PrnCacheKey&) const = default;
};

// A record the cache holds, shared for reading: it stays whole while the caller keeps it, and
// holds until anything it came from changes.
using PrnShared = std::shared_ptr<const PrnData>;

// Where the files of a shared record live: their folders, and whether every change of them shows
// in their folders (false for a file with a second name, reached through a symbolic link, or on a
// file system that does not report its changes: those files must be looked at).
struct PrnCacheFolders {
  std::vector<std::u16string> folders;
  bool reported = false;
};

// How many printers the cache keeps.
#define PRN_CACHE_ENTRIES 8

// A copy of the record cached for `key` into `record` (which holds no blocks), with the language
// file's number read with it. True on a hit; false when there is none, a file changed (the entry
// is dropped) or a copy cannot be made.
bool PrnCacheFind(const PrnCacheKey& key, PrnData* record, LONG* languageNumber);
// The record cached for `key` itself, shared and not copied, with its language file's number and
// its folders; null when there is none or a file changed (the entry is dropped).
PrnShared PrnCacheShare(const PrnCacheKey& key, LONG* languageNumber, PrnCacheFolders* folders);
// Whether `record` is still the record the cache holds for its key, none of its files changed: the
// folders' change handles are looked at, and after a reported change the files themselves, as a
// lookup does, without the key being made again. False when the cache holds it no more or a file
// changed (the entry is dropped).
bool PrnCacheHolds(const PrnData* record);
// Changes whenever the cache drops or replaces a record: a record shared under the same count is
// still the one the cache would hand out, as long as none of its files changed.
unsigned long long PrnCacheGeneration(void);

// Watches the files a build reads, on this thread, from construction to destruction; the INI
// reader's cache is dropped first so that every file is opened (and stamped) by the build.
class PrnCacheBuild {
 public:
  PrnCacheBuild();
  ~PrnCacheBuild();
  PrnCacheBuild(const PrnCacheBuild&) = delete;
  PrnCacheBuild& operator=(const PrnCacheBuild&) = delete;
  // Keeps a copy of `record`, built under this watch, for `key`. Nothing is kept when the build
  // read something without a stamp, or the copy cannot be made.
  void Keep(const PrnCacheKey& key, const PrnData* record, LONG languageNumber);

  struct Seen;
 private:
  Seen* seen_;
};

// How many records the cache has handed out since the process started.
unsigned long long PrnCacheHits(void);
// Drops every entry (the records are released) and stops watching their folders.
void PrnCacheClear(void);
// Drops every record but keeps watching their folders, as when all their files changed.
void PrnCacheDropRecords(void);
// Turns the cache on (the default) or off; off also drops every entry. The previous setting.
bool PrnCacheEnable(bool on);
