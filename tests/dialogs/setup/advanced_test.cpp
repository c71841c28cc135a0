// The advanced printer set-up dialog of every family as a user meets it: opened through
// AdvancedDlg on a dialog data block of a printer that names the family's template, acted on
// through the scripted driver, with what it shows and what it stores.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "dialogs/plumbing/plumbing.h"
#include "dialogs/setup/advanced.h"
#include "dialogs/setup/groups.h"
#include "dialogs/setup/setup_test_util.h"
#include "dialogs/setup/tables.h"
#include "database/readers/params.h"

namespace {

using setup_test::Control;
using setup_test::Printer;
using setup_test::Utf8;
using tu::ui::ControlView;
using tu::ui::Script;
using tu::ui::ScopedDriver;

class Advanced : public setup_test::SetupTest {};

std::string Text(HWND dialog, int id) { return Utf8(Control(dialog, id).text); }
bool Enabled(HWND dialog, int id) { return Control(dialog, id).enabled; }
int Check(HWND dialog, int id) { return Control(dialog, id).check; }

INT_PTR OpenAdvanced(Script& script, Printer& printer) {
  ScopedDriver driver(script);
  return AdvancedDlg(nullptr, nullptr, printer.block());
}

constexpr LONG kFamilies[] = {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211,
                              212, 213, 214, 215, 216, 217, 219, 220, 221, 222, 223};

// ---- The tables ----

TEST(SetupTables, EveryRowCountsAndWalkersVisitRowsInOrder) {
  // The row counts of the printer families, not the tables' own sizes.
  const auto check = [](const auto& table, size_t rows, auto next, const char* name) {
    EXPECT_EQ(std::size(table), rows + 1) << name;
    EXPECT_EQ(table[0].templateId, -1) << name;
    std::map<LONG, std::vector<LONG>> byTemplate;
    for (size_t i = 1; i < std::size(table); ++i) {
      EXPECT_TRUE(table[i].templateId >= 200 && table[i].templateId <= 223) << name << " row " << i;
      byTemplate[table[i].templateId].push_back(static_cast<LONG>(i));
    }
    for (const auto& [t, indexes] : byTemplate) {
      std::vector<LONG> walked;
      for (LONG i = next(0, t); i != 0; i = next(i, t)) walked.push_back(i);
      EXPECT_EQ(walked, indexes) << name << " template " << t;
    }
    EXPECT_EQ(next(0, -1), 0) << name << ": row 0 is never visited";
    EXPECT_EQ(next(0, 218 + 100), 0) << name;
  };
  check(TableDisable, 72, NextDevDisable, "disable");
  check(TableUnit, 52, NextDevUnit, "unit");
  check(TableNumber, 12, NextDevNumber, "number");
  check(TableSwitch, 140, NextDevSwitch, "switch");
  check(TableCombo, 7, NextDevCombo, "combo");
  check(TableScroll, 2, NextDevScroll, "scroll");
  check(TableChDisable, 10, NextDevChDisable, "change-disable");
  // The rows of template 218 in their order, and the -9 that names the static 65527.
  std::vector<LONG> units;
  for (LONG i = NextDevUnit(0, 218); i != 0; i = NextDevUnit(i, 218)) units.push_back(TableUnit[i].control);
  EXPECT_EQ(units, (std::vector<LONG>{118, 117, 112, 110, 108}));
  EXPECT_EQ(TableControlId(TableChDisable[NextDevChDisable(NextDevChDisable(0, 218), 218)].dependent), 65527);
}

// Every family's dialog opens on a printer of that family, holds every control its table rows
// name, shows the unit name beside each length field and ends with OK.
TEST_F(Advanced, EveryFamilyOpensWithTheControlsOfItsRows) {
  for (LONG t : kFamilies) {
    SCOPED_TRACE("template " + std::to_string(t));
    Printer printer("SETUP" + std::to_string(t), setup_test::FixtureData("SETUP" + std::to_string(t)));
    Script script;
    script.On(t)
        .Inspect([t](HWND dialog) {
          std::set<int> ids;
          for (const ControlView& c : tu::ui::GetControls(dialog)) ids.insert(c.id);
          const auto has = [&](LONG field) { EXPECT_TRUE(ids.count(TableControlId(field))) << "control " << field; };
          for (LONG i = NextDevDisable(0, t); i != 0; i = NextDevDisable(i, t)) has(TableDisable[i].control);
          for (LONG i = NextDevUnit(0, t); i != 0; i = NextDevUnit(i, t)) {
            has(TableUnit[i].control);
            EXPECT_EQ(Text(dialog, TableUnit[i].label), "cm");
          }
          for (LONG i = NextDevNumber(0, t); i != 0; i = NextDevNumber(i, t)) has(TableNumber[i].control);
          for (LONG i = NextDevSwitch(0, t); i != 0; i = NextDevSwitch(i, t)) has(TableSwitch[i].control);
          for (LONG i = NextDevCombo(0, t); i != 0; i = NextDevCombo(i, t)) has(TableCombo[i].control);
          for (LONG i = NextDevScroll(0, t); i != 0; i = NextDevScroll(i, t)) has(TableScroll[i].control);
          for (LONG i = NextDevChDisable(0, t); i != 0; i = NextDevChDisable(i, t)) {
            has(TableChDisable[i].control);
            has(TableChDisable[i].dependent);
          }
          for (int id : {IDOK, IDCANCEL, IDHELP}) EXPECT_TRUE(ids.count(id)) << id;
          // "Other" is shown exactly for the families with immediate commands.
          EXPECT_EQ(Control(dialog, 306).visible, t == 202 || t == 206 || t == 210);
        })
        .Click(IDOK);
    EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
    ExpectScriptDone(script);
    EXPECT_EQ(script.DialogsShown(), std::vector<int>{static_cast<int>(t)});
  }
}

// One row of every family, written out from the families' table rows rather than read from the
// tables: a switch where the family has one, else its first length field.
TEST(SetupTables, OneRowOfEachFamilyIsItsOwn) {
  constexpr LONG kSensor = 310, kGap = 311, kRibbon = 313, kContinuous = 318, kImmediate = 321, kPrintMode = 335;
  const struct {
    LONG templateId, control, param, value;  // a switch row; a unit row when value is -1 (then control=label)
    LONG label = 0;
  } rows[] = {
      {200, 102, kSensor, 0},     {201, 108, kSensor, 0},     {202, 108, kSensor, 0},     {203, 104, kSensor, 0},
      {204, 104, kSensor, 0},     {205, 102, kSensor, 0},     {206, 110, kSensor, 0},     {207, 108, kSensor, 0},
      {208, 104, kSensor, 0},     {209, 101, kSensor, 0},     {210, 109, kSensor, 0},     {211, 109, kContinuous, 1},
      {212, 102, kSensor, 1},     {213, 100, kSensor, 0},     {214, 100, kGap, -1, 101},  {215, 105, kGap, -1, 108},
      {216, 121, kRibbon, 1},     {217, 141, kSensor, 0},     {218, 100, kSensor, 0},     {219, 104, kPrintMode, 0},
      {220, 114, kSensor, 1},     {221, 100, kGap, -1, 101},  {222, 103, kRibbon, 1},     {223, 107, kImmediate, 1},
  };
  for (const auto& r : rows) {
    bool found = false;
    if (r.value >= 0) {
      for (LONG i = NextDevSwitch(0, r.templateId); i != 0; i = NextDevSwitch(i, r.templateId))
        found = found || (TableSwitch[i].control == r.control && TableSwitch[i].param == r.param &&
                          TableSwitch[i].value == r.value);
    } else {
      for (LONG i = NextDevUnit(0, r.templateId); i != 0; i = NextDevUnit(i, r.templateId))
        found = found || (TableUnit[i].control == r.control && TableUnit[i].param == r.param &&
                          TableUnit[i].label == r.label);
    }
    EXPECT_TRUE(found) << "template " << r.templateId << " control " << r.control;
  }
}

// ---- Template 218 ----

TEST_F(Advanced, CutterOffDisablesBlackMarkAndCutEvery) {
  for (const auto& [model, data, enabled] :
       {std::tuple{"no cutter", setup_test::FixtureData("SETUP218"), false},
        std::tuple{"cutter", setup_test::SampleData("LBX203"), true}}) {
    SCOPED_TRACE(model);
    Printer printer(model, data);
    Script script;
    script.On(218)
        .Inspect([enabled = enabled](HWND dialog) {
          EXPECT_EQ(Enabled(dialog, 101), enabled);
          EXPECT_EQ(Enabled(dialog, 114), enabled);
          EXPECT_TRUE(Enabled(dialog, 100));
        })
        .Click(IDCANCEL);
    EXPECT_EQ(OpenAdvanced(script, printer), IDCANCEL);
    ExpectScriptDone(script);
  }
}

TEST_F(Advanced, SensorSwitchesStoreWhileTheDialogRunsAndCancelTakesThemBack) {
  Printer printer("LBX203", setup_test::SampleData("LBX203"));
  printer.SetDev(P_SensorType, 2);
  printer.SetDev(P_PrintMode, 3);
  const std::vector<int> gapControls = {117, 107, 118, 105};
  Script script;
  script.On(218)
      .Inspect([&](HWND dialog) {
        EXPECT_EQ(Check(dialog, 102), 1);
        for (int id : gapControls) EXPECT_FALSE(Enabled(dialog, id)) << id;
        for (int id : {115, 103, 114}) EXPECT_EQ(Check(dialog, id), 0) << id;  // PrintMode 3 has no radio
      })
      .Click(100)
      .Inspect([&](HWND dialog) {
        for (int id : gapControls) EXPECT_TRUE(Enabled(dialog, id)) << id;
        EXPECT_EQ(printer.Dev(P_SensorType), 0);
      })
      .Click(102)
      .Inspect([&](HWND) { EXPECT_EQ(printer.Dev(P_SensorType), 2); })
      .Click(101)
      .Click(IDCANCEL);
  EXPECT_EQ(OpenAdvanced(script, printer), IDCANCEL);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_SensorType), 2);  // Cancel restores what the device mode held on entry
  EXPECT_EQ(printer.Dev(P_PrintMode), 3);
}

