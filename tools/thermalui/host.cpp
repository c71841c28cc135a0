// The host's services: loading the rendering driver, paths for the module, the names in the two
// database back ends.
#include "host.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/store/ini.h"
#include "driver.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// Folds ASCII letters only, so the comparison never depends on the C locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-insensitive comparison of section and key names; strings of different length never match.
bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

const DATMODEL* FindModel(const std::string& name) {
  const DATMODEL* const* table = nullptr;
  LONG count = 0;
  // Reads the compiled table through the loaded driver's diagnostic table and gives null if that
  // call fails or hands back no table.
  if (!Diagnostics().localGetCDatStructure(&table, &count) || table == nullptr) return nullptr;
  // The last entry is the shared record, not a model, so the search stops one short of `count`;
  // null entries and names are compared without case.
  for (LONG i = 0; i + 1 < count; ++i)
    if (table[i] != nullptr && lstrcmpiA(table[i]->name, name.c_str()) == 0) return table[i];
  return nullptr;
}

}  // namespace

// Clears the driver in the diagnostic table before unloading it, so the table never names a module
// that is gone; a driver that never loaded is left alone.
RenderDriver::~RenderDriver() {
  if (module_ == nullptr) return;
  if (const THERMALUI_DIAGNOSTICS* table = LoadedDiagnostics()) table->SetRenderDriver(nullptr);
  FreeLibrary(module_);
}

std::string DefaultDriverPath() {
  std::error_code ec;
  // /proc/self/exe names the running host; with a host in <prefix>/bin this gives
  // <prefix>/lib/libthermalui-render.so, for example /opt/t/bin/thermalui gives
  // /opt/t/lib/libthermalui-render.so.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without the link only the bare file name is returned.
  if (ec) return "libthermalui-render.so";
  return (exe.parent_path().parent_path() / "lib" / "libthermalui-render.so").string();
}

bool RenderDriver::Load(const std::string& posixPath, std::string& error) {
  // `path_` keeps the chosen path even when loading fails, so `path()` can report it.
  path_ = posixPath.empty() ? DefaultDriverPath() : posixPath;
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) {
    error = "rendering driver not found: " + path_;
    return false;
  }
  std::string zpath;
  if (!WindowsPath(path_, zpath)) {
    error = "cannot map the path of the rendering driver " + path_;
    return false;
  }
  std::u16string wide = Wide(zpath);
  // The module loader takes the mapped Z: path as UTF-16.
  HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, 0);
  if (module == nullptr) {
    error = "cannot load the rendering driver " + path_ + " (error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  // A module without this decorated export is freed again, so only a module that has it becomes
  // the driver.
  if (GetProcAddress(module, "_GetCDatStructure@8") == nullptr) {
    FreeLibrary(module);
    error = path_ + " is not a rendering driver: it has no GetCDatStructure export";
    return false;
  }
  // Stored only after every check passed, so the destructor frees only a module that really
  // loaded.
  module_ = module;
  Diagnostics().SetRenderDriver(module);
  return true;
}

bool ModulePath(const std::string& posixPath, std::string& out, std::string& error) {
  std::string zpath;
  if (!WindowsPath(posixPath, zpath)) {
    error = "cannot map the path " + posixPath;
    return false;
  }
  std::u16string wide = Wide(zpath);
  BOOL usedDefault = FALSE;
  // With -1 the length counts the terminator; `usedDefault` reports any character the ANSI code
  // page cannot hold.
  int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.c_str()), -1, nullptr, 0, nullptr,
                              &usedDefault);
  if (wide.empty() || n <= 0 || usedDefault) {
    error = "the path " + posixPath + " cannot be written in the ANSI code page " + std::to_string(GetACP());
    return false;
  }
  std::string ansi(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.c_str()), -1, ansi.data(), n, nullptr, nullptr);
  // Drops the terminator that the second conversion wrote into the last byte.
  ansi.resize(static_cast<size_t>(n - 1));
  // The reader's buffer needs a byte for the terminator, so the length must stay below
  // INI_FILENAME_SIZE.
  if (ansi.size() >= INI_FILENAME_SIZE) {
    error = "the path " + posixPath + " is longer than the database reader takes (" +
            std::to_string(INI_FILENAME_SIZE - 1) + " characters as " + ansi.substr(0, 3) + "... path)";
    return false;
  }
  out = ansi;
  return true;
}

CompiledNames CompiledDatabaseNames() {
  CompiledNames names;
  const DATMODEL* const* table = nullptr;
  LONG count = 0;
  if (!Diagnostics().localGetCDatStructure(&table, &count) || table == nullptr || count < 1) return names;
  for (LONG i = 0; i < count; ++i) {
    std::string name = table[i] != nullptr && table[i]->name != nullptr ? table[i]->name : "";
    // Every entry but the last is a model and the last is the shared record; a null entry or name
    // becomes an empty string, so positions keep table order.
    if (i + 1 < count) names.models.push_back(name); else names.shared = name;
  }
  return names;
}

std::vector<SectionKeys> CompiledModelKeys(const std::string& name) {
  std::vector<SectionKeys> out;
  const DATMODEL* m = FindModel(name);
  if (m == nullptr) return out;
  // Section and key names are NUL-terminated strings at byte offsets into the model's pool.
  auto text = [&](DWORD offset) { return std::string(reinterpret_cast<const char*>(m->pool + offset)); };
  for (LONG s = 0; s < m->sectionCount; ++s) {
    const DATSECTION& sec = m->sections[s];
    SectionKeys sk{text(sec.nameOffset), {}};
    // A section's keys are the key offsets from `firstKey` up to, but not including, `endKey`.
    for (DWORD k = sec.firstKey; k < sec.endKey; ++k) sk.keys.push_back(text(m->keys[k]));
    out.push_back(std::move(sk));
  }
  return out;
}

