// The barcode fonts file under a process killed in the middle of saves: a child saves two lists in
// turn through BcSaveData, the parent kills it at random moments and always finds one of the two
// files whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "dialogs/barcodes/barcodes.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "support/kill_loop.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

// Two list sizes, so the two saved files differ in content and length and a save of the long list
// gives a wide window for a kill.
constexpr LONG kShortList = 5;
constexpr LONG kLongList = 400;  // a save of the long list takes a while

// A printer whose data file is the sample LBX203's in `folder`, with two font lists to save in
// turn.
class KillPrinter {
 public:
  // Each step needs the one before it: the store is reset and the printer added before
  // OpenPrinterW can find "Killed", and block_ must hold the handle and signature before Fill
  // points both states at it.
  explicit KillPrinter(const fs::path& folder) {
    std::string error;
    EXPECT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(reinterpret_cast<HINSTANCE>(&instanceTag), DLL_PROCESS_ATTACH, nullptr);
    CHAR data[1024];
    EXPECT_TRUE(PlatformPathFromPosix((folder / "LBX203.DAT").string().c_str(), data, sizeof data));
    SpoolerPrinterConfig p;
    p.name = "Killed";
    p.driverName = "Thermal killed";
    p.dataFile = data;
    EXPECT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    std::u16string name = u"Killed";
    EXPECT_TRUE(OpenPrinterW(name.data(), &block_.hPrinter, nullptr));
    block_.signature = DLGDATA_SIGNATURE;
    Fill(&short_, kShortList);
    Fill(&long_, kLongList);
  }
  // Both lists are released while the printer is still open, and detach reuses the attach's
  // instance value.
  ~KillPrinter() {
    BcReleaseData(nullptr, &short_);
    BcReleaseData(nullptr, &long_);
    ClosePrinter(block_.hPrinter);
    DllInitialize(reinterpret_cast<HINSTANCE>(&instanceTag), DLL_PROCESS_DETACH, nullptr);
  }
  BOOL SaveShort() { return BcSaveData(nullptr, &short_); }
  BOOL SaveLong() { return BcSaveData(nullptr, &long_); }

 private:
  // Entries alternate by index: i=3 of 400 gives "Font 3 of 400", linear, id 6, height 3. The
  // count in each name makes the two lists' files differ.
  void Fill(BcState* state, LONG count) {
    state->dialogData = &block_;
    state->instance = hModule;
    ASSERT_TRUE(BcReallocData(nullptr, state, count));
    for (LONG i = 0; i < count; ++i) {
      wsprintfA(state->fontInfo[i].family, "Font %ld of %ld", i, count);
      state->fonts[i].kind = i % 2 == 0 ? BARKIND_DATAMATRIX : BARKIND_LINEAR;
      state->fonts[i].id = i % 2 == 0 ? 24 : 6;
      state->fonts[i].datamatrix.columns = static_cast<WORD>(i);
      state->fonts[i].linear.height = i;
    }
  }

  DlgData block_{};
  BcState short_{};
  BcState long_{};
  // Only its address is used, as the instance value given to DllInitialize.
  static inline int instanceTag = 0;
};

// The child runs with the folder as its argument. It saves the long list once before signalling
// ready, so a whole file exists before any kill, then alternates saves until it is killed.
TU_KILL_CHILD(BarcodesKill, Child) {
  const std::string& folder = argument;
  KillPrinter printer(folder);
  ASSERT_TRUE(printer.SaveLong());
  tu::test::KillChildReady();
  for (;;) {
    ASSERT_TRUE(printer.SaveShort());
    ASSERT_TRUE(printer.SaveLong());
  }
}

TEST(BarcodesKill, Parent) {
  const fs::path folder = fs::path(testing::TempDir()) / ("barcodes_kill_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path samples = fs::path(THERMALUI_SOURCE_DIR) / "samples/printers";
  fs::copy_file(samples / "LBX203.DAT", folder / "LBX203.DAT");
  const fs::path bar = folder / "LBX203.BAR";
  std::string shortFile, longFile;
  {
    KillPrinter printer(folder);
    ASSERT_TRUE(printer.SaveLong());
    longFile = tu::test::ReadFileBytes(bar);
    ASSERT_TRUE(printer.SaveShort());
    shortFile = tu::test::ReadFileBytes(bar);
  }
  // The long file is much larger than the short one, so its save takes longer and the two
  // references cannot be confused.
  ASSERT_GT(longFile.size(), 20 * shortFile.size());

  constexpr int kRounds = 25;
  // After each kill, the file must equal one reference byte for byte; a partly written file fails
  // the round.
  const int killed = tu::test::KillDuringWrites("BarcodesKill.Child", folder.string(), kRounds, [&](int round) {
    const std::string now = tu::test::ReadFileBytes(bar);
    EXPECT_TRUE(now == shortFile || now == longFile) << "round " << round << ": " << now.size() << " bytes";
  });
  // Every round must have ended in a kill.
  EXPECT_EQ(killed, kRounds);
  fs::remove_all(folder);
}

}  // namespace
