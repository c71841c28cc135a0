// Both reading stages of the printer data record for every sample model, through the compiled
// database of the sample rendering driver and through the model's INI file, with two memory
// cards and every code page row selected; and a papers file of 10,000 papers read whole.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "database/readers/big_papers.h"
#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "database/store/store_test_util.h"
#include "platform/platform.h"

namespace {

const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};

std::string WinPath(const std::string& posix) {
  char out[1024];
  return PlatformPathFromPosix(posix.c_str(), out, sizeof out) ? out : "";
}

HMODULE RenderDriver() {
  static HMODULE module = [] {
    std::string path = WinPath(std::string(THERMALUI_BINARY_DIR) + "/lib/libthermalui-render.so");
    std::u16string wide(path.begin(), path.end());
    return LoadLibraryExW(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, 0);
  }();
  return module;
}

void BothStages(benchmark::State& state) {
  const std::string model = kModels[state.range(0)];
  const bool compiled = state.range(1) != 0;
  const std::string file = WinPath(std::string(THERMALUI_SOURCE_DIR) + "/samples/printers/" + model + ".DAT");
  if (compiled && RenderDriver() == nullptr) {
    state.SkipWithError("the sample rendering driver cannot be loaded");
    return;
  }
  hDatModule = compiled ? RenderDriver() : nullptr;
  THDEVMODE dm = {};
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, "PRNP", 4);
  std::strcpy(dm.dmSlotFiles[0], "RETAIL");
  std::strcpy(dm.dmSlotFiles[2], "LOGIST");
  for (LONG row = 0; row < 16; ++row) datSetDevLong(&dm, P_CPSel0 + row, 1);
  PrnData prn;
  std::memset(&prn, 0, sizeof prn);
  for (auto _ : state) {
    const BOOL ok = datReadPrnData(&prn, file.c_str(), &dm, 0, -1, -1, 0, -1) &&
                    datCompletePrnData(&prn, file.c_str(), &dm, TRUE);
    if (!ok) {
      state.SkipWithError("the record could not be read");
      break;
    }
    benchmark::DoNotOptimize(prn.resolution.fonts);
    datDestroyPrnData(&prn);
  }
  hDatModule = nullptr;
  ClearIniBuffer();
  state.SetLabel(model + (compiled ? " compiled" : " file"));
}
BENCHMARK(BothStages)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 0}})->Unit(benchmark::kMicrosecond);

// The papers file of a data file with 10,000 papers (SERIES_MAX), read whole: the counting pass
// and the filling pass of ReadPapers, each a section search per paper.
void BigPapersFile(benchmark::State& state) {
  static storetest::TempDir dir;
  static const std::string dataFile = [] {
    dir.Write("BIG.PPR", bigpapers::Text(SERIES_MAX));
    return storetest::WinPath(dir.path() / "BIG.DAT");
  }();
  LONG papers = 0;
  for (auto _ : state) {
    FormTable table{};
    ReadPapers(&table, dataFile.c_str());
    ClearIniBuffer();
    papers = table.paperCount;
    FormDestroy(&table);
  }
  if (papers != SERIES_MAX) state.SkipWithError("the papers were not all read");
  state.counters["papers"] = static_cast<double>(papers);
}
BENCHMARK(BigPapersFile)->Unit(benchmark::kMillisecond);

}  // namespace
