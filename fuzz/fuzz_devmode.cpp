// Device-mode bytes from any application: the input is a device mode in a heap block of exactly
// the size it has, given to the conversions in every mode, the job check and the capability
// queries of a sample printer in an in-memory spooler store. The first byte picks the printer.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "devmode/convert.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "fuzz_util.h"
#include "platform/spooler_admin.h"

namespace {

const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
int instanceTag;

struct OpenPrinters {
  HANDLE handles[std::size(kModels)] = {};
  OpenPrinters() {
    std::string error;
    if (!SpoolerResetMemoryStore(&error)) std::abort();
    DllInitialize(reinterpret_cast<HINSTANCE>(&instanceTag), DLL_PROCESS_ATTACH, nullptr);
    for (size_t i = 0; i < std::size(kModels); ++i) {
      const SpoolerPrinterConfig p = fuzz::SamplePrinter(
          kModels[i], kModels[i], std::string(THERMALUI_SOURCE_DIR "/samples/printers/") + kModels[i] + ".DAT");
      if (!SpoolerAddPrinter(p, &error)) std::abort();
      std::u16string name(p.name.begin(), p.name.end());
      if (!OpenPrinterW(name.data(), &handles[i], nullptr)) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OpenPrinters printers;
  if (size == 0) return 0;
  const size_t which = data[0] % std::size(kModels);
  ++data, --size;
  std::u16string name(kModels[which], kModels[which] + std::strlen(kModels[which]));
  // The record in a heap block of exactly the size it claims (dmSize + dmDriverExtra, as the
  // caller of a driver guarantees), filled from the input and zero-padded, so that reading past
  // the claimed size is caught. A block always holds the header up to its size fields: a driver
  // has no way to tell a shorter one, and no caller passes one.
  constexpr size_t kHeader = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
  DEVMODEW head{};
  std::memcpy(&head, data, std::min(size, kHeader));
  const size_t claimed = std::max<size_t>(size_t{head.dmSize} + head.dmDriverExtra, kHeader);
  auto in = std::make_unique<BYTE[]>(claimed);
  std::memset(in.get(), 0, claimed);
  std::memcpy(in.get(), data, std::min(size, claimed));
  size = claimed;
  auto* dmIn = size ? reinterpret_cast<PDEVMODEW>(in.get()) : nullptr;

  for (const DWORD mode : {CDM_CONVERT, CDM_CONVERT351, CDM_DRIVER_DEFAULT}) {
    LONG needed = 0;
    DrvConvertDevMode(name.data(), dmIn, nullptr, &needed, mode);
    if (needed > 0 && needed < (1 << 20)) {
      std::vector<BYTE> out(static_cast<size_t>(needed));
      // CDM_CONVERT converts into the output's own version: give it a current record's header
      if (mode == CDM_CONVERT && out.size() >= sizeof(DEVMODEW) && size >= sizeof(DEVMODEW))
        std::memcpy(out.data(), in.get(), sizeof(DEVMODEW));
      DrvConvertDevMode(name.data(), dmIn, reinterpret_cast<PDEVMODEW>(out.data()), &needed, mode);
    }
  }

  WCHAR reason[40];
  DEVQUERYPRINT_INFO info{};
  info.cbSize = sizeof info;
  info.Level = 1;
  info.hPrinter = printers.handles[which];
  info.pDevMode = dmIn;
  info.pszErrorStr = reason;
  info.cchErrorStr = static_cast<DWORD>(std::size(reason));
  DevQueryPrintEx(&info);

  for (WORD cap = DC_FIELDS; cap <= DC_EMF_COMPLIANT; ++cap) {
    const LONG count = DrvDeviceCapabilities(printers.handles[which], name.data(), cap, nullptr, dmIn);
    if (count > 0 && count < 4096) {
      std::vector<BYTE> out(static_cast<size_t>(count) * 256);  // wider than any entry
      DrvDeviceCapabilities(printers.handles[which], name.data(), cap, out.data(), dmIn);
    }
  }
  return 0;
}
