// The host's maintenance commands end to end: thermalui command sends a printer's immediate
// commands through the driver module, thermalui send copies a file to the printer's port; both
// to files and to a listener on 127.0.0.1, and both say clearly when the port fails.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/setup/listener.h"
#include "host_run.h"
#include "support/ini_compose.h"

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";

const std::string kEsc = "\x1B";
// Wraps a command in STX, ESC A, ESC command, ESC Z and ETX; for example, Frame("CT") gives
// "\x02\x1BA\x1BCT\x1BZ\x03".
std::string Frame(const std::string& text) { return "\x02" + kEsc + "A" + kEsc + text + kEsc + "Z\x03"; }

class HostCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing a store or output files.
    dir_ = fs::temp_directory_path() / ("thermalui-host-command-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Every call names the same spooler.db, so printers added by Add stay visible to later calls in
  // the same test.
  HostRun Host(const std::string& args) const {
    return RunCommand(std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() + " " + args);
  }
  void Add(const std::string& name, const fs::path& data, const std::string& port) const {
    const HostRun r = Host("printer add '" + name + "' --data " + data.string() + " --port " + port);
    // ASSERT_EQ inside a void helper returns only from Add, so the calling test keeps running
    // after a failed add.
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    // Reads the whole file as bytes; a missing file gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

// Four printers share one store: SGW203 and LBX203 write to files in dir_, while WDL203 and Config
// go to the same listener, so the listener receives their connections in the order the commands
// run.
TEST_F(HostCommandTest, CommandsOfEachFamilyReachThePort) {
  setup_test::Listener listener;
  Add("SGW203", kSamples / "SGW203.DAT", "file:" + File("sato.prn"));
  Add("WDL203", kSamples / "WDL203.DAT", listener.Port());
  // A printer of the set-up fixtures that sends a configuration command.
  const fs::path config = tu::test::WriteComposedIni(
      THERMALUI_FIXTURES_DIR "/setup/SETUP.DAT",
      {{"Printer", "Name", "SETUP202"}, {"ConstParams", "AdvancedDlg", "202"}, {"ConstParams", "FontBuffer", "1"}}, dir_,
      "SETUP202.DAT");
  Add("Config", config, listener.Port());
  Add("LBX203", kSamples / "LBX203.DAT", "file:" + File("lbx.prn"));

  // --list prints one tab-separated line per command; SGW203's list has five lines, and status
  // comes first.
  HostRun r = Host("command SGW203 --list");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 7), "status\t");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5);
  EXPECT_NE(Host("command WDL203 --list").out.find("settings\t"), std::string::npos);
  // A printer whose family has no immediate commands fails with status 1 and says so on stderr.
  r = Host("command LBX203 --list");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("has no commands"), std::string::npos) << r.err;

  // The sample's device mode: MediaType 1, SensorType 0, ContinuousForm 0, positions 100 and 2000.
  const std::string setup = Frame("CP1") + Frame("CI0") + Frame("CE0") + Frame("CD100,2000");
  // Each command prints nothing to stdout; its bytes go only to the port.
  for (const char* command : {"status", "calibrate", "test", "pitch -3", "serial 19200 O 7 2"}) {
    r = Host(std::string("command SGW203 ") + command);
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_EQ(r.out, "") << command;
  }
  // sato.prn holds the bytes of all five commands in run order: it starts with the setup frames
  // and the status frame, and it ends with the frames from pitch -3 and serial 19200 O 7 2.
  const std::string sato = Read("sato.prn");
  EXPECT_EQ(sato.substr(0, setup.size() + Frame("CT").size()), setup + Frame("CT"));
  EXPECT_NE(sato.find(setup + Frame("CA")), std::string::npos);
  EXPECT_NE(sato.find("USATO CX200 TEST PRINT"), std::string::npos);
  const std::string tail = Frame("CB-3") + Frame("CI0") + Frame("CR19200,O,7,2");
  ASSERT_GT(sato.size(), tail.size());
  EXPECT_EQ(sato.substr(sato.size() - tail.size()), tail);

  // A device mode file of the printer chosen for the settings: its lengths and media are sent.
  ASSERT_EQ(Host("devmode default WDL203 --out " + File("wdl.dm")).status, 0);
  r = Host("command WDL203 settings --devmode " + File("wdl.dm"));
  EXPECT_EQ(r.status, 0) << r.err;
  r = Host("command Config config speed=1 transfer=0 headcheck=1");
  EXPECT_EQ(r.status, 0) << r.err;
  // Waits for the two connections, settings from WDL203 first and then config from Config, in that
  // order.
  const auto received = listener.Wait(2);
  ASSERT_EQ(received.size(), 2u);
  const std::string line1 = std::string("\x02\x0Fg1,5\x03\r\n") + "\x02\x0F" "C1\x03\r\n";
  EXPECT_EQ(received[0].substr(0, line1.size()), line1);
  EXPECT_NE(received[0].find("\x02\x0FL799\x03\r\n"), std::string::npos);  // FormLength 1000 at 203 dpi
  // The settings block ends with its closing frame and CRLF, which are the last 5 bytes.
  EXPECT_EQ(received[0].substr(received[0].size() - 5), "\x02\x10\x03\r\n");
  EXPECT_EQ(received[1], std::string("\x02KD") + char(0x49) + "," + char(0x48) + ",C\r\n");
}

