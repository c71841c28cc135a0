// Management of printers for the host and the tests (platform/spooler_admin.h).
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "spooler_internal.h"
#include "platform/core.h"
#include "platform/spooler_admin.h"

namespace thermalui::spooler {
namespace {

// The message is copied into the caller's string before it is moved into Fail, since both need it;
// the caller may pass null to skip the copy.
bool AdminFail(std::string* error, DWORD code, std::string message) {
  if (error) *error = message;
  return Fail(code, std::move(message));
}

// StoreFail records the store's failure first, so the message read back afterwards is the one it
// set; the result is always false.
bool AdminStoreFail(std::string* error, Db* db, const std::string& what) {
  StoreFail(db, what);
  if (error) *error = SpoolerLastFailureMessage();
  return false;
}

// Length of the well-formed UTF-8 sequence at s[i] with its code point, or 0 when it is not one
// (a stray byte, a cut or overlong sequence, a surrogate, beyond U+10FFFF).
size_t Utf8Sequence(std::string_view s, size_t i, char32_t* cp) {
  // Bytes are read as unsigned so the comparisons below with 0x80 and the masks behave alike
  // whether char is signed or not.
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char lead = b(0);
  size_t n = 0;
  char32_t v = 0, least = 0;
  if (lead < 0x80) return *cp = lead, 1;
  // The lead byte sets the length (110xxxxx two, 1110xxxx three, 11110xxx four); continuation
  // bytes and leads from 0xF8 up fall to return 0. least is the smallest code point that needs
  // this length.
  if ((lead & 0xE0) == 0xC0) n = 2, v = lead & 0x1F, least = 0x80;
  else if ((lead & 0xF0) == 0xE0) n = 3, v = lead & 0x0F, least = 0x800;
  else if ((lead & 0xF8) == 0xF0) n = 4, v = lead & 0x07, least = 0x10000;
  else return 0;
  // A lead byte whose sequence would run past the end is rejected before any continuation byte is
  // read.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b(k) & 0x3F);
  }
  // Overlong, surrogate and out-of-range values are refused: C0 80 decodes to 0, below 0x80; ED A0
  // 80 is 0xD800; F4 90 80 80 is 0x110000.
  if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  return *cp = v, n;
}

// C0 controls, DEL and the C1 range, checked on code points; in UTF-8, U+0085 is the two bytes C2
// 85.
bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// The name as it can be shown on one line: control characters and bytes that are not UTF-8 as \xNN.
std::string Shown(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(name, i, &cp);
    // Well-formed printable sequences are copied unchanged.
    if (n != 0 && !IsControl(cp)) {
      out.append(name.substr(i, n));
      i += n;
      continue;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    // A malformed byte is escaped alone, and the scan picks up again at the next byte; a control
    // character is escaped byte by byte, so a tab shows as \x09 and U+0085 as \xC2\x85.
    for (size_t k = 0; k < (n == 0 ? 1 : n); ++k, ++i) {
      const auto c = static_cast<unsigned char>(name[i]);
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool CheckName(const std::string& name, std::string* error) {
  // The empty name is rejected before the scan.
  if (name.empty()) return AdminFail(error, ERROR_INVALID_PRINTER_NAME, "a printer needs a name");
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    const size_t n = Utf8Sequence(name, i, &cp);
    // The position is 1-based: for "a" followed by 0xFF, byte 2 is reported.
    if (n == 0)
      return AdminFail(error, ERROR_INVALID_PRINTER_NAME,
                       "printer name \"" + Shown(name) + "\" is not valid UTF-8 (byte " + std::to_string(i + 1) + ")");
    if (IsControl(cp))
      return AdminFail(error, ERROR_INVALID_PRINTER_NAME,
                       "printer name \"" + Shown(name) + "\" is not valid: it holds a control character");
    i += n;
  }
  // The length limit counts the elements of WideFromUtf8's result, not UTF-8 bytes. The raw name
  // is fine in this message because the scan above passed it.
  if (name.find_first_of(",\\") != std::string::npos || WideFromUtf8(name).size() > 220)
    return AdminFail(error, ERROR_INVALID_PRINTER_NAME,
                     "printer name \"" + name + "\" is not valid: at most 220 characters, no ',' or '\\'");
  return true;
}

bool CheckPort(const std::string& printer, const std::string& port, std::string* error) {
  PortSpec spec;
  std::string message;
  // Only ParsePort's verdict and message are used; the parsed spec is discarded.
  if (ParsePort(port, &spec, &message)) return true;
  return AdminFail(error, ERROR_INVALID_PARAMETER, "printer \"" + printer + "\": " + message);
}

bool CheckDevMode(const std::string& printer, const void* devMode, size_t size, std::string* error) {
  std::string why;
  // Size 0 means no device mode and is accepted unchecked.
  if (size == 0 || DevModeIsWhole(devMode, size, &why)) return true;
  return AdminFail(error, ERROR_INVALID_PARAMETER, "printer \"" + printer + "\": " + why);
}

// Runs one UPDATE of a printer's columns; fails clearly when the printer does not exist.
bool UpdatePrinter(const std::string& printer, const char* sql, const std::function<void(Stmt&)>& bind,
                   std::string* error) {
  // The store stays locked until the update has run and its change count has been read.
  StoreLock store;
  if (!store) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  Stmt q(store.db(), sql);
  // The callback binds every parameter; the callers below bind the printer name last, to the WHERE
  // clause.
  bind(q);
  if (q.step() != SQLITE_DONE) return AdminStoreFail(error, store.db(), "changing printer \"" + printer + "\"");
  // A successful UPDATE that matched no row means the name is unknown, reported apart from store
  // errors.
  if (store.db()->changes() == 0)
    return AdminFail(error, ERROR_INVALID_PRINTER_NAME, "there is no printer \"" + printer + "\"");
  return true;
}

}  // namespace
}  // namespace thermalui::spooler

using namespace thermalui::spooler;

bool SpoolerCheckPrinterName(const std::string& name, std::string* error) { return CheckName(name, error); }

bool SpoolerAddPrinter(const SpoolerPrinterConfig& p, std::string* error) {
  // Every check runs before the store is locked, so bad input changes nothing; the first failure's
  // message is the one returned.
  if (!CheckName(p.name, error) || !CheckPort(p.name, p.port, error) ||
      !CheckDevMode(p.name, p.devMode.data(), p.devMode.size(), error))
    return false;
  StoreLock store;
  if (!store) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  // A savepoint inside changes applied together: a name taken already leaves them usable.
  Transaction tx(store.db());
  if (!tx.begun()) return AdminStoreFail(error, store.db(), "adding printer \"" + p.name + "\"");
  Stmt q(store.db(),
         "INSERT INTO printers(name, port, driver_name, driver_path, data_file, config_file, help_file, devmode, "
         "attributes) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // Parameter 8 is bound only for a non-empty device mode; an unbound SQLite parameter is NULL, so
  // the column stays NULL.
  q.bind(1, p.name).bind(2, p.port).bind(3, p.driverName).bind(4, p.driverPath).bind(5, p.dataFile);
  q.bind(6, p.configFile).bind(7, p.helpFile).bind(9, int64_t{p.attributes});
  if (!p.devMode.empty()) q.bindBlob(8, p.devMode.data(), p.devMode.size());
  const int rc = q.step();
  // A duplicate name ends the insert before commit, with its own error code.
  if (rc == SQLITE_CONSTRAINT_UNIQUE)
    return AdminFail(error, ERROR_PRINTER_ALREADY_EXISTS, "printer \"" + p.name + "\" already exists");
  if (rc != SQLITE_DONE || !tx.commit()) return AdminStoreFail(error, store.db(), "adding printer \"" + p.name + "\"");
  return true;
}

// The values go first: their subquery finds the printer's id by name, which finds nothing once the
// printer row is gone.
bool SpoolerRemovePrinter(const std::string& name, std::string* error) {
  StoreLock store;
  if (!store) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  Transaction tx(store.db());
  Stmt values(store.db(), "DELETE FROM printer_values WHERE printer_id IN (SELECT id FROM printers WHERE name = ?)");
  values.bind(1, name);
  Stmt printer(store.db(), "DELETE FROM printers WHERE name = ?");
  printer.bind(1, name);
  // Both statements run only if the transaction began (the || short-circuits).
  if (!tx.begun() || values.step() != SQLITE_DONE || printer.step() != SQLITE_DONE)
    return AdminStoreFail(error, store.db(), "removing printer \"" + name + "\"");
  // changes() counts the last statement, the printers DELETE, so an unknown name is reported and
  // nothing is committed.
  if (store.db()->changes() == 0)
    return AdminFail(error, ERROR_INVALID_PRINTER_NAME, "there is no printer \"" + name + "\"");
  if (!tx.commit()) return AdminStoreFail(error, store.db(), "removing printer \"" + name + "\"");
  return true;
}

bool SpoolerListPrinters(std::vector<std::string>* names, std::string* error) {
  // names is cleared even when the call fails; a store error partway leaves the names read so far.
  names->clear();
  StoreLock store;
  if (!store) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  Stmt q(store.db(), "SELECT name FROM printers ORDER BY name");
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) names->push_back(q.text(0));
  if (rc != SQLITE_DONE) return AdminStoreFail(error, store.db(), "listing the printers");
  return true;
}

bool SpoolerSetDriverInfo(const std::string& printer, const std::string& driverName, const std::string& driverPath,
                          const std::string& dataFile, const std::string& helpFile, const std::string& configFile,
                          std::string* error) {
  // Each setter also raises version by one.
  return UpdatePrinter(
      printer,
      "UPDATE printers SET driver_name = ?, driver_path = ?, data_file = ?, help_file = ?, config_file = ?, "
      "version = version + 1 WHERE name = ?",
      [&](Stmt& q) {
        q.bind(1, driverName).bind(2, driverPath).bind(3, dataFile).bind(4, helpFile).bind(5, configFile);
        q.bind(6, printer);
      },
      error);
}

bool SpoolerSetPort(const std::string& printer, const std::string& port, std::string* error) {
  // The port is checked before the store is touched.
  return CheckPort(printer, port, error) &&
         UpdatePrinter(printer, "UPDATE printers SET port = ?, version = version + 1 WHERE name = ?",
                       [&](Stmt& q) { q.bind(1, port).bind(2, printer); }, error);
}

bool SpoolerSetDevMode(const std::string& printer, const void* devMode, size_t size, std::string* error) {
  return CheckDevMode(printer, devMode, size, error) &&
         UpdatePrinter(printer, "UPDATE printers SET devmode = ?, version = version + 1, devmode_version = version + 1 "
                         "WHERE name = ?",
                       [&](Stmt& q) {
                         // With size 0 the blob is left unbound, so devmode becomes NULL, clearing
                         // the stored device mode.
                         if (size > 0) q.bindBlob(1, devMode, size);
                         q.bind(2, printer);
                       },
                       error);
}

bool SpoolerDevModeIsWhole(const void* devMode, size_t size, std::string* why) {
  return DevModeIsWhole(devMode, size, why);
}

bool SpoolerSetDevModeFor(void* printer, const void* devMode, size_t size, std::string* error) {
  // On failure LookUpHandle has already set the last error and message that are passed on.
  auto handle = LookUpHandle(static_cast<HANDLE>(printer));
  if (!handle) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  if (!CheckDevMode(handle->name, devMode, size, error)) return false;
  StoreLock store;
  if (!store) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  // A handle opened under an earlier store generation is refused.
  if (handle->generation != store.generation())
    return AdminFail(error, ERROR_INVALID_HANDLE, "the handle of printer \"" + handle->name + "\" belongs to a closed store");
  // Stored only if nobody else stored a device mode after the handle was opened or last stored
  // one: the database compares.
  Stmt q(store.db(),
         "UPDATE printers SET devmode = ?, version = version + 1, devmode_version = version + 1 "
         "WHERE id = ? AND devmode_version <= ? RETURNING version");
  if (size > 0) q.bindBlob(1, devMode, size);
  // The comparison is against the later of opened and storedDevMode. Example: opened at 5 with
  // devmode_version 5, the update sets version and devmode_version to 6 and RETURNING gives 6,
  // stored as storedDevMode; a later store by this handle passes 6 <= 6. If another writer had set
  // 7, 7 <= 6 fails and no row comes back.
  q.bind(2, handle->printerId).bind(3, std::max(handle->opened, handle->storedDevMode));
  const int rc = q.step();
  // A row means it was stored; a further step finishes the statement, and only DONE then counts as
  // success.
  if (rc == SQLITE_ROW) {
    handle->storedDevMode = q.integer(0);
    if (q.step() == SQLITE_DONE) return true;
  }
  if (rc != SQLITE_DONE) return AdminStoreFail(error, store.db(), "storing the settings of printer \"" + handle->name + "\"");
  // No row was updated: the printer is read again to tell a removed printer from one whose device
  // mode changed.
  PrinterRecord p;
  bool storeError = false;
  if (!FindPrinterById(store.db(), handle->printerId, &p, &storeError)) {
    if (storeError) return AdminStoreFail(error, store.db(), "reading printer \"" + handle->name + "\"");
    return AdminFail(error, ERROR_INVALID_PRINTER_NAME, "printer \"" + handle->name + "\" has been removed");
  }
  return AdminFail(error, ERROR_CHANGED_SINCE_READ, ChangedMeanwhile(handle->name, "the printing preferences were"));
}

bool SpoolerGetPrinterSummary(const std::string& printer, SpoolerPrinterConfig* out, std::string* error) {
  StoreLock store;
  if (!store) return AdminFail(error, GetLastError(), SpoolerLastFailureMessage());
  PrinterRecord p;
  bool storeError = false;
  if (!FindPrinterByName(store.db(), printer, &p, &storeError)) {
    if (storeError) return AdminStoreFail(error, store.db(), "reading printer \"" + printer + "\"");
    return AdminFail(error, ERROR_INVALID_PRINTER_NAME, "there is no printer \"" + printer + "\"");
  }
  *out = SpoolerPrinterConfig{p.name,       p.port,     p.driverName,
                              p.driverPath, p.dataFile, p.configFile,
                              p.helpFile,   std::vector<uint8_t>(p.devMode.begin(), p.devMode.end()),
                              p.attributes};
  return true;
}
