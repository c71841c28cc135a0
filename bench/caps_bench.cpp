// A cold paper query per sample printer, side by side: DC_PAPERS through DrvDeviceCapabilities
// (which opens the printer's data and releases it each time) on the compiled database of the
// sample rendering driver and on the INI data file, and the page sizes of a PPD of the same
// printer read with libcups (ppdOpenFile, the sizes, ppdClose).
#include <benchmark/benchmark.h>

#include <cups/ppd.h>

#include <string>
#include <vector>

#include "database/store/datstore.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"

namespace {

const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
constexpr int kPaperSlots = 64;

std::string ZPath(const std::string& posix) {
  CHAR out[1024];
  return PlatformPathFromPosix(posix.c_str(), out, sizeof out) ? out : "";
}

// One in-memory store with every sample printer twice: "<MODEL>" on the rendering driver and
// "<MODEL> ini" on the data file alone.
bool SetUpPrinters() {
  static const bool ready = [] {
    static int instance = 0;
    DllInitialize(reinterpret_cast<HINSTANCE>(&instance), DLL_PROCESS_ATTACH, nullptr);
    std::string error;
    if (!SpoolerResetMemoryStore(&error)) return false;
    for (const char* model : kModels) {
      SpoolerPrinterConfig p;
      p.name = model;
      p.driverName = std::string("Thermal ") + model;
      p.driverPath = ZPath(THERMALUI_BINARY_DIR "/lib/libthermalui-render.so");
      p.dataFile = ZPath(std::string(THERMALUI_SOURCE_DIR "/samples/printers/") + model + ".DAT");
      if (!SpoolerAddPrinter(p, &error)) return false;
      p.name += " ini";
      p.driverPath.clear();
      if (!SpoolerAddPrinter(p, &error)) return false;
    }
    return true;
  }();
  return ready;
}

void Papers(benchmark::State& state, const std::string& printer, bool compiled) {
  if (!SetUpPrinters()) {
    state.SkipWithError("the sample printers cannot be set up");
    return;
  }
  // The rendering driver stays loaded for the life of the process once a printer loads it; the
  // data file back end is measured without it.
  if (!compiled) UnloadDATDll(&hDatModule);
  std::u16string name(printer.begin(), printer.end());
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    state.SkipWithError("the printer does not open");
    return;
  }
  std::vector<WORD> codes(kPaperSlots);
  LONG count = DrvDeviceCapabilities(h, name.data(), DC_PAPERS, codes.data(), nullptr);
  for (auto _ : state) {
    count = DrvDeviceCapabilities(h, name.data(), DC_PAPERS, codes.data(), nullptr);
    benchmark::DoNotOptimize(codes.data());
  }
  ClosePrinter(h);
  if (count <= 1 || (compiled != (hDatModule != nullptr))) state.SkipWithError("wrong answer or back end");
  state.counters["papers"] = static_cast<double>(count);
}

// The same question answered from a PPD: open the file, collect the page sizes, close it.
void PpdPapers(benchmark::State& state, const std::string& model) {
  const std::string file = std::string(THERMALUI_SOURCE_DIR "/bench/ppd/") + model + ".ppd";
  std::vector<std::pair<float, float>> sizes;
  for (auto _ : state) {
    ppd_file_t* ppd = ppdOpenFile(file.c_str());
    if (ppd == nullptr) {
      state.SkipWithError("the PPD does not open");
      return;
    }
    sizes.clear();
    for (int i = 0; i < ppd->num_sizes; ++i) sizes.emplace_back(ppd->sizes[i].width, ppd->sizes[i].length);
    benchmark::DoNotOptimize(sizes.data());
    ppdClose(ppd);
  }
  // The driver's list carries the user-defined form first.
  state.counters["papers"] = static_cast<double>(sizes.size() + 1);
}

const bool registered = [] {
  for (const char* model : kModels) {
    const std::string m = model;
    benchmark::RegisterBenchmark(("ColdPapers/compiled/" + m).c_str(), Papers, m, true);
    benchmark::RegisterBenchmark(("ColdPapers/ini/" + m).c_str(), Papers, m + " ini", false);
    benchmark::RegisterBenchmark(("ColdPapers/ppd/" + m).c_str(), PpdPapers, m);
  }
  return true;
}();

}  // namespace
