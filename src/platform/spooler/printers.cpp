// Printer handles and the printer queries: OpenPrinterW, ClosePrinter, GetPrinterW,
// GetPrinterDriverW, GetPrinterDataA/W and SetPrinterDataW.
#include <cstddef>
#include <algorithm>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "spooler_internal.h"
#include "platform/core.h"
#include "platform/edits.h"
#include "platform/spooler_admin.h"

namespace thermalui::spooler {
namespace {

// Maps handle values given to callers to their PrinterHandle, guarded by mutex. Values start at
// 0x10000 and grow by 8 without reuse, so a handle used after ClosePrinter is reported as unknown
// rather than reaching another printer. The shared_ptr keeps a handle alive for a call that looked
// it up even if ClosePrinter unregisters it meanwhile.
struct HandleTable {
  std::mutex mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<PrinterHandle>> live;
  uintptr_t next = 0x10000;
};

HandleTable& Handles() {
  static HandleTable table;
  return table;
}

// The environment reported in driver info, and the only one GetPrinterDriverW accepts by name.
constexpr char16_t kEnvironment[] = u"Linux";
constexpr DWORD kDriverVersion = 2;

// Rounds up to a multiple of a; for example, AlignUp(13, 2) is 14 and AlignUp(14, 2) stays 14.
constexpr size_t AlignUp(size_t n, size_t a) { return (n + a - 1) / a * a; }

// Column indexes follow the column order of kPrinterColumns, and both must change together. It
// always returns true so FindPrinter can chain it after the step.
bool Column(const Stmt& q, PrinterRecord* out) {
  out->id = q.integer(0);
  out->name = q.text(1);
  out->port = q.text(2);
  out->driverName = q.text(3);
  out->driverPath = q.text(4);
  out->dataFile = q.text(5);
  out->configFile = q.text(6);
  out->helpFile = q.text(7);
  out->devMode = std::string(q.blob(8));
  out->attributes = static_cast<uint32_t>(q.integer(9));
  out->version = q.integer(10);
  return true;
}

constexpr const char* kPrinterColumns =
    "SELECT id, name, port, driver_name, driver_path, data_file, config_file, help_file, devmode, attributes, "
    "version FROM printers WHERE ";

// Only the first matching row is read. *storeError tells a failing store apart from a printer that
// does not exist (SQLITE_DONE).
bool FindPrinter(Db* db, const char* where, const std::function<void(Stmt&)>& bind, PrinterRecord* out,
                 bool* storeError) {
  Stmt q(db, (std::string(kPrinterColumns) + where).c_str());
  bind(q);
  const int rc = q.step();
  *storeError = rc != SQLITE_ROW && rc != SQLITE_DONE;
  return rc == SQLITE_ROW && Column(q, out);
}

std::u16string W(const std::string& utf8) { return WideFromUtf8(utf8); }

// The common checks of a two-call query: a known level, somewhere to report the size.
bool CheckQuery(DWORD level, DWORD lowest, DWORD highest, LPDWORD needed) {
  if (!needed) return Fail(ERROR_INVALID_PARAMETER, "no place for the needed size was given");
  // Levels outside lowest..highest are refused before the store is touched.
  if (level < lowest || level > highest)
    return Fail(ERROR_INVALID_LEVEL, "information level " + std::to_string(level) + " is not supported");
  return true;
}

// Called twice with identical pack calls: first with a measuring Packer and null info to learn the
// size, then with the caller's buffer. Both passes must pack the same fields in the same order, or
// the measured size will not match what is written.
void FillPrinterInfo2(const PrinterRecord& p, Packer& pack, PRINTER_INFO_2W* info) {
  const auto wide = p.WideTexts();
  PRINTER_INFO_2W r{};
  r.pPrinterName = pack.string(wide->name);
  r.pShareName = pack.string(u"");
  r.pPortName = pack.string(wide->port);
  r.pDriverName = pack.string(wide->driverName);
  r.pComment = pack.string(u"");
  r.pLocation = pack.string(u"");
  // What the store holds is outside input: a device mode that is not whole is handed out as none.
  r.pDevMode = p.devMode.empty() || !DevModeIsWhole(p.devMode.data(), p.devMode.size(), nullptr)
                   ? nullptr
                   : static_cast<LPDEVMODEW>(pack.bytes(p.devMode.data(), p.devMode.size(), alignof(DEVMODEW)));
  r.pSepFile = pack.string(u"");
  r.pPrintProcessor = pack.string(u"");
  r.pDatatype = pack.string(u"RAW");
  r.pParameters = pack.string(u"");
  r.Attributes = p.attributes;
  r.Priority = 1;
  // The record is built locally and copied only when info is given, so the measuring pass writes
  // nothing.
  if (info) *info = r;
}

// Level 2 fills only the fields shared with DRIVER_INFO_2W. Level 3 adds the help file, as a null
// pointer when it is empty, plus an empty dependent-file list and RAW as the default data type.
void FillDriverInfo(const PrinterRecord& p, DWORD level, Packer& pack, LPBYTE buffer) {
  const auto wide = p.WideTexts();
  DRIVER_INFO_3W r{};
  r.cVersion = kDriverVersion;
  r.pName = pack.string(wide->driverName);
  r.pEnvironment = pack.string(kEnvironment);
  r.pDriverPath = pack.string(wide->driverPath);
  r.pDataFile = pack.string(wide->dataFile);
  r.pConfigFile = pack.string(wide->configFile);
  if (level == 3) {
    r.pHelpFile = p.helpFile.empty() ? nullptr : pack.string(wide->helpFile);
    // An empty multi-string takes two terminating NULs.
    r.pDependentFiles = pack.multiString(u"");
    r.pDefaultDataType = pack.string(u"RAW");
  }
  // The measuring pass passes a null buffer; only the packed size matters then.
  if (!buffer) return;
  if (level == 2)
    std::memcpy(buffer, &r, sizeof(DRIVER_INFO_2W));  // DRIVER_INFO_2W is the head of DRIVER_INFO_3W
  else
    std::memcpy(buffer, &r, sizeof(DRIVER_INFO_3W));
}

// Shared by GetPrinterDataW and GetPrinterDataA; with ansi set, string values are returned as
// ANSI. The store lock is held for the whole call, so a pointer into the store's cache stays
// valid.
DWORD GetData(HANDLE printer, std::u16string_view name, bool ansi, LPDWORD type, LPBYTE data, DWORD size,
              LPDWORD needed) {
  if (!needed) {
    Fail(ERROR_INVALID_PARAMETER, "no place for the needed size was given");
    return ERROR_INVALID_PARAMETER;
  }
  StoreLock store;
  PrinterRecord scratch;
  const auto handle = LookUpHandle(printer);
  const PrinterRecord* view = handle && store ? ViewPrinter(store, *handle, &scratch) : nullptr;
  if (view == nullptr) return GetLastError();
  const PrinterRecord& p = *view;
  // The name as the store keeps it, and the key of the kept answers (its ASCII letters folded, as
  // the store compares names): the thread's own buffers, which keep their room between calls.
  thread_local std::string valueName;
  // Values are cached per printer id and upper-cased name, because the store compares value names
  // ignoring ASCII case.
  thread_local std::pair<int64_t, std::string> key;
  Utf8FromWide(name, &valueName);
  StoreCache* cache = store.cache();
  const std::optional<StoreCache::Value>* value = nullptr;
  std::optional<StoreCache::Value> read;
  key.first = p.id;
  key.second.assign(valueName);
  // Only ASCII a–z are folded; for example, "PaperSize" becomes "PAPERSIZE".
  for (char& c : key.second)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (cache != nullptr) {
    const auto it = cache->values.find(key);
    if (it != cache->values.end()) value = &it->second;
  }
  // On a cache miss the store is read once. A value that does not exist is cached too, as an empty
  // optional, so repeated lookups of a missing name skip the query.
  if (value == nullptr) {
    Stmt q(store.db(), "SELECT type, data, version FROM printer_values WHERE printer_id = ? AND name = ?");
    q.bind(1, p.id).bind(2, valueName);
    const int rc = q.step();
    if (rc == SQLITE_ROW)
      read = StoreCache::Value{static_cast<DWORD>(q.integer(0)), std::string(q.blob(1)), q.integer(2)};
    else if (rc != SQLITE_DONE)
      StoreFail(store.db(), "reading a value of printer \"" + p.name + "\"");
    // A store error returns before anything is cached or recorded as seen.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return GetLastError();
    // Kept answers stay in place while the store lock is held: the map's nodes do not move.
    value = cache != nullptr ? &cache->values.emplace(key, std::move(read)).first->second : &read;
  }
  // What a save through this handle will be compared with.
  const int64_t version = *value ? (*value)->version : 0;
  // Records per handle which version of this value was read, even for a missing value. StoreValues
  // then overwrites the value only if nobody wrote a newer version since.
  if (const auto seen = handle->seen.find(key.second); seen != handle->seen.end())
    seen->second = version;
  else
    handle->seen.emplace(key.second, version);
  if (!*value) {
    FailNoValue(p.name, valueName);
    return GetLastError();
  }
  const DWORD valueType = (*value)->type;
  std::string_view bytes = (*value)->bytes;
  std::string ansiText;
  const bool isString = valueType == REG_SZ || valueType == REG_EXPAND_SZ || valueType == REG_MULTI_SZ;
  if (ansi && isString) {
    // String values are kept as UTF-16, so the byte count is halved; an odd trailing byte is
    // dropped.
    std::u16string wide(bytes.size() / 2, u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    ansiText = AnsiFromWide(wide);
    bytes = ansiText;
  }
  // Type and needed size are reported even when the buffer is too small. Callers can therefore ask
  // with a zero size first and call again.
  if (type) *type = valueType;
  *needed = static_cast<DWORD>(bytes.size());
  if (!data || size < bytes.size()) {
    Fail(ERROR_MORE_DATA, "value \"" + valueName + "\" of printer \"" + p.name + "\" needs " +
                              std::to_string(bytes.size()) + " bytes, " + std::to_string(size) + " given");
    return ERROR_MORE_DATA;
  }
  if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}

}  // namespace

bool DevModeIsWhole(const void* data, size_t size, std::string* why) {
  std::string ignored;
  if (why == nullptr) why = &ignored;
  // The fixed part runs up to and including dmFields.
  constexpr size_t kFixed = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);
  if (data == nullptr || size < kFixed) {
    *why = "a device mode of " + std::to_string(size) + " bytes is too short";
    return false;
  }
  DEVMODEW head;
  // Only the leading fields up to dmFields are copied, into an aligned local, since data may be
  // unaligned. Those fields include dmSize and dmDriverExtra.
  std::memcpy(&head, data, offsetof(DEVMODEW, dmFields));
  if (head.dmSize < kFixed) {
    *why = "the device mode's public part of " + std::to_string(head.dmSize) + " bytes is too short";
    return false;
  }
  // The total must match exactly. For example, dmSize 220 with dmDriverExtra 16 requires 236
  // bytes. The size_t sum avoids wrapping the two 16-bit fields.
  if (size_t{head.dmSize} + head.dmDriverExtra != size) {
    *why = "the device mode says " + std::to_string(head.dmSize) + " + " + std::to_string(head.dmDriverExtra) +
           " bytes but " + std::to_string(size) + " were given";
    return false;
  }
  return true;
}

std::shared_ptr<const PrinterRecord::Wide> PrinterRecord::WideTexts() const {
  // Records kept by ViewPrinter already carry their converted texts. Other records are converted
  // anew on each call.
  if (wide) return wide;
  return std::make_shared<const Wide>(
      Wide{W(name), W(port), W(driverName), W(driverPath), W(dataFile), W(configFile), W(helpFile)});
}

std::string ChangedMeanwhile(const std::string& name, const std::string& what) {
  return "printer \"" + name + "\": " + what +
         " not stored, because someone else changed the printer's settings after they were read here; "
         "close and open again to see their changes, then make yours once more";
}

// Saves values with an optimistic check. The printer's version is raised in the transaction, and
// each value is written with that version only if its stored version is not newer than the one
// this handle last saw. Any refused or failed value returns before commit.
bool StoreValues(const StoreLock& store, PrinterHandle& handle, const std::vector<ValueWrite>& values) {
  if (handle.generation != store.generation())
    return Fail(ERROR_INVALID_HANDLE, "the handle of printer \"" + handle.name + "\" belongs to a closed store");
  Db* db = store.db();
  const std::string what = values.size() == 1 ? "value \"" + values[0].name + "\"" : "its settings";
  Transaction tx(db);
  if (!tx.begun()) return StoreFail(db, "writing " + what + " of printer \"" + handle.name + "\"");
  Stmt bump(db, "UPDATE printers SET version = version + 1 WHERE id = ? RETURNING version");
  bump.bind(1, handle.printerId);
  // No row means the printer is gone.
  int rc = bump.step();
  if (rc == SQLITE_DONE) return Fail(ERROR_INVALID_PRINTER_NAME, "printer \"" + handle.name + "\" has been removed");
  if (rc != SQLITE_ROW) return StoreFail(db, "writing " + what + " of printer \"" + handle.name + "\"");
  const int64_t version = bump.integer(0);
  // Steps once more to finish the RETURNING statement before other statements run.
  if (bump.step() != SQLITE_DONE) return StoreFail(db, "writing " + what + " of printer \"" + handle.name + "\"");
  std::vector<std::string> keys;
  for (const ValueWrite& v : values) {
    std::string key = v.name;
    for (char& c : key)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto seen = handle.seen.find(key);
    // A value this handle never read is compared with the printer's version at open. For example,
    // a handle opened at version 4 is refused if another writer stored the value at version 5.
    const int64_t since = seen == handle.seen.end() ? handle.opened : seen->second;
    // The row is written only if nobody else wrote it after `since`: the database compares.
    Stmt q(db,
           "INSERT INTO printer_values(printer_id, name, type, data, version) VALUES(?, ?, ?, ?, ?) "
           "ON CONFLICT(printer_id, name) DO UPDATE SET type = excluded.type, data = excluded.data, "
           "version = excluded.version WHERE printer_values.version <= ?");
    // A value that does not exist yet has no conflict, so it is always inserted. With since 3 and
    // a stored version of 7, the WHERE clause skips the update.
    q.bind(1, handle.printerId).bind(2, v.name).bind(3, int64_t{v.type}).bindBlob(4, v.bytes.data(), v.bytes.size());
    q.bind(5, version).bind(6, since);
    if (q.step() != SQLITE_DONE)
      return StoreFail(db, "writing value \"" + v.name + "\" of printer \"" + handle.name + "\"");
    // No change means the conditional update was skipped, because someone else wrote the value
    // after this handle read it.
    if (db->changes() == 0) return RefuseChanged(ChangedMeanwhile(handle.name, what + (values.size() == 1 ? " was" : " were")));
    keys.push_back(std::move(key));
  }
  if (!tx.commit()) return StoreFail(db, "writing " + what + " of printer \"" + handle.name + "\"");
  // Seen versions move to the new version only after the commit, so a failed save leaves the
  // handle's baseline unchanged.
  for (std::string& key : keys) handle.seen[std::move(key)] = version;
  return true;
}

bool FindPrinterByName(Db* db, std::string_view name, PrinterRecord* out, bool* storeError) {
  return FindPrinter(db, "name = ?", [&](Stmt& q) { q.bind(1, name); }, out, storeError);
}

bool FindPrinterById(Db* db, int64_t id, PrinterRecord* out, bool* storeError) {
  return FindPrinter(db, "id = ?", [&](Stmt& q) { q.bind(1, id); }, out, storeError);
}

// With unregister, lookup and removal happen under one lock, so a second ClosePrinter on the same
// handle fails with ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterHandle> LookUpHandle(HANDLE h, bool unregister) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  auto it = t.live.find(reinterpret_cast<uintptr_t>(h));
  if (it == t.live.end()) {
    Fail(ERROR_INVALID_HANDLE, "not an open printer handle");
    return nullptr;
  }
  auto handle = it->second;
  if (unregister) t.live.erase(it);
  return handle;
}

