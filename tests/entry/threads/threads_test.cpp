// Many threads opening the data of several printers and building their default device modes at
// once get what one thread gets doing the same calls in turn. The first calls race to load the
// rendering driver too.
#include <iterator>
#include <sstream>
#include <thread>

#include "database/readers/params.h"
#include "entry/entry_test_util.h"

namespace {

using namespace entry_test;

const char* const kModels[] = {"LBX203", "TKB300", "PMX600", "SGW203", "UVM300", "WDL203"};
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

Outcome OpenAndConvert(const std::string& model) {
  Outcome outcome;
  {
    Printer printer(model);
    RecordHolder record(LoadDataFile(printer.get(), 0));
    outcome.record = Describe(record.record);
  }
  outcome.devmode = DriverDefault(model);
  return outcome;
}

class FrameThreadsTest : public FrameFixture {};

TEST_F(FrameThreadsTest, ConcurrentCallsMatchASerialRun) {
  for (const char* model : kModels) AddPrinter(SamplePrinter(model));
  ASSERT_EQ(hDatModule, nullptr);

  // At once first, so that the rendering driver is loaded by a racing call.
  std::vector<std::vector<Outcome>> concurrent(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &concurrent] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t m = 0; m < std::size(kModels); ++m) {
          concurrent[t].push_back(OpenAndConvert(kModels[(m + t) % std::size(kModels)]));
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();

  std::vector<Outcome> serial;
  for (const char* model : kModels) serial.push_back(OpenAndConvert(model));
  for (size_t m = 0; m < serial.size(); ++m) {
    ASSERT_NE(serial[m].record, "none") << kModels[m];
    ASSERT_EQ(serial[m].devmode.size(), static_cast<size_t>(THDM_SIZE)) << kModels[m];
  }
  for (int t = 0; t < kThreads; ++t) {
    for (size_t i = 0; i < concurrent[t].size(); ++i) {
      const size_t m = (i % std::size(kModels) + t) % std::size(kModels);
      EXPECT_TRUE(concurrent[t][i] == serial[m]) << "thread " << t << " call " << i << " " << kModels[m];
    }
  }
}

}  // namespace
