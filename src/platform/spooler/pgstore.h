// The spooler store on a PostgreSQL server: one connection for the spooler's statements and one
// that listens for the changes other connections commit, so that what the process keeps is dropped
// when another host changes the store, without asking the server on every call.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace thermalui::spooler {

// Whether a store name is a PostgreSQL connection URI (postgresql://… or postgres://…).
bool IsServerStore(std::string_view target);
// The server and database of a connection URI as shown to people: [user@]host:port/database,
// never the password.
std::string ServerName(const std::string& uri);

// What the listening connection tells the rest of the process; lives as long as the process.
struct PgHeard {
  std::atomic<uint64_t> changes{0};  // counts notifications of other connections' changes
  std::atomic<bool> listening{false};  // false: nothing may be kept (every call looks)
  std::atomic<int> ownPid{0};         // the statement connection's server process (its own changes)
};

class PgListener;

// One query's parameters and result.
struct PgQuery {
  std::string sql;  // with $1, $2, … for the spooler's ? placeholders
  std::vector<std::string> values;
  std::vector<int> set;      // 0 NULL, 1 text, 2 bytes
  void* result = nullptr;    // PGresult
  int row = -1;
  std::vector<std::string> bytes;  // decoded bytea columns of the current row
  ~PgQuery();
};

class PgConnection {
 public:
  // Connects, creates or migrates the schema (with `reset`: empties the store), calls `fill` to add
  // what every store holds, all in one transaction, and starts listening; null with *error set on
  // failure.
  static std::unique_ptr<PgConnection> Open(const std::string& uri, bool reset, PgHeard* heard,
                                            const std::function<bool(PgConnection&)>& fill, std::string* error);
  ~PgConnection();
  const std::string& name() const { return name_; }
  // Whether the connection is usable; when it was lost, connects again (once per call). False with
  // *error set when the server cannot be reached.
  bool Usable(std::string* error);
  bool inTransaction() const;
  // A statement without parameters or result.
  bool Exec(const char* sql);
  // Runs a query: SQLITE_ROW for a first row, SQLITE_DONE, SQLITE_CONSTRAINT_UNIQUE or SQLITE_ERROR.
  int Run(PgQuery& q);
  int Next(PgQuery& q);  // the next row
  int64_t changes() const { return changes_; }
  int64_t totalChanges() const { return totalChanges_; }
  const std::string& message() const { return message_; }
  // Counts reconnections: what was kept before one may be out of date.
  uint64_t reconnects() const { return reconnects_; }

 private:
  PgConnection() = default;
  bool Connect(std::string* error);
  void Disconnect();
  void SetMessage(const void* result);
  std::string uri_, name_;
  void* conn_ = nullptr;  // PGconn
  PgHeard* heard_ = nullptr;
  std::unique_ptr<PgListener> listener_;
  std::unordered_map<std::string, std::string> prepared_;  // statement texts and their names here
  int64_t changes_ = 0, totalChanges_ = 0;
  uint64_t reconnects_ = 0;
  std::string message_;
};

// The current row's columns of a query run on the server: bytes (bytea decoded), text, NULL.
std::string_view PgColumnBytes(const PgQuery& q, int column);
std::string_view PgColumnText(const PgQuery& q, int column);

}  // namespace thermalui::spooler
