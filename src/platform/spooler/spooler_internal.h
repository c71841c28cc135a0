// Pieces shared by the spooler's translation units: failure reporting, the SQLite store, text
// conversion, printer handles and the two-call buffer packer.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/spooler.h"

namespace thermalui::spooler {

// ---- Failure reporting: last error plus a readable message for the host ----
// Sets the thread's last error and failure message; always returns false.
bool Fail(DWORD code, std::string message);
// The two failures that callers meet on every query, whose message is put together only when it is
// asked for: ERROR_INSUFFICIENT_BUFFER for the measuring call of a query, ERROR_FILE_NOT_FOUND for
// a value a printer lacks.
bool FailSmallBuffer(uint64_t given, uint64_t needed);
bool FailNoValue(std::string_view printer, std::string_view value);

// ---- Text ----
size_t WideLength(const WCHAR* s);
std::string Utf8FromWide(std::u16string_view s);
// The same into `out`, which keeps its room between calls.
void Utf8FromWide(std::u16string_view s, std::string* out);
std::u16string WideFromUtf8(std::string_view s);
// Conversions with the platform's ANSI code page.
std::u16string WideFromAnsi(std::string_view s);
std::string AnsiFromWide(std::u16string_view s);

// ---- Store ----
struct StoreCache;
class PgConnection;
struct PgQuery;

// The connection to the store: a SQLite file (or one in memory) or a PostgreSQL database. The
// spooler's statements are written once for both; Stmt reports what SQLite calls the outcomes
// (SQLITE_ROW, SQLITE_DONE, SQLITE_CONSTRAINT_UNIQUE for a name taken already, else an error).
struct Db {
  sqlite3* lite = nullptr;
  PgConnection* pg = nullptr;
  // Rows changed by the last INSERT, UPDATE or DELETE, and by all of them on this connection.
  int64_t changes() const;
  int64_t totalChanges() const;
  // What the last failure was.
  std::string message() const;
  bool inTransaction() const;
  // A statement without parameters.
  bool exec(const char* sql);
};
// Exclusive use of the store's connection. Opens the default file store when none was chosen.
class StoreLock {
 public:
  StoreLock();
  // Counts a change of the store's rows by this connection (SpoolerChangeStamp).
  ~StoreLock();
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
  explicit operator bool() const { return db_ != nullptr; }
  Db* db() const { return db_; }
  uint64_t generation() const { return generation_; }
  // What the store answered lately, for its content as it is now; null when nothing may be kept.
  StoreCache* cache() const;

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  Db* db_ = nullptr;
  uint64_t generation_ = 0;
};

// A prepared statement with bound parameters. Statements are kept per connection and SQL text:
// on scope exit it is reset and kept for the next Stmt of the same text.
class Stmt {
 public:
  Stmt(Db* db, const char* sql);
  ~Stmt();
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  bool ok() const { return stmt_ != nullptr || pg_ != nullptr; }
  Stmt& bind(int index, int64_t value);
  Stmt& bind(int index, std::string_view text);
  Stmt& bindBlob(int index, const void* data, size_t size);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step();
  int64_t integer(int column) const;
  std::string text(int column) const;
  std::string_view blob(int column) const;

 private:
  Db* db_;
  sqlite3_stmt* stmt_ = nullptr;
  bool reusable_ = true;
  std::unique_ptr<PgQuery> pg_;  // on a PostgreSQL store
  bool ran_ = false;
};

// BEGIN IMMEDIATE ... COMMIT; rolls back unless committed. Inside a transaction already open on
// the connection (SpoolerApplyTogether) it is a savepoint of that one.
class Transaction {
 public:
  explicit Transaction(Db* db);
  ~Transaction();
  bool begun() const { return begun_; }
  bool commit();

