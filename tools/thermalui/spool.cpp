// Printers, capability queries, device modes, job checks and the driver upgrade through the loaded
// driver module and the platform's spooler.
#include "spool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "database/readers/params.h"
#include "platform/spooler_admin.h"
#include "database/store/filecap.h"

namespace fs = std::filesystem;

namespace host {
namespace {


// What a capability writes per entry.
enum class Output { None, Word, Pair, Extent, Name24, Name64 };

// `name` is what ParseCapability accepts (with or without "dc_"), and `output` decides whether
// QueryCapability makes a second call to fill a buffer.
struct CapabilityInfo {
  const char* name;
  WORD id;
  Output output;
};

// Capabilities marked Output::None are answered by the return value alone; any id not listed here
// is treated the same way.
constexpr CapabilityInfo kCapabilities[] = {
    {"fields", DC_FIELDS, Output::None},
    {"papers", DC_PAPERS, Output::Word},
    {"papersize", DC_PAPERSIZE, Output::Pair},
    {"minextent", DC_MINEXTENT, Output::Extent},
    {"maxextent", DC_MAXEXTENT, Output::Extent},
    {"bins", DC_BINS, Output::Word},
    {"duplex", DC_DUPLEX, Output::None},
    {"size", DC_SIZE, Output::None},
    {"extra", DC_EXTRA, Output::None},
    {"version", DC_VERSION, Output::None},
    {"driver", DC_DRIVER, Output::None},
    {"binnames", DC_BINNAMES, Output::Name24},
    {"enumresolutions", DC_ENUMRESOLUTIONS, Output::Pair},
    {"filedependencies", DC_FILEDEPENDENCIES, Output::Word},
    {"truetype", DC_TRUETYPE, Output::None},
    {"papernames", DC_PAPERNAMES, Output::Name64},
    {"orientation", DC_ORIENTATION, Output::None},
    {"copies", DC_COPIES, Output::None},
    {"binadjust", DC_BINADJUST, Output::None},
    {"emf_compliant", DC_EMF_COMPLIANT, Output::None},
};

// Null for an id not in the table; callers then label it by its number.
const CapabilityInfo* FindCapability(WORD id) {
  for (const auto& c : kCapabilities)
    if (c.id == id) return &c;
  return nullptr;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The size of one entry in the driver's output buffer; an extent is a single pair of LONGs.
size_t EntryBytes(Output output) {
  switch (output) {
    case Output::Word: return sizeof(WORD);
    case Output::Pair:
    case Output::Extent: return 2 * sizeof(LONG);
    case Output::Name24: return DC_BINNAME_CHARS * sizeof(WCHAR);
    case Output::Name64: return DC_PAPERNAME_CHARS * sizeof(WCHAR);
    case Output::None: return 0;
  }
  return 0;
}

// The entries of an answer read back from the output buffer.
void ReadEntries(Output output, LONG count, const std::vector<uint8_t>& buffer, CapsAnswer& answer) {
  if (output == Output::Extent) count = 1;
  for (LONG i = 0; i < count; ++i) {
    // Entry i starts at i times the entry size; QueryCapability sizes the buffer for count plus
    // one entries.
    const uint8_t* at = buffer.data() + static_cast<size_t>(i) * EntryBytes(output);
    switch (output) {
      case Output::Word: {
        WORD w;
        std::memcpy(&w, at, sizeof w);
        answer.entries.emplace_back(w);
        break;
      }
      case Output::Pair:
      case Output::Extent: {
        LONG pair[2];
        std::memcpy(pair, at, sizeof pair);
        answer.entries.push_back(nlohmann::ordered_json::array({pair[0], pair[1]}));
        break;
      }
      case Output::Name24:
      case Output::Name64: {
        // Each name fills a fixed slot of DC_BINNAME_CHARS or DC_PAPERNAME_CHARS WCHARs, copied
        // out before it is narrowed.
        const size_t chars = EntryBytes(output) / sizeof(WCHAR);
        std::vector<char16_t> name(chars);
        std::memcpy(name.data(), at, chars * sizeof(char16_t));
        answer.entries.emplace_back(Narrow(name.data(), chars));
        break;
      }
      case Output::None:
        break;
    }
  }
}

// A pair prints as "x y", a string as itself, anything else as its JSON text.
std::string EntryText(const nlohmann::ordered_json& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  if (entry.is_array()) return entry[0].dump() + " " + entry[1].dump();
  return entry.dump();
}

// Lengths in tenths of a millimetre as millimetres.
std::string Millimetres(LONG tenths) {
  std::ostringstream s;
  s << tenths / 10 << "." << std::abs(tenths % 10);
  return s.str();
}

}  // namespace

// Checks run before anything reaches the spooler: the name, the data file (regular and within
// kMaxDatabaseFileBytes), the rendering driver and the optional help file. The printer is then
// added and kept only if the driver module can answer DC_COPIES for it.
bool AddPrinter(DriverModule& module, const PrinterOptions& options, std::string& error) {
  if (!SpoolerCheckPrinterName(options.name, &error)) return false;
  std::error_code ec;
  if (!fs::is_regular_file(options.data, ec)) {
    error = "printer " + options.name + ": data file " +
            (fs::exists(options.data, ec) ? options.data + " is not a regular file" : "not found: " + options.data);
    return false;
  }
  // The size limit applies only when file_size succeeds; the limit is shown in MiB by shifting
  // right by 20.
  if (const uintmax_t size = fs::file_size(options.data, ec); !ec && size > kMaxDatabaseFileBytes) {
    error = "printer " + options.name + ": data file " + options.data + " is " + std::to_string(size) +
            " bytes long, more than the " + std::to_string(kMaxDatabaseFileBytes >> 20) +
            " MiB a printer database may have";
    return false;
  }
  // With no driver given, the rendering driver is taken from the driver module's own folder.
  const std::string driver = options.driver.empty()
                                 ? (fs::path(module.path()).parent_path() / "libthermalui-render.so").string()
                                 : options.driver;
  if (!fs::is_regular_file(driver, ec)) {
    error = "printer " + options.name + ": rendering driver not found: " + driver;
    return false;
  }
  if (!options.helpFile.empty() && !fs::is_regular_file(options.helpFile, ec)) {
    error = "printer " + options.name + ": help file not found: " + options.helpFile;
    return false;
  }
  SpoolerPrinterConfig config;
  config.name = options.name;
  config.port = options.port;
  // The driver name is "thermalui " plus the data file's stem: "LABEL.DAT" gives "thermalui
  // LABEL".
  config.driverName = "thermalui " + fs::path(options.data).stem().string();
  config.configFile = module.windowsPath();
  // Every path goes to the spooler in the form WindowsPath gives; the help file is converted only
  // when one is given.
  if (!WindowsPath(options.data, config.dataFile) || !WindowsPath(driver, config.driverPath) ||
      (!options.helpFile.empty() && !WindowsPath(options.helpFile, config.helpFile))) {
    error = "printer " + options.name + ": a path cannot be given to the spooler";
    return false;
  }
  std::string why;
  if (!SpoolerAddPrinter(config, &why)) {
    error = why;  // names the printer
    return false;
  }
  std::u16string name = Wide(options.name);
  // The initialize event comes before the first query of the new printer; its result is not
  // checked.
  module.PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0);
  // The printer is kept only when the module can read its data.
  OpenedPrinter printer;
  if (printer.Open(options.name, error) &&
      module.DeviceCapabilities(printer.get(), name.data(), DC_COPIES, nullptr, nullptr) != DC_ERROR)
    return true;
  // The printer is removed again on failure; the removal's own message lands in `why` and is
  // replaced by the data-file error.
  SpoolerRemovePrinter(options.name, &why);
  error = "printer " + options.name + ": the driver cannot read the printer's data from " + options.data +
          " (through " + driver + ")";
  return false;
}

// False for ids outside the table, named or not.
bool CapabilityName(WORD capability, std::string& name) {
  const CapabilityInfo* info = FindCapability(capability);
  if (info == nullptr) return false;
  name = info->name;
  return true;
}

// Names match in any case with an optional "dc_" prefix, so "DC_PAPERS" and "papers" both give
// DC_PAPERS.
bool ParseCapability(const std::string& word, WORD& capability, std::string& error) {
  std::string name = Lower(word);
  if (name.rfind("dc_", 0) == 0) name = name.substr(3);
  for (const auto& c : kCapabilities)
    if (name == c.name) {
      capability = c.id;
      return true;
    }
  char* end = nullptr;
  const unsigned long number = std::strtoul(word.c_str(), &end, 10);
  // A number must start with a digit and fit a WORD (0..65535): " 5" and "-1" are refused although
  // strtoul would read them.
  if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0])) && *end == '\0' && number <= 0xFFFF) {
    capability = static_cast<WORD>(number);
    return true;
  }
  error = "unknown capability '" + word + "' (a number, or one of:";
  for (const auto& c : kCapabilities) error += std::string(" ") + c.name;
  error += ")";
  return false;
}