HANDLE RegisterHandle(std::shared_ptr<PrinterHandle> handle) {
  HandleTable& t = Handles();
  std::lock_guard lock(t.mutex);
  const uintptr_t value = t.next;
  t.next += 8;
  t.live.emplace(value, std::move(handle));
  return reinterpret_cast<HANDLE>(value);
}

// Returns a record in the store's cache, valid while the store lock is held, or one filled into
// scratch when there is no cache. Callers must not keep the pointer past the lock.
const PrinterRecord* ViewPrinter(const StoreLock& store, const PrinterHandle& handle, PrinterRecord* scratch) {
  if (handle.generation != store.generation()) {
    Fail(ERROR_INVALID_HANDLE, "the handle of printer \"" + handle.name + "\" belongs to a closed store");
    return nullptr;
  }
  StoreCache* cache = store.cache();
  if (cache != nullptr) {
    const auto kept = cache->printers.find(handle.printerId);
    if (kept != cache->printers.end()) return &kept->second;
  }
  bool storeError = false;
  if (FindPrinterById(store.db(), handle.printerId, scratch, &storeError)) {
    if (cache == nullptr) return scratch;
    // Texts are converted once before the record enters the cache, so WideTexts on the kept record
    // does not convert again.
    scratch->wide = scratch->WideTexts();
    return &cache->printers.emplace(handle.printerId, *scratch).first->second;
  }
  if (storeError)
    StoreFail(store.db(), "reading printer \"" + handle.name + "\"");
  else
    Fail(ERROR_INVALID_PRINTER_NAME, "printer \"" + handle.name + "\" has been removed");
  return nullptr;
}

