// Paper queries per sample printer, side by side with libcups:
// - WarmPapers: DC_PAPERS through DrvDeviceCapabilities while the printer's data is unchanged (the
//   printer data cache answers), on the compiled database of the sample rendering driver and on
//   the INI data file;
// - ColdPapers: the same with the cached records dropped before each query (the first query after
//   a change);
// - ppd: the page sizes of a PPD of the same printer read with libcups (ppdOpenFile, the sizes,
//   ppdClose): bench/ppd/<MODEL>.ppd holds the sizes only, <MODEL>-full.ppd everything the
//   printer's database tells an application (bench/ppd/gen_full.py);
// - Lookup: one compiled-table read, and one data-file read that switches sections.
#include <benchmark/benchmark.h>

#include <cups/ppd.h>

#include <string>
#include <vector>

#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "entry/prncache.h"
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

void Papers(benchmark::State& state, const std::string& printer, bool compiled, bool cold) {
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
    if (cold) PrnCacheDropRecords();
    count = DrvDeviceCapabilities(h, name.data(), DC_PAPERS, codes.data(), nullptr);
    benchmark::DoNotOptimize(codes.data());
  }
  ClosePrinter(h);
  if (count <= 1 || (compiled != (hDatModule != nullptr))) state.SkipWithError("wrong answer or back end");
  state.counters["papers"] = static_cast<double>(count);
}

// One read of the model's compiled table through the sample rendering driver, alternating
// between two sections and keys.
void CompiledLookup(benchmark::State& state, const std::string& model) {
  if (!SetUpPrinters()) {
    state.SkipWithError("the sample printers cannot be set up");
    return;
  }
  std::u16string name(model.begin(), model.end());
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) {
    state.SkipWithError("the printer does not open");
    return;
  }
  ModuleLock lock;
  LoadDATDll(h, &hDatModule);
  ClosePrinter(h);
  const std::string dataFile = "Z:\\x\\" + model + ".DAT";
  const DatSource src = GetMemDAT(reinterpret_cast<DatSource>(dataFile.c_str()));
  CHAR value[64];
  bool odd = false;
  DWORD n = 0;
  for (auto _ : state) {
    n = odd ? ReadDATString("ConstParams", "MaxCopies", value, sizeof value, src)
            : ReadDATString("Defaults", "Speed", value, sizeof value, src);
    odd = !odd;
    benchmark::DoNotOptimize(value);
  }
  if (!IsModelIndex(src) || n == 0) state.SkipWithError("the model is not in the compiled database");
}

// One read of the model's data file that switches sections each time.
void FileLookup(benchmark::State& state, const std::string& model) {
  if (!SetUpPrinters()) {
    state.SkipWithError("the sample printers cannot be set up");
    return;
  }
  const std::string file = ZPath(std::string(THERMALUI_SOURCE_DIR "/samples/printers/") + model + ".DAT");
  const auto src = reinterpret_cast<DatSource>(file.c_str());
  CHAR value[64];
  bool odd = false;
  DWORD n = 0;
  ModuleLock lock;
  for (auto _ : state) {
    n = odd ? ReadDATString("ConstParams", "MaxCopies", value, sizeof value, src)
            : ReadDATString("Defaults", "Speed", value, sizeof value, src);
    odd = !odd;
    benchmark::DoNotOptimize(value);
  }
  ClearIniBuffer();
  if (n == 0) state.SkipWithError("the data file does not answer");
}

// The same question answered from a PPD: open the file, collect the page sizes, close it.
void PpdPapers(benchmark::State& state, const std::string& model, const std::string& variant) {
  const std::string file = std::string(THERMALUI_SOURCE_DIR "/bench/ppd/") + model + variant + ".ppd";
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
  // The driver's list carries the user-defined form first; the full PPD has its custom size.
  state.counters["papers"] = static_cast<double>(sizes.size() + (variant.empty() ? 1 : 0));
}

const bool registered = [] {
  for (const char* model : kModels) {
    const std::string m = model;
    benchmark::RegisterBenchmark(("WarmPapers/compiled/" + m).c_str(), Papers, m, true, false);
    benchmark::RegisterBenchmark(("WarmPapers/ini/" + m).c_str(), Papers, m + " ini", false, false);
    benchmark::RegisterBenchmark(("ColdPapers/compiled/" + m).c_str(), Papers, m, true, true);
    benchmark::RegisterBenchmark(("ColdPapers/ini/" + m).c_str(), Papers, m + " ini", false, true);
    benchmark::RegisterBenchmark(("Papers/ppd/" + m).c_str(), PpdPapers, m, std::string());
    benchmark::RegisterBenchmark(("Papers/ppd-full/" + m).c_str(), PpdPapers, m, std::string("-full"));
    benchmark::RegisterBenchmark(("Lookup/compiled/" + m).c_str(), CompiledLookup, m);
    benchmark::RegisterBenchmark(("Lookup/file-switching/" + m).c_str(), FileLookup, m);
  }
  return true;
}();

}  // namespace