bool QueryCapability(DriverModule& module, const std::string& printerName, WORD capability, const DEVMODEW* dm,
                     CapsAnswer& answer, std::string& error) {
  OpenedPrinter printer;
  if (!printer.Open(printerName, error)) return false;
  std::u16string device = Wide(printerName);
  const CapabilityInfo* info = FindCapability(capability);
  const std::string label = info != nullptr ? info->name : std::to_string(capability);
  // Entries from an earlier answer are cleared, so a reused answer never mixes two queries.
  answer = {};
  // The first call learns the count, the second fills a buffer of that many entries.
  answer.result = module.DeviceCapabilities(printer.get(), device.data(), capability, nullptr, dm);
  if (answer.result == DC_ERROR) {
    error = "printer " + printerName + ": capability " + label + " is not answered";
    return false;
  }
  const Output output = info != nullptr ? info->output : Output::None;
  // For these capabilities the number returned is the whole answer.
  if (output == Output::None) return true;
  // A negative count gives no entries; an extent always takes one.
  const size_t entries = output == Output::Extent ? 1 : static_cast<size_t>(std::max<LONG>(answer.result, 0));
  // One spare zeroed entry beyond the count.
  std::vector<uint8_t> buffer((entries + 1) * EntryBytes(output), 0);
  const LONG second = module.DeviceCapabilities(printer.get(), device.data(), capability, buffer.data(), dm);
  // The two calls must agree; a different count would mean the buffer and the entries read from it
  // do not match.
  if (second != answer.result) {
    error = "printer " + printerName + ": capability " + label + " changed between the two calls";
    return false;
  }
  ReadEntries(output, static_cast<LONG>(entries), buffer, answer);
  return true;
}

