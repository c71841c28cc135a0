// Database store: the two back ends behind ReadDATString, the choice between them, the printer's
// data file and the install defines.
#include "database/store/datstore.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "database/store/ini.h"
#include "database/store/text.h"
#include "database/store/words.h"

HMODULE hDatModule = nullptr;

namespace {

// This module's own compiled database: empty, so every printer reads its data file unless the
// rendering driver supplies a table.
const DATMODEL* const DATTable[1] = {nullptr};
constexpr LONG DATSize = 0;

const INSTALLDEFINE InstallDefines[] = {
    {100, "THERMAL"},
    {101, "-1"},
    {0, nullptr},
};

constexpr ULONG_PTR kMaxModelIndex = 0xFFFF;

// An export found by GetProcAddress, as the function type it is known to have.
template <typename Fn>
Fn ExportAs(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}


// Byte order of the compiled tables: signed 8-bit characters, case-sensitive; +1 when the table
// string is greater, -1 when it is smaller.
int _strcmp(LPCSTR table, LPCSTR name) {
  for (;; ++table, ++name) {
    auto a = static_cast<signed char>(*table);
    auto b = static_cast<signed char>(*name);
    if (a != b) return a > b ? 1 : -1;
    if (a == 0) return 0;
  }
}

// Bisects the records [low, high) of `recordSize` bytes whose first 32-bit field is a pool offset.
const BYTE* bisekFind(const BYTE* pool, LPCSTR name, const BYTE* records, SIZE_T recordSize, LONG low,
                      LONG high) {
  while (high - low >= 1) {
    LONG mid = low + (high - low) / 2;
    const BYTE* record = records + static_cast<SIZE_T>(mid) * recordSize;
    DWORD offset = *reinterpret_cast<const DWORD*>(record);
    int c = _strcmp(reinterpret_cast<LPCSTR>(pool + offset), name);
    if (c == 0) return record;
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return nullptr;
}

// The sections this thread found last. Readers read many keys of one section, and of a few
// sections in turn; a remembered record is used only while it lies in the model's own section
// table and names the section asked for, so a table that changed is never misread.
constexpr size_t kRecentSections = 4;
struct ThreadReads {
  const DATSECTION* recentSections[kRecentSections];
  size_t nextRecent;
};
thread_local ThreadReads t_reads = {};

const DATSECTION* FindSection(ThreadReads& reads, const DATMODEL* model, LPCSTR section) {
  const auto first = reinterpret_cast<uintptr_t>(model->sections);
  const auto end = first + static_cast<uintptr_t>(model->sectionCount) * sizeof(DATSECTION);
  for (const DATSECTION* recent : reads.recentSections) {
    const auto at = reinterpret_cast<uintptr_t>(recent);
    if (at >= first && at < end && (at - first) % sizeof(DATSECTION) == 0 &&
        _strcmp(reinterpret_cast<LPCSTR>(model->pool + recent->nameOffset), section) == 0) {
      return recent;
    }
  }
  auto sec = reinterpret_cast<const DATSECTION*>(bisekFind(model->pool, section,
                                                           reinterpret_cast<const BYTE*>(model->sections),
                                                           sizeof(DATSECTION), 0, model->sectionCount));
  if (sec != nullptr) {
    reads.recentSections[reads.nextRecent] = sec;
    reads.nextRecent = (reads.nextRecent + 1) % kRecentSections;
  }
  return sec;
}

// The key record of `key` in `section` of one model record, or null.
const DWORD* FindKey(ThreadReads& reads, const DATMODEL* model, LPCSTR section, LPCSTR key) {
  if (model == nullptr || model->pool == nullptr || model->sections == nullptr || model->keys == nullptr ||
      model->sectionCount < 1) {
    return nullptr;
  }
  const DATSECTION* sec = FindSection(reads, model, section);
  if (sec == nullptr || sec->endKey <= sec->firstKey || sec->endKey > 0x7FFFFFFFu) return nullptr;
  return reinterpret_cast<const DWORD*>(bisekFind(model->pool, key, reinterpret_cast<const BYTE*>(model->keys),
                                                  sizeof(DWORD), static_cast<LONG>(sec->firstKey),
                                                  static_cast<LONG>(sec->endKey)));
}

// ---------------------------------------------------------------------------------------------
// The key index of a compiled record
//
// Readers ask for hundreds of keys per printer, and two bisections per record cost more than the
// rest of a read. Each record that is read gets a hash index of its (section, key) pairs the first
// time, kept while the driver gives the same table. A record is indexed only when it is well formed
// as the bisection expects it (names in strictly ascending order, key ranges inside the key table),
// so the index finds exactly what the bisection finds; any other record is bisected as before.

constexpr uint64_t kNameSeed = 0x243F6A8885A308D3ull;
constexpr DWORD kMaxIndexedKeys = 1u << 24;

struct SameWord {
  uint64_t operator()(uint64_t word) const { return word; }
};

// The hash of a section and key name, with their lengths. The two names are hashed apart, so that
// the two chains of multiplications run side by side.
inline uint64_t NameHash(LPCSTR section, size_t sectionLength, LPCSTR key, size_t keyLength) {
  const uint64_t s = dbwords::HashWords(section, sectionLength, kNameSeed ^ sectionLength, SameWord{});
  const uint64_t k = dbwords::HashWords(key, keyLength, kNameSeed ^ (static_cast<uint64_t>(keyLength) << 40), SameWord{});
  uint64_t h = (s ^ ((k << 32) | (k >> 32))) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

struct IndexSlot {
  DWORD tag;          // high half of the hash, never 0; 0 for an empty slot
  DWORD entry;        // the key record: pool offset of "key\0value"
  DWORD next;         // and the one after it, where the value ends
  DWORD sectionName;  // pool offset of the section's name
  WORD sectionLength;
  WORD keyLength;
};

inline DWORD SlotTag(uint64_t hash) { return static_cast<DWORD>(hash >> 32) | 1u; }

// What the index holds for one record of the table. The driver's records are constant while it is
// loaded: an entry answers for the record it was made from, at the same address.
struct RecordEntry {
  const DATMODEL* record;
  const IndexSlot* slots;  // null: not indexed (not yet looked at, or bisected)
  DWORD mask;
  bool looked;             // the record was looked at; without slots it is bisected
};

// The entries of one table's records. A table index is never changed once published: adding a
// record's slots publishes a copy.
struct TableIndex {
  const DATMODEL* const* table;
  LONG count;
  std::unique_ptr<RecordEntry[]> records;
};

// Indexes are built under this lock. One that is replaced is kept until the rendering driver is
// next loaded or unloaded, which readers never overlap: they read under the module lock, as the
// driver is loaded and unloaded under it.
std::mutex g_indexMutex;
std::atomic<const TableIndex*> g_tableIndex{nullptr};
std::vector<std::unique_ptr<TableIndex>> g_tables;
std::vector<std::unique_ptr<IndexSlot[]>> g_slots;

inline int Compare(const BYTE* pool, DWORD a, DWORD b) {
  return _strcmp(reinterpret_cast<LPCSTR>(pool + a), reinterpret_cast<LPCSTR>(pool + b));
}

// Whether the record is one the index can stand in for: sections in strictly ascending order,
// each with a key range inside the key table and its keys in strictly ascending order, and every
// name short enough for a slot. Counts its keys.
bool IndexableRecord(const DATMODEL* model, DWORD* keyCount) {
  *keyCount = 0;
  if (model == nullptr || model->pool == nullptr || model->sections == nullptr || model->keys == nullptr ||
      model->sectionCount < 1) {
    return false;
  }
  DWORD total = 0;
  for (LONG s = 0; s < model->sectionCount; ++s) {
    const DATSECTION& sec = model->sections[s];
    if (s > 0 && Compare(model->pool, model->sections[s - 1].nameOffset, sec.nameOffset) >= 0) return false;
    if (std::strlen(reinterpret_cast<LPCSTR>(model->pool + sec.nameOffset)) > 0xFFFF) return false;
    if (sec.endKey <= sec.firstKey) continue;  // never found by the bisection
    if (sec.endKey > kMaxIndexedKeys) return false;
    total += sec.endKey - sec.firstKey;
    if (total > kMaxIndexedKeys) return false;
    for (DWORD k = sec.firstKey; k < sec.endKey; ++k) {
      if (k > sec.firstKey && Compare(model->pool, model->keys[k - 1], model->keys[k]) >= 0) return false;
      if (std::strlen(reinterpret_cast<LPCSTR>(model->pool + model->keys[k])) > 0xFFFF) return false;
    }
  }
  *keyCount = total;
  return true;
}

// The slots of a well-formed record, and their mask; null for any other record, or when memory
// runs out.
std::unique_ptr<IndexSlot[]> BuildSlots(const DATMODEL* model, DWORD* mask) {
  DWORD keys = 0;
  if (!IndexableRecord(model, &keys)) return nullptr;
  DWORD size = 16;
  while (size < keys * 2) size *= 2;
  std::unique_ptr<IndexSlot[]> slots(new (std::nothrow) IndexSlot[size]());
  if (slots == nullptr) return nullptr;
  *mask = size - 1;
  const BYTE* pool = model->pool;
  for (LONG s = 0; s < model->sectionCount; ++s) {
    const DATSECTION& sec = model->sections[s];
    const auto section = reinterpret_cast<LPCSTR>(pool + sec.nameOffset);
    const size_t sectionLength = std::strlen(section);
    for (DWORD k = sec.firstKey; k < sec.endKey; ++k) {
      const auto key = reinterpret_cast<LPCSTR>(pool + model->keys[k]);
      const size_t keyLength = std::strlen(key);
      const uint64_t hash = NameHash(section, sectionLength, key, keyLength);
      DWORD at = static_cast<DWORD>(hash) & *mask;
      while (slots[at].tag != 0) at = (at + 1) & *mask;
      slots[at] = {SlotTag(hash), model->keys[k], model->keys[k + 1], sec.nameOffset,
                   static_cast<WORD>(sectionLength), static_cast<WORD>(keyLength)};
    }
  }
  return slots;
}

// The index of `table` with records `a` and `b` looked at, made if need be; null when memory runs
// out.
const TableIndex* IndexWith(const DATMODEL* const* table, LONG count, LONG a, LONG b) {
  std::lock_guard lock(g_indexMutex);
  const TableIndex* current = g_tableIndex.load(std::memory_order_relaxed);
  if (current != nullptr && (current->table != table || current->count != count)) current = nullptr;
  auto fresh = std::unique_ptr<TableIndex>(new (std::nothrow) TableIndex{table, count, nullptr});
  if (fresh == nullptr) return nullptr;
  fresh->records.reset(new (std::nothrow) RecordEntry[static_cast<size_t>(count)]());
  if (fresh->records == nullptr) return nullptr;
  if (current != nullptr) std::copy_n(current->records.get(), count, fresh->records.get());
  for (const LONG r : {a, b}) {
    RecordEntry& entry = fresh->records[r];
    if (entry.looked && entry.record == table[r]) continue;
    entry = {table[r], nullptr, 0, true};
    std::unique_ptr<IndexSlot[]> slots = BuildSlots(table[r], &entry.mask);
    if (slots == nullptr) continue;
    entry.slots = slots.get();
    g_slots.push_back(std::move(slots));
  }
  const TableIndex* published = fresh.get();
  g_tables.push_back(std::move(fresh));
  g_tableIndex.store(published, std::memory_order_release);
  return published;
}

// The bounds of the value of `key` in `section` of an indexed record; false when it has none.
bool IndexedKey(const RecordEntry& index, const BYTE* pool, LPCSTR section, size_t sectionLength, LPCSTR key,
                size_t keyLength, uint64_t hash, DWORD* entry, DWORD* next) {
  const DWORD tag = SlotTag(hash);
  for (DWORD at = static_cast<DWORD>(hash) & index.mask;; at = (at + 1) & index.mask) {
    const IndexSlot& slot = index.slots[at];
    if (slot.tag == 0) return false;
    if (slot.tag == tag && slot.keyLength == keyLength && slot.sectionLength == sectionLength &&
        dbwords::EqualWords(reinterpret_cast<LPCSTR>(pool + slot.entry), key, keyLength, SameWord{}) &&
        dbwords::EqualWords(reinterpret_cast<LPCSTR>(pool + slot.sectionName), section, sectionLength, SameWord{})) {
      *entry = slot.entry;
      *next = slot.next;
      return true;
    }
  }
}

// The driver's table export as found last, with the module and the platform's module epoch it was
// found under: while neither changes it is still the module's export, and is called without asking
// GetProcAddress again. Memos are never changed once published, and go with the indexes.
struct ExportMemo {
  HMODULE module;
  ULONGLONG epoch;
  PFN_GETCDATSTRUCTURE fn;
};
std::atomic<const ExportMemo*> g_exportMemo{nullptr};
std::vector<std::unique_ptr<ExportMemo>> g_exportMemos;

// The module's table export, found anew and remembered.
__attribute__((noinline)) PFN_GETCDATSTRUCTURE FindTableExport(HMODULE module, ULONGLONG epoch) {
  auto fn = ExportAs<PFN_GETCDATSTRUCTURE>(GetProcAddress(module, "_GetCDatStructure@8"));
  std::lock_guard lock(g_indexMutex);
  // Another module, or one freed since: a table at an address seen before may be another table.
  g_tableIndex.store(nullptr, std::memory_order_release);
  auto fresh = std::unique_ptr<ExportMemo>(new (std::nothrow) ExportMemo{module, epoch, fn});
  if (fresh != nullptr) {
    g_exportMemo.store(fresh.get(), std::memory_order_release);
    g_exportMemos.push_back(std::move(fresh));
  }
  return fn;
}

inline PFN_GETCDATSTRUCTURE TableExport(HMODULE module) {
  const ULONGLONG epoch = PlatformModuleEpoch();
  const ExportMemo* memo = g_exportMemo.load(std::memory_order_acquire);
  if (memo != nullptr && memo->module == module && memo->epoch == epoch) return memo->fn;
  return FindTableExport(module, epoch);
}

// localGetCDatStructure, for the reads of this file to have inline.
inline BOOL TableFromSource(const DATMODEL* const** table, LONG* count) {
  HMODULE module = hDatModule;
  if (module == nullptr) return GetCDatStructure(table, count);
  auto fn = TableExport(module);
  if (fn == nullptr) {
    *table = nullptr;
    *count = 0;
    return FALSE;
  }
  return fn(table, count);
}

std::atomic<unsigned long long> g_moduleGeneration{1};

// The compiled database; an empty table when the source gives none.
inline void GetTable(const DATMODEL* const** table, LONG* count) {
  *table = nullptr;
  *count = 0;
  if (!TableFromSource(table, count) || *table == nullptr || *count < 0) {
    *table = nullptr;
    *count = 0;
  }
}

// Scratch buffer of presence tests on the file back end, one per thread.
thread_local CHAR szScratch[32];
// The printer's data file, one per thread; a full path and its terminator.
thread_local CHAR szDatFN[MAX_PATH];

}  // namespace

// ---------------------------------------------------------------------------------------------
// Exports and the compiled database

void DatModuleChanged(void) {
  g_moduleGeneration.fetch_add(1, std::memory_order_acq_rel);
  // No read is under way while the driver is loaded or unloaded: the indexes of the tables it gave
  // can go.
  std::lock_guard lock(g_indexMutex);
  g_tableIndex.store(nullptr, std::memory_order_release);
  g_tables.clear();
  g_slots.clear();
  g_exportMemo.store(nullptr, std::memory_order_release);
  g_exportMemos.clear();
}

unsigned long long DatModuleGeneration(void) { return g_moduleGeneration.load(std::memory_order_acquire); }

TU_EXPORT BOOL WINAPI GetCDatStructure(const DATMODEL* const** table, LONG* count) {
  if (table != nullptr) *table = DATTable;
  if (count != nullptr) *count = DATSize;
  return TRUE;
}

TU_EXPORT BOOL WINAPI InstallDefine(LONG id, const CHAR** value) {
  for (const INSTALLDEFINE* d = InstallDefines; d->value != nullptr; ++d) {
    if (d->id == id) {
      if (value != nullptr) *value = d->value;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL localGetCDatStructure(const DATMODEL* const** table, LONG* count) { return TableFromSource(table, count); }

LPCSTR GetInstallDefine(LONG id) {
  const CHAR* value = nullptr;
  BOOL found = FALSE;
  if (hDatModule != nullptr) {
    auto fn = ExportAs<PFN_INSTALLDEFINE>(GetProcAddress(hDatModule, "_InstallDefine@8"));
    if (fn != nullptr) found = fn(id, &value);
  } else {
    found = InstallDefine(id, &value);
  }
  return found && value != nullptr ? value : "";
}

// ---------------------------------------------------------------------------------------------
// Choosing the back end

DatSource GetMemDAT(DatSource fileNameOrSource) {
  if (IsModelIndex(fileNameOrSource)) return fileNameOrSource;
  auto path = reinterpret_cast<LPCSTR>(fileNameOrSource);
  LPCSTR base = path;
  for (LPCSTR p = path; *p; ++p) {
    if (*p == '\\') base = p + 1;
  }
  CHAR name[100];
  lstrcpynA(name, base, sizeof(name));
  for (CHAR* p = name; *p; ++p) {
    if (*p == '.') {
      *p = '\0';
      break;
    }
  }
  const DATMODEL* const* table = nullptr;
  LONG count = 0;
  GetTable(&table, &count);
  if (count < 2) return fileNameOrSource;
  // Model indexes must stay below 65536 to be told from a path.
  LONG last = count - 1 < static_cast<LONG>(kMaxModelIndex) ? count - 1 : static_cast<LONG>(kMaxModelIndex);
  for (LONG i = 0; i < last; ++i) {
    if (table[i] != nullptr && table[i]->name != nullptr && lstrcmpiA(name, table[i]->name) == 0) {
      return static_cast<DatSource>(i + 1);
    }
  }
  return fileNameOrSource;
}

LPSTR GetDATFileName(void* printer) {
  szDatFN[0] = '\0';
  if (printer == nullptr) return szDatFN;
  HANDLE handle = *static_cast<HANDLE*>(printer);
  DWORD needed = 0;
  if (GetPrinterDriverW(handle, nullptr, 2, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed < sizeof(DRIVER_INFO_2W)) {
    return szDatFN;
  }
  auto info = static_cast<DRIVER_INFO_2W*>(GlobalAlloc(GPTR, needed));
  if (info == nullptr) return szDatFN;
  if (GetPrinterDriverW(handle, nullptr, 2, reinterpret_cast<LPBYTE>(info), needed, &needed) &&
      info->pDataFile != nullptr) {
    // A path that does not fit is refused, never cut into another path.
    int bytes = WideCharToMultiByte(CP_ACP, 0, info->pDataFile, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 0 && bytes <= static_cast<int>(sizeof(szDatFN))) {
      CopyUnicode2Str(szDatFN, info->pDataFile, sizeof(szDatFN));
    }
  }
  GlobalFree(info);
  return szDatFN;
}

// ---------------------------------------------------------------------------------------------
// Reading

DWORD memReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, DatSource m) {
  if (section == nullptr || key == nullptr) return 0;
  const DATMODEL* const* table = nullptr;
  LONG count = 0;
  GetTable(&table, &count);
  if (count < 2 || m < 1 || m > static_cast<DatSource>(count - 1)) return 0;

  const size_t sectionLength = std::strlen(section);
  const size_t keyLength = std::strlen(key);
  const uint64_t hash = NameHash(section, sectionLength, key, keyLength);
  // The shared record first: its keys override the model's own.
  const LONG passes[2] = {count - 1, static_cast<LONG>(m) - 1};
  const TableIndex* index = g_tableIndex.load(std::memory_order_acquire);
  if (index == nullptr || index->table != table || index->count != count ||
      index->records[passes[0]].record != table[passes[0]] || !index->records[passes[0]].looked ||
      index->records[passes[1]].record != table[passes[1]] || !index->records[passes[1]].looked) {
    index = IndexWith(table, count, passes[0], passes[1]);
  }
  const DATMODEL* model = nullptr;
  DWORD entry = 0, next = 0;
  for (const LONG r : passes) {
    bool found = false;
    if (index != nullptr && index->records[r].slots != nullptr) {
      found = IndexedKey(index->records[r], table[r]->pool, section, sectionLength, key, keyLength, hash, &entry,
                         &next);
    } else if (const DWORD* record = FindKey(t_reads, table[r], section, key)) {
      entry = record[0];
      next = record[1];
      found = true;
    }
    if (found) {
      model = table[r];
      break;
    }
  }
  if (model == nullptr) return 0;
  if (size == 0 || buffer == nullptr) return 1;

  // The record's key is the key asked for, byte for byte.
  LONGLONG length = static_cast<LONGLONG>(next) - static_cast<LONGLONG>(entry) - (static_cast<LONGLONG>(keyLength) + 1);
  if (length < 0) length = 0;
  if (static_cast<LONGLONG>(size) < length) length = size;
  if (length > 0) {
    dbwords::CopyShort(buffer, model->pool + entry + keyLength + 1, static_cast<size_t>(length));
    buffer[length - 1] = '\0';
  }
  return static_cast<DWORD>(length + 1);
}

DWORD localReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, LPCSTR fileName) {
  if (size == 0 || buffer == nullptr) {
    buffer = szScratch;
    size = sizeof(szScratch);
  }
  if (size > 0x7FFFFFFFu) size = 0x7FFFFFFFu;
  buffer[0] = '\0';
  LONG length = MyGetProfileString(section, key, buffer, static_cast<LONG>(size) - 1, fileName);
  if (length > 0) return static_cast<DWORD>(length);
  buffer[0] = '\0';
  return 0;
}

DWORD ReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, DatSource src) {
  size &= 0xFFFFu;
  if (!IsModelIndex(src)) return localReadDATString(section, key, buffer, size, reinterpret_cast<LPCSTR>(src));
  return memReadDATString(section, key, buffer, size, src);
}

LONG ReadDATInt(LPCSTR section, LPCSTR key, LONG def, DatSource src) {
  CHAR value[32];
  value[0] = '\0';
  if (ReadDATString(section, key, value, sizeof(value), src) == 0) return def;
  return MyAtoL(value);
}
