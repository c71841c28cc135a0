// Database store: the two back ends behind ReadDATString, the choice between them, the printer's
// data file and the install defines.
#include "database/store/datstore.h"

#include <atomic>
#include <cstring>

#include "database/store/ini.h"
#include "database/store/text.h"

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
// The table pinned by the thread's DatTablePin objects, if any.
struct PinnedTable {
  const DATMODEL* const* table;
  LONG count;
  int depth;
};

// What a thread's reads keep between them, in one block: a read finds it with one look-up of the
// thread's storage.
struct ThreadReads {
  const DATSECTION* recentSections[kRecentSections];
  size_t nextRecent;
  PinnedTable pinned;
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

std::atomic<unsigned long long> g_moduleGeneration{1};

// The compiled database; an empty table when the source gives none.
void GetTable(const DATMODEL* const** table, LONG* count) {
  *table = nullptr;
  *count = 0;
  if (!localGetCDatStructure(table, count) || *table == nullptr || *count < 0) {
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

void DatModuleChanged(void) { g_moduleGeneration.fetch_add(1, std::memory_order_acq_rel); }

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

BOOL localGetCDatStructure(const DATMODEL* const** table, LONG* count) {
  if (hDatModule == nullptr) return GetCDatStructure(table, count);
  auto fn = ExportAs<PFN_GETCDATSTRUCTURE>(GetProcAddress(hDatModule, "_GetCDatStructure@8"));
  if (fn == nullptr) {
    *table = nullptr;
    *count = 0;
    return FALSE;
  }
  return fn(table, count);
}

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

DatTablePin::DatTablePin() {
  if (t_reads.pinned.depth++ == 0) GetTable(&t_reads.pinned.table, &t_reads.pinned.count);
}

DatTablePin::~DatTablePin() {
  if (--t_reads.pinned.depth == 0) {
    t_reads.pinned.table = nullptr;
    t_reads.pinned.count = 0;
  }
}

DWORD memReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, DatSource m) {
  if (section == nullptr || key == nullptr) return 0;
  ThreadReads& reads = t_reads;
  const DATMODEL* const* table = nullptr;
  LONG count = 0;
  if (reads.pinned.depth > 0) {
    table = reads.pinned.table;
    count = reads.pinned.count;
  } else {
    GetTable(&table, &count);
  }
  if (count < 2 || m < 1 || m > static_cast<DatSource>(count - 1)) return 0;

  const DATMODEL* model = nullptr;
  const DWORD* record = nullptr;
  // The shared record first: its keys override the model's own.
  const DATMODEL* passes[2] = {table[count - 1], table[m - 1]};
  for (const DATMODEL* pass : passes) {
    record = FindKey(reads, pass, section, key);
    if (record != nullptr) {
      model = pass;
      break;
    }
  }
  if (record == nullptr) return 0;
  if (size == 0 || buffer == nullptr) return 1;

  const BYTE* entry = model->pool + record[0];
  // The record's key is the key asked for, byte for byte.
  const auto keyLength = static_cast<LONGLONG>(std::strlen(key));
  LONGLONG length = static_cast<LONGLONG>(record[1]) - static_cast<LONGLONG>(record[0]) - (keyLength + 1);
  if (length < 0) length = 0;
  if (static_cast<LONGLONG>(size) < length) length = size;
  if (length > 0) {
    const BYTE* value = entry + keyLength + 1;
    for (LONGLONG i = 0; i < length; ++i) buffer[i] = static_cast<CHAR>(value[i]);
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
