// Tampered store contents: the input gives the columns of a printer's row in the spooler's store
// and its per-printer values, written into the store file behind the spooler's back; then the
// commands that read them run: the printer list and details, a capability, the default device
// mode, a job check, the document settings through the sheet, and the printer properties closed
// with OK (which store every device value).
//
// Input: parts split at lines "%%COLUMN" (name, port, driver_name, driver_path, data_file,
// config_file, help_file, devmode, attributes) and "%%value NAME" (the first byte is the type, the
// rest the data). A column left out keeps the good value of the sample printer. A path column
// "@N" names a prepared file: @0 the sample data file, @1 a missing file, @2 a folder, @3 a named
// pipe, @4 an empty file; anything else is taken as it stands.
// Run with -close_fd_mask=3 (scripts/fuzz.sh does) to keep the commands' output quiet.
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include "fuzz_util.h"
#include "sheets.h"
#include "spool.h"
#include "ui_command.h"

namespace {

const std::string kModule = THERMALUI_BINARY_DIR "/lib/libthermalui.so";
const std::filesystem::path kData = THERMALUI_SOURCE_DIR "/samples/printers/TKB300.DAT";

std::string StorePath() { return (fuzz::ScratchDir() / "spooler.db").string(); }

void Setup() {
  fuzz::KeepModulesLoaded();
  std::string error;
  if (!SpoolerOpenStore(StorePath(), &error)) std::abort();
  if (!SpoolerAddPrinter(fuzz::SamplePrinter("Labels", "TKB300", kData), &error)) std::abort();
  std::filesystem::create_directories(fuzz::ScratchDir() / "folder");
  ::mkfifo((fuzz::ScratchDir() / "pipe.DAT").c_str(), 0600);
  fuzz::Put("empty.DAT", "");
  std::ofstream(fuzz::ScratchDir() / "ok.txt") << "on sheet\nok\n";
}

std::string PathColumn(std::string_view text) {
  if (text.size() >= 2 && text[0] == '@') {
    switch (text[1]) {
      case '0': return fuzz::ZPath(kData);
      case '1': return fuzz::ZPath(fuzz::ScratchDir() / "missing.DAT");
      case '2': return fuzz::ZPath(fuzz::ScratchDir() / "folder");
      case '3': return fuzz::ZPath(fuzz::ScratchDir() / "pipe.DAT");
      case '4': return fuzz::ZPath(fuzz::ScratchDir() / "empty.DAT");
    }
  }
  return std::string(text);
}

void Run(sqlite3* db, const std::string& sql, const std::vector<std::string_view>& blobs) {
  sqlite3_stmt* q = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) != SQLITE_OK) std::abort();
  for (size_t i = 0; i < blobs.size(); ++i)
    sqlite3_bind_blob(q, static_cast<int>(i + 1), blobs[i].data(), static_cast<int>(blobs[i].size()), SQLITE_TRANSIENT);
  sqlite3_step(q);  // a value the store's constraints refuse is simply not written
  sqlite3_finalize(q);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  const SpoolerPrinterConfig good = fuzz::SamplePrinter("Labels", "TKB300", kData);
  // The row as the input has it, every column as text or bytes.
  std::map<std::string, std::string> row = {
      {"name", good.name},           {"port", ""},           {"driver_name", good.driverName},
      {"driver_path", good.driverPath}, {"data_file", good.dataFile}, {"config_file", ""},
      {"help_file", ""},             {"devmode", ""},        {"attributes", "0"}};
  std::vector<std::pair<std::string, std::string_view>> values;
  for (const fuzz::Part& part : fuzz::SplitParts(std::string_view(reinterpret_cast<const char*>(data), size))) {
    if (part.name.rfind("value ", 0) == 0) {
      values.emplace_back(part.name.substr(6), part.text);
    } else if (row.count(part.name)) {
      const bool path = part.name == "driver_path" || part.name == "data_file" || part.name == "config_file" ||
                        part.name == "help_file";
      row[part.name] = path ? PathColumn(part.text) : std::string(part.text);
    }
  }
  sqlite3* db = nullptr;
  if (sqlite3_open(StorePath().c_str(), &db) != SQLITE_OK) std::abort();
  sqlite3_busy_timeout(db, 10000);
  Run(db, "DELETE FROM printer_values", {});
  // Texts go in as blobs cast to text: the bytes stand as the input has them, valid UTF-8 or not.
  Run(db,
      "UPDATE printers SET name = CAST(?1 AS TEXT), port = CAST(?2 AS TEXT), driver_name = CAST(?3 AS TEXT), "
      "driver_path = CAST(?4 AS TEXT), data_file = CAST(?5 AS TEXT), config_file = CAST(?6 AS TEXT), "
      "help_file = CAST(?7 AS TEXT), devmode = CASE WHEN length(?8) = 0 THEN NULL ELSE ?8 END, "
      "attributes = CAST(CAST(?9 AS TEXT) AS INTEGER)",
      {row["name"], row["port"], row["driver_name"], row["driver_path"], row["data_file"], row["config_file"],
       row["help_file"], row["devmode"], row["attributes"]});
  for (const auto& [name, bytes] : values) {
    const std::string type = std::to_string(bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]));
    Run(db, "INSERT OR REPLACE INTO printer_values(printer_id, name, type, data) SELECT id, CAST(?1 AS TEXT), " + type +
                ", ?2 FROM printers",
        {name, bytes.empty() ? bytes : bytes.substr(1)});
  }
  sqlite3_close(db);
  std::string error;
  if (!SpoolerOpenStore(StorePath(), &error)) std::abort();  // a fresh connection: nothing kept from before

  const std::string printer = row["name"];
  const std::string out = (fuzz::ScratchDir() / "out.dm").string();
  host::PrinterListCommand();
  host::PrinterShowCommand(printer);
  host::CapsCommand(kModule, printer, "papersize", "", true);
  host::DevmodeDefaultCommand(kModule, printer, out);
  host::CheckJobCommand(kModule, printer, out, 8);
  host::DevmodeEditCommand(kModule, printer, "", {"copies=2"}, out);
  host::UiOptions ui;
  ui.printer = printer;
  ui.sheet = "device";
  ui.script = (fuzz::ScratchDir() / "ok.txt").string();
  host::UiCommand(kModule, ui);
  return 0;
}
