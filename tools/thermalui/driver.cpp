// Loading the driver module through the platform, the spooler store and the files the commands
// read and write.
#include "driver.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/spooler_admin.h"
#include "devmode/stored.h"

namespace fs = std::filesystem;

namespace host {
namespace {

// The diagnostic table of the module loaded last (only one module is loaded at a time).
std::atomic<const THERMALUI_DIAGNOSTICS*> g_diagnostics{nullptr};

}  // namespace

// Returns 1 so a command can end with `return Fail(...)`.
int Fail(const std::string& message) {
  std::cerr << "thermalui: " << message << "\n";
  return 1;
}

// Null until a module with a diagnostic table is loaded, and again after that module is destroyed.
const THERMALUI_DIAGNOSTICS* LoadedDiagnostics() { return g_diagnostics; }

const THERMALUI_DIAGNOSTICS& Diagnostics() {
  const THERMALUI_DIAGNOSTICS* table = g_diagnostics;
  if (table == nullptr) throw std::runtime_error("the driver module is not loaded");
  return *table;
}

// The module stays loaded even when the table check fails, until `module` is destroyed.
bool OpenModuleDatabase(DriverModule& module, const std::string& posixPath, std::string& error) {
  if (!module.Load(posixPath, error)) return false;
  if (module.diagnostics != nullptr) return true;
  error = "the driver module " + module.path() + " has no diagnostic table of version " +
          std::to_string(THERMALUI_DIAGNOSTICS_VERSION) + " (ThermaluiDiagnostics)";
  return false;
}

// A server store's message is used alone, while a file store's message is prefixed with its path.
bool OpenStore(const std::string& path, std::string& error) {
  const std::string store = path.empty() ? SpoolerDefaultStorePath() : path;
  std::string why;
  if (SpoolerOpenStore(store, &why)) return true;
  // A database's message names its server already, never with the password.
  error = "spooler store " + (SpoolerIsServerStore(store) ? why : store + ": " + why);
  return false;
}

// For example /opt/t/bin/thermalui gives /opt/t/lib/libthermalui.so. When /proc/self/exe cannot be
// read, the bare name is returned.
std::string DefaultModulePath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "libthermalui.so";
  return (exe.parent_path().parent_path() / "lib" / "libthermalui.so").string();
}

// The first call counts units including the terminator. "abc" gives n = 4, and the resize drops
// the terminator to leave 3. Invalid UTF-8 (n <= 0) gives an empty string.
std::u16string Wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string w(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), n);
  w.resize(static_cast<size_t>(n - 1));
  return w;
}

// The length is bounded by maxChars, so an unterminated array is read no further. Passing an
// explicit length keeps the terminator out of the result.
std::string Narrow(const char16_t* wide, size_t maxChars) {
  size_t length = 0;
  while (length < maxChars && wide[length] != 0) ++length;
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), s.data(), n, nullptr, nullptr);
  return s;
}

// The path is made absolute first, so relative paths map as well.
bool WindowsPath(const std::string& posixPath, std::string& out) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(posixPath, ec);
  if (ec) return false;
  std::vector<char> buffer(absolute.string().size() * 2 + 16);
  if (!PlatformPathFromPosix(absolute.string().c_str(), buffer.data(), static_cast<DWORD>(buffer.size())))
    return false;
  out = buffer.data();
  return true;
}

// "Z:\opt\a.so" becomes "/opt/a.so", and "Z:" alone becomes "/". Other drives such as "C:\x" are
// returned unchanged.
std::string PosixPath(const std::string& windowsPath) {
  if (windowsPath.size() < 2 || (windowsPath[0] != 'Z' && windowsPath[0] != 'z') || windowsPath[1] != ':')
    return windowsPath;
  std::string posix = windowsPath.substr(2);
  for (char& c : posix)
    if (c == '\\') c = '/';
  return posix.empty() ? "/" : posix;
}

// The global is cleared only if it still holds this module's table, so a table set by a later
// module is kept. Process detach then runs before the library is freed.
DriverModule::~DriverModule() {
  if (module_ == nullptr) return;
  const THERMALUI_DIAGNOSTICS* mine = diagnostics;
  if (mine != nullptr) g_diagnostics.compare_exchange_strong(mine, nullptr);
  if (initialize_ != nullptr) initialize_(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_DETACH, nullptr);
  FreeLibrary(module_);
}

