// The host's device-mode files: the input is the file, given to every devmode command and to the
// commands that take a --devmode file (caps, check-job), on a sample printer in an in-memory store.
// Run with -close_fd_mask=3 (scripts/fuzz.sh does) to keep the commands' output quiet.
#include "fuzz_util.h"
#include "platform/spooler_admin.h"
#include "spool.h"

namespace {

const std::string kModule = THERMALUI_BINARY_DIR "/lib/libthermalui.so";

void Setup() {
  fuzz::KeepModulesLoaded();
  std::string error;
  if (!SpoolerResetMemoryStore(&error)) std::abort();
  if (!SpoolerAddPrinter(fuzz::SamplePrinter("Labels", "TKB300", THERMALUI_SOURCE_DIR "/samples/printers/TKB300.DAT"), &error))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  fuzz::Put("in.dm", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string in = (fuzz::ScratchDir() / "in.dm").string();
  const std::string out = (fuzz::ScratchDir() / "out.dm").string();
  host::DevmodeShowCommand(kModule, in, false);
  host::DevmodeShowCommand(kModule, in, true);
  for (const char* to : {"351", "current"}) host::DevmodeConvertCommand(kModule, in, to, out);
  host::CapsCommand(kModule, "Labels", "papersize", in, true);
  host::CheckJobCommand(kModule, "Labels", in, 8);
  return 0;
}
