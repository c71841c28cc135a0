// Every printer dialog as a person reaches it from the host: thermalui ui opens the printer's sheet,
// a script presses the sheet's button and works the dialog, and what the dialog stores is found where
// the rest of the system reads it (the device mode written, the printer's files beside its data
// file, the capability answers, the next sheet's language).
#include <gtest/gtest.h>

#include "host_run.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";

constexpr size_t Param(int id) { return DeviceParamOffset(id); }

class HostDialogs : public ::testing::Test {
 protected:
  // A printer of its own on a copy of the sample LBX203 and its companion files and cards, so the
  // dialogs may write beside its data file.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("thermalui-host-dialogs-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "printer");
    for (const char* f : {"LBX203.DAT", "LBX203.PP0", "LBX203.BA0", "RETAIL.MMF", "LOGIST.MMF"})
      fs::copy_file(kSamples / f, dir_ / "printer" / f);
    const HostRun r = Host("printer add Labels --data " + (dir_ / "printer/LBX203.DAT").string());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override { fs::remove_all(dir_); }

  HostRun Host(const std::string& args) const {
    return RunCommand(std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() + " " + args);
  }
  // Runs the steps on the sheet; `out` names the device mode file the document sheet writes.
  HostRun Ui(const std::string& sheet, const std::string& steps, const std::string& extra = "") const {
    std::ofstream(dir_ / "steps.txt") << steps;
    return Host("ui Labels " + sheet + " --script " + (dir_ / "steps.txt").string() + " " + extra);
  }
  std::string Out() const { return (dir_ / "out.dm").string(); }
  int32_t OutParam(int id) const {
    std::ifstream in(Out(), std::ios::binary);
    std::vector<char> dm{std::istreambuf_iterator<char>(in), {}};
    int32_t v = -1;
    if (dm.size() >= Param(id) + 4) std::memcpy(&v, dm.data() + Param(id), 4);
    return v;
  }
  std::string PrinterFile(const std::string& name) const {
    std::ifstream in(dir_ / "printer" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

// The document sheet's buttons: each dialog's change reaches the device mode the sheet gives back.
TEST_F(HostDialogs, DocumentSheetDialogsChangeTheDeviceMode) {
  struct Case {
    const char* name;
    const char* steps;
    int param;  // 0: checked below
    int32_t value;
  } cases[] = {
      // advanced set-up: the sensor becomes black mark
      {"advanced", "on sheet\npush 111\non 218\nclick 101\nclick 1\n", 310, 1},
      // code page: Central European becomes the default
      {"code page", "on sheet\npush 121\non 131\nselect 102 1\nclick 1\n", 339, 1},
      // printer memory: slot A's card; the question about the production card is answered
      {"memory", "on sheet\npush 110\non 107\nselect 220 \"RETAIL\"\nclick 1\nanswer yes\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Out());
    const HostRun r = Ui("document", std::string(c.steps) + "on sheet\nok\n", "--out " + Out());
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (c.param != 0) {
      EXPECT_EQ(OutParam(c.param), c.value);
    }
  }
  // the memory dialog's card is the last device mode's slot A
  const HostRun shown = Host("devmode show " + Out());
  EXPECT_NE(shown.out.find("Slot0: RETAIL"), std::string::npos) << shown.out;
}

// The dialogs that keep their lists in files beside the data file: what they save is what the
// module reads next.
TEST_F(HostDialogs, ListsSavedBesideTheDataFileAreReadBack) {
  // a stock of 2 x 1 cm, then offered among the printer's papers
  HostRun r = Ui("document",
                 "on sheet\npush 114\non 114\nclick 101\non 115\ntype 1101 \"Tiny 20 x 10\"\ntype 108 \"2\"\n"
                 "type 109 \"1\"\nclick 1\non 114\nclick 1\non sheet\nok\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(PrinterFile("LBX203.PPR").find("Name=Tiny 20 x 10"), std::string::npos);
  r = Host("caps Labels papernames");
  EXPECT_NE(r.out.find("Tiny 20 x 10\n"), std::string::npos) << r.out;

  // a barcode font, from the Device page's button, then in the printer's data record
  r = Ui("device", "on sheet\npage 0\non 130\nclick 125\non 108\nclick 101\non 109\ntype 101 \"Parcel code\"\n"
                   "click 1\non 108\nclick 1\non sheet\nok\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(PrinterFile("LBX203.BAR").find("Parcel code"), std::string::npos);
  r = Host("db record --file " + (dir_ / "printer/LBX203.DAT").string() + " --json");
  EXPECT_NE(r.out.find("Parcel code"), std::string::npos);
}

// After every change in the stocks dialog (add, rename in case only, resize, delete) and after a
// driver upgrade, on a printer that had papers and on one that had none: the forms the printer's
// stocks made are its stocks by name and size, and the capability answers agree.
TEST_F(HostDialogs, TheFormsOfAPrinterAreItsStocks) {
  fs::create_directories(dir_ / "bare");
  fs::copy_file(kSamples / "LBX203.DAT", dir_ / "bare/LBX203.DAT");  // no papers at all
  ASSERT_EQ(Host("printer add Bare --data " + (dir_ / "bare/LBX203.DAT").string()).status, 0);
  const auto lines = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  // The printer's stock forms as "name W x H" in tenths of a millimetre, and the same from the
  // capability answers (without "User defined").
  const auto check = [&](const std::string& printer, const std::string& when) {
    SCOPED_TRACE(printer + ": " + when);
    std::vector<std::string> forms, caps;
    for (const std::string& line : lines(Host("printer forms " + printer).out)) {
      const size_t tab = line.find('\t'), tab2 = line.rfind('\t');
      if (line.substr(tab2 + 1) != "this printer's stock") continue;
      long w = 0, h = 0;
      std::sscanf(line.c_str() + tab + 1, "%ld x %ld", &w, &h);
      forms.push_back(line.substr(0, tab) + " " + std::to_string(w / 100) + " x " + std::to_string(h / 100));
    }
    const auto names = lines(Host("caps " + printer + " papernames").out);
    const auto sizes = lines(Host("caps " + printer + " papersize").out);
    EXPECT_EQ(names.size(), sizes.size());
    for (size_t i = 2; i < names.size() && i < sizes.size(); ++i) {  // the count, then "User defined"
      long w = 0, h = 0;
      std::sscanf(sizes[i].c_str(), "%ld %ld", &w, &h);
      caps.push_back(names[i] + " " + std::to_string(w) + " x " + std::to_string(h));
    }
    std::sort(forms.begin(), forms.end());
    std::sort(caps.begin(), caps.end());
    EXPECT_EQ(forms, caps);
    EXPECT_FALSE(caps.empty() && printer == "Labels");
    return caps;
  };
  const std::string open = "on sheet\npush 114\non 114\n", close = "on 114\nclick 1\non sheet\nok\n";
  for (const std::string printer : {"Labels", "Bare"}) {
    // Each printer's own stock name: a form another printer made is not this one's to change.
    const std::string box = printer + " 40 x 30", upper = printer + " 40 X 30";
    const struct Step {
      const char* what;
      std::string steps;
    } steps[] = {
        {"add", "click 101\non 115\ntype 1101 \"" + box + "\"\ntype 108 \"4\"\ntype 109 \"3\"\nclick 1\n"},
        {"rename in case only", "select 105 \"" + box + "\"\nclick 104\non 115\ntype 1101 \"" + upper + "\"\nclick 1\n"},
        {"resize", "select 105 \"" + upper + "\"\nclick 104\non 115\ntype 109 \"2\"\nclick 1\n"},
        {"delete", "select 105 \"" + upper + "\"\nclick 103\n"},
        {"add again", "click 101\non 115\ntype 1101 \"" + box + "\"\ntype 108 \"4\"\ntype 109 \"3\"\nclick 1\n"},
    };
    for (const Step& step : steps) {
      std::ofstream(dir_ / "steps.txt") << open << step.steps << close;
      const HostRun r = Host("ui " + printer + " document --script " + (dir_ / "steps.txt").string());
      ASSERT_EQ(r.status, 0) << step.what << "\n" << r.out << r.err;
      const auto caps = check(printer, step.what);
      const bool resized = std::find(caps.begin(), caps.end(), upper + " 400 x 200") != caps.end();
      EXPECT_EQ(resized, std::string(step.what) == "resize") << step.what;
    }
    ASSERT_EQ(Host("upgrade " + printer).status, 0);
    check(printer, "upgrade");
  }
}

// The language chosen on the Device page is the language of the next sheet and its dialogs.
TEST_F(HostDialogs, ChosenLanguageOpensTheNextDialogs) {
  HostRun r = Ui("device", "on sheet\npage 0\non 130\nclick 132\non 113\nselect 100 1\nclick 1\non sheet\nok\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  fs::create_directories(dir_ / "svg");
  r = Ui("document", "on sheet\npush 111\non 218\nclick 2\non sheet\ncancel\n", "--svg " + (dir_ / "svg").string());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("dialogs shown: 300 1218\n"), std::string::npos) << r.out;  // the second set's template
  EXPECT_TRUE(fs::exists(dir_ / "svg/dialog-1218.svg"));
}

// A step that goes wrong inside a dialog cancels everything after it: the device mode is not
// written and the printer's files stay as they were.
TEST_F(HostDialogs, AStepThatGoesWrongStoresNothing) {
  // the memory dialog asks a question the script does not answer
  HostRun r = Ui("document", "on sheet\npush 110\non 107\nselect 220 \"RETAIL\"\nclick 1\non sheet\nok\n", "--out " + Out());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("unexpected message box"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ok on the property sheet: never ran"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("result: cancelled (0)"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(Out()));
  // a stock with a control the dialog lacks: no papers file is written
  r = Ui("document", "on sheet\npush 114\non 114\nclick 101\non 115\ntype 1101 \"Never\"\nclick 4242\nclick 1\n"
                     "on 114\nclick 1\non sheet\nok\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists(dir_ / "printer/LBX203.PPR"));
}

// Two people at once, each with a thermalui ui of their own: the one whose sheet was opened first
// and stores last is told that someone else changed the printer meanwhile, and stores nothing of
// it; the other's work is kept whole.
TEST_F(HostDialogs, TwoProcessesSavingOverEachOtherLoseNothing) {
  struct Case {
    const char* name;
    const char* sheet;
    std::string first;   // opened first, holds on `wait` while the second runs
    std::string second;  // runs to the end meanwhile
    const char* refused; // what the first says on standard error
  } cases[] = {
      {"stocks", "document",
       "on sheet\npush 114\non 114\nclick 101\non 115\ntype 1101 \"First stock\"\ntype 108 \"2\"\n"
       "type 109 \"1\"\nclick 1\non 114\nclick 1\non sheet\nwait\nok\nanswer ok\n",
       "on sheet\npush 114\non 114\nclick 101\non 115\ntype 1101 \"Second stock\"\ntype 108 \"3\"\n"
       "type 109 \"1\"\nclick 1\non 114\nclick 1\non sheet\nok\n",
       "LBX203.PPR: not stored, because someone else changed this file"},
      {"barcode fonts", "device",
       "on sheet\npage 0\non 130\nclick 125\non 108\nclick 101\non 109\ntype 101 \"First code\"\nclick 1\n"
       "on any\nwait\non 108\nclick 1\nanswer ok\non 108\nclick 2\non sheet\ncancel\n",
       "on sheet\npage 0\non 130\nclick 125\non 108\nclick 101\non 109\ntype 101 \"Second code\"\nclick 1\n"
       "on 108\nclick 1\non sheet\nok\n",
       "LBX203.BAR: not stored, because someone else changed this file"},
      {"printer settings", "device", "on sheet\nwait\nok\n", "on sheet\nok\n",
       "was not stored, because someone else changed the printer's settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(dir_ / "first.txt") << c.first;
    std::ofstream(dir_ / "second.txt") << c.second;
    const std::string out = (dir_ / "first.out").string(), err = (dir_ / "first.err").string();
    fs::remove(out);
    fs::remove(err);
    FILE* first = popen((std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() + " ui Labels " +
                         c.sheet + " --json --script " + (dir_ / "first.txt").string() + " >" + out + " 2>" + err)
                            .c_str(),
                        "w");
    ASSERT_NE(first, nullptr);
    // The first sheet has read the printer and its files once it waits on its standard input: the
    // second goes then.
    for (std::string said; said.find("waiting for a line") == std::string::npos;) {
      std::ifstream in(err);
      said.assign(std::istreambuf_iterator<char>(in), {});
      std::error_code missing;
      const auto answered = fs::file_size(out, missing);  // its answer comes at the end
      ASSERT_TRUE(missing || answered == 0) << "ended without waiting: " << said;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const HostRun second = Host("ui Labels " + std::string(c.sheet) + " --script " + (dir_ / "second.txt").string());
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    std::fputs("go\n", first);
    const int status = pclose(first);
    std::ifstream errIn(err), outIn(out);
    const std::string firstErr{std::istreambuf_iterator<char>(errIn), {}}, firstOut{std::istreambuf_iterator<char>(outIn), {}};
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << firstOut << firstErr;
    EXPECT_NE(firstErr.find(c.refused), std::string::npos) << firstErr;
  }
  // the files keep the second one's entries and nothing of the first
  EXPECT_NE(PrinterFile("LBX203.PPR").find("Name=Second stock"), std::string::npos);
  EXPECT_EQ(PrinterFile("LBX203.PPR").find("First stock"), std::string::npos);
  EXPECT_NE(PrinterFile("LBX203.BAR").find("Second code"), std::string::npos);
  EXPECT_EQ(PrinterFile("LBX203.BAR").find("First code"), std::string::npos);
}

}  // namespace