TEST_F(Advanced, OkStoresSwitchesLengthsAndNumbers) {
  Printer printer("LBX203", setup_test::SampleData("LBX203"));
  printer.SetDev(P_PrintMode, 3);
  Script script;
  script.On(218)
      .Inspect([](HWND dialog) {
        for (int id : {105, 107, 109, 111, 119}) EXPECT_EQ(Text(dialog, id), "cm") << id;
      })
      .Type(112, "1,25")
      .Type(110, "-0,5")
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_PrintMode), 0);  // no option radio checked
  EXPECT_EQ(printer.Dev(P_XOffset), 125);
  EXPECT_EQ(printer.Dev(P_YOffset), -50);
}

// Fields validated when they lose the focus, and the same limits on OK for a value confirmed with
// Enter while its field still has the focus.
TEST_F(Advanced, LimitsApplyWhenAFieldIsLeftAndOnEnter) {
  struct Case {
    const char* what;
    int field;
    const char* typed;
    bool enter;  // confirmed with Enter without leaving the field
    LONG param, stored;
    const char* shown;  // after leaving, null when not looked at
  };
  const Case cases[] = {
      {"gap length above 254", 117, "30", false, P_GapLen, 254, "2,54"},
      {"backfeed within limits", 108, "-0,5", false, P_PeelOff, -50, "-0,5"},
      {"backfeed below -254", 108, "-3", false, P_PeelOff, -254, "-2,54"},
      {"cut count above 127", 116, "200", false, P_Cutter, 127, "127"},
      {"cut count 0", 116, "0", false, P_Cutter, 0, "0"},
      {"gap length with Enter", 117, "30", true, P_GapLen, 254, nullptr},
      {"cut count with Enter", 116, "500", true, P_Cutter, 127, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer printer(c.what, setup_test::SampleData("LBX203"));
    printer.SetDev(P_PrintMode, 2);  // "cut every" enables the count
    Script script;
    script.On(218).Type(c.field, c.typed);
    if (c.enter) {
      script.Enter();
    } else {
      script.Leave(c.field).Inspect([&](HWND dialog) {
        EXPECT_EQ(printer.Dev(c.param), c.stored);
        EXPECT_EQ(Text(dialog, c.field), c.shown);
      });
      script.Click(IDOK);
    }
    EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
    ExpectScriptDone(script);
    EXPECT_EQ(printer.Dev(c.param), c.stored);
  }
}

TEST_F(Advanced, UnitNameFollowsUnitMM) {
  Printer printer("LBX203", setup_test::SampleData("LBX203"));
  printer.SetDev(P_UnitMM, 0);
  printer.SetDev(P_GapLen, 254);
  Script script;
  script.On(218)
      .Inspect([](HWND dialog) {
        for (int id : {105, 107, 109, 111, 119}) EXPECT_EQ(Text(dialog, id), "inch") << id;
        EXPECT_EQ(Text(dialog, 117), "1,00");
      })
      .Click(IDCANCEL);
  OpenAdvanced(script, printer);
  ExpectScriptDone(script);
}

// ---- Bad input ----

TEST_F(Advanced, MissingTemplateAndRefusedBlock) {
  Printer printer("SETUP299", setup_test::FixtureData("SETUP299"));
  const THDEVMODE before = *printer.dm();
  Script script;
  {
    ScopedDriver driver(script);
    EXPECT_EQ(AdvancedDlg(nullptr, nullptr, printer.block()), -1);
    EXPECT_EQ(AdvancedDlg(nullptr, nullptr, nullptr), IDCANCEL);
    printer.block()->signature = 171;
    EXPECT_EQ(AdvancedDlg(nullptr, nullptr, printer.block()), IDCANCEL);
    // The dialog procedure itself refuses such a block at once.
    EXPECT_EQ(DIALOGBOXPARAM(nullptr, 218, nullptr, AdvancedDlgFn, reinterpret_cast<LPARAM>(printer.block())),
              IDCANCEL);
  }
  EXPECT_TRUE(script.DialogsShown().empty() || script.DialogsShown() == std::vector<int>{218});
  EXPECT_EQ(std::memcmp(&before, printer.dm(), sizeof before), 0);
  // OK refuses a record without the signature and stores nothing.
  PrnData bad{};
  EXPECT_EQ(AdvancedOKHandler(nullptr, printer.dm(), &bad), FALSE);
  EXPECT_EQ(AdvancedOKHandler(nullptr, printer.dm(), nullptr), TRUE);
  EXPECT_EQ(std::memcmp(&before, printer.dm(), sizeof before), 0);
}

// Limits in dots with a resolution of 0 are skipped, not divided by; the other limit still holds.
TEST_F(Advanced, DotLimitsWithoutResolutionAreSkipped) {
  Printer printer("SETUP200", setup_test::FixtureData("SETUP200"));
  printer.SetDev(P_HDPI, 0);
  Script script;
  script.On(200).Type(118, "15").Leave(118).Type(119, "15").Leave(119).Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_XOffset), 1500);  // 999 dots at no resolution: no upper limit
  EXPECT_EQ(printer.Dev(P_YOffset), 1250);  // 999 dots at 203 dpi
}

