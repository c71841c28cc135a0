// The language file beside a printer's data file, the language table and the resource offset.
#include "database/readers/language.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "database/store/ini.h"
#include "platform/spooler_admin.h"
#include "readers_test_util.h"

namespace {

namespace fs = std::filesystem;

// A printer of the spooler whose data file lies in a folder of its own.
class Language : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    dir_ = fs::temp_directory_path() / ("thermalui-lang-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    SpoolerPrinterConfig config;
    config.name = "Label";
    config.driverName = "Label Driver";
    config.driverPath = "Z:\\drivers\\render.so";
    config.dataFile = readerstest::WinPath((dir_ / "LBX203.DAT").string());
    config.configFile = "Z:\\drivers\\ui.so";
    ASSERT_TRUE(SpoolerAddPrinter(config, &error)) << error;
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(u"Label")), &printer_, nullptr));
    PlatformSetUserDefaultLangID(0x0409);
    iDrvLanguageOffset = -1;
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    PlatformSetUserDefaultLangID(0x0409);
    iDrvLanguageOffset = 0;
    fs::remove_all(dir_);
  }
  void WriteLangFile(const std::vector<unsigned char>& bytes) {
    std::ofstream(dir_ / "QXLANG.DAT", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                              static_cast<std::streamsize>(bytes.size()));
  }
  fs::path dir_;
  HANDLE printer_ = nullptr;
};

TEST_F(Language, PathBesideTheDataFile) {
  char path[MAX_PATH];
  HANDLE record[1] = {printer_};
  ASSERT_TRUE(datLangFile(record, path, MAX_PATH));
  EXPECT_EQ(std::string(path), readerstest::WinPath((dir_ / "QXLANG.DAT").string()));
  std::memset(path, 'x', sizeof path);
  EXPECT_FALSE(datLangFile(record, path, 99));
  EXPECT_STREQ(path, "");
  // A folder that does not fit gives the bare name.
  const LONG folder = static_cast<LONG>(readerstest::WinPath(dir_.string()).size()) + 1;
  ASSERT_LT(folder + 10, MAX_PATH);
  if (folder + 10 >= LANG_PATH_MIN) {
    ASSERT_TRUE(datLangFile(record, path, folder + 10));
    EXPECT_STREQ(path, "QXLANG.DAT");
  }
}

TEST_F(Language, FileOfAnyLength) {
  const struct {
    std::vector<unsigned char> bytes;
    LONG language;
  } cases[] = {
      {{}, 1},                            // empty: as missing
      {{1, 0}, 1},                        // two bytes: as missing
      {{1, 0, 4}, 1},                     // three bytes: as missing
      {{1, 0, 4, 0}, 4},
      {{1, 0, 20, 0}, 20},                // beyond the table: kept
      {{1, 0, 21, 0}, 21},                // the last language
      {{1, 0, 22, 0}, 1},                 // no such language: as missing
      {{1, 0, 0x04, 0x20}, 1},            // 8196: its offset would wrap onto the German ids
      {{1, 0, 0, 0}, 1},                  // 0 stored
      {{1, 0, 0xFF, 0xFF}, 1},            // -1 stored
      {{1, 0, 6, 0, 9, 9, 9, 9, 9}, 6},   // longer: the first four bytes count
  };
  for (const auto& c : cases) {
    WriteLangFile(c.bytes);
    EXPECT_EQ(datReadLanguage(nullptr, printer_), c.language) << c.bytes.size();
    EXPECT_EQ(iDrvLanguageOffset, c.language * 1000 - 1000);
  }
}

TEST_F(Language, WriteThenRead) {
  EXPECT_EQ(datWriteLanguage(nullptr, printer_, 20), 1);
  std::ifstream in(dir_ / "QXLANG.DAT", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, (std::vector<char>{1, 0, 20, 0}));
  iDrvLanguageOffset = 5;
  datWriteLanguage(nullptr, printer_, 3);
  EXPECT_EQ(iDrvLanguageOffset, 5);  // writing leaves the offset alone
  EXPECT_EQ(datReadLanguage(nullptr, printer_), 3);
  EXPECT_EQ(iDrvLanguageOffset, 2000);
  // The file cannot be written (a folder stands in its place): a failure, and what was there stays.
  fs::remove(dir_ / "QXLANG.DAT");
  fs::create_directory(dir_ / "QXLANG.DAT");
  EXPECT_EQ(datWriteLanguage(nullptr, printer_, 4), 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "QXLANG.DAT"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);  // no temporary left
  // A folder that does not exist: a failure too, never the old -1 that read as success.
  fs::remove_all(dir_);
  EXPECT_EQ(datWriteLanguage(nullptr, printer_, 3), 0);
}

