// A stress run of the entry points: eight threads make thousands of mixed calls (every capability,
// job checks of good and bad device modes, conversions in every mode, default device modes, printer
// events, and the document property sheet under a scripted user of each thread's own) on every
// sample printer at once, and each call must answer exactly what the same call answered in a
// serial run. THERMALUI_STRESS_CALLS sets the calls per thread (default 600).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#include "entry/entrypoints.h"
#include "entry/entry_test_util.h"
#include "platform/compstui.h"
#include "platform/ui_script.h"
#include "sheets/docsheet.h"
#include "sheets/itemlist.h"

namespace {

using namespace entry_test;

// Each call picks one of these six models by index.
const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
constexpr int kThreads = 8;

enum class Kind { Caps, CapsWithDevmode, JobGood, JobBad, Convert, Convert351, Default, Event, Sheet };

struct Call {
  size_t printer;
  Kind kind;
  // Used only by the Caps kinds; 0 for every other call.
  WORD capability = 0;
};

// What one call gave back: its result and every byte it wrote.
struct Answer {
  LONG result = 0;
  std::vector<BYTE> bytes;
  // The defaulted comparison checks both the result and every byte, so one differing byte counts
  // as a mismatch.
  bool operator==(const Answer&) const = default;
};

class StressTest : public FrameFixture {
 protected:
  // Runs before the serial run; defaults_ and bad_ hold one record per model, in the order of
  // kModels.
  void SetUp() override {
    FrameFixture::SetUp();
    for (const char* model : kModels) AddPrinter(SamplePrinter(model));
    for (const char* model : kModels) {
      defaults_.push_back(DriverDefault(model));
      ASSERT_FALSE(defaults_.back().empty()) << model;
      std::vector<BYTE> bad = defaults_.back();
      // A copy of the default with 0 copies, so good and bad differ in this field alone.
      reinterpret_cast<DEVMODEW*>(bad.data())->dmCopies = 0;  // refused by the job check
      bad_.push_back(bad);
    }
  }

  // Run only reads defaults_ and bad_ and opens its own printer handle per call, so threads share
  // no writable test state.
  Answer Run(const Call& c) const {
    std::u16string name = Wide(kModels[c.printer]);
    Answer a;
    switch (c.kind) {
      case Kind::Caps:
      case Kind::CapsWithDevmode: {
        Printer printer(kModels[c.printer]);
        const auto* dm = c.kind == Kind::CapsWithDevmode
                             ? reinterpret_cast<const DEVMODEW*>(defaults_[c.printer].data()) : nullptr;
        a.result = DrvDeviceCapabilities(printer.get(), name.data(), c.capability, nullptr, dm);
        // The first call, with no buffer, gives the item count; counts from 1 to 4095 get 256
        // bytes each, e.g. 3 items give a 768-byte buffer.
        if (a.result > 0 && a.result < 4096) {
          a.bytes.assign(static_cast<size_t>(a.result) * 256, 0);
          a.result = DrvDeviceCapabilities(printer.get(), name.data(), c.capability, a.bytes.data(), dm);
        }
        break;
      }
      case Kind::JobGood:
      case Kind::JobBad: {
        Printer printer(kModels[c.printer]);
        // A copy, so nothing DevQueryPrintEx does to the record reaches the shared one.
        std::vector<BYTE> dm = c.kind == Kind::JobGood ? defaults_[c.printer] : bad_[c.printer];
        WCHAR reason[64] = {};
        DEVQUERYPRINT_INFO info{};
        info.cbSize = sizeof info;
        info.Level = 1;
        info.hPrinter = printer.get();
        info.pDevMode = reinterpret_cast<DEVMODEW*>(dm.data());
        info.pszErrorStr = reason;
        info.cchErrorStr = 64;
        a.result = DevQueryPrintEx(&info);
        // The whole 64-character reason buffer, trailing zeros included, so the reason text is
        // compared too.
        a.bytes.assign(reinterpret_cast<BYTE*>(reason), reinterpret_cast<BYTE*>(reason + 64));
        break;
      }
      case Kind::Convert:
      case Kind::Convert351: {
        std::vector<BYTE> in = defaults_[c.printer];
        // CDM_CONVERT gets a buffer as large as the input; CDM_CONVERT351 gets a 188-byte public
        // part plus the private part.
        LONG size = c.kind == Kind::Convert ? static_cast<LONG>(in.size()) : 188 + THDM_PRIVATE_SIZE;
        a.bytes.assign(static_cast<size_t>(size), 0);
        // The output's size fields choose the version it converts to, so for CDM_CONVERT the
        // input's public header is copied in first.
        if (c.kind == Kind::Convert) std::copy_n(in.begin(), sizeof(DEVMODEW), a.bytes.begin());
        a.result = DrvConvertDevMode(name.data(), reinterpret_cast<PDEVMODEW>(in.data()),
                                     reinterpret_cast<PDEVMODEW>(a.bytes.data()), &size,
                                     c.kind == Kind::Convert ? CDM_CONVERT : CDM_CONVERT351);
        // Trimmed to the reported size, clamped to 0 and the buffer length, so a negative or
        // oversized report cannot read past the buffer.
        a.bytes.resize(static_cast<size_t>(std::max<LONG>(0, std::min<LONG>(size, a.bytes.size()))));
        break;
      }
      case Kind::Default:
        a.bytes = DriverDefault(kModels[c.printer]);
        // The length of the default, 0 when the second call failed.
        a.result = static_cast<LONG>(a.bytes.size());
        break;
      case Kind::Event:
        a.result = DrvPrinterEvent(name.data(), PRINTER_EVENT_CONFIGURATION_CHANGE, 0, 0);
        break;
      case Kind::Sheet: {
        // The printing preferences as an application opens them: copies set, OK; the device mode
        // the sheet gives back, and whether the whole script ran.
        Printer printer(kModels[c.printer]);
        DOCUMENTPROPERTYHEADER doc{};
        doc.cbSize = sizeof doc;
        doc.hPrinter = printer.get();
        doc.pszPrinterName = reinterpret_cast<LPWSTR>(name.data());
        // With no output buffer the call returns the size the device mode needs.
        const LONG need = DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&doc));
        if (need <= 0) break;
        a.bytes.assign(static_cast<size_t>(need), 0);
        doc.pdmOut = reinterpret_cast<PDEVMODEW>(a.bytes.data());
        doc.cbOut = static_cast<DWORD>(need);
        doc.fMode = DM_COPY | DM_PROMPT;
        tu::ui::Script script;
        // Copies are 2 plus the model's index, e.g. 5 for TKB300, so the check after the serial
        // run can tell models apart.
        script.OnSheet().Item(IL_ID_COPIES, 2 + static_cast<int>(c.printer)).Ok();
        // Stays CPSUI_CANCEL if the sheet never sets it.
        DWORD result = CPSUI_CANCEL;
        {
          // The scripted user answers only while this driver is alive, so only this sheet.
          tu::ui::ScopedDriver driver(script);
          CommonPropertySheetUIW(nullptr, DrvDocumentPropertySheets, reinterpret_cast<LPARAM>(&doc), &result);
        }
        // -1 marks a script that reported errors or did not finish, apart from any sheet result.
        a.result = script.Errors().empty() && script.Done() ? static_cast<LONG>(result) : -1;
        break;
      }
    }
    return a;
  }

  std::vector<std::vector<BYTE>> defaults_, bad_;
};