const PrinterRecord* ViewHandle(HANDLE h, const StoreLock& store, PrinterRecord* scratch) {
  auto handle = LookUpHandle(h);
  return handle && store ? ViewPrinter(store, *handle, scratch) : nullptr;
}

bool ResolvePrinter(const StoreLock& store, const PrinterHandle& handle, PrinterRecord* out) {
  const PrinterRecord* p = ViewPrinter(store, handle, out);
  // The record is copied out of the cache so the caller owns it after the store lock is released;
  // StartDocPrinterA relies on this.
  if (p != nullptr && p != out) *out = *p;
  return p != nullptr;
}

bool ResolveHandle(HANDLE h, const StoreLock& store, PrinterRecord* out) {
  auto handle = LookUpHandle(h);
  return handle && store && ResolvePrinter(store, *handle, out);
}

bool Fits(size_t size, LPBYTE buffer, DWORD bufferSize, LPDWORD needed) {
  *needed = static_cast<DWORD>(size);
  if (buffer && bufferSize >= size) return true;
  return FailSmallBuffer(bufferSize, size);
}

LPWSTR Packer::string(std::u16string_view s) {
  // With no base buffer, only the offset advances, which is how the measuring pass works. For
  // example, "RAW" at offset 13 is aligned to 14 and takes 8 bytes with its terminator.
  offset_ = AlignUp(offset_, alignof(WCHAR));
  auto* at = base_ ? reinterpret_cast<LPWSTR>(base_ + offset_) : nullptr;
  if (at) {
    std::memcpy(at, s.data(), s.size() * sizeof(WCHAR));
    at[s.size()] = u'\0';
  }
  offset_ += (s.size() + 1) * sizeof(WCHAR);
  return at;
}