// A list whose parameter matched no entry has no selection; OK leaves the parameter alone. A list
// whose database strings are missing stays empty.
TEST_F(Advanced, ListsWithoutSelectionKeepTheirParameter) {
  Printer printer("SETUP211", setup_test::FixtureData("SETUP211"));
  printer.SetDev(P_MediaType, 7);
  Script script;
  script.On(211)
      .Inspect([](HWND dialog) {
        const ControlView media = Control(dialog, 111);
        ASSERT_EQ(media.items.size(), 3u);
        EXPECT_EQ(Utf8(media.items[2].text), "Continuous");
        EXPECT_EQ(media.selection, -1);
        EXPECT_EQ(Control(dialog, 112).selection, 1);
      })
      .Select(112, 2)
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_MediaType), 7);
  EXPECT_EQ(printer.Dev(P_SensorType), 2);

  Printer empty("SETUP210", setup_test::FixtureData("SETUP210"));
  empty.record()->resolution.escOffsets[36] = 0;  // String1: no entries
  Script second;
  second.On(210).Inspect([](HWND dialog) { EXPECT_TRUE(Control(dialog, 119).items.empty()); }).Click(IDOK);
  EXPECT_EQ(OpenAdvanced(second, empty), IDOK);
  ExpectScriptDone(second);
  EXPECT_EQ(empty.Dev(P_PrintMode), 2);
}