// The printer must open first, so an unknown name fails with the open's error. The first call
// learns the size, the second fills a zeroed buffer of exactly that size.
bool DefaultDevMode(DriverModule& module, const std::string& printer, std::vector<uint8_t>& bytes,
                    std::string& error) {
  OpenedPrinter opened;
  if (!opened.Open(printer, error)) return false;
  std::u16string name = Wide(printer);
  LONG size = 0;
  module.ConvertDevMode(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
  if (size > 0) {
    bytes.assign(static_cast<size_t>(size), 0);
    if (module.ConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(bytes.data()), &size,
                              CDM_DRIVER_DEFAULT))
      return true;
  }
  error = "printer " + printer + ": the driver cannot build its default device mode";
  return false;
}

// A `bufferChars` of kReasonChars lets the reason buffer grow; any other value keeps it fixed, and
// 0 passes no buffer at all. True means the check ran: an empty `refusal` and `needed` 0 when the
// job is accepted, otherwise the driver's reason.
bool CheckJob(DriverModule& module, const std::string& printer, DEVMODEW* dm, std::string& refusal,
              std::string& error, DWORD bufferChars, DWORD* needed) {
  OpenedPrinter opened;
  if (!opened.Open(printer, error)) return false;
  const bool fixed = bufferChars != kReasonChars;
  // At least one character, so text.data() stays valid even when `bufferChars` is 0.
  std::vector<WCHAR> text(std::max<DWORD>(bufferChars, 1), 0);
  DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, opened.get(), dm, bufferChars > 0 ? text.data() : nullptr,
                          bufferChars, 0};
  refusal.clear();
  if (needed != nullptr) *needed = 0;
  if (module.QueryPrint(&info)) return true;
  // Only a growable buffer is asked again, with exactly cchNeeded characters.
  if (!fixed && info.cchNeeded > text.size()) {
    // A longer reason than the buffer: ask again with the room it needs.
    text.assign(info.cchNeeded, 0);
    info.pszErrorStr = text.data();
    info.cchErrorStr = static_cast<DWORD>(text.size());
    module.QueryPrint(&info);
  }
  if (needed != nullptr) *needed = info.cchNeeded;
  refusal = Narrow(text.data(), text.size());
  // A refusal with no reason length is taken as the driver failing to read its data, not as a
  // refusal.
  if (info.cchNeeded > 0) return true;
  error = "printer " + printer + ": the job check cannot read the printer's data";
  return false;
}

