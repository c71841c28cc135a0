// The driver module as the spooler meets it: libthermalui.so loaded through the platform's module
// loader, started with DllInitialize (process attach) and stopped with it (process detach), its
// entry points taken with GetProcAddress. The host reaches nothing of the module beyond its
// exports: the entry points, and the diagnostic table (entry/diagnostics.h) for the printer
// database commands. The module's headers give it types and inline record helpers only. Printers
// are kept in the spooler store chosen with OpenStore.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devmode/convert.h"
#include "entry/diagnostics.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"

namespace host {

// One line "thermalui: MESSAGE" on standard error; 1, the exit status of a failed command.
int Fail(const std::string& message);

// Opens the spooler store at `path` (empty: the default file store under $XDG_DATA_HOME).
bool OpenStore(const std::string& path, std::string& error);

// The user-interface module beside the host: <folder of the host>/../lib/libthermalui.so.
std::string DefaultModulePath();

class DriverModule {
 public:
  DriverModule() = default;
  DriverModule(const DriverModule&) = delete;
  DriverModule& operator=(const DriverModule&) = delete;
  ~DriverModule();
  // Loads the module (empty: the default one) and runs its process attach. False with `error`.
  bool Load(const std::string& posixPath, std::string& error);
  const std::string& path() const { return path_; }
  // The module's path as the spooler's driver information names it (a Z: path).
  const std::string& windowsPath() const { return windowsPath_; }
  HMODULE handle() const { return module_; }

  decltype(&::DrvDeviceCapabilities) DeviceCapabilities = nullptr;
  decltype(&::DevQueryPrintEx) QueryPrint = nullptr;
  decltype(&::DrvPrinterEvent) PrinterEvent = nullptr;
  decltype(&::DrvUpgradePrinter) UpgradePrinter = nullptr;
  decltype(&::DrvConvertDevMode) ConvertDevMode = nullptr;
  // The module's diagnostic table (ThermaluiDiagnostics), null when it has none; Load makes it
  // the one Diagnostics() answers with.
  const THERMALUI_DIAGNOSTICS* diagnostics = nullptr;

 private:
  HMODULE module_ = nullptr;
  decltype(&::DllInitialize) initialize_ = nullptr;
  std::string path_;
  std::string windowsPath_;
};

// The diagnostic table of the loaded driver module. Throws when no module with one is loaded (a
// printer database command opens the module first, see OpenModuleDatabase).
const THERMALUI_DIAGNOSTICS& Diagnostics();
// The same, or null.
const THERMALUI_DIAGNOSTICS* LoadedDiagnostics();
// Loads the module for a printer database command and checks that it has the diagnostic table.
bool OpenModuleDatabase(DriverModule& module, const std::string& posixPath, std::string& error);

// A POSIX path as a Z: path (UTF-8), made absolute first. False when it cannot be mapped.
bool WindowsPath(const std::string& posixPath, std::string& out);
// A Windows path of the spooler as a POSIX path (a Z: path loses its drive; others stay).
std::string PosixPath(const std::string& windowsPath);

std::u16string Wide(const std::string& utf8);
std::string Narrow(const char16_t* wide, size_t maxChars);

// A printer of the store opened for the duration of a command.
class OpenedPrinter {
 public:
  OpenedPrinter() = default;
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  ~OpenedPrinter();
  // False with "printer NAME: ..." in `error` when there is no such printer.
  bool Open(const std::string& name, std::string& error);
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Whether a printer's stored device mode (as the store keeps it) is one the driver takes: a whole
// record (SpoolerDevModeIsWhole) with the driver's version and signature (StoredDevModeFault).
// False with the reason in *why.
bool StoredDevModeUsable(const void* bytes, size_t size, std::string* why);

// A device mode file: the whole record, checked to be as long as it claims. False with `error`
// naming the file.
bool ReadDevModeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
bool WriteFile(const std::string& path, const void* bytes, size_t size, std::string& error);

}  // namespace host
