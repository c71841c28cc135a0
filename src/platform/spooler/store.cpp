// The spooler's SQLite store: one connection per process behind a mutex, WAL mode and a busy
// timeout so that several processes can share a store file, and the schema with the built-in
// forms. Also failure reporting, shared by every spooler call.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "builtin_forms.h"
#include "spooler_internal.h"
#include "pgstore.h"
#include "platform/core.h"
#include "platform/spooler_admin.h"
#include "platform/debug.h"

namespace thermalui::spooler {
namespace {

// The thread's last failure. The two that callers meet on every query (a buffer too small for the
// answer, a value a printer lacks) keep only their facts; the message is put together when it is
// asked for, which is seldom.
struct Failure {
  enum class Kind { Message, SmallBuffer, NoValue } kind = Kind::Message;
  std::string message;
  uint64_t given = 0;
  uint64_t needed = 0;
  std::string printer;  // these two keep their room: no allocation once they have grown
  std::string value;
};
thread_local Failure t_failure;

// The changes this thread is applying together (SpoolerApplyTogether): how deep, and whether one
// of them failed.
struct Together {
  int depth = 0;
  bool failed = false;
};
thread_local Together t_together;

struct StoreState {
  // Recursive: a thread that applies its changes together (SpoolerApplyTogether) holds it
  // throughout, and its spooler calls take it again.
  std::recursive_mutex mutex;
  Db db;
  std::unique_ptr<PgConnection> server;  // a PostgreSQL store: db.pg
  uint64_t generation = 0;
  int depth = 0;  // StoreLocks held (by the thread that holds the mutex)
  // The kept answers (null: none are kept), the connection's count of changed rows when they
  // were last known good, and the change handle of a store file's folder.
  std::unique_ptr<StoreCache> cache;
  sqlite3_int64 cacheChanges = 0;
  HANDLE folderChanges = nullptr;
  // A PostgreSQL store: what its listening connection heard, and its count of other connections'
  // changes (plus reconnections) when the kept answers were last known good.
  PgHeard heard;
  uint64_t cacheHeard = 0;
  std::atomic<bool> onServer{false};
  // Counts the changes this process made to what the spooler answers (a store opened, closed or
  // replaced, rows changed by its connection, a printer handle closed), and the connection's count
  // of changed rows when it last counted them; the folder of a store file (empty for memory).
  std::atomic<uint64_t> stamp{1};
  sqlite3_int64 stampChanges = 0;
  std::u16string folder;
};

StoreState& State() {
  static StoreState state;
  return state;
}

// Prepared statements kept for reuse, per connection and SQL text: a query the spooler runs on
// every call is compiled once per connection instead of once per call. A statement is taken out
// while a Stmt uses it and put back reset, with its bindings cleared, so the next Stmt finds it as
// a fresh one. The connection's statements are finalised before it is closed (CloseConnection).
struct SqlHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using IdleStatements = std::unordered_map<std::string, std::vector<sqlite3_stmt*>, SqlHash, std::equal_to<>>;
constexpr size_t kIdlePerText = 4;  // more of one text at once are finalised when put back

struct StatementCache {
  std::mutex mutex;
  std::unordered_map<sqlite3*, IdleStatements> connections;
};

StatementCache& Statements() {
  static auto* cache = new StatementCache;  // lives as long as the process
  return *cache;
}

sqlite3_stmt* TakeStatement(sqlite3* db, std::string_view sql) {
  StatementCache& c = Statements();
  std::lock_guard lock(c.mutex);
  const auto connection = c.connections.find(db);
  if (connection == c.connections.end()) return nullptr;
  const auto idle = connection->second.find(sql);
  if (idle == connection->second.end() || idle->second.empty()) return nullptr;
  sqlite3_stmt* stmt = idle->second.back();
  idle->second.pop_back();
  return stmt;
}

void PutBackStatement(sqlite3* db, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  {
    StatementCache& c = Statements();
    std::lock_guard lock(c.mutex);
    IdleStatements& idle = c.connections[db];
    const std::string_view sql(sqlite3_sql(stmt));
    auto slot = idle.find(sql);
    if (slot == idle.end()) slot = idle.emplace(std::string(sql), std::vector<sqlite3_stmt*>()).first;
    if (slot->second.size() < kIdlePerText) {
      slot->second.push_back(stmt);
      return;
    }
  }
  sqlite3_finalize(stmt);
}

// The write-ahead log is copied into the store and started again from its beginning once it holds
// this many pages, and is cut back to this many bytes then: every process that opens the store reads
// the whole log, so it is kept short.
constexpr int kLogPages = 256;
constexpr sqlite3_int64 kLogBytes = 1 << 20;
constexpr int kBusyMilliseconds = 10000;
void EmptyLog(sqlite3* db);

// Finalises the connection's kept statements, copies the write-ahead log into the store and empties
// it (unless another connection is reading it: it is never waited for), then closes the connection.
void CloseConnection(sqlite3* db) {
  if (!db) return;
  EmptyLog(db);
  IdleStatements idle;
  {
    StatementCache& c = Statements();
    std::lock_guard lock(c.mutex);
    const auto connection = c.connections.find(db);
    if (connection != c.connections.end()) {
      idle = std::move(connection->second);
      c.connections.erase(connection);
    }
  }
  for (auto& [sql, statements] : idle) {
    for (sqlite3_stmt* stmt : statements) sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
}

// Copies the log into the store and empties it; a connection busy elsewhere, or another process's
// reader, is not waited for.
void EmptyLog(sqlite3* db) {
  sqlite3_busy_timeout(db, 0);
  sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db, kBusyMilliseconds);
}

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS printers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  port TEXT NOT NULL DEFAULT '',
  driver_name TEXT NOT NULL DEFAULT '',
  driver_path TEXT NOT NULL DEFAULT '',
  data_file TEXT NOT NULL DEFAULT '',
  config_file TEXT NOT NULL DEFAULT '',
  help_file TEXT NOT NULL DEFAULT '',
  devmode BLOB,
  attributes INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS printer_values(
  printer_id INTEGER NOT NULL REFERENCES printers(id) ON DELETE CASCADE,
  name TEXT NOT NULL COLLATE NOCASE,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(printer_id, name));
CREATE TABLE IF NOT EXISTS forms(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  flags INTEGER NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  area_left INTEGER NOT NULL,
  area_top INTEGER NOT NULL,
  area_right INTEGER NOT NULL,
  area_bottom INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS jobs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer TEXT NOT NULL,
  document TEXT NOT NULL,
  port TEXT NOT NULL,
  bytes INTEGER NOT NULL DEFAULT 0,
  state TEXT NOT NULL);
)sql";

bool MakeFolders(const std::string& path, std::string* error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      *error = "cannot create the spooler store folder " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// The schema's version, kept in the store (PRAGMA user_version), and the steps that bring an older
// store up to it, run in order inside the transaction that prepares the store.
//   1  the tables of kSchema
//   2  versions: printers.version counts every change of a printer (its row and its values);
//      printers.devmode_version and printer_values.version hold that count as it was when the
//      device mode or the value was last written. A save compares them with the count its printer
//      handle was opened at, in the UPDATE itself.
constexpr int kSchemaVersion = 2;
constexpr const char* kMigrations[kSchemaVersion] = {
    "",
    "ALTER TABLE printers ADD COLUMN version INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE printers ADD COLUMN devmode_version INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE printer_values ADD COLUMN version INTEGER NOT NULL DEFAULT 0;",
};

bool Migrate(sqlite3* lite, std::string* error) {
  Db connection{lite};
  Db* db = &connection;
  Stmt read(db, "PRAGMA user_version");
  if (read.step() != SQLITE_ROW) {
    *error = std::string("cannot read the spooler store's schema version: ") + sqlite3_errmsg(lite);
    return false;
  }
  const int64_t version = read.integer(0);
  read.step();
  if (version > kSchemaVersion) {
    *error = "the spooler store has schema version " + std::to_string(version) + ", newer than this program's " +
             std::to_string(kSchemaVersion) + "; use a newer thermalui";
    return false;
  }
  for (int64_t v = std::max<int64_t>(version, 1); v < kSchemaVersion; ++v) {
    if (sqlite3_exec(lite, kMigrations[v], nullptr, nullptr, nullptr) != SQLITE_OK) {
      *error = "cannot bring the spooler store to schema version " + std::to_string(v + 1) + ": " + sqlite3_errmsg(lite);
      return false;
    }
  }
  if (version != kSchemaVersion &&
      sqlite3_exec(lite, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str(), nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    *error = std::string("cannot record the spooler store's schema version: ") + sqlite3_errmsg(lite);
    return false;
  }
  return true;
}

// Adds the built-in forms to a store that lacks them (in the transaction that prepares it).
bool FillBuiltinForms(Db* db) {
  Stmt count(db, "SELECT COUNT(*) FROM forms WHERE flags = ?");
  count.bind(1, int64_t{FORM_BUILTIN});
  if (count.step() != SQLITE_ROW) return false;
  const bool empty = count.integer(0) == 0;
  count.step();
  if (!empty) return true;
  for (const BuiltinForm& f : kBuiltinForms) {
    Stmt add(db,
             "INSERT INTO forms(name, flags, width, height, area_left, area_top, area_right, area_bottom) "
             "VALUES(?, ?, ?, ?, 0, 0, ?, ?)");
    add.bind(1, f.name).bind(2, int64_t{FORM_BUILTIN}).bind(3, f.width).bind(4, f.height);
    add.bind(5, f.width).bind(6, f.height);
    if (add.step() != SQLITE_DONE) return false;
  }
  return true;
}

// Creates the schema and the built-in forms when they are missing, in one transaction.
bool Prepare(sqlite3* lite, std::string* error) {
  Db connection{lite};
  Db* db = &connection;
  auto fail = [&](const char* what) {
    *error = std::string(what) + ": " + sqlite3_errmsg(lite);
    return false;
  };
  sqlite3_busy_timeout(lite, kBusyMilliseconds);
  sqlite3_extended_result_codes(lite, 1);
  if (sqlite3_exec(lite, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;", nullptr,
                   nullptr, nullptr) != SQLITE_OK)
    return fail("cannot set up the spooler store");
  sqlite3_wal_autocheckpoint(lite, kLogPages);
  const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(kLogBytes) + ";";
  if (sqlite3_exec(lite, limit.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("cannot set up the spooler store");
  Transaction tx(db);
  if (!tx.begun()) return fail("cannot set up the spooler store");
  if (sqlite3_exec(lite, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
    return fail("cannot create the spooler store's tables");
  if (!FillBuiltinForms(db)) return fail("cannot fill the forms database");
  if (!Migrate(lite, error)) return false;
  // Stores written before added forms were kept as user forms hold them as printer forms.
  Stmt printerForms(db, "UPDATE forms SET flags = ? WHERE flags = ?");
  printerForms.bind(1, int64_t{FORM_USER}).bind(2, int64_t{FORM_PRINTER});
  if (printerForms.step() != SQLITE_DONE) return fail("cannot update the forms database");
  if (!tx.commit()) return fail("cannot set up the spooler store");
  return true;
}

// Sets up a connection to a store that cannot be written: its tables must be there already.
bool PrepareReadOnly(sqlite3* db, std::string* error) {
  sqlite3_busy_timeout(db, 10000);
  sqlite3_extended_result_codes(db, 1);
  if (sqlite3_exec(db, "PRAGMA foreign_keys=ON; SELECT 1 FROM printers LIMIT 0; SELECT 1 FROM printer_values LIMIT 0; "
                   "SELECT 1 FROM forms LIMIT 0; SELECT 1 FROM jobs LIMIT 0;",
                   nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = std::string("the spooler store can only be read, and it cannot be read: ") + sqlite3_errmsg(db);
    return false;
  }
  return true;
}

// Ends the kept answers of the store in use (with the state locked).
void DropCache(StoreState& s) {
  s.cache.reset();
  if (s.folderChanges != nullptr) FindCloseChangeNotification(s.folderChanges);
  s.folderChanges = nullptr;
}

// Starts keeping answers for the store just installed (with the state locked): always for one in
// memory, which only this connection changes; for a file only where its folder reports changes.
void StartCache(StoreState& s, const std::string& target, bool memory) {
  DropCache(s);
  s.folder.clear();
  if (!memory) {
    const size_t slash = target.find_last_of('/');
    CHAR folder[4096];
    if (slash == std::string::npos ||
        !PlatformPathFromPosix(slash == 0 ? "/" : target.substr(0, slash).c_str(), folder, sizeof folder))
      return;
    const std::u16string wide = WideFromAnsi(folder);
    s.folder = wide;
    constexpr DWORD kWhat = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
    HANDLE change = FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(wide.c_str()), FALSE, kWhat);
    if (change == INVALID_HANDLE_VALUE) return;
    s.folderChanges = change;
  }
  s.cache = std::make_unique<StoreCache>();
  s.cacheChanges = s.db.totalChanges();
}

// A PostgreSQL store's count of what may have changed behind this connection's back.
uint64_t HeardOnServer(const StoreState& s) {
  return s.heard.changes.load(std::memory_order_acquire) + (s.server ? s.server->reconnects() : 0);
}

// Drops the kept answers when the store file's folder reported a change, or another connection
// changed the database (with the state locked).
void LookForChanges(StoreState& s) {
  if (s.cache && s.server) {
    const uint64_t heard = HeardOnServer(s);
    if (heard != s.cacheHeard) {
      s.cache->clear();
      s.cacheHeard = heard;
    }
    return;
  }
  if (!s.cache || s.folderChanges == nullptr || WaitForSingleObject(s.folderChanges, 0) != WAIT_OBJECT_0) return;
  s.cache->clear();
  if (!FindNextChangeNotification(s.folderChanges)) DropCache(s);  // the folder went away
}

void EmptyLogAtExit() {
  StoreState& s = State();
  std::unique_lock lock(s.mutex, std::try_to_lock);
  if (lock.owns_lock() && s.db.lite != nullptr) EmptyLog(s.db.lite);
}

// Closes the store in use (with the state locked).
void CloseStore(StoreState& s) {
  CloseConnection(s.db.lite);
  s.server.reset();
  s.db = Db{};
  s.onServer.store(false, std::memory_order_release);
}

// Makes the PostgreSQL database at uri the process's store; with `reset`, emptied first.
bool InstallServer(const std::string& uri, bool reset, std::string* error) {
  StoreState& s = State();
  std::lock_guard lock(s.mutex);
  // The listening connection of the store in use is ended before the new one listens.
  CloseStore(s);
  ++s.generation;
  DropCache(s);
  s.folder.clear();
  s.stamp.fetch_add(1, std::memory_order_release);
  auto fill = [](PgConnection& c) {
    Db connection{nullptr, &c};
    return FillBuiltinForms(&connection);
  };
  s.server = PgConnection::Open(uri, reset, &s.heard, fill, error);
  if (!s.server) return false;
  s.db = Db{nullptr, s.server.get()};
  s.onServer.store(true, std::memory_order_release);
  s.cache = std::make_unique<StoreCache>();
  s.cacheChanges = s.db.totalChanges();
  s.cacheHeard = HeardOnServer(s);
  s.stampChanges = s.db.totalChanges();
  return true;
}

// Makes the store at target the process's store. With keepOpenStore, a store that another thread
// opened meanwhile is kept and the new connection dropped.
bool Install(const std::string& target, bool createFolders, std::string* error, bool keepOpenStore = false) {
  std::string ignored;
  if (!error) error = &ignored;
  const bool memory = target == ":memory:";
  if (target.empty()) {
    *error = "no spooler store path given";
    return false;
  }
  if (IsServerStore(target)) return InstallServer(target, false, error);
  if (!memory && createFolders && !MakeFolders(target, error)) return false;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(target.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    *error = "cannot open the spooler store " + target + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return false;
  }
  // A store this user may only read is opened as it is: what reads it works, what would change it
  // is refused by the store (attempt to write a readonly database).
  const bool readOnly = !memory && sqlite3_db_readonly(db, "main") == 1;
  if (readOnly && !PrepareReadOnly(db, error)) {
    // In a folder this user cannot write either, the store's shared-memory file cannot be made:
    // the file is then read as it stands, without the changes its writers have not yet folded in.
    CloseConnection(db);
    db = nullptr;
    std::string uri = "file:";
    for (const char c : target) {
      if (c == '%') uri += "%25";
      else if (c == '?') uri += "%3f";
      else if (c == '#') uri += "%23";
      else uri += c;
    }
    uri += "?immutable=1";
    const int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      *error = "cannot open the spooler store " + target + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close(db);
      return false;
    }
  }
  if (!(readOnly ? PrepareReadOnly(db, error) : Prepare(db, error))) {
    *error = target + ": " + *error;
    CloseConnection(db);
    return false;
  }
  StoreState& s = State();
  std::lock_guard lock(s.mutex);
  if ((s.db.lite || s.db.pg) && keepOpenStore) {
    CloseConnection(db);
    return true;
  }
  CloseStore(s);
  s.db = Db{db};
  ++s.generation;
  StartCache(s, target, memory);
  s.stampChanges = s.db.totalChanges();
  s.stamp.fetch_add(1, std::memory_order_release);
  // A process that ends with its store open leaves the log emptied too (registered after the
  // platform's handles were first used, so it runs before they are gone).
  static bool atExit = false;
  if (!memory && !atExit) atExit = std::atexit(EmptyLogAtExit) == 0;
  return true;
}

}  // namespace

bool Fail(DWORD code, std::string message) {
  // An information level or a kind of job the spooler does not implement: said on the debug output.
  if (code == ERROR_INVALID_LEVEL || code == ERROR_NOT_SUPPORTED)
    OutputDebugStringA(("thermalui platform: spooler: " + message + "\n").c_str());
  SetLastError(code);
  Failure& f = t_failure;
  f.kind = Failure::Kind::Message;
  f.message = std::move(message);
  return false;
}

bool FailSmallBuffer(uint64_t given, uint64_t needed) {
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  Failure& f = t_failure;
  f.kind = Failure::Kind::SmallBuffer;
  f.given = given;
  f.needed = needed;
  return false;
}

bool FailNoValue(std::string_view printer, std::string_view value) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  Failure& f = t_failure;
  f.kind = Failure::Kind::NoValue;
  f.printer.assign(printer);
  f.value.assign(value);
  return false;
}

bool RefuseChanged(std::string message) {
  if (t_together.depth > 0) t_together.failed = true;
  return Fail(ERROR_CHANGED_SINCE_READ, std::move(message));
}

bool StoreFail(Db* db, std::string_view what) {
  if (t_together.depth > 0) t_together.failed = true;
  const std::string where = db->pg ? " " + db->pg->name() : std::string();
  return Fail(ERROR_WRITE_FAULT, "spooler store" + where + ": " + std::string(what) + ": " + db->message());
}

StoreLock::StoreLock() {
  StoreState& s = State();
  lock_ = std::unique_lock(s.mutex);
  if (!s.db.lite && !s.db.pg) {
    lock_.unlock();
    std::string error;
    if (!Install(SpoolerDefaultStorePath(), true, &error, true)) {
      Fail(ERROR_OPEN_FAILED, error);
      return;
    }
    lock_.lock();
    if (!s.db.lite && !s.db.pg) {  // closed again by another thread meanwhile
      Fail(ERROR_OPEN_FAILED, "the spooler store was closed");
      return;
    }
  }
  if (s.server && s.depth == 0) {
    // A connection lost since the last command is made again (never inside changes applied
    // together, which it would end); what was kept may be out of date.
    const uint64_t reconnects = s.server->reconnects();
    std::string error;
    if (!s.server->Usable(&error)) {
      Fail(ERROR_OPEN_FAILED, "spooler store " + error);
      return;
    }
    if (s.server->reconnects() != reconnects) s.stamp.fetch_add(1, std::memory_order_release);
  }
  db_ = &s.db;
  ++s.depth;
  generation_ = s.generation;
  LookForChanges(s);
}

StoreLock::~StoreLock() {
  if (db_ == nullptr) return;
  StoreState& s = State();
  --s.depth;
  const sqlite3_int64 changes = db_->totalChanges();
  if (changes == s.stampChanges) return;
  s.stampChanges = changes;
  s.stamp.fetch_add(1, std::memory_order_release);
}

void NoteSpoolerChange() { State().stamp.fetch_add(1, std::memory_order_release); }

StoreCache* StoreLock::cache() const {
  StoreState& s = State();
  if (db_ == nullptr || !s.cache) return nullptr;
  // Without a channel that tells of other hosts' changes, every call looks.
  if (s.server && !s.heard.listening.load(std::memory_order_acquire)) return nullptr;
  const sqlite3_int64 changes = db_->totalChanges();
  if (changes != s.cacheChanges) {
    s.cache->clear();
    s.cacheChanges = changes;
  }
  return s.cache.get();
}

int64_t Db::changes() const { return pg ? pg->changes() : sqlite3_changes64(lite); }

int64_t Db::totalChanges() const { return pg ? pg->totalChanges() : sqlite3_total_changes64(lite); }

std::string Db::message() const { return pg ? pg->message() : sqlite3_errmsg(lite); }

bool Db::inTransaction() const { return pg ? pg->inTransaction() : sqlite3_get_autocommit(lite) == 0; }

bool Db::exec(const char* sql) {
  return pg ? pg->Exec(sql) : sqlite3_exec(lite, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

Stmt::Stmt(Db* db, const char* sql) : db_(db) {
  if (db->pg) {
    pg_ = std::make_unique<PgQuery>();
    pg_->sql = sql;
    return;
  }
  stmt_ = TakeStatement(db->lite, sql);
  if (stmt_) return;
  // Only the statement's own text is kept: a statement prepared from a longer string would be put
  // back under the shorter text it compiled.
  const char* tail = nullptr;
  if (sqlite3_prepare_v3(db->lite, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, &tail) != SQLITE_OK) {
    stmt_ = nullptr;
  } else if (stmt_ && tail && *tail) {
    reusable_ = false;
  }
}

Stmt::~Stmt() {
  if (stmt_ && reusable_)
    PutBackStatement(db_->lite, stmt_);
  else
    sqlite3_finalize(stmt_);
}

namespace {
void PgBind(PgQuery& q, int index, std::string_view value, int kind) {
  const auto i = static_cast<size_t>(index - 1);
  if (q.values.size() <= i) {
    q.values.resize(i + 1);
    q.set.resize(i + 1, 0);
  }
  q.values[i].assign(value);
  q.set[i] = kind;
}
}  // namespace

Stmt& Stmt::bind(int index, int64_t value) {
  if (pg_) PgBind(*pg_, index, std::to_string(value), 1);
  if (stmt_) sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Stmt& Stmt::bind(int index, std::string_view text) {
  if (pg_) PgBind(*pg_, index, text, 1);
  if (stmt_) sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Stmt& Stmt::bindBlob(int index, const void* data, size_t size) {
  if (pg_) PgBind(*pg_, index, std::string_view(static_cast<const char*>(data), data ? size : 0), 2);
  if (!stmt_) return *this;
  if (size == 0)
    sqlite3_bind_zeroblob(stmt_, index, 0);
  else
    sqlite3_bind_blob(stmt_, index, data, static_cast<int>(size), SQLITE_TRANSIENT);
  return *this;
}

int Stmt::step() {
  if (pg_) {
    const bool first = !ran_;
    ran_ = true;
    return first ? db_->pg->Run(*pg_) : db_->pg->Next(*pg_);
  }
  return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR;
}

int64_t Stmt::integer(int column) const {
  if (pg_) {
    const std::string_view text = PgColumnText(*pg_, column);
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
  }
  return sqlite3_column_int64(stmt_, column);
}

std::string Stmt::text(int column) const {
  if (pg_) return std::string(PgColumnText(*pg_, column));
  const auto* p = sqlite3_column_text(stmt_, column);
  return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
           : std::string();
}

std::string_view Stmt::blob(int column) const {
  if (pg_) return PgColumnBytes(*pg_, column);
  const void* p = sqlite3_column_blob(stmt_, column);
  const int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

// On PostgreSQL the rows a transaction changes are locked until it ends, so BEGIN is enough;
// SQLite takes the store's write lock at once.
Transaction::Transaction(Db* db) : db_(db), nested_(db->inTransaction()) {
  begun_ = db->exec(nested_ ? "SAVEPOINT tu_nested" : db->pg ? "BEGIN" : "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
  if (!begun_ || done_) return;
  db_->exec(nested_ ? "ROLLBACK TO tu_nested; RELEASE tu_nested" : "ROLLBACK");
}

bool Transaction::commit() {
  if (!begun_ || done_) return false;
  done_ = db_->exec(nested_ ? "RELEASE tu_nested" : "COMMIT");
  return done_;
}

}  // namespace thermalui::spooler

using namespace thermalui::spooler;

std::string SpoolerDefaultStorePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (xdg && xdg[0] == '/') {  // relative values are to be ignored
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] ? home : "") + "/.local/share";
  }
  return base + "/thermalui/spooler.db";
}

std::string SpoolerStoreShownName(const std::string& store) {
  return IsServerStore(store) ? ServerName(store) : store;
}

bool SpoolerIsServerStore(const std::string& store) { return IsServerStore(store); }

bool SpoolerOpenStore(const std::string& pathOrMemory, std::string* error) {
  const bool isDefault = pathOrMemory == SpoolerDefaultStorePath();
  std::string message;
  if (Install(pathOrMemory, isDefault, &message)) return true;
  if (error) *error = message;
  return Fail(ERROR_OPEN_FAILED, message);
}

void SpoolerCloseStore() {
  StoreState& s = State();
  std::lock_guard lock(s.mutex);
  CloseStore(s);
  ++s.generation;
  DropCache(s);
  s.folder.clear();
  s.stamp.fetch_add(1, std::memory_order_release);
}

void SpoolerDropKeptAnswers() {
  StoreState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.cache) s.cache->clear();
  s.stamp.fetch_add(1, std::memory_order_release);
}

extern "C" ULONGLONG SpoolerChangeStamp(void) {
  StoreState& s = State();
  // A PostgreSQL store's changes by other connections are counted as they are heard; while none
  // can be heard, every call counts as a change.
  if (s.onServer.load(std::memory_order_acquire) && !s.heard.listening.load(std::memory_order_acquire))
    return s.stamp.fetch_add(1, std::memory_order_acq_rel) + 1 + s.heard.changes.load(std::memory_order_acquire);
  return s.stamp.load(std::memory_order_acquire) + s.heard.changes.load(std::memory_order_acquire);
}

extern "C" BOOL SpoolerStoreFolder(LPWSTR folder, DWORD size) {
  if (folder == nullptr || size == 0) return FALSE;
  StoreState& s = State();
  std::lock_guard lock(s.mutex);
  if ((!s.db.lite && !s.db.pg) || s.folder.size() >= size) return FALSE;
  std::copy(s.folder.begin(), s.folder.end(), folder);
  folder[s.folder.size()] = u'\0';
  return TRUE;
}

bool SpoolerApplyTogether(const std::function<bool()>& apply, std::string* error) {
  Together& t = t_together;
  if (t.depth > 0) return apply();  // already inside the outer one
  // The store stays this thread's until the changes are kept or dropped.
  StoreLock store;
  if (!store) {
    if (error) *error = SpoolerLastFailureMessage();
    return false;
  }
  Transaction tx(store.db());
  if (!tx.begun()) {
    StoreFail(store.db(), "beginning the changes");
    if (error) *error = SpoolerLastFailureMessage();
    return false;
  }
  t = Together{1, false};
  t_failure.kind = Failure::Kind::Message;  // what fails from here on is the reason
  t_failure.message.clear();
  const bool applied = apply();
  const bool failed = t.failed;
  t = Together{};
  if (applied && !failed && tx.commit()) return true;
  if (applied && !failed) StoreFail(store.db(), "keeping the changes");
  if (!failed && !applied && (t_failure.kind != Failure::Kind::Message || t_failure.message.empty()))
    Fail(ERROR_WRITE_FAULT, "the changes were not complete");
  const std::string message = SpoolerLastFailureMessage();
  // What was read meanwhile may be of rows that are now taken back.
  if (StoreCache* cache = store.cache()) cache->clear();
  Fail(GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_WRITE_FAULT, message);
  if (error) *error = message;
  return false;
}

void SpoolerSetLastFailure(uint32_t code, const std::string& message) { Fail(code, message); }

bool SpoolerResetMemoryStore(std::string* error) {
  // The tests of the store run once more on a PostgreSQL database named here, emptied each time.
  const char* server = std::getenv("THERMALUI_TEST_STORE");
  if (server == nullptr || !IsServerStore(server)) return SpoolerOpenStore(":memory:", error);
  std::string message;
  if (InstallServer(server, true, &message)) return true;
  if (error) *error = message;
  return Fail(ERROR_OPEN_FAILED, message);
}

std::string SpoolerLastFailureMessage() {
  const Failure& f = t_failure;
  switch (f.kind) {
    case Failure::Kind::SmallBuffer:
      return "the buffer of " + std::to_string(f.given) + " bytes is too small: " + std::to_string(f.needed) +
             " bytes are needed";
    case Failure::Kind::NoValue:
      return "printer \"" + f.printer + "\" has no value \"" + f.value + "\"";
    case Failure::Kind::Message:
      break;
  }
  return f.message;
}