int PrinterAddCommand(const std::string& modulePath, const PrinterOptions& options) {
  DriverModule module;
  std::string error;
  if (!module.Load(modulePath, error) || !AddPrinter(module, options, error)) return Fail(error);
  std::cout << "added " << options.name << "\n";
  return 0;
}

int PrinterListCommand() {
  std::vector<std::string> names;
  std::string error;
  if (!SpoolerListPrinters(&names, &error)) return Fail(error);
  for (const auto& n : names) std::cout << n << "\n";
  return 0;
}

// Stored paths are shown back in POSIX form, and an empty one as "(none)".
int PrinterShowCommand(const std::string& name) {
  SpoolerPrinterConfig config;
  std::string error;
  if (!SpoolerGetPrinterSummary(name, &config, &error)) return Fail(error);
  const auto path = [](const std::string& p) { return p.empty() ? std::string("(none)") : PosixPath(p); };
  std::cout << "name: " << config.name << "\n"
            << "port: " << (config.port.empty() ? "(none)" : config.port) << "\n"
            << "driver name: " << config.driverName << "\n"
            << "rendering driver: " << path(config.driverPath) << "\n"
            << "data file: " << path(config.dataFile) << "\n"
            << "help file: " << path(config.helpFile) << "\n"
            << "driver module: " << path(config.configFile) << "\n"
            << "device mode: "
            << (config.devMode.empty() ? "(none)" : "stored, " + std::to_string(config.devMode.size()) + " bytes")
            << "\n";
  return 0;
}

int PrinterFormsCommand(const std::string& name, bool all) {
  OpenedPrinter opened;
  std::string error;
  if (!opened.Open(name, error)) return Fail(error);
  DWORD needed = 0, count = 0;
  std::vector<uint8_t> block;
  // The first call only learns the size; the block is read only when the spooler asks for a larger
  // buffer.
  if (!EnumFormsW(opened.get(), 1, nullptr, 0, &needed, &count) && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    block.resize(needed);
    if (!EnumFormsW(opened.get(), 1, block.data(), needed, &needed, &count))
      return Fail("printer " + name + ": the forms database cannot be read");
  }
  // The names of the forms this printer's stocks made, as the driver keeps them.
  std::vector<std::string> own;
  // "StockForms" is a REG_MULTI_SZ list of names. The buffer gets two zero characters more than
  // the value, so the walk below always finds an end.
  std::u16string value = u"StockForms";
  DWORD type = 0, size = 0;
  GetPrinterDataW(opened.get(), value.data(), &type, nullptr, 0, &size);
  std::vector<char16_t> names(size / 2 + 2, 0);
  if (size > 0 && GetPrinterDataW(opened.get(), value.data(), &type, reinterpret_cast<LPBYTE>(names.data()), size,
                                  &size) == ERROR_SUCCESS && type == REG_MULTI_SZ) {
    // Names are read one after another until an empty one.
    for (size_t at = 0; at < names.size() && names[at] != 0;) {
      const std::u16string n(names.data() + at);
      own.push_back(Narrow(n.c_str(), n.size()));
      at += n.size() + 1;
    }
  }
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(block.data());
  for (DWORD f = 0; f < count; ++f) {
    // Built-in forms are shown only with `all`. The sizes are printed as FORM_INFO_1W holds them,
    // in thousandths of a millimetre.
    if (forms[f].Flags == FORM_BUILTIN && !all) continue;
    const std::string formName = Narrow(forms[f].pName, 64);
    const char* maker = forms[f].Flags == FORM_BUILTIN ? "built in"
                        : std::find(own.begin(), own.end(), formName) != own.end() ? "this printer's stock"
                                                                                     : "added";
    std::cout << formName << "\t" << forms[f].Size.cx << " x " << forms[f].Size.cy << "\t" << maker << "\n";
  }
  return 0;
}

int PrinterRemoveCommand(const std::string& name) {
  std::string error;
  if (!SpoolerRemovePrinter(name, &error)) return Fail(error);
  std::cout << "removed " << name << "\n";
  return 0;
}