LPWSTR Packer::multiString(std::u16string_view s) {
  // The string is followed by an empty one, so the list ends with two NULs.
  LPWSTR at = string(s);
  string(u"");
  return at;
}

void* Packer::bytes(const void* data, size_t size, size_t alignment) {
  // The bytes start at the next multiple of alignment; without a base, only the offset advances.
  offset_ = AlignUp(offset_, alignment);
  void* at = base_ ? base_ + offset_ : nullptr;
  if (at) std::memcpy(at, data, size);
  offset_ += size;
  return at;
}

}  // namespace thermalui::spooler

using namespace thermalui::spooler;

extern "C" BOOL WINAPI OpenPrinterW(LPWSTR name, LPHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  if (!printer) return Fail(ERROR_INVALID_PARAMETER, "no place for the printer handle was given");
  *printer = nullptr;
  // A null name is read as empty and refused below.
  const std::string wanted = Utf8FromWide(std::u16string_view(name ? name : u"", WideLength(name)));
  if (wanted.empty()) return Fail(ERROR_INVALID_PRINTER_NAME, "no printer name was given");
  StoreLock store;
  if (!store) return false;
  PrinterRecord p;
  bool storeError = false;
  if (!FindPrinterByName(store.db(), wanted, &p, &storeError)) {
    if (storeError) return StoreFail(store.db(), "looking up printer \"" + wanted + "\"");
    return Fail(ERROR_INVALID_PRINTER_NAME, "there is no printer \"" + wanted + "\"");
  }
  auto handle = std::make_shared<PrinterHandle>();
  handle->printerId = p.id;
  handle->name = p.name;
  handle->generation = store.generation();
  // The printer's version at open is the baseline StoreValues uses for values this handle never
  // read.
  handle->opened = p.version;
  *printer = RegisterHandle(std::move(handle));
  return TRUE;
}