// ---- Families ----

// Template 210: lengths limited in dots at the vertical resolution, numbers with limits, a list
// from String1, switches that disable controls by printer constants.
TEST_F(Advanced, Family210ShowsValidatesAndStores) {
  Printer printer("SETUP210", setup_test::FixtureData("SETUP210"));
  Script script;
  script.On(210)
      .Inspect([](HWND dialog) {
        const ControlView list = Control(dialog, 119);
        ASSERT_EQ(list.items.size(), 4u);
        EXPECT_EQ(list.selection, 2);
        EXPECT_EQ(Text(dialog, 118), "10,00");  // FormLength 1000
        EXPECT_EQ(Text(dialog, 105), "5");
        EXPECT_EQ(Check(dialog, 104), 1);  // MediaType 1
        EXPECT_TRUE(Enabled(dialog, 106));
      })
      .Type(107, "9")       // 399 dots at 203 dpi: 499 tenths
      .Leave(107)
      .Type(118, "0,5")     // below 100 dots: 125 tenths
      .Leave(118)
      .Type(120, "50")      // above 10
      .Leave(120)
      .Select(119, 3)
      .Click(103)
      .Click(106)
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_GapLen), 499);
  EXPECT_EQ(printer.Dev(P_FormLength), 125);
  EXPECT_EQ(printer.Dev(P_SlashedZero), 10);
  EXPECT_EQ(printer.Dev(P_PrintMode), 3);
  EXPECT_EQ(printer.Dev(P_MediaType), 0);
  EXPECT_EQ(printer.Dev(P_Cutter), 1);
}

