// thermalui db get, int, dump and compare.
#include "commands.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <vector>

#include "driver.h"
#include "host.h"

namespace host {
namespace {

// Loads the driver module, and the rendering driver when a model is asked for (or a driver is
// named), then opens the source.
bool OpenSource(const SourceOptions& opt, DriverModule& module, RenderDriver& driver, Source& source,
                std::string& error) {
  // The module's database reader is needed for every source, so it is opened first; a failure here
  // stops before any driver is loaded.
  if (!OpenModuleDatabase(module, opt.module, error)) return false;
  // The rendering driver is loaded only when the compiled database is read (a model is given) or a
  // driver is named explicitly; a plain INI file needs only the module.
  if ((!opt.model.empty() || !opt.driver.empty()) && !driver.Load(opt.driver, error)) return false;
  // A non-empty model takes priority: when both a model and a file are given, the file is ignored.
  return opt.model.empty() ? source.OpenFile(opt.file, error) : source.OpenModel(opt.model, error);
}

// The largest buffer a read can use: the size is taken as 16 bits.
constexpr DWORD kLargestRead = 0xFFFF;

// Reads one value into a 0xFFFF-byte zeroed buffer and formats it with DisplayValue. `result`
// passes the reader's return value back so callers can tell an empty read from a present one.
std::string ReadForDisplay(const std::string& section, const std::string& key, const Source& source, DWORD& result) {
  std::vector<char> buffer(kLargestRead, '\0');
  result = Diagnostics().ReadDATString(section.c_str(), key.c_str(), buffer.data(), kLargestRead, source.value());
  return DisplayValue(buffer, result, source.compiled());
}

// Shortens `s` to exactly `width` characters, ending in "...". For example, a 40-character label
// with width 37 keeps 34 characters plus "...". `width` must be at least 3.
std::string Fit(const std::string& s, size_t width) {
  if (s.size() <= width) return s;
  return s.substr(0, width - 3) + "...";
}

// A model's INI file in `dir`: the first *.DAT whose model name (base name cut at its first ".")
// is `model`, ignoring case.
std::string FindModelFile(const std::string& dir, const std::string& model) {
  // The error code makes a missing or unreadable directory give no entries, so the result is empty
  // instead of an exception being thrown.
  std::error_code ec;
  std::vector<std::string> hits;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string base = entry.path().filename().string();
    std::string ext = entry.path().extension().string();
    if (lstrcmpiA(ext.c_str(), ".DAT") != 0) continue;
    // The model name is the part before the first dot, so "A.X.DAT" matches model "a".
    if (lstrcmpiA(base.substr(0, base.find('.')).c_str(), model.c_str()) == 0) hits.push_back(entry.path().string());
  }
  // Sorting makes the choice among several matching files stable: the first one by byte order
  // wins.
  std::sort(hits.begin(), hits.end());
  return hits.empty() ? std::string() : hits.front();
}

// Width of character `c` in width table 1: from the binary value (compiled) or from the
// hexadecimal part that holds it (file).
std::string WidthOf(unsigned char c, DatSource source, bool compiled) {
  char buf[600] = {};
  if (compiled) {
    DWORD r = Diagnostics().ReadDATString("ProportTables", "ProportTable1_bin", buf, sizeof buf - 1, source);
    // The binary table holds two bytes per character, starting at code 32. For 'W' (87), the
    // offset is (87-32)*2 = 110.
    size_t at = static_cast<size_t>(c - 32) * 2;
    // The reader must return at least four bytes beyond the offset, or no width is shown.
    if (r < at + 4) return {};
    // The two bytes are joined low byte first into a 16-bit number.
    return std::to_string(static_cast<unsigned char>(buf[at]) | static_cast<unsigned char>(buf[at + 1]) << 8) +
           " (binary)";
  }
  // In the file, each key holds 32 characters as 4 hex digits apiece. For 'W', this is key
  // "ProportTable1_2" at offset (87%32)*4 = 92.
  std::string key = "ProportTable1_" + std::to_string(c / 32);
  DWORD r = Diagnostics().ReadDATString("ProportTables", key.c_str(), buf, sizeof buf - 1, source);
  size_t at = static_cast<size_t>(c % 32) * 4;
  if (r < at + 4) return {};
  return std::to_string(std::stoul(std::string(buf + at, 4), nullptr, 16)) + " (hex part)";
}

}  // namespace

