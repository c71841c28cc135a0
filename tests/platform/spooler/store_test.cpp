// The store and the management functions: file stores that outlive the process's connection,
// the default location, and clear errors for bad use.
#include "platform/spooler/spooler_test_util.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

using namespace spooler_test;

TEST(SpoolerStore, FileStoreKeepsEverythingAcrossReopen) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "socket://127.0.0.1:9100", &error)) << error;
  std::u16string name = u"Label Printer", value = u"SpoolMode", form = u"Label 40x30";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0u);
  FORM_INFO_1W f{FORM_PRINTER, form.data(), {40000, 30000}, {0, 0, 40000, 30000}};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&f)));
  ASSERT_TRUE(ClosePrinter(h));
  SpoolerCloseStore();

  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  SpoolerPrinterConfig p;
  ASSERT_TRUE(SpoolerGetPrinterSummary("label printer", &p, &error)) << error;
  EXPECT_EQ(p.name, "Label Printer");
  EXPECT_EQ(p.port, "socket://127.0.0.1:9100");
  EXPECT_EQ(p.dataFile, SamplePrinter().dataFile);
  EXPECT_EQ(p.devMode, SampleDevMode());
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD type = 0, back = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(h, value.data(), &type, reinterpret_cast<BYTE*>(&back), 4, &needed), 0u);
  EXPECT_EQ(back, 1u);
  DWORD count = 0;
  EnumFormsW(h, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, buffer.data(), needed, &needed, &count));
  EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(buffer.data())[count - 1].pName), form);
  // The built-in forms were not added a second time.
  EXPECT_EQ(std::u16string(reinterpret_cast<FORM_INFO_1W*>(buffer.data())[count - 2].pName), u"A5 Extra");
  ASSERT_TRUE(ClosePrinter(h));
  SpoolerCloseStore();
}

// What this process reads of a store file follows every change, its own and another writer's
// (here a second connection, as another process would have), from the first call after it.
TEST(SpoolerStore, ReadsFollowChangesMadeByAnyone) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  std::u16string name = u"Label Printer", value = u"SpoolMode";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  auto read = [&]() -> long {
    DWORD type = 0, back = 0, needed = 0;
    const DWORD rc = GetPrinterDataW(h, value.data(), &type, reinterpret_cast<BYTE*>(&back), 4, &needed);
    return rc == ERROR_SUCCESS ? static_cast<long>(back) : -static_cast<long>(rc);
  };
  auto port = [&]() {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(h, 2, buffer.data(), needed, &needed)) return std::u16string(u"<failed>");
    return std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPortName);
  };
  EXPECT_EQ(read(), -static_cast<long>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(read(), -static_cast<long>(ERROR_FILE_NOT_FOUND));
  DWORD one = 1;
  ASSERT_EQ(SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0u);
  EXPECT_EQ(read(), 1);
  EXPECT_EQ(port(), u"");

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  sqlite3_busy_timeout(other, 10000);
  auto run = [&](const char* sql) { ASSERT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; };
  run("UPDATE printer_values SET data = X'07000000' WHERE name = 'SpoolMode'");
  EXPECT_EQ(read(), 7);
  run("UPDATE printers SET port = 'file:/tmp/out.prn'");
  EXPECT_EQ(port(), u"file:/tmp/out.prn");
  run("DELETE FROM printer_values");
  EXPECT_EQ(read(), -static_cast<long>(ERROR_FILE_NOT_FOUND));
  run("DELETE FROM printers");
  EXPECT_EQ(read(), -static_cast<long>(ERROR_INVALID_PRINTER_NAME));
  sqlite3_close(other);
  ClosePrinter(h);
  SpoolerCloseStore();
}

