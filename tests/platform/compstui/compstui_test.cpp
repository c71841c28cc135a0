// The common property sheet as a driver meets it: opened through "compstui.dll", driven by the
// scripted driver through its tabs, option items, a button that opens a module dialog, and a
// dialog page; OK, Apply and Cancel give the results a driver relies on.
#include <gtest/gtest.h>

#include "platform/ui_script.h"
#include "sheet_fixture.h"
#include "support/script_expect.h"

namespace {

using namespace sheet_fixture;
using tu::test::ScriptRanWhole;
using tu::ui::Script;
using tu::ui::ScopedDriver;

// Registers the fixture resources under the fake module handle, so dialogs 110 and 300 load from
// it, and unregisters them in TearDown.
class Sheet : public testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterResources(Module(), TuFixtureResources());
    caller.module = Module();
  }
  void TearDown() override { PlatformRegisterResources(Module(), nullptr); }
  // The driver runs the script for as long as ScopedDriver lives, which covers the whole Open
  // call.
  LONG Run(Script& script) {
    ScopedDriver driver(script);
    return Open(caller, &result);
  }
  // Exact match against the strings ItemCallback and PageProc record.
  bool Has(const std::string& e) const { return std::find(caller.events.begin(), caller.events.end(), e) != caller.events.end(); }
  Caller caller;
  // Starts at 99, so a check can tell whether the sheet wrote a result.
  DWORD result = 99;
};

TEST_F(Sheet, OkKeepsItemsButtonDialogAndPage) {
  Script script;
  // The button callback then un-hides speed entry 3 ("Fastest") and returns this action, so the
  // later ItemText can choose it.
  caller.pushAction = CPSUICB_ACTION_REINIT_ITEMS;
  script.OnSheet()
      .Item(kCopies, 5)
      .ItemText(kSpeed, "fast")
      .Item(kUnit, 0)
      .Push(kButton)
      .On(300)
      .Enter()
      .OnSheet()
      .ItemText(kSpeed, "Fastest")  // made available by the button
      .Page(1)
      .On(110)
      .Type(116, "33")
      .OnSheet()
      .Ok();
  EXPECT_EQ(Run(script), 2);
  EXPECT_TRUE(ScriptRanWhole(script));
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  EXPECT_EQ(caller.setResult, CPSUI_OK);
  // SheetFunction records each reason in the order the sheet gives them.
  EXPECT_EQ(caller.reasons, (std::vector<WORD>{PROPSHEETUI_REASON_INIT, PROPSHEETUI_REASON_GET_INFO_HEADER,
                                               PROPSHEETUI_REASON_SET_RESULT, PROPSHEETUI_REASON_DESTROY}));
  EXPECT_EQ(caller.Find(kCopies)->Sel, 5);
  // 3 is the index of the entry the button un-hid.
  EXPECT_EQ(caller.Find(kSpeed)->Sel, 3);
  EXPECT_EQ(caller.Find(kUnit)->Sel, 0);
  EXPECT_TRUE(Has("reason 0 item 120 old 1"));  // selection changed, with the old value
  EXPECT_TRUE(Has("reason 0 item 117 old 1"));
  EXPECT_TRUE(Has("reason 1 item 110 old 0"));  // the button, through its own callback
  EXPECT_TRUE(Has("reason 6 item 101 old 0"));  // apply, before the page
  EXPECT_TRUE(Has("page apply 1"));
  // The script's Enter on dialog 300 ends it through its IDOK command.
  EXPECT_EQ(caller.buttonDialog, IDOK);
  // 33 passes the page's limit of 99, so PageProc stores it on apply.
  EXPECT_EQ(caller.pageStored, 33u);
  EXPECT_EQ(script.DialogsShown(), (std::vector<int>{300, 110}));
}

TEST_F(Sheet, CancelKeepsNothingAndApplyKeepsWhatWasApplied) {
  {
    Script script;
    script.OnSheet().Item(kCopies, 7).Cancel();
    EXPECT_EQ(Run(script), 2);
    EXPECT_TRUE(ScriptRanWhole(script));
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL));
    EXPECT_EQ(caller.setResult, CPSUI_CANCEL);
    EXPECT_EQ(caller.Find(kCopies)->Sel, 1);  // back to what it was
  }
  {
    // Caller{} clears the events, results and module of the first run, so the module must be set
    // again.
    caller = Caller{};
    caller.module = Module();
    Script script;
    script.OnSheet().Item(kCopies, 7).Apply().Item(kCopies, 9).Cancel();
    EXPECT_EQ(Run(script), 2);
    EXPECT_TRUE(ScriptRanWhole(script));
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));  // applied before the cancel
    // The value at Apply is kept, not the 9 that was cancelled.
    EXPECT_EQ(caller.Find(kCopies)->Sel, 7);
  }
}

TEST_F(Sheet, PageRefusingItsValuesKeepsTheSheetOpen) {
  Script script;
  // SheetFunction makes the page the start page, so the script begins on dialog 110.
  caller.startOnPage = true;
  // The first Ok with 120 is refused by PageProc, so the sheet stays open for a second try with
  // 12.
  script.On(110).Type(116, "120").OnSheet().Ok().On(110).Type(116, "12").OnSheet().Ok();
  EXPECT_EQ(Run(script), 2);
  EXPECT_TRUE(ScriptRanWhole(script));
  EXPECT_EQ(result, static_cast<DWORD>(CPSUI_OK));
  EXPECT_EQ(caller.pageStored, 12u);
}

