// thermalui ui end to end: a printer's document and device sheets opened through a driver module's
// exported entry points and driven by a script file; bad scripts and inputs named with nothing
// written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_run.h"

namespace {

namespace fs = std::filesystem;

// Suite fixture: every test shares one temporary folder and one spooler store, so LBX203 is added
// once and seen by every test.
class HostUi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The folder name carries the process id, so concurrent runs of the suite get separate stores.
    dir_ = fs::temp_directory_path() / ("thermalui-host-ui-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Passes false, so this command runs without --module; a failure here aborts the suite's
    // setup.
    const HostRun r = Host("printer add LBX203 --data " THERMALUI_SOURCE_DIR "/samples/printers/LBX203.DAT", false);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  // Every command points --store at the same spooler.db and adds --module SHEET_MODULE unless
  // sheetModule is false.
  static HostRun Host(const std::string& args, bool sheetModule = true) {
    return RunCommand(std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() +
                      (sheetModule ? std::string(" --module ") + SHEET_MODULE : std::string()) + " " + args);
  }
  static std::string Script(const std::string& name, const std::string& text) {
    // The ofstream is a temporary that closes at the end of this statement, so the script is
    // flushed before its path is handed out.
    std::ofstream((dir_ / name).string()) << text;
    return (dir_ / name).string();
  }
  static inline fs::path dir_;
};

// The script sets item 120 to 7; the module copies that item's selection into dmCopies, so the
// device mode written to --out must read 7.
TEST_F(HostUi, DocumentSheetDrivenByAScriptGivesBackItsDeviceMode) {
  const std::string script = Script("ok.txt",
                                    "# copies, the button's dialog, the dialog page\n"
                                    "on sheet\n"
                                    "item 120 7\n"
                                    "item 117 \"Fast\"\n"
                                    "push 110\n"
                                    "on 300\n"
                                    "enter\n"
                                    "on sheet\n"
                                    "page 1\n"
                                    "on 110\n"
                                    "type 116 \"33\"\n"
                                    "on sheet\n"
                                    "ok\n");
  const std::string out = (dir_ / "out.dm").string(), svg = (dir_ / "pictures").string();
  fs::create_directories(svg);
  // --json switches the report to the JSON form checked below; --svg names the folder that
  // receives the sheet and dialog pictures.
  const HostRun r = Host("ui LBX203 document --script " + script + " --out " + out + " --svg " + svg + " --json");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("\"result\": 1"), std::string::npos) << r.out;
  // Matches the exact JSON layout: dialogs in the order the script entered them, 300 first, then
  // 110.
  EXPECT_NE(r.out.find("\"dialogs\": [\n    300,\n    110\n  ]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"devmode\": \"" + out + "\""), std::string::npos) << r.out;
  std::ifstream in(out, std::ios::binary);
  std::string dm((std::istreambuf_iterator<char>(in)), {});
  // 220 is sizeof(DEVMODEW); the module sets dmDriverExtra to 0, so nothing follows it.
  ASSERT_EQ(dm.size(), 220u);
  short copies = 0;
  // dmCopies sits after the 64-byte device name and twelve more bytes of fixed fields, giving
  // offset 86.
  std::memcpy(&copies, dm.data() + 86, sizeof copies);  // dmCopies
  EXPECT_EQ(copies, 7);
  EXPECT_TRUE(fs::exists(svg + "/sheet-page-0.svg"));
  EXPECT_TRUE(fs::exists(svg + "/dialog-300.svg"));
}

TEST_F(HostUi, BadScriptsAndInputsAreNamed) {
  struct Case {
    std::string args, error;
  } cases[] = {
      {"ui LBX203 document --script " + Script("bad1.txt", "on sheet\nfrobnicate 3\n"), "line 2: unknown step 'frobnicate'"},
      {"ui LBX203 document --script " + Script("bad2.txt", "type 116 \"open\n"), "line 1: a text without its closing quote"},
      {"ui LBX203 document --script " + Script("bad3.txt", "click\n"), "line 1: 'click' takes 1 argument"},
      {"ui LBX203 document --script " + Script("bad4.txt", "on sheet\nitem 999 1\n"), "line 2: item 999"},
      {"ui LBX203 document --script " + Script("bad5.txt", "on 4242\nclick 1\n"), "line 2: click on dialog 4242"},
      {"ui Nobody document", "printer Nobody"},
      {"ui LBX203 device --out x.dm", "belong to the document sheet"},
      {"ui LBX203 document --lang xx", "unknown language 'xx'"},
      {"ui LBX203 document --devmode /nonexistent.dm", "/nonexistent.dm"},
  };
  // Each case must fail with status 1, and its stderr must contain the expected fragment naming
  // the bad line, step or input.
  for (const Case& c : cases) {
    const HostRun r = Host(c.args);
    EXPECT_EQ(r.status, 1) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.args << "\n" << r.err;
  }
  // a script that runs out cancels the sheet: nothing is written
  const std::string out = (dir_ / "none.dm").string();
  // The script stops after setting copies to 9 without ok, so the sheet is cancelled and no file
  // appears at out.
  const HostRun r = Host("ui LBX203 document --script " + Script("short.txt", "on sheet\nitem 120 9\n") + " --out " + out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("result: cancelled"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("ran out"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(HostUi, DeviceSheetInGermanFromStandardInput) {
  // --script - reads the steps from standard input; here they are piped in by printf.
  const HostRun r = RunCommand("printf 'on sheet\\npage 1\\ncancel\\n' | " + std::string(HOST_BIN) + " --store " +
                               (dir_ / "spooler.db").string() + " --module " SHEET_MODULE " ui LBX203 device --script - --lang de");
  EXPECT_EQ(r.status, 0) << r.err;
  // An explicit cancel exits with status 0 and reports result 0, unlike a script that runs out,
  // which exits with 1.
  EXPECT_NE(r.out.find("result: cancelled (0)"), std::string::npos) << r.out;
}

}  // namespace