// JSON prints {"result": N, "output": [entries]}; plain output prints the result, then one entry
// per line.
int CapsCommand(const std::string& modulePath, const std::string& printer, const std::string& word,
                const std::string& devmodeFile, bool json) {
  WORD capability = 0;
  std::string error;
  if (!ParseCapability(word, capability, error)) return Fail(error);
  std::vector<uint8_t> dm;
  if (!devmodeFile.empty() && !ReadDevModeFile(devmodeFile, dm, error)) return Fail(error);
  DriverModule module;
  if (!module.Load(modulePath, error)) return Fail(error);
  CapsAnswer answer;
  const auto source = dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data());
  if (!QueryCapability(module, printer, capability, source, answer, error)) return Fail(error);
  if (json) {
    nlohmann::ordered_json out;
    out["result"] = answer.result;
    out["output"] = nlohmann::ordered_json::array();
    for (const auto& e : answer.entries) out["output"].push_back(e);
    std::cout << out.dump() << "\n";
  } else {
    std::cout << answer.result << "\n";
    for (const auto& e : answer.entries) std::cout << EntryText(e) << "\n";
  }
  return 0;
}

int DevmodeDefaultCommand(const std::string& modulePath, const std::string& printer, const std::string& out) {
  DriverModule module;
  std::string error;
  std::vector<uint8_t> bytes;
  if (!module.Load(modulePath, error) || !DefaultDevMode(module, printer, bytes, error) ||
      !WriteFile(out, bytes.data(), bytes.size(), error))
    return Fail(error);
  return 0;
}

// The output buffer is THDM_SIZE zeroed bytes, and exactly the `size` the driver returns is
// written.
int DevmodeConvertCommand(const std::string& modulePath, const std::string& file, const std::string& to,
                          const std::string& out) {
  std::string error;
  std::vector<uint8_t> in;
  if (!ReadDevModeFile(file, in, error)) return Fail(error);
  DriverModule module;
  if (!module.Load(modulePath, error)) return Fail(error);
  std::vector<uint8_t> result(THDM_SIZE, 0);
  auto dmOut = reinterpret_cast<DEVMODEW*>(result.data());
  LONG size = static_cast<LONG>(result.size());
  DWORD mode = CDM_CONVERT351;
  // For "current" the output header is filled in first: the driver reads from it which sizes and
  // versions to convert into. For "351" the zeroed buffer is passed as it is.
  if (to == "current") {
    // The output names the version it converts into: the current record's sizes and versions.
    mode = CDM_CONVERT;
    dmOut->dmSize = THDM_PUBLIC_SIZE;
    dmOut->dmDriverExtra = THDM_PRIVATE_SIZE;
    dmOut->dmSpecVersion = DM_SPECVERSION;
    dmOut->dmDriverVersion = DM_DRIVER_VERSION;
  } else if (to != "351") {
    return Fail("devmode convert: --to must be 351 or current, not '" + to + "'");
  }
  if (!module.ConvertDevMode(nullptr, reinterpret_cast<DEVMODEW*>(in.data()), dmOut, &size, mode))
    return Fail(file + ": the driver cannot convert this device mode (error " +
                     std::to_string(GetLastError()) + ")");
  if (!WriteFile(out, result.data(), static_cast<size_t>(size), error)) return Fail(error);
  return 0;
}

// A negative `bufferChars` lets the reason buffer grow; any other value fixes its size, and then
// the needed length is printed as well. The exit code is 0 when the job is accepted and 1 when it
// is refused, with the reason on standard output.
int CheckJobCommand(const std::string& modulePath, const std::string& printer, const std::string& devmodeFile,
                    int bufferChars) {
  std::string error;
  std::vector<uint8_t> dm;
  if (!ReadDevModeFile(devmodeFile, dm, error)) return Fail(error);
  DriverModule module;
  std::string refusal;
  DWORD needed = 0;
  const DWORD buffer = bufferChars < 0 ? kReasonChars : static_cast<DWORD>(bufferChars);
  if (!module.Load(modulePath, error) ||
      !CheckJob(module, printer, reinterpret_cast<DEVMODEW*>(dm.data()), refusal, error, buffer, &needed))
    return Fail(error);
  if (needed == 0) {
    std::cout << "ok\n";
    return 0;
  }
  std::cout << refusal << "\n";
  if (bufferChars >= 0) std::cout << "needed " << needed << "\n";
  return 1;
}

int UpgradeCommand(const std::string& modulePath, const std::string& printer) {
  DriverModule module;
  std::string error;
  if (!module.Load(modulePath, error)) return Fail(error);
  OpenedPrinter opened;
  if (!opened.Open(printer, error)) return Fail(error);
  std::u16string name = Wide(printer);
  // The level-1 record carries only the printer name; its second field is left null.
  DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
  if (!module.UpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)))
    return Fail("printer " + printer + ": the driver upgrade failed (the printer's data cannot be read)");
  std::cout << "upgraded " << printer << "\n";
  return 0;
}