TEST_F(Language, UserLanguageWithoutAFile) {
  const struct {
    LANGID lang;
    LONG current;
    LONG language;
  } cases[] = {
      {0x0807, 4, 4},   // German (Switzerland): same primary language as German
      {0x0409, 1, 1},
      {0x041D, 18, 18},
      {0x0411, 0, 1},   // not in the table
      {0x0C0A, 7, 7},   // Spanish of another region
      {0x041B, 0, 1},   // Slovak and Lithuanian: the sets past the table's rows are chosen
      {0x0427, 0, 1},   // (language file, a page's language), never taken from the system
  };
  for (const auto& c : cases) {
    PlatformSetUserDefaultLangID(c.lang);
    EXPECT_EQ(GetCurrentLanguage(), c.current) << std::hex << c.lang;
    EXPECT_EQ(datReadLanguage(nullptr, printer_), c.language) << std::hex << c.lang;
    EXPECT_EQ(iDrvLanguageOffset, c.language * 1000 - 1000);
  }
}

TEST_F(Language, FromTheDeviceMode) {
  auto dm = readerstest::MakeDevMode();
  InitMagic(dm.get());
  const struct {
    SHORT version;
    SHORT language;
    LONG result;
    LONG offset;
  } cases[] = {
      {507, 3, 2000, 2000},     // minor 7 on: the language sets the offset, which is returned
      {506, 3, 5, -1},          // minor 6: no language; the major version is returned
      {507, 0, 5, -1},          // none chosen: the offset stays
      {508, 12, 11000, 11000},
  };
  for (const auto& c : cases) {
    iDrvLanguageOffset = -1;
    dm->dmFormatVersion = c.version;
    dm->dmLanguage = c.language;
    EXPECT_EQ(setParamLanguage(dm.get()), c.result) << c.version;
    EXPECT_EQ(iDrvLanguageOffset, c.offset) << c.version;
  }
  EXPECT_EQ(setParamLanguage(nullptr), 0);
}

// A host that shows one thread's dialogs in a language of its own (a browser page's): on that
// thread the language wins over the language file and a device mode's language, and the offset the
// other threads read is left alone; everywhere else the file decides as before.
TEST_F(Language, AThreadsOwnLanguageWinsOverTheFileOnThatThreadOnly) {
  WriteLangFile({1, 0, 4, 0});  // German chosen in the printer's Language dialog
  EXPECT_EQ(datReadLanguage(nullptr, printer_), 4);
  EXPECT_EQ(LanguageOffset(), 3000);
  std::thread([&] {
    const struct {
      LANGID page;
      LONG language;
    } cases[] = {{0x0415, 13}, {0x041B, 20}, {0x0427, 21}, {0x0411, 1}};  // a language without a set: English
    for (const auto& c : cases) {
      PlatformSetThreadLangID(c.page);
      EXPECT_EQ(GetUserDefaultLangID(), c.page);
      EXPECT_EQ(datReadLanguage(nullptr, printer_), c.language) << std::hex << c.page;
      EXPECT_EQ(datUseLanguage(4), c.language);
      EXPECT_EQ(LanguageOffset(), c.language * 1000 - 1000);
      EXPECT_EQ(iDrvLanguageOffset, 3000);  // the other threads' offset is untouched
    }
    auto dm = readerstest::MakeDevMode();
    InitMagic(dm.get());
    dm->dmFormatVersion = 507;
    dm->dmLanguage = 5;
    setParamLanguage(dm.get());
    EXPECT_EQ(LanguageOffset(), 0);
    EXPECT_EQ(iDrvLanguageOffset, 3000);
    PlatformSetThreadLangID(0);  // back to the process's language: the file decides again
    EXPECT_EQ(datReadLanguage(nullptr, printer_), 4);
  }).join();
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
  EXPECT_EQ(LanguageOffset(), 3000);
}

}  // namespace
