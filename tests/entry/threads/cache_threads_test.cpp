// Many threads asking for a printer's copies while another thread rewrites its data file: every
// answer is the one from before a rewrite or from after it, whether the printer data cache or a
// fresh build gives it.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "entry/entry_test_util.h"
#include "entry/entrypoints.h"
#include "entry/prncache.h"

namespace {

using namespace entry_test;
namespace fs = std::filesystem;

class CacheThreads : public FrameFixture {};

TEST_F(CacheThreads, QueriesDuringRewritesSeeOldOrNewData) {
  const fs::path dir = fs::temp_directory_path() / ("thermalui-cache-threads-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path samples = THERMALUI_SOURCE_DIR "/samples/printers";
  fs::copy_file(samples / "TKB300.PP0", dir / "EDITED.PP0", fs::copy_options::overwrite_existing);
  const struct timespec old[2] = {{1500000000, 0}, {1500000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "EDITED.PP0").c_str(), old, 0), 0);
  std::stringstream text;
  text << std::ifstream(samples / "TKB300.DAT", std::ios::binary).rdbuf();
  const std::string original = text.str();
  const fs::path dat = dir / "EDITED.DAT";
  const std::string datPath = ZPath(dat.string());
  // Version i of the data file: MaxCopies 1000 + i, written whole and renamed over the old one,
  // then dated long ago so that the cache keeps what is built from it.
  const auto write = [&](int i) {
    std::string data = original;
    const size_t at = data.find("\nMaxCopies=");
    ASSERT_NE(at, std::string::npos);
    const size_t start = at + 11;
    data.replace(start, data.find_first_of("\r\n", start) - start, std::to_string(1000 + i));
    ASSERT_TRUE(PlatformWriteFileWholeA(datPath.c_str(), data.data(), static_cast<DWORD>(data.size())));
    const struct timespec times[2] = {{1500000000 + i, 0}, {1500000000 + i, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dat.c_str(), times, 0), 0);
  };
  write(0);
  SpoolerPrinterConfig config = SamplePrinter("TKB300");
  config.name = "edited";
  config.driverPath.clear();
  config.dataFile = datPath;
  AddPrinter(config);

  constexpr int kReaders = 4;
  constexpr int kVersions = 40;
  std::atomic<int> version{0};
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::atomic<long> answers{0};
  const unsigned long long hits = PrnCacheHits();
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      Printer printer("edited");
      std::u16string name = u"edited";
      while (!done.load()) {
        // Whatever version was written before the query began, or a later one.
        const int before = version.load();
        const LONG copies = DrvDeviceCapabilities(printer.get(), name.data(), DC_COPIES, nullptr, nullptr);
        const int after = version.load();
        if (copies < 1000 + before || copies > 1000 + after + 1) ++wrong;
        ++answers;
      }
    });
  }
  for (int i = 1; i <= kVersions; ++i) {
    while (answers.load() < i * kReaders * 2) std::this_thread::yield();
    write(i);
    version.store(i);
  }
  done.store(true);
  for (auto& r : readers) r.join();
  EXPECT_EQ(wrong.load(), 0) << "answers from no version written around the query";
  EXPECT_GT(PrnCacheHits(), hits) << "the cache answered none of the queries";
  Printer printer("edited");
  std::u16string name = u"edited";
  EXPECT_EQ(DrvDeviceCapabilities(printer.get(), name.data(), DC_COPIES, nullptr, nullptr), 1000 + kVersions);
  fs::remove_all(dir);
}

}  // namespace