// The write-ahead log stays short while the store is written (every process that opens the store
// reads it whole) and is emptied when the store is closed.
TEST(SpoolerStore, WriteAheadLogIsBoundedAndEmptiedOnClose) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  const auto logSize = [&] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path + "-wal", ec);
    return ec ? std::uintmax_t{0} : size;
  };
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  std::uintmax_t largest = 0;
  for (int i = 0; i < 400; ++i) {
    SpoolerPrinterConfig p = SamplePrinter();
    p.name = "Printer " + std::to_string(i);
    ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    largest = std::max(largest, logSize());
  }
  EXPECT_GT(largest, 0u);
  EXPECT_LE(largest, std::uintmax_t{2} << 20);
  SpoolerCloseStore();
  EXPECT_EQ(logSize(), 0u);
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  SpoolerPrinterConfig back;
  EXPECT_TRUE(SpoolerGetPrinterSummary("Printer 399", &back, &error)) << error;
  SpoolerCloseStore();
}

// A store written when added forms could be kept as printer forms: opened again, they are user
// forms, as the forms added since.
TEST(SpoolerStore, PrinterFormsOfAnOlderStoreBecomeUserForms) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  std::u16string name = u"Label Printer", form = u"Label 40x30";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  FORM_INFO_1W f{FORM_PRINTER, form.data(), {40000, 30000}, {0, 0, 40000, 30000}};
  ASSERT_TRUE(AddFormW(h, 1, reinterpret_cast<LPBYTE>(&f)));
  ASSERT_TRUE(ClosePrinter(h));
  SpoolerCloseStore();

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE forms SET flags = 2 WHERE name = 'Label 40x30'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  EXPECT_EQ(sqlite3_changes(db), 1);
  sqlite3_close(db);

  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD needed = 0, count = 0;
  EnumFormsW(h, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumFormsW(h, 1, buffer.data(), needed, &needed, &count));
  const FORM_INFO_1W& last = reinterpret_cast<FORM_INFO_1W*>(buffer.data())[count - 1];
  EXPECT_EQ(std::u16string(last.pName), form);
  EXPECT_EQ(last.Flags, static_cast<DWORD>(FORM_USER));
  ASSERT_TRUE(ClosePrinter(h));
  SpoolerCloseStore();
}

TEST(SpoolerStore, UnopenableStoreAndDefaultLocation) {
  ScratchDir dir;
  std::string error;
  const std::string missing = dir.file("no/such/folder/spooler.db");
  EXPECT_FALSE(SpoolerOpenStore(missing, &error));
  EXPECT_NE(error.find(missing), std::string::npos) << error;
  EXPECT_EQ(SpoolerLastFailureMessage(), error);

  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const std::string savedXdg = oldXdg ? oldXdg : "";
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
  EXPECT_EQ(SpoolerDefaultStorePath(), dir.file("data") + "/thermalui/spooler.db");
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", dir.file("home").c_str(), 1);
  EXPECT_EQ(SpoolerDefaultStorePath(), dir.file("home") + "/.local/share/thermalui/spooler.db");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(SpoolerDefaultStorePath(), dir.file("home") + "/.local/share/thermalui/spooler.db");

  // Without a chosen store the first call opens the default one, creating its folders.
  SpoolerCloseStore();
  std::vector<std::string> names;
  EXPECT_TRUE(SpoolerListPrinters(&names, &error)) << error;
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(std::filesystem::exists(dir.file("home") + "/.local/share/thermalui/spooler.db"));
  SpoolerCloseStore();

  setenv("HOME", savedHome.c_str(), 1);
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
}