// Each case gets a fresh Caller. The driver must report the error, and the sheet must end
// cancelled.
TEST_F(Sheet, BadStepsAreReportedAndTheSheetIsCancelled) {
  struct Case {
    std::function<void(Script&)> steps;
    const char* error;
  } cases[] = {
      {[](Script& s) { s.OnSheet().Item(999, 1); }, "no option item 999"},
      {[](Script& s) { s.OnSheet().Item(kLocked, 1); }, "option item 118 is disabled"},
      {[](Script& s) { s.OnSheet().Item(119, 1); }, "option item 119 is hidden"},
      {[](Script& s) { s.OnSheet().Item(kSpeed, 3); }, "has no entry 3"},  // a hidden entry
      {[](Script& s) { s.OnSheet().ItemText(kCopies, "many"); }, "takes a number"},
      {[](Script& s) { s.OnSheet().Item(kButton, 1); }, "is a button"},
      {[](Script& s) { s.OnSheet().Page(2); }, "no page 2"},
      {[](Script& s) { s.On(300).Click(1); }, "the next step is a click on dialog 300"},
  };
  for (const Case& c : cases) {
    caller = Caller{};
    caller.module = Module();
    Script script;
    c.steps(script);
    EXPECT_EQ(Run(script), 2);
    EXPECT_EQ(result, static_cast<DWORD>(CPSUI_CANCEL)) << c.error;
    ASSERT_FALSE(script.Errors().empty()) << c.error;
    EXPECT_NE(script.Errors()[0].find(c.error), std::string::npos) << script.Errors()[0];
  }
  caller = Caller{};
  caller.module = Module();
  // Sets PSUIHDRF_NOAPPLYNOW, so the script's Apply step has no button to press.
  caller.noApply = true;
  Script script;
  script.OnSheet().Apply().Cancel();
  Run(script);
  ASSERT_FALSE(script.Errors().empty());
  EXPECT_NE(script.Errors()[0].find("no Apply button"), std::string::npos);
}

TEST_F(Sheet, ViewAndPictureShowTabsTreeValuesAndStopMarks) {
  Script script;
  tu::ui::DialogView view;
  std::string svg;
  script.OnSheet()
      .Item(kCopies, 60)  // above 50: the caller marks it
      .Inspect([&](HWND sheet) {
        ASSERT_TRUE(tu::ui::TakeView(sheet, view));
        svg = tu::ui::RenderDialogSvg(sheet);
      })
      .Cancel();
  Run(script);
  EXPECT_TRUE(ScriptRanWhole(script));
  EXPECT_TRUE(view.sheet);
  EXPECT_EQ(view.caption, u"Label printer Properties");
  EXPECT_EQ(view.pages, (std::vector<std::u16string>{u"Options", u"Device Settings"}));
  EXPECT_EQ(view.page, 0);
  // In Build's order the items are Unit, Settings, Copies, Speed, Darkness, Memory and Secret, so
  // Copies is index 2, the disabled Darkness is 4 and the hidden Secret is 6.
  ASSERT_EQ(view.options.size(), 7u);
  const tu::ui::OptionView& copies = view.options[2];
  EXPECT_EQ(copies.id, kCopies);
  EXPECT_EQ(copies.value, u"60 pages");
  EXPECT_TRUE(copies.stop);
  EXPECT_TRUE(copies.selected);
  // 99 comes from the lParam of the second copies param.
  EXPECT_EQ(copies.high, 99);
  EXPECT_EQ(view.options[3].choices, (std::vector<std::u16string>{u"Slow", u"Normal", u"Fast"}));
  EXPECT_FALSE(view.options[4].enabled);
  EXPECT_FALSE(view.options[6].visible);
  ASSERT_EQ(view.pageDialogs.size(), 1u);
  EXPECT_NE(svg.find("Copies: 60 pages"), std::string::npos);
  EXPECT_NE(svg.find("Speed: Normal"), std::string::npos);
  EXPECT_NE(svg.find(">Device Settings<"), std::string::npos);
  EXPECT_NE(svg.find("#d00000"), std::string::npos);  // the stop mark
  // The hidden item must not be drawn.
  EXPECT_EQ(svg.find("Secret"), std::string::npos);
}

TEST_F(Sheet, LanguageOfTheSheetsOwnTexts) {
  // Switches to German, then restores US English before the checks so later tests see English
  // texts.
  PlatformSetUserDefaultLangID(0x0407);
  Script script;
  tu::ui::DialogView view;
  script.OnSheet().Inspect([&](HWND sheet) { tu::ui::TakeView(sheet, view); }).Cancel();
  Run(script);
  PlatformSetUserDefaultLangID(0x0409);
  EXPECT_EQ(view.caption, u"Label printer Eigenschaften");
  // The page title comes from CPSFUNC_LOAD_CPSUI_STRINGW, so it follows the language.
  EXPECT_EQ(view.pages[1], u"Ger\u00e4teeinstellungen");
}

TEST_F(Sheet, RefusedSheetFunctionOpensNothing) {
  Script script;
  ScopedDriver driver(script);
  HMODULE lib = LoadLibraryExW(u"compstui.dll", nullptr, 0);
  auto open = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(GetProcAddress(lib, "CommonPropertySheetUIW"));
  ASSERT_NE(open, nullptr);
  DWORD r = 5;
  // A sheet function that refuses INIT gives a negative return and a CANCEL result. A null
  // function is refused too, and no dialog appears in either case.
  EXPECT_LT(open(nullptr, [](PPROPSHEETUI_INFO, LPARAM) -> LONG { return -1; }, 0, &r), 0);
  EXPECT_EQ(r, static_cast<DWORD>(CPSUI_CANCEL));
  EXPECT_LT(open(nullptr, nullptr, 0, &r), 0);
  EXPECT_TRUE(script.DialogsShown().empty());
  FreeLibrary(lib);
}

}  // namespace