// Template 203: the peel position and its unit label follow the peel-off check box.
TEST_F(Advanced, Family203DependentControlsFollowTheirSwitch) {
  Printer printer("SETUP203", setup_test::FixtureData("SETUP203"));
  Script script;
  script.On(203)
      .Inspect([](HWND dialog) {
        EXPECT_FALSE(Enabled(dialog, 116));
        EXPECT_FALSE(Enabled(dialog, 117));
      })
      .Click(111)
      .Inspect([&](HWND dialog) {
        EXPECT_TRUE(Enabled(dialog, 116));
        EXPECT_TRUE(Enabled(dialog, 117));
        EXPECT_EQ(printer.Dev(P_PrintMode), 1);
      })
      .Type(116, "1")  // 30 dots at 203 dpi: 38 tenths
      .Leave(116)
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_FormEdge), 38);
}

// Template 220: a printer constant of 2 disables other controls than one of 1.
TEST_F(Advanced, Family220DisablesByTheConstantsValue) {
  Printer printer("SETUP220", setup_test::FixtureData("SETUP220"));
  Script script;
  script.On(220)
      .Inspect([](HWND dialog) {
        EXPECT_FALSE(Enabled(dialog, 104));
        EXPECT_FALSE(Enabled(dialog, 115));
        for (int id : {110, 113, 114}) EXPECT_TRUE(Enabled(dialog, id)) << id;
      })
      .Click(114)
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_SensorType), 1);
}