bool IniFileKeys(const std::string& posixPath, std::vector<SectionKeys>& out, std::string& error) {
  std::ifstream in(posixPath, std::ios::binary);
  if (!in) {
    error = "cannot open " + posixPath;
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  out.clear();
  SectionKeys* current = nullptr;  // null outside a reachable section
  size_t pos = 0;
  while (pos < text.size()) {
    // Any run of CR and LF ends a line, so blank lines are skipped before they are read.
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = text.find_first_not_of("\r\n", end);
    if (pos == std::string::npos) pos = text.size();
    // Text after a NUL byte in a line is dropped.
    line = line.substr(0, line.find('\0'));
    // Only spaces count as indentation; a line that is all spaces or starts with ';' is skipped.
    size_t i = line.find_first_not_of(' ');
    if (i == std::string::npos || line[i] == ';') continue;
    if (line[i] == '[') {
      current = nullptr;  // any "[" line ends the section; only an exact header opens one
      // A header must start in column 0 and end exactly in ']', with at least one character
      // between the brackets.
      if (i != 0 || line.size() < 3 || line.back() != ']') continue;
      std::string name = line.substr(1, line.size() - 2);
      bool seen = false;
      for (const auto& s : out) seen = seen || EqualNoCase(s.section, name);
      // The keys of a repeated section are dropped too, because `current` stays null.
      if (seen) continue;  // the reader stops at the first header of that name
      out.push_back(SectionKeys{name, {}});
      // Safe to hold because the vector only grows on a header line, and each header line first
      // resets `current`.
      current = &out.back();
      continue;
    }
    size_t eq = line.find('=');
    if (current == nullptr || eq == std::string::npos) continue;
    // The key runs from the first non-space character to '=', with its trailing spaces removed; a
    // line like " = x" has an empty key and is skipped.
    std::string key = line.substr(i, eq - i);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (key.empty()) continue;
    bool seen = false;
    for (const auto& k : current->keys) seen = seen || EqualNoCase(k, key);
    if (!seen) current->keys.push_back(key);
  }
  return true;
}

bool Source::OpenFile(const std::string& posixFile, std::string& error) {
  std::error_code ec;
  if (!fs::is_regular_file(posixFile, ec)) {
    error = "database file not found: " + posixFile;
    return false;
  }
  // Set before the path is mapped, so a failed mapping still leaves the source in file mode.
  compiled_ = false;
  return ModulePath(posixFile, path_, error);
}

bool Source::OpenModel(const std::string& model, std::string& error) {
  // Only a bare name of 1 to 99 characters with no '.', '\\' or '/' is accepted as a model name.
  if (model.empty() || model.size() > 99 || model.find_first_of(".\\/") != std::string::npos) {
    error = "not a model name: " + model;
    return false;
  }
  // `path_` holds the name's bytes alive while their address is passed as the source.
  path_ = model;  // GetMemDAT takes the base name of a data file path
  DatSource s = Diagnostics().GetMemDAT(reinterpret_cast<DatSource>(path_.c_str()));
  // A result with any bit set above the low 16 is taken as an unknown model, and the error lists
  // the models the table holds.
  if ((s >> 16) != 0) {
    CompiledNames names = CompiledDatabaseNames();
    std::string list;
    for (const auto& n : names.models) list += (list.empty() ? "" : ", ") + n;
    error = "unknown model " + model + " (the compiled database has: " + (list.empty() ? "no models" : list) + ")";
    return false;
  }
  model_ = s;
  compiled_ = true;
  return true;
}

// In file mode the source is the address of `path_`, so it stays valid only while this Source
// lives and its path is unchanged.
DatSource Source::value() const { return compiled_ ? model_ : reinterpret_cast<DatSource>(path_.c_str()); }

std::string AnsiToUtf8(const std::string& ansi) {
  if (ansi.empty()) return ansi;
  // Converts in two steps, ANSI to UTF-16 to UTF-8, each step first measuring its output size.
  int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::u16string w(n > 0 ? static_cast<size_t>(n) : 0, u'\0');
  if (n > 0) n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), w.data(), n);
  int m = n > 0 ? WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr) : 0;
  if (m <= 0) {
    std::string latin;  // no conversion: keep the ASCII and mark the rest
    // When either conversion fails, ASCII bytes are kept and every other byte becomes '?'.
    for (char c : ansi) latin += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : std::string("?");
    return latin;
  }
  std::string out(static_cast<size_t>(m), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::string DisplayValue(const std::vector<char>& buffer, DWORD result, bool compiled) {
  // The compiled back end's result is two more than the value's length, so 7 gives 5 bytes and
  // anything below 2 gives none; the file back end's result is the length itself.
  size_t len = compiled ? (result >= 2 ? result - 2 : 0) : result;
  if (buffer.empty()) return {};
  // Keeps one byte of the buffer for the terminator, so a result larger than the buffer cannot
  // read past it.
  len = std::min(len, buffer.size() - 1);
  std::string v(buffer.data(), len);
  bool binary = false;
  // Any byte below 0x20 makes the whole value hex, so the bytes 'A' and 0x01 show as "hex:4101".
  for (unsigned char c : v) binary = binary || c < 0x20;
  if (!binary) return AnsiToUtf8(v);
  static const char digits[] = "0123456789abcdef";
  std::string hex = "hex:";
  for (unsigned char c : v) {
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  return hex;
}

}  // namespace host
