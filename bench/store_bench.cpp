// Database lookups through both back ends, and a cold load of a 2,000-line INI database.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "database/store/dat_builder.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "database/store/store_test_util.h"
#include "database/store/text.h"

namespace {

constexpr int kSections = 50;
constexpr int kKeysPerSection = 39;  // with the headers: 2,000 lines

// The INI text of a model of kSections sections of kKeysPerSection keys.
std::string ModelText() {
  std::string text;
  char name[32];
  for (int s = 0; s < kSections; ++s) {
    BuildKey(name, "Section", s);
    text += std::string("[") + name + "]\r\n";
    for (int k = 0; k < kKeysPerSection; ++k) {
      BuildKey(name, "Key", k);
      text += std::string(name) + "=" + std::to_string(k * 37) + ",label value " + std::to_string(s) + "\r\n";
    }
  }
  return text;
}

struct FileModel {
  storetest::TempDir dir;
  std::string path = dir.Write("BENCH.DAT", ModelText());
};

FileModel& File() {
  static FileModel model;
  return model;
}

typedef void (*PFN_SETTABLE)(const DATMODEL* const*, LONG);

// The model compiled and served by the stand-in rendering driver.
struct CompiledModel {
  storetest::BuiltTable table;
  bool ok = false;
  CompiledModel() {
    std::vector<std::unique_ptr<storetest::BuiltModel>> models;
    models.push_back(storetest::BuildModel("BENCH", storetest::ParseIniText(ModelText())));
    models.push_back(storetest::BuildModel("SHARED", {{"Section0", {{"Shared", "1"}}}}));
    table = storetest::BuildTable(std::move(models));
    std::string path = storetest::WinPath(std::string(THERMALUI_BINARY_DIR) + "/lib/libtest_store_driver.so");
    std::u16string wide(path.begin(), path.end());
    HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(wide.c_str()));
    if (module == nullptr) return;
    auto set = reinterpret_cast<PFN_SETTABLE>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "FakeDriverSetTable")));
    if (set == nullptr) return;
    set(table.data(), table.count());
    hDatModule = module;
    ok = true;
  }
};

void BM_ReadCompiled(benchmark::State& state) {
  static CompiledModel model;
  if (!model.ok) {
    state.SkipWithError("stand-in rendering driver not found");
    return;
  }
  char buffer[64];
  for (auto _ : state) {
    DWORD n = ReadDATString("Section25", "Key20", buffer, sizeof(buffer), 1);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ReadCompiled);

// Reads in the section of the previous read: the remembered section saves the header search.
void BM_ReadFileSameSection(benchmark::State& state) {
  auto src = reinterpret_cast<DatSource>(File().path.c_str());
  char buffer[64];
  ReadDATString("Section25", "Key0", buffer, sizeof(buffer), src);
  for (auto _ : state) {
    DWORD n = ReadDATString("Section25", "Key20", buffer, sizeof(buffer), src);
    benchmark::DoNotOptimize(n);
  }
  ClearIniBuffer();
}
BENCHMARK(BM_ReadFileSameSection);

// Reads that alternate between two sections: every read searches for its header.
void BM_ReadFileSectionSwitch(benchmark::State& state) {
  auto src = reinterpret_cast<DatSource>(File().path.c_str());
  char buffer[64];
  bool odd = false;
  for (auto _ : state) {
    DWORD n = ReadDATString(odd ? "Section25" : "Section49", "Key20", buffer, sizeof(buffer), src);
    odd = !odd;
    benchmark::DoNotOptimize(n);
  }
  ClearIniBuffer();
}
BENCHMARK(BM_ReadFileSectionSwitch);

// Map, split and copy the whole file, then one read.
void BM_ColdLoad2000Lines(benchmark::State& state) {
  auto src = reinterpret_cast<DatSource>(File().path.c_str());
  char buffer[64];
  for (auto _ : state) {
    ClearIniBuffer();
    DWORD n = ReadDATString("Section49", "Key38", buffer, sizeof(buffer), src);
    benchmark::DoNotOptimize(n);
  }
  ClearIniBuffer();
}
BENCHMARK(BM_ColdLoad2000Lines);

}  // namespace
