// Paper queries per sample printer, side by side with libcups:
// - WarmPapers: DC_PAPERS through DrvDeviceCapabilities while the printer's data is unchanged (the
//   printer data cache answers), on the compiled database of the sample rendering driver and on
//   the INI data file;
// - ColdPapers: the same with the cached records, and the files the INI reader keeps, dropped
//   before each query (the first query after every file of the printer changed);
// - ppd: the page sizes of a PPD of the same printer read with libcups (ppdOpenFile, the sizes,
//   ppdClose): bench/ppd/<MODEL>.ppd holds the sizes only, <MODEL>-full.ppd everything the driver
//   tells an application (what `thermalui ppd` makes of the printer, at build time);
// - Lookup: one compiled-table read, and one data-file read that switches sections;
// - Paired: a warm or cold query and the libcups query it is compared with, one after the other in
//   each iteration, timed apart (counters module_us, libcups_us and their ratio): on a machine
//   whose speed changes from one second to the next, both sides of the ratio see the same speed.
#include <benchmark/benchmark.h>

#include <cups/ppd.h>

#include <chrono>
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

// DC_PAPERS of one printer through the module, warm or cold.
class PaperQuery {
 public:
  PaperQuery(benchmark::State& state, const std::string& printer, bool compiled, bool cold)
      : state_(state), name_(printer.begin(), printer.end()), compiled_(compiled), cold_(cold), codes_(kPaperSlots) {
    if (!SetUpPrinters()) {
      state.SkipWithError("the sample printers cannot be set up");
      return;
    }
    // The rendering driver stays loaded for the life of the process once a printer loads it; the
    // data file back end is measured without it.
    if (!compiled) UnloadDATDll(&hDatModule);
    if (!OpenPrinterW(name_.data(), &printer_, nullptr)) {
      printer_ = nullptr;
      state.SkipWithError("the printer does not open");
      return;
    }
    Run();
  }
  ~PaperQuery() {
    if (printer_ == nullptr) return;
    ClosePrinter(printer_);
    if (count_ <= 1 || (compiled_ != (hDatModule != nullptr))) state_.SkipWithError("wrong answer or back end");
    state_.counters["papers"] = static_cast<double>(count_);
  }
  PaperQuery(const PaperQuery&) = delete;
  PaperQuery& operator=(const PaperQuery&) = delete;

  bool ok() const { return printer_ != nullptr; }
  void Run() {
    if (cold_) {
      PrnCacheDropRecords();
      DropKeptIniFiles();
    }
    count_ = DrvDeviceCapabilities(printer_, name_.data(), DC_PAPERS, codes_.data(), nullptr);
    benchmark::DoNotOptimize(codes_.data());
  }

 private:
  benchmark::State& state_;
  std::u16string name_;
  bool compiled_, cold_;
  HANDLE printer_ = nullptr;
  std::vector<WORD> codes_;
  LONG count_ = 0;
};

void Papers(benchmark::State& state, const std::string& printer, bool compiled, bool cold) {
  PaperQuery query(state, printer, compiled, cold);
  if (!query.ok()) return;
  for (auto _ : state) query.Run();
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
// False when the PPD does not open.
bool PpdSizes(const std::string& file, std::vector<std::pair<float, float>>* sizes) {
  ppd_file_t* ppd = ppdOpenFile(file.c_str());
  if (ppd == nullptr) return false;
  sizes->clear();
  for (int i = 0; i < ppd->num_sizes; ++i) sizes->emplace_back(ppd->sizes[i].width, ppd->sizes[i].length);
  benchmark::DoNotOptimize(sizes->data());
  ppdClose(ppd);
  return true;
}

std::string PpdFile(const std::string& model, const std::string& variant) {
  // the full PPDs are made at build time from the sample printers (bench/ppd/make_ppds.cmake)
  return std::string(variant.empty() ? THERMALUI_SOURCE_DIR "/bench/ppd/" : THERMALUI_BINARY_DIR "/bench/ppd/") +
         model + variant + ".ppd";
}

void PpdPapers(benchmark::State& state, const std::string& model, const std::string& variant) {
  const std::string file = PpdFile(model, variant);
  std::vector<std::pair<float, float>> sizes;
  for (auto _ : state) {
    if (!PpdSizes(file, &sizes)) {
      state.SkipWithError("the PPD does not open");
      return;
    }
  }
  // The driver's list carries the user-defined form first; the full PPD has its custom size.
  state.counters["papers"] = static_cast<double>(sizes.size() + (variant.empty() ? 1 : 0));
}

// A module query and its libcups counterpart in turn: warm against the sizes-only PPD, cold
// against the full one.
void Paired(benchmark::State& state, const std::string& model, bool compiled, bool cold) {
  PaperQuery query(state, compiled ? model : model + " ini", compiled, cold);
  if (!query.ok()) return;
  const std::string file = PpdFile(model, cold ? "-full" : "");
  std::vector<std::pair<float, float>> sizes;
  using Clock = std::chrono::steady_clock;
  Clock::duration module{}, libcups{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    query.Run();
    const Clock::time_point middle = Clock::now();
    if (!PpdSizes(file, &sizes)) {
      state.SkipWithError("the PPD does not open");
      return;
    }
    const Clock::time_point end = Clock::now();
    module += middle - start;
    libcups += end - middle;
  }
  const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  state.counters["module_us"] = benchmark::Counter(us(module), benchmark::Counter::kAvgIterations);
  state.counters["libcups_us"] = benchmark::Counter(us(libcups), benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = libcups.count() > 0 ? us(module) / us(libcups) : 0.0;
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
    for (const bool cold : {false, true}) {
      for (const bool compiled : {true, false}) {
        const std::string name = std::string("Paired/") + (cold ? "cold-" : "warm-") + (compiled ? "compiled/" : "ini/") + m;
        benchmark::RegisterBenchmark(name.c_str(), Paired, m, compiled, cold);
      }
    }
  }
  return true;
}();

}  // namespace
