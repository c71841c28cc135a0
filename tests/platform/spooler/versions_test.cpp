// Every change of the store carries a version: a save through a handle opened before someone else
// stored the same value or device mode is refused and stores nothing; a save group is stored
// whole or not at all; older store files are brought to the current schema.
#include "platform/spooler/spooler_test_util.h"

#include <sqlite3.h>

#include "platform/edits.h"

using namespace spooler_test;

namespace {

HANDLE Open(const std::u16string& printer = u"Label Printer") {
  std::u16string name = printer;
  HANDLE h = nullptr;
  EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  return h;
}

DWORD Set(HANDLE h, std::u16string name, DWORD value) {
  return SetPrinterDataW(h, name.data(), REG_DWORD, reinterpret_cast<BYTE*>(&value), sizeof value);
}

long Get(HANDLE h, std::u16string name) {
  DWORD type = 0, value = 0, needed = 0;
  const DWORD rc = GetPrinterDataW(h, name.data(), &type, reinterpret_cast<BYTE*>(&value), sizeof value, &needed);
  return rc == ERROR_SUCCESS ? static_cast<long>(value) : -static_cast<long>(rc);
}

constexpr DWORD kChanged = ERROR_CHANGED_SINCE_READ;

class StoreVersions : public SpoolerTest {
 protected:
  void TearDown() override {
    PlatformTakeNotStored();
    SpoolerTest::TearDown();
  }
};

}  // namespace

