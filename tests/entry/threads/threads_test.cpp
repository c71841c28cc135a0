// Many threads opening the data of several printers and building their default device modes at
// once get what one thread gets doing the same calls in turn. Half the printers read the compiled
// database of the rendering driver, the other half copies of the sample databases under names that
// are no model's, read as INI files through the reader's shared cache. The first calls race to
// load the rendering driver too.
#include <filesystem>
#include <iterator>
#include <sstream>
#include <thread>

#include "database/readers/params.h"
#include "entry/entry_test_util.h"

namespace {

using namespace entry_test;

namespace fs = std::filesystem;

const char* const kModels[] = {"LBX203", "TKB300", "PMX600"};
const char* const kIniModels[] = {"SGW203", "UVM300", "WDL203"};
// The printers: the compiled models, then the INI copies named "INI" + model.
const char* const kPrinters[] = {"LBX203", "TKB300", "PMX600", "INISGW203", "INIUVM300", "INIWDL203"};
const char* const kCompanions[] = {".DAT", ".PP0", ".BA0"};
constexpr int kThreads = 6;
constexpr int kRounds = 4;

// What a printer's data record and default device mode come to, compared as text and bytes.
struct Outcome {
  std::string record;
  std::vector<BYTE> devmode;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(const PrnData* r) {
  if (r == nullptr) return "none";
  std::ostringstream s;
  s << r->name << " v" << r->version << " state " << r->state;
  for (LONG id = CONST_FIRST; id <= CONST_LAST; ++id) s << ' ' << datConstLong(r, id);
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) s << ' ' << datDefLong(r, id);
  s << " papers " << r->forms.paperCount << " fonts " << r->resolution.fontCount << " barcodes "
    << r->resolution.barcodeCount << " maps " << r->ansiToOemCount << " formats " << r->formatCount;
  for (LONG i = 0; i < r->forms.paperCount; ++i) s << ' ' << r->forms.papers[i].name;
  return s.str();
}

// Odd threads build the default device mode first, so that both calls race to load the driver.
Outcome OpenAndConvert(const std::string& printerName, bool convertFirst) {
  Outcome outcome;
  if (convertFirst) outcome.devmode = DriverDefault(printerName);
  {
    Printer printer(printerName);
    RecordHolder record(LoadDataFile(printer.get(), 0));
    outcome.record = Describe(record.record);
  }
  if (!convertFirst) outcome.devmode = DriverDefault(printerName);
  return outcome;
}

class FrameThreadsTest : public FrameFixture {};

TEST_F(FrameThreadsTest, ConcurrentCallsMatchASerialRun) {
  const fs::path folder = fs::temp_directory_path() /
                          ("thermalui-entry-threads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::create_directories(folder);
  struct Cleanup {
    fs::path path;
    ~Cleanup() { fs::remove_all(path); }
  } cleanup{folder};
  for (const char* model : kModels) AddPrinter(SamplePrinter(model));
  for (const char* model : kIniModels) {
    const std::string copy = std::string("INI") + model;
    for (const char* ext : kCompanions) {
      fs::copy_file(fs::path(THERMALUI_SOURCE_DIR "/samples/printers") / (std::string(model) + ext),
                    folder / (copy + ext));
    }
    SpoolerPrinterConfig p = SamplePrinter(model);
    p.name = copy;
    p.dataFile = ZPath((folder / (copy + ".DAT")).string());
    AddPrinter(p);
  }
  ASSERT_EQ(hDatModule, nullptr);

  // At once first, so that the rendering driver is loaded by a racing call.
  std::vector<std::vector<Outcome>> concurrent(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &concurrent] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t m = 0; m < std::size(kPrinters); ++m) {
          concurrent[t].push_back(OpenAndConvert(kPrinters[(m + t) % std::size(kPrinters)], t % 2 == 1));
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<Outcome> serial;
  for (const char* printer : kPrinters) serial.push_back(OpenAndConvert(printer, false));
  for (size_t m = 0; m < serial.size(); ++m) {
    ASSERT_NE(serial[m].record, "none") << kPrinters[m];
    ASSERT_EQ(serial[m].devmode.size(), static_cast<size_t>(THDM_SIZE)) << kPrinters[m];
  }
  // The INI copies hold the same model as the sample they were copied from.
  EXPECT_EQ(serial[3].record.substr(0, 6), "SGW203");
  for (int t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < concurrent[t].size(); ++i) {
      const size_t m = (i % std::size(kPrinters) + t) % std::size(kPrinters);
      EXPECT_TRUE(concurrent[t][i] == serial[m]) << "thread " << t << " call " << i << " " << kPrinters[m];
    }
  }
}

}  // namespace