int DbGet(const SourceOptions& opt, const std::string& section, const std::string& key, unsigned size, bool json) {
  DriverModule module;  // before the rendering driver, which it outlives
  RenderDriver driver;
  Source source;
  std::string error;
  if (!OpenSource(opt, module, driver, source, error)) return Fail(error);
  std::vector<char> buffer(size, '\0');
  // A size of 0 passes no buffer at all, so only the reader's return value is meaningful.
  DWORD result = Diagnostics().ReadDATString(section.c_str(), key.c_str(), size ? buffer.data() : nullptr, size, source.value());
  // strnlen stops at the buffer's end when the reader leaves no terminator.
  std::string text(buffer.data(), size ? strnlen(buffer.data(), size) : 0);
  Diagnostics().ClearIniBuffer();
  if (json) {
    // With --json, the reader's return value is printed alongside the value, converted from ANSI
    // to UTF-8.
    nlohmann::json out = {{"result", result}, {"value", AnsiToUtf8(text)}};
    std::cout << out.dump() << "\n";
  } else {
    std::cout << text << "\n";
  }
  return 0;
}

int DbInt(const SourceOptions& opt, const std::string& section, const std::string& key, long def) {
  DriverModule module;  // before the rendering driver, which it outlives
  RenderDriver driver;
  Source source;
  std::string error;
  if (!OpenSource(opt, module, driver, source, error)) return Fail(error);
  // `def` is passed to the reader as the default, and is narrowed to LONG first.
  LONG value = Diagnostics().ReadDATInt(section.c_str(), key.c_str(), static_cast<LONG>(def), source.value());
  Diagnostics().ClearIniBuffer();
  std::cout << value << "\n";
  return 0;
}

int DbDump(const SourceOptions& opt) {
  DriverModule module;  // before the rendering driver, which it outlives
  RenderDriver driver;
  Source source;
  std::string error;
  if (!OpenSource(opt, module, driver, source, error)) return Fail(error);
  std::vector<SectionKeys> sections;
  if (source.compiled()) {
    // A compiled database has its key list built from the model. An INI file is scanned for its
    // sections and keys, and a scan failure ends the command.
    sections = CompiledModelKeys(opt.model);
  } else if (!IniFileKeys(opt.file, sections, error)) {
    return Fail(error);
  }
  bool first = true;
  for (const auto& s : sections) {
    // A blank line separates sections, but none precedes the first.
    std::cout << (first ? "" : "\n") << "[" << AnsiToUtf8(s.section) << "]\n";
    first = false;
    for (const auto& k : s.keys) {
      DWORD result = 0;
      std::string value = ReadForDisplay(s.section, k, source, result);
      std::cout << AnsiToUtf8(k) << "=" << value << "\n";
    }
  }
  Diagnostics().ClearIniBuffer();
  return 0;
}