// Two sheets, each with its own handle: `mine` opened at the start, `theirs` at the step named.
TEST_F(StoreVersions, AValueSomeoneElseStoredSinceTheHandleOpenedIsNotOverwritten) {
  struct Case {
    const char* name;
    bool theirsOpensFirst;      // opened before mine stores anything
    bool mineStoresFirst;       // mine stores the value before theirs does
    const char16_t* theirValue; // what theirs stores (null: nothing)
    DWORD expected;             // mine's last save
    long kept;                  // the value afterwards
  } cases[] = {
      {"nobody else stored", true, false, nullptr, ERROR_SUCCESS, 3},
      {"they stored another value", true, false, u"Darkness", ERROR_SUCCESS, 3},
      {"they stored the same value", true, false, u"Speed", kChanged, 2},
      {"they stored it after mine did", false, true, u"Speed", kChanged, 2},
      {"mine stores twice alone", true, true, nullptr, ERROR_SUCCESS, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
    HANDLE mine = Open(), theirs = c.theirsOpensFirst ? Open() : nullptr;
    if (c.mineStoresFirst) {
      ASSERT_EQ(Set(mine, u"Speed", 1), ERROR_SUCCESS);
    }
    if (!theirs) theirs = Open();
    if (c.theirValue) {
      ASSERT_EQ(Set(theirs, c.theirValue, 2), ERROR_SUCCESS);
    }
    EXPECT_EQ(Set(mine, u"Speed", 3), c.expected);
    if (c.expected == kChanged) {
      EXPECT_NE(SpoolerLastFailureMessage().find("printer \"Label Printer\": value \"Speed\" was not stored, because "
                                                 "someone else changed"),
                std::string::npos)
          << SpoolerLastFailureMessage();
    }
    EXPECT_EQ(Get(theirs, u"Speed"), c.kept);
    // a handle opened now stores over anything before it
    HANDLE later = Open();
    EXPECT_EQ(Set(later, u"Speed", 4), ERROR_SUCCESS);
    for (HANDLE h : {mine, theirs, later}) ClosePrinter(h);
  }
}

TEST_F(StoreVersions, PreferencesSomeoneElseStoredSinceTheHandleOpenedAreNotOverwritten) {
  HANDLE theirs = Open();
  std::vector<uint8_t> dm = SampleDevMode();
  std::string error;
  dm.back() = 1;
  ASSERT_TRUE(SpoolerSetDevModeFor(theirs, dm.data(), dm.size(), &error)) << error;
  dm.back() = 2;
  ASSERT_TRUE(SpoolerSetDevModeFor(theirs, dm.data(), dm.size(), &error)) << error;  // its own again
  // `printer` was opened first: both of theirs are newer
  dm.back() = 3;
  EXPECT_FALSE(SpoolerSetDevModeFor(printer, dm.data(), dm.size(), &error));
  EXPECT_EQ(GetLastError(), kChanged);
  EXPECT_NE(error.find("the printing preferences were not stored, because someone else changed"), std::string::npos)
      << error;
  SpoolerPrinterConfig p;
  ASSERT_TRUE(SpoolerGetPrinterSummary("Label Printer", &p, &error)) << error;
  EXPECT_EQ(p.devMode.back(), 2);
  // the command line's change counts as well; a value stored meanwhile does not
  ASSERT_EQ(Set(printer, u"Speed", 1), ERROR_SUCCESS);
  HANDLE fresh = Open();
  ASSERT_EQ(Set(theirs, u"Darkness", 1), ERROR_SUCCESS);
  EXPECT_TRUE(SpoolerSetDevModeFor(fresh, dm.data(), dm.size(), &error)) << error;
  ASSERT_TRUE(SpoolerSetDevMode("Label Printer", dm.data(), dm.size(), &error)) << error;
  EXPECT_FALSE(SpoolerSetDevModeFor(fresh, dm.data(), dm.size(), &error));
  // a removed printer is said as such
  ASSERT_TRUE(SpoolerRemovePrinter("Label Printer", &error)) << error;
  EXPECT_FALSE(SpoolerSetDevModeFor(fresh, dm.data(), dm.size(), &error));
  EXPECT_NE(error.find("has been removed"), std::string::npos) << error;
  for (HANDLE h : {theirs, fresh}) ClosePrinter(h);
}

// Changes applied together are one transaction: one refused value keeps every other one out.
TEST_F(StoreVersions, ChangesAppliedTogetherAreStoredWholeOrNotAtAll) {
  HANDLE theirs = Open();
  std::string error;
  ASSERT_TRUE(SpoolerApplyTogether([&] { return Set(printer, u"Speed", 5) == 0 && Set(printer, u"Darkness", 5) == 0; },
                                   &error))
      << error;
  EXPECT_EQ(Get(theirs, u"Darkness"), 5);
  ASSERT_EQ(Set(theirs, u"Darkness", 7), ERROR_SUCCESS);
  EXPECT_FALSE(SpoolerApplyTogether([&] {
    Set(printer, u"Speed", 6);
    Set(printer, u"Darkness", 6);
    Set(printer, u"Gap", 6);
    return true;
  }, &error));
  EXPECT_NE(error.find("printer \"Label Printer\": value \"Darkness\" was not stored, because someone else changed"),
            std::string::npos)
      << error;
  EXPECT_EQ(Get(theirs, u"Speed"), 5);
  EXPECT_EQ(Get(theirs, u"Darkness"), 7);
  EXPECT_EQ(Get(theirs, u"Gap"), -static_cast<long>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(theirs);
}

// Another process's save reaches the store file through its own connection: the version it
// leaves is compared all the same.
TEST(StoreVersionsOnFile, AnotherConnectionsSaveIsSeenAndOldStoresAreMigrated) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  // a store as the first schema left it, with a printer and a value
  sqlite3* old = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(old,
                         "CREATE TABLE printers(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE "
                         "COLLATE NOCASE, port TEXT NOT NULL DEFAULT '', driver_name TEXT NOT NULL DEFAULT '', "
                         "driver_path TEXT NOT NULL DEFAULT '', data_file TEXT NOT NULL DEFAULT '', config_file TEXT "
                         "NOT NULL DEFAULT '', help_file TEXT NOT NULL DEFAULT '', devmode BLOB, attributes INTEGER "
                         "NOT NULL DEFAULT 0);"
                         "CREATE TABLE printer_values(printer_id INTEGER NOT NULL REFERENCES printers(id) ON DELETE "
                         "CASCADE, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT NULL, data BLOB NOT NULL, "
                         "PRIMARY KEY(printer_id, name));"
                         "INSERT INTO printers(name) VALUES('Old');"
                         "INSERT INTO printer_values VALUES(1, 'Speed', 4, x'09000000');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  HANDLE h = Open(u"Old");
  EXPECT_EQ(Get(h, u"Speed"), 9);
  // the other process stores Speed through a handle of its own: here, as its SQL would
  ASSERT_EQ(sqlite3_exec(old,
                         "UPDATE printers SET version = version + 1;"
                         "UPDATE printer_values SET data = x'0a000000', version = (SELECT version FROM printers);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(Set(h, u"Speed", 11), kChanged);
  EXPECT_EQ(Get(h, u"Speed"), 10);
  EXPECT_EQ(Set(h, u"Darkness", 11), ERROR_SUCCESS);
  ClosePrinter(h);
  SpoolerCloseStore();
  // a store of a newer program is refused, and says so
  ASSERT_EQ(sqlite3_exec(old, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(old);
  EXPECT_FALSE(SpoolerOpenStore(path, &error));
  EXPECT_NE(error.find("schema version 99, newer than this program's"), std::string::npos) << error;
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
}