extern "C" BOOL WINAPI ClosePrinter(HANDLE printer) {
  // Unregistered first so no new call finds the handle. jobMutex then waits for a running write,
  // and an open document is finished and recorded.
  auto handle = LookUpHandle(printer, true);
  if (!handle) return FALSE;
  NoteSpoolerChange();
  std::lock_guard lock(handle->jobMutex);
  if (handle->job.fd >= 0) FinishJob(*handle);
  return TRUE;
}

extern "C" BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  if (!CheckQuery(level, 2, 2, needed)) return FALSE;
  // The store lock stays held across both passes, so the printer view, which may point into the
  // cache, cannot change between measuring and filling.
  StoreLock store;
  PrinterRecord scratch;
  const PrinterRecord* view = ViewHandle(printer, store, &scratch);
  if (view == nullptr) return FALSE;
  const PrinterRecord& p = *view;
  Packer measure(nullptr, sizeof(PRINTER_INFO_2W));
  FillPrinterInfo2(p, measure, nullptr);
  if (!Fits(measure.size(), buffer, size, needed)) return FALSE;
  Packer fill(buffer, sizeof(PRINTER_INFO_2W));
  FillPrinterInfo2(p, fill, reinterpret_cast<PRINTER_INFO_2W*>(buffer));
  return TRUE;
}