 private:
  Db* db_;
  bool begun_ = false;
  bool done_ = false;
  bool nested_ = false;
};

// Counts a change of what the spooler answers that no row shows (a printer handle closed).
void NoteSpoolerChange();

// Reports a store failure (last error ERROR_WRITE_FAULT, the store's message, the server of a
// PostgreSQL store); returns false.
bool StoreFail(Db* db, std::string_view what);

// ---- Printers ----
// Whether `size` bytes hold a whole device mode: at least its fixed fields up to dmFields, and
// exactly as many bytes as its dmSize plus dmDriverExtra claim. Else false with the reason in *why.
bool DevModeIsWhole(const void* data, size_t size, std::string* why);

struct PrinterRecord {
  int64_t id = 0;
  std::string name, port, driverName, driverPath, dataFile, configFile, helpFile;
  std::string devMode;  // raw bytes, empty when none is stored
  uint32_t attributes = 0;
  int64_t version = 0;  // the printer's count of changes
  // The texts in UTF-16, made once for a record the store cache keeps (else null, made when asked).
  struct Wide {
    std::u16string name, port, driverName, driverPath, dataFile, configFile, helpFile;
  };
  std::shared_ptr<const Wide> wide;
  std::shared_ptr<const Wide> WideTexts() const;
};
// Answers of the store kept while its content is unchanged: the printers by id, their values by
// name (folded as the store folds them; an empty optional for a value the printer lacks). Dropped
// whenever the store may have changed: after this process's connection changed any row, and for a
// store file after anything in its folder changed (another process's commit included). A store
// file whose folder cannot report its changes keeps nothing.
struct StoreCache {
  struct Value {
    DWORD type = 0;
    std::string bytes;
    int64_t version = 0;
  };
  std::unordered_map<int64_t, PrinterRecord> printers;
  std::map<std::pair<int64_t, std::string>, std::optional<Value>> values;
  void clear() {
    printers.clear();
    values.clear();
  }
};

// Looks a printer up by name (case-insensitive). False when absent or on a store failure
// (*storeError tells which).
bool FindPrinterByName(Db* db, std::string_view name, PrinterRecord* out, bool* storeError);
bool FindPrinterById(Db* db, int64_t id, PrinterRecord* out, bool* storeError);

// An open raw job of a printer handle.
struct Job {
  int64_t id = 0;
  int fd = -1;
  bool socket = false;
  bool failed = false;  // a write failed: the job is recorded as failed when it ends
  uint64_t bytes = 0;
};

// A printer's port: "file:/path", "socket://HOST:PORT" or none (empty).
struct PortSpec {
  enum Kind { None, File, Socket } kind = None;
  std::string path;
  std::string host;
  int port = 0;
};
bool ParsePort(const std::string& port, PortSpec* out, std::string* error);

struct PrinterHandle {
  int64_t printerId = 0;
  std::string name;
  uint64_t generation = 0;
  // The printer's count of changes when the handle was opened; the version of each value as this
  // handle last read or stored it (by its folded name; 0 for a value it found missing); the count
  // at which it last stored the device mode. A save through the handle is refused when the value
  // (or device mode) was stored by someone else after that. Touched with the store lock held.
  int64_t opened = 0;
  std::map<std::string, int64_t> seen;
  int64_t storedDevMode = 0;
  std::mutex jobMutex;
  Job job;
};

// The live handle behind a HANDLE value (taken out of the table when unregister is set); null
// (last error ERROR_INVALID_HANDLE) for a value that is not an open printer handle.
std::shared_ptr<PrinterHandle> LookUpHandle(HANDLE h, bool unregister = false);
HANDLE RegisterHandle(std::shared_ptr<PrinterHandle> handle);

// Resolves a handle to its printer's current record under the store lock. Fails with
// ERROR_INVALID_HANDLE for a stale handle (the store was replaced) and ERROR_INVALID_PRINTER_NAME
// when the printer has been removed since the handle was opened.
bool ResolvePrinter(const StoreLock& store, const PrinterHandle& handle, PrinterRecord* out);
// ResolvePrinter without a copy: the record the store cache keeps (valid while the store lock is
// held and the store unchanged), or `scratch` filled from the store; null on failure.
const PrinterRecord* ViewPrinter(const StoreLock& store, const PrinterHandle& handle, PrinterRecord* scratch);
const PrinterRecord* ViewHandle(HANDLE h, const StoreLock& store, PrinterRecord* scratch);
// LookUpHandle and ResolvePrinter together, for calls that need only the printer's record.
bool ResolveHandle(HANDLE h, const StoreLock& store, PrinterRecord* out);

// One printer value to store through a handle.
struct ValueWrite {
  std::string name;
  DWORD type = 0;
  std::string bytes;
};
// Stores the values in one transaction, each only if nobody else stored it since the handle was
// opened: all or none. False with the last error set (ERROR_CHANGED_SINCE_READ for a refusal).
bool StoreValues(const StoreLock& store, PrinterHandle& handle, const std::vector<ValueWrite>& values);
// Refuses a save because someone else stored the same thing meanwhile (ERROR_CHANGED_SINCE_READ);
// changes applied together are then dropped. Returns false.
bool RefuseChanged(std::string message);
// The message of a refused save of printer `name`.
std::string ChangedMeanwhile(const std::string& name, const std::string& what);

// Ends a handle's raw job (closing its port) with the job mutex held; records the outcome.
bool FinishJob(PrinterHandle& handle);

// The end of a two-call query's measuring pass: reports the size and whether the buffer holds it
// (else ERROR_INSUFFICIENT_BUFFER).
bool Fits(size_t size, LPBYTE buffer, DWORD bufferSize, LPDWORD needed);

// ---- Two-call buffer packing ----
// Lays variable-size data out after the fixed records of a result. The first pass runs with a
// null base to measure; the second writes. Offsets are kept aligned for what is stored there.
class Packer {
 public:
  Packer(BYTE* base, size_t fixedSize) : base_(base), offset_(fixedSize) {}
  size_t size() const { return offset_; }
  LPWSTR string(std::u16string_view s);              // null-terminated copy
  LPWSTR multiString(std::u16string_view s);         // s followed by two terminators
  void* bytes(const void* data, size_t size, size_t alignment);

 private:
  BYTE* base_;
  size_t offset_;
};

}  // namespace thermalui::spooler
