// The fixture printers of the set-up dialog tests: one base data file,
// tests/fixtures/setup/SETUP.DAT, and per family (the advanced set-up template the printer names)
// what it changes in it. A printer "SETUPnnn" is the base named so, with template nnn and the
// changes of family nnn, composed when a test first asks for it.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/files.h"
#include "support/ini_compose.h"
#include "support/winpath.h"

namespace setup_test {

inline const std::map<int, std::vector<tu::test::IniChange>>& Families() {
  static const std::map<int, std::vector<tu::test::IniChange>> families = {
      // Template 200: cutter with a batch choice, offsets limited in dots, ribbon-saver group.
      {200, {{"ConstParams", "CutEnabled", "2"}, {"Defaults", "Cutter", "5"}, {"Defaults", "XOffset", "25"},
             {"Defaults", "YOffset", "50"}, {"Defaults", "GroupCount", "4"}}},
      // Template 201: print modes, media and sensor radios, group count.
      {201, {{"Defaults", "SensorType", "1"}, {"Defaults", "PrintMode", "1"}, {"Defaults", "MediaType", "1"},
             {"Defaults", "GroupCount", "12"}}},
      // Template 202: configuration command (FontBuffer 1), cutter, three lengths, switches.
      {202, {{"ConstParams", "FontBuffer", "1"}}},
      // Template 203: peel position tied to the peel-off switch.
      {203, {}},
      // Template 204: four sensors, media check boxes.
      {204, {}},
      // Template 205: form edge and three sensors.
      {205, {}},
      // Template 206: scroll bars with percentage and framed commands.
      {206, {{"Defaults", "SensorType", "1"}, {"Defaults", "RibbonSaver", "100"}, {"Defaults", "ContinuousForm", "1"},
             {"Defaults", "DualBuffer", "2000"}, {"Defaults", "MediaType", "1"}}},
      // Template 207: production module in slot C beside a memory card, an overlay and expanded memory.
      {207, {{"Defaults", "MCSlotType2", "16"}, {"Defaults", "MCSlotType3", "8"}, {"Defaults", "MCSlotType4", "4"}}},
      // Template 208: two sensors.
      {208, {}},
      // Template 209: print after job or immediately.
      {209, {}},
      // Template 210: immediate settings block, print-mode list from String1.
      {210, {{"Defaults", "SlashedZero", "3"}, {"Defaults", "ImmediatePrint", "5"}, {"Defaults", "PrintMode", "2"},
             {"Defaults", "MediaType", "1"}, {"Escapes", "String1", "Tear off|Peel off|Cutter|Rewind"}}},
      // Template 211: media and sensor lists.
      {211, {{"Defaults", "SensorType", "1"}, {"Defaults", "MediaType", "2"},
             {"Escapes", "String1", "Labels|Tags|Continuous"}, {"Escapes", "String2", "Gap|Black mark|Continuous"}}},
      // Template 212: gap limits in dots.
      {212, {}},
      // Template 213: cutter, four sensors, many switches.
      {213, {{"ConstParams", "CutEnabled", "2"}}},
      // Template 214: media list.
      {214, {{"Defaults", "MediaType", "1"}, {"Escapes", "String1", "Paper labels|Synthetic labels"}}},
      // Template 215: gap and form edge limited in tenths of a millimetre.
      {215, {}},
      // Template 216: UBI media lists (String2, String4 to String9).
      {216, {{"Defaults", "SensorType", "1"}, {"Defaults", "ContinuousForm", "1"}, {"Defaults", "SlashedZero", "100"},
             {"Defaults", "ImmediatePrint", "7"}, {"Defaults", "PrintMode", "1"}, {"Defaults", "MediaType", "1"},
             {"Defaults", "PauseLabel", "2"}, {"Defaults", "GroupCount", "30"},
             {"Escapes", "String2", "Gap|Black mark|Continuous"},
             {"Escapes", "String4", "Ribbon paper|Ribbon film|Ribbon resin"},
             {"Escapes", "String5", "80|20|5|90|25|6|100|30|7"},
             {"Escapes", "String6", "Direct paper|Direct top coated"}, {"Escapes", "String7", "70|15|0|75|18|0"},
             {"Escapes", "String8", "Labels 100 x 50|Tags 50 x 30"}, {"Escapes", "String9", "30|10|25|5"}}},
      // Template 217: print mode and position lists, batch cutter.
      {217, {{"ConstParams", "CutEnabled", "2"}, {"ConstParams", "FontBuffer", "1"}, {"Defaults", "BatchCut", "1"},
             {"Defaults", "PrintMode", "8"}, {"Defaults", "MediaType", "2"}, {"Defaults", "PauseLabel", "3"}}},
      // Template 218 without a cutter (CutEnabled 0).
      {218, {{"ConstParams", "CutEnabled", "0"}}},
      // Template 219: offsets limited in tenths of a millimetre.
      {219, {}},
      // Template 220: ribbon-saver variants disable different controls.
      {220, {{"ConstParams", "UseRibbonSaver", "2"}}},
      // Template 221: gap length only.
      {221, {}},
      // Template 222: three switches.
      {222, {}},
      // Template 223: print mode text, batch cutter.
      {223, {{"ConstParams", "CutEnabled", "2"}}},
      // A template the module does not hold (299).
      {299, {}},
  };
  return families;
}

// The Windows path of the data file of the fixture printer `model` ("SETUP" and a family's
// number), composed into a folder of this test process that goes when the process ends.
inline std::string FixtureData(const std::string& model) {
  static const tu::test::TempFolder folder("thermalui-setup");
  static std::set<std::string> written;
  const std::string file = model + ".DAT";
  if (written.insert(model).second) {
    const int number = std::atoi(model.c_str() + 5);
    const auto family = Families().find(number);
    EXPECT_TRUE(model.rfind("SETUP", 0) == 0 && family != Families().end()) << "no fixture family " << model;
    std::vector<tu::test::IniChange> changes{{"Printer", "Name", model}, {"ConstParams", "AdvancedDlg", std::to_string(number)}};
    if (family != Families().end()) changes.insert(changes.end(), family->second.begin(), family->second.end());
    tu::test::WriteComposedIni(std::string(THERMALUI_FIXTURES_DIR) + "/setup/SETUP.DAT", changes, folder.path(), file);
  }
  return tu::test::WinPath(folder / file);
}

}  // namespace setup_test