// A database store is named by its server and database, never with the password; this program's
// own setting is not passed on to the server. A server that cannot be reached is one line.
TEST(SpoolerStore, DatabaseStoresAreShownWithoutTheirPassword) {
  const struct {
    const char* given;
    const char* shown;
  } cases[] = {
      {"postgresql://ops:s3cret@db1:6543/labels", "ops@db1:6543/labels"},
      {"postgres://db1/labels?listen=off&sslmode=disable", "db1:5432/labels"},
      {"postgresql://ops:s3cret@127.0.0.1/labels?listen=on", "ops@127.0.0.1:5432/labels"},
      {"/var/lib/thermalui/spooler.db", "/var/lib/thermalui/spooler.db"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SpoolerStoreShownName(c.given), c.shown) << c.given;
    EXPECT_EQ(SpoolerIsServerStore(c.given), c.given[0] != '/') << c.given;
  }
  std::string error;
  // port 1 on the loopback address: nobody listens there
  EXPECT_FALSE(SpoolerOpenStore("postgresql://ops:s3cret@127.0.0.1:1/labels?connect_timeout=5", &error));
  EXPECT_EQ(error.rfind("ops@127.0.0.1:1/labels: cannot connect: ", 0), 0u) << error;
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPEN_FAILED));
  SpoolerCloseStore();
}