// ---- Control groups ----

TEST_F(Advanced, BatchCutterGroup) {
  struct Case {
    const char* what;
    LONG batch, cutter;
    std::vector<std::pair<int, const char*>> steps;  // click (null text) or type
    LONG storedCutter, storedBatch;
  };
  const Case cases[] = {
      {"batch stays", 1, 0, {}, 0, 1},
      {"every 5", 1, 0, {{302, nullptr}, {304, "5"}}, 5, 0},
      {"no cut", 0, 3, {{303, nullptr}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Printer printer(c.what, setup_test::FixtureData("SETUP223"));
    printer.SetDev(P_BatchCut, c.batch);
    printer.SetDev(P_Cutter, c.cutter);
    Script script;
    script.On(223).Inspect([&](HWND dialog) {
      EXPECT_EQ(Check(dialog, 301), c.batch ? 1 : 0);
      EXPECT_EQ(Check(dialog, 302), c.cutter ? 1 : 0);
      EXPECT_EQ(Text(dialog, 304), std::to_string(c.cutter));
      EXPECT_EQ(Enabled(dialog, 304), c.cutter != 0);
    });
    for (const auto& [id, text] : c.steps) {
      if (text) script.Type(id, text);
      else script.Click(id);
    }
    script.Click(IDOK);
    EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
    ExpectScriptDone(script);
    EXPECT_EQ(printer.Dev(P_Cutter), c.storedCutter);
    EXPECT_EQ(printer.Dev(P_BatchCut), c.storedBatch);
  }
}

// The production module radio marks its slot; only slots that were production modules are
// cleared, memory card, expanded memory and overlay slots keep their types.
TEST_F(Advanced, ProductionModuleKeepsOtherSlotTypes) {
  // The test driver defines install define 101 as 1: the production module group is offered.
  Printer printer("SETUP207", setup_test::FixtureData("SETUP207"), "", setup_test::TestDriverPath());
  Script script;
  script.On(207)
      .Inspect([](HWND dialog) { EXPECT_EQ(Check(dialog, 124), 1); })  // slot C holds the module
      .Click(122)
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_MCSlotType1), 8);
  EXPECT_EQ(printer.Dev(P_MCSlotType2), 16);
  EXPECT_EQ(printer.Dev(P_MCSlotType3), 0);
  EXPECT_EQ(printer.Dev(P_MCSlotType4), 4);
}

// Without the define (the module's own install defines say -1) the group is hidden and OK leaves
// the slots alone.
TEST_F(Advanced, ProductionModuleHiddenWithoutTheDefine) {
  Printer printer("SETUP207", setup_test::FixtureData("SETUP207"));
  Script script;
  script.On(207)
      .Inspect([](HWND dialog) {
        for (int id = 121; id <= 126; ++id) EXPECT_FALSE(Control(dialog, id).visible) << id;
      })
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_MCSlotType3), 8);
}