// Every *.DAT file of the folder (the extension compared exactly) is added in sorted order to a
// temporary store, then queried and checked. The first failure ends the demo.
int SpoolDemo(const std::string& modulePath, const std::string& modelsDir) {
  const std::string dir = modelsDir.empty() ? std::string(THERMALUI_DEMO_MODELS_DIR) : modelsDir;
  std::vector<fs::path> models;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".DAT") models.push_back(entry.path());
  if (ec || models.empty()) return Fail("no printer databases (*.DAT) in " + dir);
  std::sort(models.begin(), models.end());

  // A store of its own, so that the user's printers are never touched.
  std::string tmpl = (fs::temp_directory_path() / "thermalui-demo-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) return Fail("cannot make a folder for the demo's spooler store");
  const fs::path storeDir = tmpl;
  // Its destructor runs on every return below, closing the store and removing the folder.
  // `module`, declared later, is destroyed before it.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      SpoolerCloseStore();
      std::error_code ignored;
      fs::remove_all(dir, ignored);
    }
  } cleanup{storeDir};
  std::string error;
  DriverModule module;
  // The store is opened before any printer is added, so AddPrinter writes into the temporary one.
  if (!OpenStore((storeDir / "spooler.db").string(), error) || !module.Load(modulePath, error))
    return Fail(error);

  std::cout << "Driver module " << module.path() << "\nSample printers from " << dir
            << ", set up in a spooler store of the demo's own (a temporary file, removed at the end)\n";
  for (const auto& data : models) {
    PrinterOptions printer;
    printer.name = data.stem().string();
    printer.data = data.string();
    CapsAnswer names, sizes, minExtent, maxExtent, resolution, copies;
    if (!AddPrinter(module, printer, error) ||
        !QueryCapability(module, printer.name, DC_PAPERNAMES, nullptr, names, error) ||
        !QueryCapability(module, printer.name, DC_PAPERSIZE, nullptr, sizes, error) ||
        !QueryCapability(module, printer.name, DC_MINEXTENT, nullptr, minExtent, error) ||
        !QueryCapability(module, printer.name, DC_MAXEXTENT, nullptr, maxExtent, error) ||
        !QueryCapability(module, printer.name, DC_ENUMRESOLUTIONS, nullptr, resolution, error) ||
        !QueryCapability(module, printer.name, DC_COPIES, nullptr, copies, error))
      return Fail(error);
    const auto mm = [](const nlohmann::ordered_json& pair) {
      return Millimetres(pair[0].get<LONG>()) + " x " + Millimetres(pair[1].get<LONG>()) + " mm";
    };
    std::cout << "\n" << printer.name << "  (" << data.filename().string() << ")\n"
              << "  resolution " << resolution.entries[0][0] << " x " << resolution.entries[0][1] << " dpi"
              << ", labels from " << mm(minExtent.entries[0]) << " to " << mm(maxExtent.entries[0])
              << ", up to " << copies.result << " copies\n"
              << "  " << names.result << " papers (code, name, width x height; 256 is the user-defined size):\n";
    // Names and sizes are paired by position up to the shorter list; the code shown is
    // DMPAPER_USER plus the position.
    for (size_t i = 0; i < names.entries.size() && i < sizes.entries.size(); ++i)
      std::cout << "    " << std::left << std::setw(5) << DMPAPER_USER + i << std::setw(34)
                << names.entries[i].get<std::string>() << mm(sizes.entries[i]) << "\n";

    std::vector<uint8_t> job;
    std::string refusal;
    if (!DefaultDevMode(module, printer.name, job, error)) return Fail(error);
    auto dm = reinterpret_cast<DEVMODEW*>(job.data());
    if (!CheckJob(module, printer.name, dm, refusal, error)) return Fail(error);
    std::cout << "  job check, default device mode: " << (refusal.empty() ? "ok" : refusal) << "\n";
    // Doubling the resolution shows the check on a job that asks for another one, e.g. 203 becomes
    // 406; the job is checked again right after.
    dm->dmPrintQuality = static_cast<SHORT>(dm->dmPrintQuality * 2);
    if (!CheckJob(module, printer.name, dm, refusal, error)) return Fail(error);
    std::cout << "  job check, " << dm->dmPrintQuality << " dpi asked: " << (refusal.empty() ? "ok" : refusal)
              << "\n";
  }
  return 0;
}

}  // namespace host
