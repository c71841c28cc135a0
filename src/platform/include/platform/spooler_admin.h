// Management of the spooler for the host and the tests: which store the process uses, the
// printers in it with their driver information, port and stored device mode, the connect
// timeout of network ports, and the message of the last failure. Texts are UTF-8.
//
// A process chooses its store before the first spooler call; without a choice the first call
// opens the default file store (SpoolerDefaultStorePath()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SpoolerPrinterConfig {
  std::string name;
  // "file:/absolute/path" (the job bytes are appended to the file), "socket://HOST:PORT" (a
  // network printer, usually port 9100) or empty (no port: jobs fail).
  std::string port;
  std::string driverName;
  std::string driverPath;   // the rendering driver module, as a Windows path (Z:\...)
  std::string dataFile;     // the printer database
  std::string configFile;   // the user-interface module
  std::string helpFile;     // may be empty
  std::vector<uint8_t> devMode;  // stored device mode; empty for none
  uint32_t attributes = 0;
};

// $XDG_DATA_HOME/thermalui/spooler.db, else ~/.local/share/thermalui/spooler.db.
std::string SpoolerDefaultStorePath();

// Opens (creating when missing) the store at path, or a fresh private in-memory store for
// ":memory:", or the PostgreSQL database a postgresql:// (or postgres://) URI names (its tables
// created or brought up to date), and makes it the process's store. Open printer handles of an
// earlier store become invalid. The default path's folders are created; for any other path the
// folder must exist.
bool SpoolerOpenStore(const std::string& pathOrMemory, std::string* error);
// Drops what the process keeps of the store's answers, as a change by another host does (for the
// benchmarks of the first query after one).
void SpoolerDropKeptAnswers();
// Whether a store name is a PostgreSQL URI, and the name as it may be shown or logged: a file's
// path, or a database's [user@]host:port/database (never its password).
bool SpoolerIsServerStore(const std::string& store);
std::string SpoolerStoreShownName(const std::string& store);
// Closes the process's store; the next spooler call opens the default file store again.
void SpoolerCloseStore();
// A fresh, empty in-memory store with only the built-in forms (for tests). With
// THERMALUI_TEST_STORE set to a PostgreSQL URI, that database is emptied and used instead, so that
// the tests of the store run on both back ends.
bool SpoolerResetMemoryStore(std::string* error);

// A printer name is UTF-8 without control characters (C0, DEL, C1), commas or backslashes, and at
// most 220 UTF-16 characters long. False with the reason in *error, where what cannot be shown on
// a line is written as \xNN.
bool SpoolerCheckPrinterName(const std::string& name, std::string* error);
bool SpoolerAddPrinter(const SpoolerPrinterConfig& printer, std::string* error);
// Removes the printer with its per-printer values. Forms it added stay in the forms database.
bool SpoolerRemovePrinter(const std::string& name, std::string* error);
bool SpoolerListPrinters(std::vector<std::string>* names, std::string* error);
bool SpoolerSetDriverInfo(const std::string& printer, const std::string& driverName, const std::string& driverPath,
                          const std::string& dataFile, const std::string& helpFile, const std::string& configFile,
                          std::string* error);
bool SpoolerSetPort(const std::string& printer, const std::string& port, std::string* error);
// size 0 removes the stored device mode. Otherwise the record must be whole: its dmSize plus
// dmDriverExtra equal to size.
bool SpoolerSetDevMode(const std::string& printer, const void* devMode, size_t size, std::string* error);
// Whether `size` bytes hold a whole device mode: its fixed fields up to dmFields, and exactly the
// dmSize + dmDriverExtra bytes it claims. GetPrinterW hands a stored device mode out only when it
// is whole. False with the reason in *why (may be null).
bool SpoolerDevModeIsWhole(const void* devMode, size_t size, std::string* why);
// Stores the device mode through an open printer handle (the one a sheet was opened with): refused
// with ERROR_CHANGED_SINCE_READ, storing nothing, when someone else stored the printer's device mode
// after the handle was opened (or after it last stored one). Checked as SpoolerSetDevMode checks.
bool SpoolerSetDevModeFor(void* printerHandle, const void* devMode, size_t size, std::string* error);
bool SpoolerGetPrinterSummary(const std::string& printer, SpoolerPrinterConfig* out, std::string* error);

// Runs apply() with every change the calling thread makes to the store meanwhile in one
// transaction: all are kept when apply() returns true and none of them failed, else none is. Other
// threads wait for the store until it ends; inside another one it simply runs apply(). False when
// nothing was kept, with the reason in *error (may be null) and as the thread's last failure.
bool SpoolerApplyTogether(const std::function<bool()>& apply, std::string* error);

// Makes `message` the calling thread's last spooler failure (last error `code`): for the property
// sheet service, which reports why a sheet's results were not stored after the sheet has been
// cleaned up (clean-up may meet failures of its own on the way).
void SpoolerSetLastFailure(uint32_t code, const std::string& message);

// How long a socket:// port may take to accept the connection and each write (default 5000 ms).
void SpoolerSetConnectTimeoutMs(int milliseconds);

// The readable message of the calling thread's last failed spooler call (Windows-shaped or
// admin), naming the printer, value, form or port it concerned.
std::string SpoolerLastFailureMessage();