TEST_F(Advanced, PrintModeAndPositionLists) {
  struct Case {
    LONG mode, code;
    std::vector<std::string> positions;
    int selected;
  };
  const Case cases[] = {
      {3, 8, {"Head Position", "Dispense Position"}, 1},
      {2, 4, {"Head Position", "Cutter Position", "Backfeed Disabled"}, 2},
      {2, 7, {"Head Position", "Cutter Position", "Backfeed Disabled"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Printer printer("SETUP217 " + std::to_string(c.code), setup_test::FixtureData("SETUP217"));
    printer.SetDev(P_PauseLabel, c.mode);
    printer.SetDev(P_PrintMode, c.code);
    Script script;
    script.On(217)
        .Inspect([&](HWND dialog) {
          const ControlView modes = Control(dialog, 152);
          ASSERT_EQ(modes.items.size(), 5u);
          EXPECT_EQ(modes.selection, c.mode);
          EXPECT_TRUE(modes.enabled);
          const ControlView positions = Control(dialog, 150);
          std::vector<std::string> names;
          for (const auto& item : positions.items) names.push_back(Utf8(item.text));
          EXPECT_EQ(names, c.positions);
          EXPECT_EQ(positions.selection, c.selected);
        })
        .Select(152, 4)  // Linerless: Cutter Position, Backfeed Disabled
        .Inspect([](HWND dialog) { EXPECT_EQ(Control(dialog, 150).items.size(), 2u); })
        .Select(150, 1)
        .Click(IDOK);
    EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
    ExpectScriptDone(script);
    EXPECT_EQ(printer.Dev(P_PauseLabel), 4);
    EXPECT_EQ(printer.Dev(P_PrintMode), 6);
  }
}

// A "QGMMG" value locks the print mode; one shorter than five bytes or with a fifth byte that is
// no mode counts as absent. Template 223 shows the mode as text.
TEST_F(Advanced, LockedPrintMode) {
  struct Case {
    std::vector<BYTE> value;
    LONG locked;  // -1: free
  };
  const Case cases[] = {{{0, 0, 0, 0, 1}, 1}, {{0, 0, 1}, -1}, {{0, 0, 0, 0, 9}, -1}, {{}, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locked);
    for (LONG t : {217, 223}) {
      static int serial = 0;
      const std::string name = "locked " + std::to_string(++serial);
      Printer printer(name, setup_test::FixtureData("SETUP" + std::to_string(t)));
      printer.SetDev(P_PauseLabel, 2);
      if (!c.value.empty()) {
        std::u16string key = u"QGMMG";
        ASSERT_EQ(SetPrinterDataW(printer.handle(), key.data(), REG_BINARY, const_cast<BYTE*>(c.value.data()),
                                  static_cast<DWORD>(c.value.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
      }
      Script script;
      script.On(t)
          .Inspect([&](HWND dialog) {
            if (t == 223) {
              EXPECT_EQ(Text(dialog, 166), c.locked < 0 ? "Not connected" : "Tear Off");
              return;
            }
            EXPECT_EQ(Enabled(dialog, 152), c.locked < 0);
            EXPECT_EQ(Enabled(dialog, 156), c.locked < 0);
            EXPECT_EQ(Control(dialog, 152).selection, c.locked < 0 ? 2 : c.locked);
          })
          .Click(IDOK);
      EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
      ExpectScriptDone(script);
      if (t == 217) {
        EXPECT_EQ(printer.Dev(P_PauseLabel), c.locked < 0 ? 2 : c.locked);
      }
    }
  }
}

TEST_F(Advanced, UbiMediaLists) {
  Printer printer("SETUP216", setup_test::FixtureData("SETUP216"));
  Script script;
  script.On(216)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Check(dialog, 113), 1);  // PrintMode 1: thermal transfer
        const ControlView media = Control(dialog, 111);
        ASSERT_EQ(media.items.size(), 3u);
        EXPECT_EQ(Utf8(media.items[0].text), "Ribbon paper");
        EXPECT_EQ(media.selection, 1);
        EXPECT_EQ(Text(dialog, 115), "100");  // SlashedZero
        EXPECT_EQ(Check(dialog, 122), 1);     // PauseLabel 2
        EXPECT_TRUE(Enabled(dialog, 117));
      })
      .Click(114)
      .Inspect([](HWND dialog) {
        const ControlView media = Control(dialog, 111);
        ASSERT_EQ(media.items.size(), 2u);
        EXPECT_EQ(Utf8(media.items[1].text), "Direct top coated");
        EXPECT_EQ(media.selection, 0);
        EXPECT_EQ(Text(dialog, 115), "70");
        EXPECT_EQ(Text(dialog, 116), "15");
        EXPECT_EQ(Text(dialog, 117), "0");
        EXPECT_FALSE(Enabled(dialog, 117));
        EXPECT_FALSE(Enabled(dialog, 118));
      })
      .Select(120, 1)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Text(dialog, 105), "0,25");
        EXPECT_EQ(Text(dialog, 107), "0,05");
      })
      .Select(111, 1)
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_MediaType), 1);
  EXPECT_EQ(printer.Dev(P_PrintMode), 0);
  EXPECT_EQ(printer.Dev(P_GapLen), 25);
  EXPECT_EQ(printer.Dev(P_SlashedZero), 75);  // the values of the media chosen last
  EXPECT_EQ(printer.Dev(P_GroupCount), 18);
  EXPECT_EQ(printer.Dev(P_ContinuousForm), 1);
}