extern "C" BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                                         LPDWORD needed) {
  if (!CheckQuery(level, 2, 3, needed)) return FALSE;
  // A null or empty environment is accepted; any other environment must be "Linux".
  if (environment && environment[0] &&
      std::u16string_view(environment, WideLength(environment)) != std::u16string_view(kEnvironment))
    return Fail(ERROR_INVALID_ENVIRONMENT,
                "environment \"" + Utf8FromWide(std::u16string_view(environment, WideLength(environment))) +
                    "\" is not served");
  StoreLock store;
  PrinterRecord scratch;
  const PrinterRecord* view = ViewHandle(printer, store, &scratch);
  if (view == nullptr) return FALSE;
  const PrinterRecord& p = *view;
  if (p.driverName.empty())
    return Fail(ERROR_UNKNOWN_PRINTER_DRIVER, "printer \"" + p.name + "\" has no driver");
  // The packed strings follow the fixed record of the requested level.
  const size_t fixed = level == 2 ? sizeof(DRIVER_INFO_2W) : sizeof(DRIVER_INFO_3W);
  Packer measure(nullptr, fixed);
  FillDriverInfo(p, level, measure, nullptr);
  if (!Fits(measure.size(), buffer, size, needed)) return FALSE;
  Packer fill(buffer, fixed);
  FillDriverInfo(p, level, fill, buffer);
  return TRUE;
}

extern "C" DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                        LPDWORD needed) {
  if (!valueName) {
    Fail(ERROR_INVALID_PARAMETER, "no value name was given");
    return ERROR_INVALID_PARAMETER;
  }
  return GetData(printer, std::u16string_view(valueName, WideLength(valueName)), false, type, data, size, needed);
}

extern "C" DWORD WINAPI GetPrinterDataA(HANDLE printer, LPSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                        LPDWORD needed) {
  if (!valueName) {
    Fail(ERROR_INVALID_PARAMETER, "no value name was given");
    return ERROR_INVALID_PARAMETER;
  }
  // The ANSI name is widened here; GetData turns string results back into ANSI.
  return GetData(printer, WideFromAnsi(valueName), true, type, data, size, needed);
}

extern "C" DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) {
  // Null data is accepted only with a zero size, which stores an empty value.
  if (!valueName || (!data && size > 0)) {
    Fail(ERROR_INVALID_PARAMETER, valueName ? "no data was given for the value" : "no value name was given");
    return ERROR_INVALID_PARAMETER;
  }
  auto handle = LookUpHandle(printer);
  if (!handle) return GetLastError();
  // The data is copied into the write before the store is locked.
  ValueWrite value{Utf8FromWide(std::u16string_view(valueName, WideLength(valueName))), type,
                   std::string(reinterpret_cast<const char*>(data), data ? size : 0)};
  StoreLock store;
  if (!store) return GetLastError();
  if (!StoreValues(store, *handle, {value})) {
    const DWORD error = GetLastError();
    // During an edit session, the failure message is passed on, along with whether the save was
    // refused because of another writer's change.
    if (PlatformInEditSession())
      PlatformNoteNotStored(SpoolerLastFailureMessage(), error == ERROR_CHANGED_SINCE_READ);
    return error;
  }
  SetLastError(ERROR_SUCCESS);
  return ERROR_SUCCESS;
}