bool DriverModule::Load(const std::string& posixPath, std::string& error) {
  path_ = posixPath.empty() ? DefaultModulePath() : posixPath;
  std::error_code ec;
  // A missing path or a folder fails before any mapping or loading.
  if (!fs::is_regular_file(path_, ec)) {
    error = "driver module not found: " + path_;
    return false;
  }
  if (!WindowsPath(path_, windowsPath_)) {
    error = "cannot map the path of the driver module " + path_;
    return false;
  }
  const std::u16string wide = Wide(windowsPath_);
  module_ = LoadLibraryExW(wide.c_str(), nullptr, 0);
  if (module_ == nullptr) {
    error = "cannot load the driver module " + path_;
    return false;
  }
  const auto find = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(GetProcAddress(module_, name));
    if (slot == nullptr && error.empty()) error = "the driver module " + path_ + " does not export " + name;
    return slot != nullptr;
  };
  // Cleared so that `find` records the first missing export.
  error.clear();
  // `&` rather than `&&` runs every lookup, so each missing export is tried, though only the first
  // is reported.
  const bool all = find(initialize_, "DllInitialize") & find(DeviceCapabilities, "DrvDeviceCapabilities") &
                   find(QueryPrint, "DevQueryPrintEx") & find(PrinterEvent, "DrvPrinterEvent") &
                   find(UpgradePrinter, "DrvUpgradePrinter") & find(ConvertDevMode, "DrvConvertDevMode");
  if (!all) return false;
  // Process attach runs only once every required export is found.
  initialize_(reinterpret_cast<HINSTANCE>(module_), DLL_PROCESS_ATTACH, nullptr);
  // Only the printer database commands need it; a module without it serves the others.
  if (const auto table = reinterpret_cast<decltype(&::ThermaluiDiagnostics)>(GetProcAddress(module_, "ThermaluiDiagnostics")))
    diagnostics = table(THERMALUI_DIAGNOSTICS_VERSION);
  // A module without a table leaves the previous global value in place.
  if (diagnostics != nullptr) g_diagnostics = diagnostics;
  return true;
}

OpenedPrinter::~OpenedPrinter() {
  if (handle_ != nullptr) ClosePrinter(handle_);
}

namespace {

// Tells the user, once per printer and process, that the printer's stored device mode is not
// taken (the driver then uses the printer's defaults).
void WarnOfStoredDevMode(const std::string& name) {
  // The name is recorded before any check, so a printer is examined at most once per process even
  // when its summary cannot be read. The mutex guards the set across threads.
  static std::mutex mutex;
  static std::set<std::string> told;
  {
    std::lock_guard lock(mutex);
    if (!told.insert(name).second) return;
  }
  SpoolerPrinterConfig p;
  // No summary or no stored device mode means nothing to warn about.
  if (!SpoolerGetPrinterSummary(name, &p, nullptr) || p.devMode.empty()) return;
  std::string why;
  if (!StoredDevModeUsable(p.devMode.data(), p.devMode.size(), &why))
    std::cerr << "thermalui: printer " << name << ": the stored device mode is not used (" << why
              << "); the printer's defaults apply\n";
}

}  // namespace

bool StoredDevModeUsable(const void* bytes, size_t size, std::string* why) {
  if (!SpoolerDevModeIsWhole(bytes, size, why)) return false;
  // The copy is zero-padded to a full DEVMODEW, so StoredDevModeFault can read every public field
  // of a shorter record.
  std::vector<uint8_t> copy(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + size);
  copy.resize(std::max(copy.size(), sizeof(DEVMODEW)), 0);
  if (const char* fault = StoredDevModeFault(reinterpret_cast<const DEVMODEW*>(copy.data()))) {
    *why = fault;
    return false;
  }
  return true;
}

bool OpenedPrinter::Open(const std::string& name, std::string& error) {
  std::u16string wide = Wide(name);
  // OpenPrinterW takes a non-const name, hence data(). The stored-mode warning follows only a
  // successful open.
  if (OpenPrinterW(wide.data(), &handle_, nullptr)) {
    WarnOfStoredDevMode(name);
    return true;
  }
  // Reset so the destructor does not close a handle that never opened.
  handle_ = nullptr;
  error = "printer " + name + ": no such printer in the spooler store";
  return false;
}

bool ReadDevModeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  // A device mode is at most two 16-bit sizes long: anything else (a folder, a device, a pipe, a
  // huge file) is refused before it is read.
  constexpr uintmax_t kLongest = 2 * 65535;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // A path whose status cannot be read is not refused here; opening the stream reports it instead.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    error = path + ": not a device mode (not a regular file)";
    return false;
  }
  if (const uintmax_t size = std::filesystem::file_size(path, ec); !ec && size > kLongest) {
    error = path + ": not a device mode (" + std::to_string(size) + " bytes, longer than any device mode)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  // DM_HEADER_END bytes are needed before dmSize and dmDriverExtra can be read.
  if (bytes.size() < DM_HEADER_END) {
    error = path + ": not a device mode (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  const auto dm = reinterpret_cast<const DEVMODEW*>(bytes.data());
  const size_t claimed = static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
  // The two sizes must add up to the file's length exactly. For example dmSize 220 and
  // dmDriverExtra 1000 need a file of 1220 bytes.
  if (claimed != bytes.size() || dm->dmSize < DM_HEADER_END) {
    error = path + ": not a device mode (" + std::to_string(bytes.size()) + " bytes, the record claims " +
            std::to_string(claimed) + ")";
    return false;
  }
  // The readers take at least a whole public part: a shorter record is handed over padded.
  bytes.resize(std::max(bytes.size(), sizeof(DEVMODEW)), 0);
  return true;
}

bool WriteFile(const std::string& path, const void* bytes, size_t size, std::string& error) {
  // whole or not at all: written beside the target and renamed over it
  std::u16string win = u"Z:" + Wide(std::filesystem::absolute(path).lexically_normal().string());
  for (char16_t& c : win)
    if (c == u'/') c = u'\\';
  if (PlatformWriteFileWholeW(win.c_str(), bytes, static_cast<DWORD>(size))) return true;
  error = path + ": cannot write the file";
  return false;
}

}  // namespace host
