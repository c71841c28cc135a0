// The driver's document settings through the host, as a person meets them: thermalui devmode edit
// on sample printers, checked at the device mode's byte offsets.
#include <gtest/gtest.h>

#include "host_run.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";

constexpr size_t Param(int id) { return DeviceParamOffset(id); }
constexpr size_t kCopies = 86, kPaperSize = 78, kFormName = 102;  // dmCopies, dmPaperSize, dmFormName

class HostSheets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::temp_directory_path() / ("thermalui-host-sheets-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    for (const char* model : {"LBX203", "TKB300", "WDL203"}) {
      const HostRun r = Host(std::string("printer add ") + model + " --data " + (kSamples / (std::string(model) + ".DAT")).string());
      ASSERT_EQ(r.status, 0) << r.err;
    }
    // A banner printer of the tests' own, beside which its stocks are saved.
    for (const char* ext : {".DAT", ".PP0"})
      fs::copy_file(fs::path(THERMALUI_FIXTURES_DIR) / "sheets" / (std::string("TALL") + ext), dir_ / (std::string("TALL") + ext));
    const HostRun r = Host("printer add TALL --data " + (dir_ / "TALL.DAT").string());
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() { fs::remove_all(dir_); }
  static HostRun Host(const std::string& args) {
    return RunCommand(std::string(HOST_BIN) + " --store " + (dir_ / "spooler.db").string() + " " + args);
  }
  static std::string File(const std::string& name) { return (dir_ / name).string(); }
  static std::vector<char> Read(const std::string& name) {
    std::ifstream in(File(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  template <typename T>
  static T Field(const std::vector<char>& dm, size_t offset) {
    T v{};
    if (dm.size() >= offset + sizeof v) std::memcpy(&v, dm.data() + offset, sizeof v);
    return v;
  }
  static inline fs::path dir_;
};

TEST_F(HostSheets, EditSetsTheDocumentSettingsThroughTheSheet) {
  HostRun r = Host("devmode edit LBX203 --set copies=3 --set speed=4 --set darkness=12 --set orientation=rotated-landscape"
                   " --set width=500 --set unit=inch --out " + File("edit.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  // The unit is set first: 500 hundredths of an inch are more than the printer's 1040 tenths.
  EXPECT_EQ(r.out, "width: 500 inch/100 is outside the printer's limits, set to its maximum 409 inch/100\n");
  const std::vector<char> dm = Read("edit.dm");
  ASSERT_EQ(dm.size(), 881u);
  EXPECT_EQ(Field<int32_t>(dm, Param(305)), 3);     // Quantity
  EXPECT_EQ(Field<int16_t>(dm, kCopies), 3);
  EXPECT_EQ(Field<int32_t>(dm, Param(309)), 4);     // Speed
  EXPECT_EQ(Field<int32_t>(dm, Param(308)), 12);    // Darkness
  EXPECT_EQ(Field<int32_t>(dm, Param(324)), 0);     // UnitMM: inch
  EXPECT_EQ(Field<int32_t>(dm, Param(300)), 1039);  // 409 hundredths of an inch
  EXPECT_EQ(Field<int16_t>(dm, 230), 1);            // rotated
  EXPECT_EQ(Field<int16_t>(dm, kPaperSize), 256);

  // Starting from that file, a stock sets the size: it is then the stock's to say.
  r = Host("devmode edit LBX203 --devmode " + File("edit.dm") + " --set stock=\"shipping 102 x 102\" --out " +
           File("stock.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<char> stock = Read("stock.dm");
  EXPECT_EQ(Field<int32_t>(stock, Param(305)), 3);  // kept from the input
  EXPECT_EQ(Field<int16_t>(stock, kPaperSize), 258);
  EXPECT_EQ(Field<char16_t>(stock, kFormName), u'S');
  EXPECT_EQ(Field<int32_t>(stock, Param(300)), 1016);
}

TEST_F(HostSheets, GapIsHeldToItsRangeOnTecPrinters) {
  const HostRun r = Host("devmode edit TKB300 --set gap=5 --out " + File("gap.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "gap: 5 cm/100 is outside the printer's limits, set to its minimum 30 cm/100\n");
  EXPECT_EQ(Field<int32_t>(Read("gap.dm"), Param(311)), 30);  // GapLen
}

TEST_F(HostSheets, BadSettingsAreNamedAndNothingIsWritten) {
  struct Case {
    const char* args;
    const char* error;
  };
  for (const Case& c : {
           Case{"LBX203 --set colour=red", "thermalui: --set colour=red: expected NAME=VALUE with NAME one of unit, "
                                           "stock, copies, speed, darkness, orientation, width, height, gap\n"},
           Case{"LBX203 --set speed=9", "thermalui: printer LBX203: speed=9: not one of 2 ips, 3 ips, 4 ips, 5 ips, 6 ips\n"},
           Case{"LBX203 --set copies=many", "thermalui: printer LBX203: copies=many: expected a number\n"},
           Case{"LBX203 --set gap=40", "thermalui: printer LBX203: the printer offers no gap setting\n"},
           Case{"LBX203 --set stock=\"Shipping 102 x 102\" --set height=10",
                "thermalui: printer LBX203: height is set by the chosen stock\n"},
           Case{"TKB300 --set orientation=rotated-portrait",
                "thermalui: printer TKB300: orientation=rotated-portrait: not one of portrait, landscape\n"},
           Case{"NOPRINTER --set copies=2", nullptr},
       }) {
    const HostRun r = Host(std::string("devmode edit ") + c.args + " --out " + File("bad.dm"));
    EXPECT_EQ(r.status, 1) << c.args;
    if (c.error != nullptr) EXPECT_EQ(r.err, c.error) << c.args;
    else EXPECT_EQ(r.err.find("thermalui: printer NOPRINTER"), 0u) << r.err;
    EXPECT_FALSE(fs::exists(File("bad.dm"))) << c.args;
  }
}

// Numbers are held to both ends of their range, as the sheet's fields hold them, and the command
// says which end; named speeds are taken by name or by value.
TEST_F(HostSheets, EditHoldsNumbersToTheirRange) {
  struct Case {
    const char* args;
    const char* said;
    int param;
    int32_t stored;
  };
  for (const Case& c : {
           Case{"LBX203 --set width=-500", "width: -500 cm/100 is outside the printer's limits, set to its minimum 100 cm/100\n", 300, 100},
           Case{"LBX203 --set height=-500", "height: -500 cm/100 is outside the printer's limits, set to its minimum 50 cm/100\n", 301, 50},
           Case{"LBX203 --set copies=99999", "copies: 99999 pages is outside the printer's limits, set to its maximum 9999 pages\n", 305, 9999},
           Case{"LBX203 --set copies=0", "copies: 0 pages is outside the printer's limits, set to its minimum 1 pages\n", 305, 1},
           Case{"WDL203 --set speed=fast", "", 309, 6},  // named speeds: Economy 2, Normal 4, Fast 6, Express 8
           Case{"WDL203 --set speed=8", "", 309, 8},
       }) {
    SCOPED_TRACE(c.args);
    const HostRun r = Host(std::string("devmode edit ") + c.args + " --out " + File("held.dm"));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.said);
    const std::vector<char> dm = Read("held.dm");
    EXPECT_EQ(Field<int32_t>(dm, Param(c.param)), c.stored);
    if (c.param == 305) EXPECT_EQ(Field<int16_t>(dm, kCopies), c.stored);
  }
}

// Heights above what the public 16-bit paper length holds come back whole from every path.
TEST_F(HostSheets, TallLabelsRoundTrip) {
  constexpr size_t kPaperLength = 80;  // dmPaperLength
  HostRun r = Host("devmode edit TALL --set copies=2 --out " + File("tall.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<char> dm = Read("tall.dm");
  EXPECT_EQ(Field<int32_t>(dm, Param(301)), 40000);
  EXPECT_EQ(Field<int16_t>(dm, kPaperLength), 32767);
  r = Host("check-job TALL --devmode " + File("tall.dm"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;

  std::ofstream(File("tall.txt")) << "on sheet\nok\n";
  r = Host("ui TALL document --devmode " + File("tall.dm") + " --script " + File("tall.txt") + " --out " + File("tall-ui.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Field<int32_t>(Read("tall-ui.dm"), Param(301)), 40000);
  // The printer properties store the printer's settings; its defaults then read back whole.
  r = Host("ui TALL device --script " + File("tall.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  r = Host("devmode default TALL --out " + File("tall-default.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Field<int32_t>(Read("tall-default.dm"), Param(301)), 40000);

  // A stock of 360 cm defined in the stocks dialog, and the banner stock changed without a change.
  std::ofstream(File("stock.txt")) << "on sheet\npush 114\non 114\nclick 101\non 115\ntype 1101 \"Poster\"\n"
                                      "type 108 \"15\"\ntype 109 \"360\"\nclick 1\non 114\n"
                                      "select 105 \"Banner 150 x 4500\"\nclick 104\non 115\nclick 1\non 114\nclick 1\n"
                                      "on sheet\nok\n";
  r = Host("ui TALL document --script " + File("stock.txt"));
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  r = Host("caps TALL papersize");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("45000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("36000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("40000"), std::string::npos) << r.out;  // the user-defined size
  EXPECT_EQ(r.out.find('-'), std::string::npos) << r.out;
}

// The real sheets through thermalui ui: the document sheet's items and the device sheet's pages.
TEST_F(HostSheets, SheetsOpenThroughTheirExports) {
  std::ofstream(File("doc.txt")) << "on sheet\npage 1\nitem 120 4\nitem 117 \"5 ips\"\nitem 104 5000\nitem 101 0\nok\n";
  HostRun r = Host("ui LBX203 document --script " + File("doc.txt") + " --out " + File("ui.dm"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("result: OK (1)"), std::string::npos) << r.out;
  const std::vector<char> dm = Read("ui.dm");
  EXPECT_EQ(Field<int32_t>(dm, Param(305)), 4);     // Quantity
  EXPECT_EQ(Field<int32_t>(dm, Param(309)), 5);     // Speed
  EXPECT_EQ(Field<int32_t>(dm, Param(300)), 1040);  // held to 1040 tenths, shown in inches and left
  EXPECT_EQ(Field<int32_t>(dm, Param(324)), 0);     // UnitMM

  std::ofstream(File("dev.txt")) << "on sheet\npage 0\non 130\nclick 128\non 110\nclick 104\nclick 1\non sheet\nok\n";
  r = Host("ui LBX203 device --script " + File("dev.txt"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("result: OK (1)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dialogs shown: 300 130 110"), std::string::npos) << r.out;
}

// Every button of both sheets opens its dialog through the real exports; cancelling it and the
// sheet stores nothing.
TEST_F(HostSheets, EveryButtonOpensItsDialog) {
  struct Case {
    const char* sheet;
    const char* steps;
    const char* shown;
  } cases[] = {
      {"document", "on sheet\npush 110\non 107\nclick 2\n", "300 107"},          // printer memory
      {"document", "on sheet\npush 111\non 218\nclick 2\n", "300 218"},          // advanced set-up
      {"document", "on sheet\npush 112\non 108\nclick 2\n", "300 108"},          // barcode fonts
      {"document", "on sheet\npush 121\non 131\nclick 2\n", "300 131"},          // code page
      {"document", "on sheet\npush 114\non 114\nclick 1\n", "300 114"},          // stocks
      {"device", "on sheet\npage 0\non 130\nclick 125\non 108\nclick 2\n", "300 130 108"},  // barcode fonts
      {"device", "on sheet\npage 0\non 130\nclick 132\non 113\nclick 2\n", "300 130 113"},  // language
      {"device", "on sheet\npage 0\non 130\nclick 128\non 110\nclick 2\n", "300 130 110"},  // printer settings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    std::ofstream(File("button.txt")) << c.steps << "on sheet\ncancel\n";
    const HostRun r = Host(std::string("ui LBX203 ") + c.sheet + " --script " + File("button.txt"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("result: cancelled (0)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string("dialogs shown: ") + c.shown + "\n"), std::string::npos) << r.out;
  }
}

}  // namespace