TEST_F(HostCommandTest, SendCopiesAFileWhole) {
  setup_test::Listener slow(512, true);
  Add("Slow", kSamples / "WDL203.DAT", slow.Port());
  std::string content;
  // Just over 300,000 bytes of numbered CRLF lines, so comparing byte for byte shows that nothing
  // was lost, repeated or reordered.
  for (int i = 0; content.size() < 300000; ++i) content += "line " + std::to_string(i) + "\r\n";
  std::ofstream(File("job.prn"), std::ios::binary) << content;
  const HostRun r = Host("send Slow " + File("job.prn"));
  EXPECT_EQ(r.status, 0) << r.err;
  const auto received = slow.Wait(1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], content);
}

// A file beyond 4 GiB goes out whole, in pieces: its size is not cut to 32 bits, nor is it held in
// memory. The spooler's record of the job counts every byte.
TEST_F(HostCommandTest, SendStreamsAFileBeyondFourGibibytes) {
  Add("Null", kSamples / "WDL203.DAT", "file:/dev/null");
  // 4 GiB plus 16 is 4,294,967,312 bytes; a count cut to 32 bits would leave only the 16.
  const uint64_t size = (uint64_t{4} << 30) + 16;
  {
    // One byte is written, then resize_file extends the file to the full size.
    std::ofstream(File("huge.prn"), std::ios::binary).put('x');
  }
  fs::resize_file(File("huge.prn"), size);  // sparse: nothing is written to the disk
  const HostRun r = Host("send Null " + File("huge.prn"));
  EXPECT_EQ(r.status, 0) << r.err;
  // The file is removed as soon as the send ends, before the job record is read.
  fs::remove(File("huge.prn"));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "spooler.db").string().c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT bytes, state FROM jobs WHERE printer = 'Null'", -1, &q, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  // The bytes column is read as a 64-bit integer, so it can hold counts above 4 GiB.
  EXPECT_EQ(static_cast<uint64_t>(sqlite3_column_int64(q, 0)), size);
  sqlite3_finalize(q);
  sqlite3_close(db);
}

TEST_F(HostCommandTest, PortFailuresAndBadRequestsAreOneLine) {
  setup_test::Listener cutting(4096, false, 1024);
  Add("Refusing", kSamples / "SGW203.DAT", setup_test::RefusingPort());
  Add("Cutting", kSamples / "SGW203.DAT", cutting.Port());
  Add("Full", kSamples / "SGW203.DAT", "file:/dev/full");
  // 16 << 20 makes a 16 MiB file for the sends that fail partway or cannot open the port.
  std::ofstream(File("big.prn"), std::ios::binary) << std::string(16 << 20, 'x');
  std::ofstream(File("small.prn"), std::ios::binary) << std::string(16, 'x');
  // Each case must exit with status 1, print nothing to stdout, and put the expected text on
  // stderr.
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"command Refusing status", "port could not be opened"},
      {"command Full calibrate", "could not be sent completely"},
      {"send Refusing " + File("big.prn"), "the port cannot be opened"},
      {"send Cutting " + File("big.prn"), "was not sent whole"},
      {"send Full " + File("missing.prn"), "cannot read the file"},
      {"send Full " + File("small.prn"), "was not sent whole: 0 of 16 bytes went out"},
      {"command Full pitch 0", "pitch of 0 is not sent"},
      {"command Full pitch 12", "not a number from -9 to 9"},
      {"command Full settings", "no command \"settings\""},
      {"command Full", "name a command"},
      {"command NOPE status", "printer NOPE"},
  };
  for (const auto& c : cases) {
    const HostRun r = Host(c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    // The whole error is exactly one newline-terminated line.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
  }
  // --help of both subcommands succeeds even though their bad requests above fail.
  for (const char* command : {"command", "send"}) EXPECT_EQ(Host(std::string(command) + " --help").status, 0);
}

}  // namespace