TEST_F(StressTest, ManyThreadsAnswerAsASerialRun) {
  std::vector<Call> calls;
  for (size_t p = 0; p < std::size(kModels); ++p) {
    // Every capability from DC_FIELDS through DC_EMF_COMPLIANT, each once without and once with
    // the default device mode.
    for (WORD cap = DC_FIELDS; cap <= DC_EMF_COMPLIANT; ++cap) {
      calls.push_back({p, Kind::Caps, cap});
      calls.push_back({p, Kind::CapsWithDevmode, cap});
    }
    for (Kind k : {Kind::JobGood, Kind::JobBad, Kind::Convert, Kind::Convert351, Kind::Default, Kind::Event, Kind::Sheet})
      calls.push_back({p, k});
  }
  std::vector<Answer> expected;
  // The serial run happens on this thread before any thread starts; its answers are the reference.
  for (const Call& c : calls) expected.push_back(Run(c));
  // the serial run itself says something: the bad device mode is refused, the good one passes
  for (size_t i = 0; i < calls.size(); ++i) {
    if (calls[i].kind == Kind::JobGood) {
      EXPECT_EQ(expected[i].result, 1) << kModels[calls[i].printer];
    }
    if (calls[i].kind == Kind::JobBad) {
      EXPECT_EQ(expected[i].result, 0) << kModels[calls[i].printer];
    }
    if (calls[i].kind == Kind::Sheet) {
      EXPECT_EQ(expected[i].result, static_cast<LONG>(CPSUI_OK)) << kModels[calls[i].printer];
      const auto* dm = reinterpret_cast<const DEVMODEW*>(expected[i].bytes.data());
      EXPECT_EQ(dm->dmCopies, static_cast<short>(2 + calls[i].printer)) << kModels[calls[i].printer];
    }
  }

  const char* env = std::getenv("THERMALUI_STRESS_CALLS");
  // A value atoi cannot read gives 0, which is raised to 1.
  const int perThread = env != nullptr ? std::max(1, std::atoi(env)) : 600;
  std::atomic<int> mismatches{0}, done{0};
  std::vector<std::string> firstMismatch(kThreads);
  std::vector<std::thread> threads;
  const unsigned seed = ::testing::UnitTest::GetInstance()->random_seed();
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Thread t uses seed + t: threads pick different calls, yet a run repeats with the same
      // gtest random seed.
      std::mt19937 random(seed + static_cast<unsigned>(t));
      // The threads only read calls and expected, so no lock guards them.
      std::uniform_int_distribution<size_t> pick(0, calls.size() - 1);
      for (int n = 0; n < perThread; ++n) {
        const size_t i = pick(random);
        if (!(Run(calls[i]) == expected[i])) {
          // Only thread t writes firstMismatch[t], and only its first mismatch is kept.
          if (mismatches++ == 0 || firstMismatch[t].empty())
            firstMismatch[t] = std::string(kModels[calls[i].printer]) + " call kind " +
                               std::to_string(static_cast<int>(calls[i].kind)) + " capability " +
                               std::to_string(calls[i].capability);
        }
        // Counts every call made, so the check below shows no thread stopped early.
        ++done;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(done.load(), kThreads * perThread);
  EXPECT_EQ(mismatches.load(), 0);
  for (const auto& m : firstMismatch)
    if (!m.empty()) ADD_FAILURE() << "differs from the serial run: " << m;
}

}  // namespace
