// Scripts of thermalui ui: the input is a script, parsed and then run on the real document or
// device sheet of a printer (a copy of a sample printer in the scratch folder, in an in-memory
// store), so every step reaches the sheets and the dialogs their buttons open. The first line
// "#device" picks the device sheet. The printer's files are put back before every run, so what
// one script saves (stocks, barcode fonts, language) does not carry over to the next.
#include <filesystem>

#include "fuzz_util.h"
#include "platform/spooler_admin.h"
#include "ui_command.h"

namespace {

namespace fs = std::filesystem;

const std::string kModule = THERMALUI_BINARY_DIR "/lib/libthermalui.so";
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";
constexpr const char* kFiles[] = {"LBX203.DAT", "LBX203.PP0", "LBX203.BA0", "RETAIL.MMF", "LOGIST.MMF"};

fs::path PrinterDir() { return fuzz::ScratchDir() / "printer"; }

// Puts the printer's files back as the samples have them; false when that cannot be done (a script
// may have left anything in the folder, through the dialogs' file answers too).
bool ResetPrinterFiles() {
  std::error_code ec;
  fs::remove_all(PrinterDir(), ec);
  fs::create_directories(PrinterDir(), ec);
  bool whole = true;
  for (const char* f : kFiles) {
    fs::copy_file(kSamples / f, PrinterDir() / f, fs::copy_options::overwrite_existing, ec);
    whole = whole && !ec;
  }
  return whole;
}

void Setup() {
  fuzz::KeepModulesLoaded();
  if (!ResetPrinterFiles()) std::abort();
  std::string error;
  if (!SpoolerResetMemoryStore(&error)) std::abort();
  if (!SpoolerAddPrinter(fuzz::SamplePrinter("Labels", "LBX203", PrinterDir() / "LBX203.DAT"), &error)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size > 4096) return -1;  // longer scripts add nothing a shorter one cannot reach
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!ResetPrinterFiles()) return 0;
  fuzz::Put("steps.txt", text);
  host::UiOptions o;
  o.printer = "Labels";
  o.sheet = text.starts_with("#device") ? "device" : "document";
  o.script = (fuzz::ScratchDir() / "steps.txt").string();
  if (o.sheet == "document") o.out = (fuzz::ScratchDir() / "out.dm").string();
  host::UiCommand(kModule, o);
  return 0;
}