int DbCompare(const std::string& modulePath, const std::string& driverPath, const std::string& modelsDir) {
  DriverModule module;  // before the rendering driver, which it outlives
  RenderDriver driver;
  std::string error;
  // A failure in either step reports the same `error` and stops the command.
  if (!OpenModuleDatabase(module, modulePath, error) || !driver.Load(driverPath, error)) return Fail(error);
  const std::string dir = modelsDir.empty() ? std::string(THERMALUI_DEMO_MODELS_DIR) : modelsDir;
  CompiledNames names = CompiledDatabaseNames();
  std::cout << "Rendering driver " << driver.path() << "\n"
            << "  compiled database: " << names.models.size() << " model(s) and the shared record \"" << names.shared
            << "\"\n  install defines:";
  // Prints install defines 100, 101 and 102, showing "(none)" for each one that is empty.
  for (LONG id : {100, 101, 102}) {
    std::string v = Diagnostics().GetInstallDefine(id);
    std::cout << " " << id << "=";
    if (v.empty()) std::cout << "(none)"; else std::cout << '"' << AnsiToUtf8(v) << '"';
  }
  std::cout << "\nModel files from " << dir << "\n";

  struct Row {
    const char* section;
    const char* key;
  };
  static const Row kRows[] = {
      {"Printer", "Name"},           {"Printer", "Manufacturer"},       {"Printer", "Resolutions"},
      {"Version", "Version"},        {"Resolution0", "Font0"},          {"MemoryCards", "MCSlot1"},
      {"ProportTables", "ProportTableNum"}, {"ProportTables", "ProportTableRes"}, {"Codepages", "CP0"},
  };
  for (const auto& model : names.models) {
    std::string file = FindModelFile(dir, model);
    std::string modulePath;
    std::string pathError;
    // The INI column is filled only when a model file was found and its path could be converted.
    // Otherwise the header shows the conversion error, or the directory that was searched.
    bool haveFile = !file.empty() && ModulePath(file, modulePath, pathError);
    // The compiled back end is chosen as the module chooses it: from the data file's base name.
    Source compiled;
    // `error` from the earlier loads is reused here; a model that cannot be opened ends the whole
    // comparison.
    if (!compiled.OpenModel(model, error)) return Fail(error);
    std::cout << "\n" << model << "  (" << (haveFile ? file : "no INI file: " + (pathError.empty() ? dir : pathError))
              << ")\n";
    std::cout << "  " << std::left << std::setw(38) << "section / key" << std::setw(34) << "compiled (driver)"
              << "INI file (reader)\n";
    auto show = [&](const std::string& label, const std::string& c, const std::string& f) {
      std::cout << "  " << std::left << std::setw(38) << Fit(label, 37) << std::setw(34) << Fit(c, 33) << Fit(f, 33)
                << (haveFile && c != f ? "   <- differs" : "") << "\n";
    };
    for (const Row& row : kRows) {
      DWORD rc = 0;
      DWORD rf = 0;
      std::string c = ReadForDisplay(row.section, row.key, compiled, rc);
      std::string f;
      if (haveFile) {
        std::vector<char> buffer(kLargestRead, '\0');
        // The converted path is passed as the source itself. `modulePath` stays in scope for every
        // read in this iteration.
        rf = Diagnostics().ReadDATString(row.section, row.key, buffer.data(), kLargestRead, reinterpret_cast<DatSource>(modulePath.c_str()));
        f = DisplayValue(buffer, rf, false);
      }
      // A row is dropped only when neither side returned anything.
      if (rc == 0 && rf == 0) continue;
      show(std::string(row.section) + " / " + row.key, rc ? c : "(missing)", !haveFile ? "" : rf ? f : "(missing)");
    }
    std::string wc = WidthOf('W', compiled.value(), true);
    std::string wf = haveFile ? WidthOf('W', reinterpret_cast<DatSource>(modulePath.c_str()), false) : "";
    if (!wc.empty() || !wf.empty()) {
      // Only the numbers are compared, because the suffixes " (binary)" and " (hex part)" would
      // always differ.
      auto number = [](const std::string& s) { return s.substr(0, s.find(' ')); };
      std::cout << "  " << std::left << std::setw(38) << "width of 'W', table 1" << std::setw(34) << wc << wf
                << (haveFile && number(wc) != number(wf) ? "   <- differs" : "") << "\n";
    }
    // The reader's buffer is cleared after each model's reads.
    Diagnostics().ClearIniBuffer();
  }
  return 0;
}

}  // namespace host