TEST(SpoolerAdmin, ClearErrorsForBadUse) {
  std::string error;
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;

  EXPECT_FALSE(SpoolerAddPrinter(SamplePrinter("LABEL PRINTER"), &error));
  EXPECT_NE(error.find("already exists"), std::string::npos) << error;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRINTER_ALREADY_EXISTS));

  for (const char* bad : {"", "a,b", "back\\slash"}) {
    EXPECT_FALSE(SpoolerAddPrinter(SamplePrinter(bad), &error)) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME)) << bad;
  }
  for (const char* port : {"lpt1:", "file:relative/out.prn", "file:", "socket://host", "socket://:9100",
                           "socket://host:0", "socket://host:70000", "socket://host:91a0"}) {
    EXPECT_FALSE(SpoolerSetPort("Label Printer", port, &error)) << port;
    EXPECT_NE(error.find(port), std::string::npos) << error;
  }
  for (const char* port : {"file:/tmp/out.prn", "socket://printer.local:9100", "socket://[::1]:9100", ""})
    EXPECT_TRUE(SpoolerSetPort("Label Printer", port, &error)) << port << ": " << error;

  EXPECT_FALSE(SpoolerSetPort("Ghost", "file:/tmp/x", &error));
  EXPECT_NE(error.find("no printer \"Ghost\""), std::string::npos) << error;
  EXPECT_FALSE(SpoolerSetDriverInfo("Ghost", "d", "p", "f", "h", "c", &error));
  EXPECT_FALSE(SpoolerRemovePrinter("Ghost", &error));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  SpoolerPrinterConfig summary;
  EXPECT_FALSE(SpoolerGetPrinterSummary("Ghost", &summary, &error));

  // A device mode must be whole: dmSize + dmDriverExtra bytes.
  auto dm = SampleDevMode();
  EXPECT_FALSE(SpoolerSetDevMode("Label Printer", dm.data(), dm.size() - 1, &error));
  EXPECT_NE(error.find("device mode"), std::string::npos) << error;
  EXPECT_FALSE(SpoolerSetDevMode("Label Printer", dm.data(), 10, &error));
  EXPECT_TRUE(SpoolerSetDevMode("Label Printer", dm.data(), dm.size(), &error)) << error;

  // Removing a printer takes its values with it: a new printer of that name starts empty.
  std::u16string name = u"Label Printer", value = u"NumZeros";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  DWORD one = 1, type = 0, needed = 0;
  ASSERT_EQ(SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0u);
  ClosePrinter(h);
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter("Second"), &error)) << error;
  std::vector<std::string> names;
  ASSERT_TRUE(SpoolerListPrinters(&names, &error));
  EXPECT_EQ(names, (std::vector<std::string>{"Label Printer", "Second"}));
  ASSERT_TRUE(SpoolerRemovePrinter("label printer", &error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  EXPECT_EQ(GetPrinterDataW(h, value.data(), &type, reinterpret_cast<BYTE*>(&one), 4, &needed),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  ClosePrinter(h);
}

// What the store holds is read as outside input: a device mode changed behind the spooler's back
// that is not whole (shorter than its fields, or claiming other sizes than its bytes) is handed
// out as none; a whole one as it is.
TEST(SpoolerStore, StoredDeviceModesThatAreNotWholeAreNone) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  const std::vector<uint8_t> good = SampleDevMode();
  auto withSizes = [&](WORD size, WORD extra) {
    std::vector<uint8_t> dm = good;
    std::memcpy(dm.data() + offsetof(DEVMODEW, dmSize), &size, 2);
    std::memcpy(dm.data() + offsetof(DEVMODEW, dmDriverExtra), &extra, 2);
    return dm;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool handedOut;
  } cases[] = {
      {"three bytes", {1, 2, 3}, false},
      {"sizes of 0xFFFF", withSizes(0xFFFF, 0xFFFF), false},
      {"one byte more claimed", withSizes(sizeof(DEVMODEW), 13), false},
      {"one byte less claimed", withSizes(sizeof(DEVMODEW), 11), false},
      {"a public part shorter than its fields", withSizes(40, static_cast<WORD>(good.size() - 40)), false},
      {"whole", good, true},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::u16string name = u"Label Printer";
  for (const auto& c : cases) {
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE printers SET devmode = ?", -1, &q, nullptr), SQLITE_OK);
    sqlite3_bind_blob(q, 1, c.bytes.data(), static_cast<int>(c.bytes.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(q), SQLITE_DONE);
    sqlite3_finalize(q);
    HANDLE h = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed)) << c.what;
    const auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    if (c.handedOut) {
      ASSERT_NE(info->pDevMode, nullptr) << c.what;
      EXPECT_EQ(std::memcmp(info->pDevMode, c.bytes.data(), c.bytes.size()), 0) << c.what;
    } else {
      EXPECT_EQ(info->pDevMode, nullptr) << c.what;
      EXPECT_FALSE(SpoolerDevModeIsWhole(c.bytes.data(), c.bytes.size(), &error)) << c.what;
      EXPECT_NE(error.find("device mode"), std::string::npos) << error;
    }
    ClosePrinter(h);
  }
  sqlite3_close(db);
  SpoolerCloseStore();
}

// A printer name holds no control characters and is UTF-8; the refusal says which, and shows the
// name on one line.
TEST(SpoolerStore, PrinterNamesWithControlCharactersOrBadUtf8AreRefused) {
  std::string error;
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  const struct {
    std::string name, reason, shown;
  } cases[] = {
      {"Two\nLines", "control character", "Two\\x0ALines"},
      {"Tab\tbed", "control character", "Tab\\x09bed"},
      {"Esc\x1b[31m", "control character", "Esc\\x1B[31m"},
      {"Del\x7f", "control character", "Del\\x7F"},
      {"C1 \xc2\x85 next line", "control character", "C1 \\xC2\\x85 next line"},
      {"Latin \xe9", "not valid UTF-8 (byte 7)", "Latin \\xE9"},
      {"Cut \xe2\x82", "not valid UTF-8", "Cut \\xE2\\x82"},
      {"Overlong \xc0\xaf", "not valid UTF-8", "Overlong \\xC0\\xAF"},
      {"Surrogate \xed\xa0\x80", "not valid UTF-8", "Surrogate \\xED\\xA0\\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(SpoolerAddPrinter(SamplePrinter(c.name), &error)) << c.shown;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME)) << c.shown;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_NE(error.find("\"" + c.shown + "\""), std::string::npos) << error;
  }
  std::vector<std::string> names;
  ASSERT_TRUE(SpoolerListPrinters(&names, &error));
  EXPECT_TRUE(names.empty());
  for (const char* good : {"Étiquettes 50×30", "ラベル", "Shop %41", "a/b"})
    EXPECT_TRUE(SpoolerAddPrinter(SamplePrinter(good), &error)) << good << ": " << error;
}