TEST_F(Advanced, ScrollBarsShowTheirPercentage) {
  Printer printer("SETUP206", setup_test::FixtureData("SETUP206"));
  Script script;
  script.On(206)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Control(dialog, 113).scrollPos, 100);
        EXPECT_EQ(Text(dialog, 116), "25%");
        EXPECT_EQ(Text(dialog, 117), "33%");  // 2000 of 0..6000
      })
      .Scroll(113, SB_PAGERIGHT)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Control(dialog, 113).scrollPos, 140);
        EXPECT_EQ(Text(dialog, 116), "35%");
      })
      .Scroll(113, SB_THUMBTRACK, 300)
      .Inspect([](HWND dialog) { EXPECT_EQ(Control(dialog, 113).scrollPos, 140); })
      .Scroll(114, SB_LINELEFT)
      .Scroll(113, SB_RIGHT)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Control(dialog, 113).scrollPos, 400);
        EXPECT_EQ(Text(dialog, 116), "100%");
        // A range that does not start at 0: the percentage counts from its low end.
        HWND bar = GetDlgItem(dialog, 114);
        SetScrollRange(bar, SB_CTL, 100, 500, FALSE);
        HandleScroll(dialog, bar, SB_THUMBPOSITION, 200);
        EXPECT_EQ(Text(dialog, 117), "25%");
        HandleScroll(dialog, bar, SB_THUMBPOSITION, 1999);
        EXPECT_EQ(Control(dialog, 114).scrollPos, 500);
        SetScrollRange(bar, SB_CTL, 0, 6000, FALSE);
        HandleScroll(dialog, bar, SB_THUMBPOSITION, 1999);
      })
      .Click(IDOK);
  EXPECT_EQ(OpenAdvanced(script, printer), IDOK);
  ExpectScriptDone(script);
  EXPECT_EQ(printer.Dev(P_RibbonSaver), 400);
  EXPECT_EQ(printer.Dev(P_DualBuffer), 1999);
}

}  // namespace

// A two-colour printer shows the button, and it opens the two-colour zones dialog over the set-up.
TEST_F(Advanced, TwoColourButtonOpensTheZonesDialog) {
  Printer printer("TKB300", setup_test::SampleData("TKB300"));
  Script script;
  script.On(208)
      .Inspect([](HWND dialog) { EXPECT_TRUE(Control(dialog, SETUP_TWOCOLOR_BUTTON).visible); })
      .Click(SETUP_TWOCOLOR_BUTTON);
  script.On(257).Click(IDCANCEL);
  script.On(208).Click(IDCANCEL);
  EXPECT_EQ(OpenAdvanced(script, printer), IDCANCEL);
  ExpectScriptDone(script);
}
