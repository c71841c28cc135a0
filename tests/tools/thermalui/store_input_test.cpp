// What the spooler's store hands back and what saves report, through the host: a store whose
// contents were changed behind the spooler's back, and a store that refuses a save.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_run.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";

class HostStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("thermalui-host-store-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const HostRun r = Host("printer add Labels --data " + (kSamples / "LBX203.DAT").string());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }
  HostRun Host(const std::string& args) const {
    return RunCommand(std::string(HOST_BIN) + " --store " + Store() + " " + args);
  }
  std::string Store() const { return (dir_ / "spooler.db").string(); }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  // Runs SQL on the store as someone outside the spooler would.
  void Sql(const std::string& sql, const std::vector<uint8_t>* blob = nullptr) const {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Store().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (blob != nullptr) sqlite3_bind_blob(q, 1, blob->data(), static_cast<int>(blob->size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(q), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(q);
    sqlite3_close(db);
  }
  // The printer's per-printer values, one "name=data" a line, in name order.
  std::string Values() const {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(Store().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT name, hex(data) FROM printer_values ORDER BY name", -1, &q, nullptr);
    std::string all;
    while (sqlite3_step(q) == SQLITE_ROW)
      all += std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))) + "=" +
             reinterpret_cast<const char*>(sqlite3_column_text(q, 1)) + "\n";
    sqlite3_finalize(q);
    sqlite3_close(db);
    return all;
  }
  std::vector<uint8_t> DefaultDevMode() const {
    const HostRun r = Host("devmode default Labels --out " + File("default.dm"));
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(File("default.dm"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  fs::path dir_;
};

// A stored device mode that is not whole, or not this driver's, counts as none: every answer is
// the printer's default one, and the user is told once per command.
TEST_F(HostStore, TamperedStoredDeviceModesGiveTheDefaults) {
  const std::vector<uint8_t> good = DefaultDevMode();
  ASSERT_EQ(good.size(), 881u);
  const std::string papersize = Host("caps Labels papersize").out, maxextent = Host("caps Labels maxextent").out;
  auto with = [&](size_t offset, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> dm = good;
    std::copy(bytes.begin(), bytes.end(), dm.begin() + static_cast<long>(offset));
    return dm;
  };
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"three bytes", {1, 2, 3}},
      {"sizes of 0xFFFF", with(68, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"a public part of no known version", with(68, {200, 0, 169, 2})},
      {"no trailer signature", with(862, {'X', 'X', 'X', 'X'})},
      {"no product signature", with(872, {'X'})},
  };
  for (const auto& c : cases) {
    Sql("UPDATE printers SET devmode = ?", &c.bytes);
    for (const char* cap : {"papersize", "maxextent"}) {
      const HostRun r = Host(std::string("caps Labels ") + cap);
      EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
      EXPECT_EQ(r.out, std::string(cap) == "papersize" ? papersize : maxextent) << c.what;
      const std::string told = "printer Labels: the stored device mode is not used";
      EXPECT_NE(r.err.find(told), std::string::npos) << c.what << ": " << r.err;
      EXPECT_EQ(r.err.find(told), r.err.rfind(told)) << c.what << ": told more than once: " << r.err;
    }
    EXPECT_EQ(Host("check-job Labels --devmode " + File("default.dm")).status, 0) << c.what;
  }
  // The driver's own record, stored whole, is used and nothing is said.
  Sql("UPDATE printers SET devmode = ?", &good);
  const HostRun r = Host("caps Labels papersize");
  EXPECT_EQ(r.out, papersize);
  EXPECT_EQ(r.err, "");
}

// A store that refuses one of the device sheet's values keeps none of them, and the sheet says
// "not stored" with the store's reason and a non-zero status.
TEST_F(HostStore, DeviceSheetThatIsNotStoredSaysSoAndKeepsNothing) {
  const std::string script = File("ok.txt");
  std::ofstream(script) << "on sheet\nok\n";
  HostRun r = Host("ui Labels device --script " + script);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("result: OK (1)"), std::string::npos) << r.out;
  const std::string before = Values();
  ASSERT_NE(before.find("Slot3="), std::string::npos) << before;

  // Every value changes on the next OK; the last one written is refused.
  std::vector<uint8_t> dm = DefaultDevMode();
  for (int id = 306; id <= 365; ++id) {
    int32_t v = 0;
    std::memcpy(&v, dm.data() + DeviceParamOffset(id), 4);
    v += 1;
    std::memcpy(dm.data() + DeviceParamOffset(id), &v, 4);
  }
  Sql("UPDATE printers SET devmode = ?", &dm);
  Sql("CREATE TRIGGER refuse BEFORE UPDATE ON printer_values WHEN NEW.name = 'Slot3' "
      "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
  r = Host("ui Labels device --script " + script);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("result: OK, not stored"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("not stored: spooler store: writing value \"Slot3\" of printer \"Labels\": the disk is full"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(Values(), before);
  r = Host("ui Labels device --script " + script + " --json");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"stored\": false"), std::string::npos) << r.out;

  // Once the store takes them, all are kept.
  Sql("DROP TRIGGER refuse");
  r = Host("ui Labels device --script " + script);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Values(), before);

  // devmode edit says "not stored" when its file cannot be written.
  r = Host("devmode edit Labels --set copies=2 --out " + File("missing/edit.dm"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not stored: "), std::string::npos) << r.err;
}

// A store this user may only read (here in a folder the user cannot write either) serves the
// commands that read it; those that would change it are refused by the store, saying why.
TEST_F(HostStore, AStoreThatCanOnlyBeReadServesReadingCommands) {
  ASSERT_EQ(Host("caps Labels copies").status, 0);
  // root may write anything: the commands then run as nobody
  const std::string as = getuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  fs::permissions(Store(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                            fs::perms::others_exec);
  auto run = [&](const std::string& args) {
    return RunCommand(as + std::string(HOST_BIN) + " --store " + Store() + " " + args);
  };
  HostRun r = run("printer list");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Labels\n");
  r = run("caps Labels copies");
  EXPECT_EQ(r.status, 0) << r.err;
  r = run("printer show Labels");
  EXPECT_EQ(r.status, 0) << r.err;
  r = run("printer remove Labels");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("readonly"), std::string::npos) << r.err;
  fs::permissions(Store(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Host("printer list").out, "Labels\n");
}

// Companion files that are not regular files, or longer than any printer database may be, count
// as missing: a named pipe does not hold the command, a huge sparse file is not read. A data file
// beyond the cap is refused when the printer is added, saying so.
TEST_F(HostStore, OddCompanionAndDataFilesDoNotHoldTheCommands) {
  const fs::path copy = dir_ / "copy";
  fs::create_directories(copy);
  fs::copy_file(kSamples / "LBX203.DAT", copy / "LBX203.DAT");
  ASSERT_EQ(Host("printer add Odd --data " + (copy / "LBX203.DAT").string()).status, 0);
  const std::string userDefined = "1\nUser defined\n";
  ASSERT_EQ(Host("caps Odd papernames").out, userDefined);  // no papers file yet
  // a command that hangs is stopped after 60 seconds and fails
  const std::string timed = "timeout 60 ";
  ASSERT_EQ(::mkfifo((copy / "LBX203.PPR").c_str(), 0600), 0);
  HostRun r = RunCommand(timed + HOST_BIN + " --store " + Store() + " caps Odd papernames");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, userDefined);
  fs::remove(copy / "LBX203.PPR");
  {
    std::ofstream big(copy / "LBX203.PPR");
    big << "[PAPER0]\nName=Huge\nWidth=500\nHeight=300\n";
  }
  fs::resize_file(copy / "LBX203.PPR", (uint64_t{4} << 30) + 100);  // sparse: 4 GiB and a bit
  r = RunCommand(timed + HOST_BIN + " --store " + Store() + " caps Odd papernames");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, userDefined);

  fs::copy_file(kSamples / "LBX203.DAT", copy / "HUGE.DAT");
  fs::resize_file(copy / "HUGE.DAT", (uint64_t{5} << 30));
  r = Host("printer add Huge --data " + (copy / "HUGE.DAT").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("bytes long, more than the 64 MiB a printer database may have"), std::string::npos) << r.err;
  ASSERT_EQ(::mkfifo((copy / "PIPE.DAT").c_str(), 0600), 0);
  r = RunCommand(timed + HOST_BIN + " --store " + Store() + " printer add Pipe --data " + (copy / "PIPE.DAT").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
}

}  // namespace
