// The headless window manager as the module's dialogs meet it: resources through the module
// handle, dialogs from templates driven by the scripted driver, control messages with Windows'
// values and return codes, message boxes and the other driver services, and the SVG renderer.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core.h"
#include "platform/ui.h"
#include "platform/ui_script.h"
#include "support/script_expect.h"

// The fixture's resource table, registered against Module() for each test by the fixture below.
extern "C" const TU_RESOURCES* TuFixtureResources(void);

namespace {

using tu::ui::Script;
using tu::ui::ScopedDriver;
using tu::test::ScriptRanWhole;

// A handle value used only as the key that PlatformRegisterResources and the resource loaders
// match on. Nothing here dereferences it.
HINSTANCE Module() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7B0000)); }

// Every test starts with the fixture table registered for Module(). Every test ends with nullptr
// registered for that handle.
class Ui : public testing::Test {
 protected:
  void SetUp() override { PlatformRegisterResources(Module(), TuFixtureResources()); }
  void TearDown() override { PlatformRegisterResources(Module(), nullptr); }
};

// What a dialog procedure saw.
struct Seen {
  // Kept in order of arrival, so a test can require that "destroy" comes last.
  std::vector<std::string> events;
  // Kept after the dialog ends, so tests can check that the handle no longer names a window.
  HWND dialog = nullptr;
  LPARAM initParam = 0;
  // The value the nested dialog 300 returns when button 9 opens it.
  int nestedResult = 0;
  void Add(std::string e) { events.push_back(std::move(e)); }
  // A linear search that answers whether any recorded event matches, however many times it occurs.
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
};
// SettingsProc is a plain callback and cannot capture, so it reaches the test's record through
// this pointer. It must be set before the dialog opens. The nested dialog 300 writes to the same
// record.
Seen* g_seen = nullptr;

// The settings dialog (template 110) as a module would write it.
INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_INITDIALOG stores lp in DWLP_USER, where the inspect step reads 0x1234 back. It fills combo
  // 120 with three items and selects index 1, "Enhanced". It sets field 116 by program, so
  // EM_GETMODIFY stays 0. A nested dialog 300 also passes through here and overwrites dialog and
  // initParam with its own values.
  switch (msg) {
    case WM_INITDIALOG:
      g_seen->dialog = dlg;
      g_seen->initParam = lp;
      SetWindowLongPtrW(dlg, DWLP_USER, lp);
      for (const char* s : {"Raw", "Enhanced", "Default"}) SendDlgItemMessageA(dlg, 120, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessageA(dlg, 120, CB_SETCURSEL, 1, 0);
      SetDlgItemInt(dlg, 116, 12, FALSE);
      return TRUE;
    case WM_COMMAND: {
      // The control id is in the low word and the notification code in the high word.
      int id = LOWORD(wp), code = HIWORD(wp);
      if (id == 116 && code == EN_CHANGE) g_seen->Add("116 change");
      // Records the number as it reads when focus leaves. Typing "250" and then leaving gives "116
      // killfocus 250".
      if (id == 116 && code == EN_KILLFOCUS) g_seen->Add("116 killfocus " + std::to_string(GetDlgItemInt(dlg, 116, nullptr, FALSE)));
      // Records the index selected after the change. Select(120, 2) gives "120 selchange 2".
      if (id == 120 && code == CBN_SELCHANGE) g_seen->Add("120 selchange " + std::to_string(SendDlgItemMessageA(dlg, 120, CB_GETCURSEL, 0, 0)));
      if (id == 121 && code == LBN_DBLCLK) g_seen->Add("121 dblclk");
      if (code == BN_CLICKED && (id == 102 || id == 103 || id == 104)) g_seen->Add(std::to_string(id) + " clicked");
      // Opens template 300 modally, owned by this dialog and run by this same procedure. The call
      // returns only when the nested dialog ends, so its result is stored before the outer dialog
      // takes its next step.
      if (id == 9 && code == BN_CLICKED)
        g_seen->nestedResult = static_cast<int>(DialogBoxParamW(Module(), MAKEINTRESOURCEW(300), dlg, SettingsProc, 0));
      // Only OK and Cancel end the dialog. The "end" event is added before EndDialog, so it comes
      // ahead of "destroy".
      if ((id == IDOK || id == IDCANCEL) && code == BN_CLICKED) {
        g_seen->Add("end " + std::to_string(id));
        EndDialog(dlg, id);
      }
      // Every WM_COMMAND counts as handled, including codes this procedure ignores.
      return TRUE;
    }
    case WM_HSCROLL:
      // The high word is cast to SHORT so a negative thumb position survives. Scroll(123,
      // SB_THUMBPOSITION, -3) is recorded as "hscroll 4 -3" and not as 65533. The test also
      // expects "hscroll 8 0", which is SB_ENDSCROLL.
      g_seen->Add("hscroll " + std::to_string(LOWORD(wp)) + " " + std::to_string(static_cast<SHORT>(HIWORD(wp))));
      return TRUE;
    case WM_HELP: {
      auto* hi = reinterpret_cast<HELPINFO*>(lp);
      g_seen->Add("help " + std::to_string(hi->iCtrlId));
      // Packs the dialog id into the high word and the control id into the low word. For control
      // 104 this gives 110 * 65536 + 104 = 7209064, which the help test reads back from the
      // driver.
      WinHelpA(dlg, "Z:\\printers\\demo.hlp", HELP_CONTEXTPOPUP, 110 * 65536 + hi->iCtrlId);
      return TRUE;
    }
    case WM_DRAWITEM: {
      // The red fill is what makes "#ff0000" appear in the rendered picture.
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(dis->hDC, &dis->rcItem, b);
      DeleteObject(b);
      // Bitmap 10101 is 4 by 2 pixels. StretchBlt draws it ten times larger into 40 by 20.
      HBITMAP bm = LoadBitmapA(Module(), MAKEINTRESOURCEA(10101));
      HDC mem = CreateCompatibleDC(dis->hDC);
      // The previous object is selected back into the memory DC before the DC and the bitmap are
      // deleted, so neither is deleted while still selected.
      HGDIOBJ old = SelectObject(mem, bm);
      StretchBlt(dis->hDC, 0, 0, 40, 20, mem, 0, 0, 4, 2, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(bm);
      SetBkMode(dis->hDC, TRANSPARENT);
      // 15 is the length of the text, and the '&' and angle brackets test escaping in the SVG
      // output.
      TextOutA(dis->hDC, 2, 2, "Drawn & <shown>", 15);
      return TRUE;
    }
    case WM_DESTROY:
      // The last event the procedure records for a dialog.
      g_seen->Add("destroy");
      return TRUE;
  }
  // FALSE leaves unhandled messages to the dialog manager's default handling.
  return FALSE;
}

// Sets g_seen before the driver and the dialog exist, so the record is in place for WM_INITDIALOG.
// The ScopedDriver lives for the whole modal call and puts the script in charge of this thread's
// dialogs. The default param 0x1234 is the value the tests expect in DWLP_USER. The function
// returns whatever value EndDialog passed, or -1.
INT_PTR RunSettings(Script& script, Seen& seen, LPARAM param = 0x1234) {
  g_seen = &seen;
  ScopedDriver driver(script);
  return DialogBoxParamW(Module(), MAKEINTRESOURCEW(110), nullptr, SettingsProc, param);
}

// Returned counts exclude the terminating NUL. A buffer of 4 for the 6-character string 169 holds
// 3 characters and a NUL. A buffer size of 0 instead stores a pointer into the resource and
// returns its full length. That text is not terminated, so it is read with an explicit length of
// 6.
TEST_F(Ui, StringsLoadTruncatedAndTerminated) {
  WCHAR w[8];
  EXPECT_EQ(LoadStringW(Module(), 3154, w, 8), 4);
  EXPECT_EQ(std::u16string(w), u"Zoll");
  EXPECT_EQ(LoadStringW(Module(), 169, w, 4), 3);
  EXPECT_EQ(std::u16string(w), u"Dri");
  const WCHAR* direct = nullptr;
  EXPECT_EQ(LoadStringW(Module(), 169, reinterpret_cast<LPWSTR>(&direct), 0), 6);
  EXPECT_EQ(std::u16string(direct, 6), u"Driver");
  char a[6] = "xxxxx";
  // A buffer of 6 bytes fits the 5 converted bytes and the NUL.
  EXPECT_EQ(LoadStringA(Module(), 3300, a, sizeof a), 5);  // "Grüße" in the ANSI code page
  EXPECT_EQ(std::string(a), "Gr\xFC\xDF" "e");
  // A missing id returns 0, still writes an empty string and sets ERROR_RESOURCE_NAME_NOT_FOUND.
  EXPECT_EQ(LoadStringA(Module(), 999, a, sizeof a), 0);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadStringA(nullptr, 169, a, sizeof a), 0);  // a module without resources
}

TEST_F(Ui, FindResourceByKindAndName) {
  EXPECT_NE(FindResourceW(Module(), MAKEINTRESOURCEW(3110), RT_DIALOG), nullptr);
  // Id 3300 exists as a string but not as a dialog, so lookup matches on the resource kind as well
  // as the id.
  EXPECT_EQ(FindResourceW(Module(), MAKEINTRESOURCEW(3300), RT_DIALOG), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // String tables hold 16 strings per block, and the block id is id / 16 + 1. For string 300 that
  // is 18 + 1 = 19.
  EXPECT_NE(FindResourceW(Module(), MAKEINTRESOURCEW(300 / 16 + 1), RT_STRING), nullptr);  // block of string 300
  EXPECT_NE(FindResourceA(Module(), "cur_url", reinterpret_cast<LPCSTR>(RT_CURSOR)), nullptr);
  // "#10101" is the text form of numeric id 10101.
  EXPECT_NE(FindResourceA(Module(), "#10101", reinterpret_cast<LPCSTR>(RT_BITMAP)), nullptr);
  HBITMAP bm = LoadBitmapA(Module(), MAKEINTRESOURCEA(10101));
  BITMAP info{};
  // GetObjectA returns the number of bytes it wrote, which is the whole BITMAP here.
  ASSERT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 4);
  EXPECT_EQ(info.bmHeight, 2);
  DeleteObject(bm);
  EXPECT_NE(LoadCursorA(Module(), "CUR_URL"), nullptr);
  EXPECT_EQ(LoadCursorA(Module(), "NOPE"), nullptr);
}

// A template that does not exist fails with -1 before any dialog exists, so the driver records no
// dialog as shown.
TEST_F(Ui, MissingTemplateReturnsMinusOneWithoutShowingAnything) {
  Script script;
  ScopedDriver driver(script);
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(4110), nullptr, SettingsProc, 0), -1);
  EXPECT_TRUE(script.DialogsShown().empty());
}

// The inspect step runs after WM_INITDIALOG and before typing. It therefore sees the combo and the
// user data exactly as the procedure set them up, and hidden control 125 still hidden.
TEST_F(Ui, ScriptedUserFillsTheDialogAndPressesEnter) {
  Script script;
  Seen seen;
  bool inspected = false;
  script.On(110)
      .Inspect([&](HWND dlg) {
        tu::ui::ControlView v;
        ASSERT_TRUE(tu::ui::GetControl(dlg, 120, v));
        EXPECT_EQ(v.items.size(), 3u);
        EXPECT_EQ(v.selection, 1);
        EXPECT_EQ(v.text, u"Enhanced");
        ASSERT_TRUE(tu::ui::GetControl(dlg, 125, v));
        EXPECT_FALSE(v.visible);
        EXPECT_EQ(GetWindowLongPtrW(dlg, DWLP_USER), 0x1234);
        inspected = true;
      })
      .Type(116, "250")
      .Leave(116)
      .Select(120, 2)
      .Click(103)
      .Click(102)
      .Click(104)
      .Enter();
  EXPECT_EQ(RunSettings(script, seen), IDOK);
  EXPECT_TRUE(inspected);
  // gtest evaluates the streamed message only on failure, that is, only when Errors() is
  // non-empty, so indexing [0] is reached only when an entry exists.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors()[0];
  EXPECT_EQ(seen.initParam, 0x1234);
  EXPECT_TRUE(seen.Has("116 change"));
  EXPECT_TRUE(seen.Has("116 killfocus 250"));
  EXPECT_TRUE(seen.Has("120 selchange 2"));
  // IDOK is 1, so "end 1" means OK ended the dialog.
  EXPECT_TRUE(seen.Has("end 1"));
  EXPECT_EQ(seen.events.back(), "destroy");
  EXPECT_FALSE(IsWindow(seen.dialog));
}

// 102 and 103 are radio buttons of one group, and 104 toggles. Click 102 and click 104 give 1,0,1.
// Click 103 clears 102, and a second click clears 104, giving 0,1,0.
TEST_F(Ui, AutoButtonsToggleAndRadioButtonsOfAGroupExcludeEachOther) {
  Script script;
  Seen seen;
  std::vector<int> states;
  auto record = [&](HWND dlg) {
    for (int id : {102, 103, 104}) states.push_back(static_cast<int>(IsDlgButtonChecked(dlg, id)));
  };
  script.On(110).Click(102).Click(104).Inspect(record).Click(103).Click(104).Inspect(record).Escape();
  EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
  EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0, 1, 0}));
}

// Runs once with Enter and once with a click on OK. Only the click moves focus off field 116, so
// only then is EN_KILLFOCUS with "7" seen.
TEST_F(Ui, ClickOnAButtonTakesTheFocusEnterDoesNot) {
  // A field that still has the focus when Enter is pressed never loses it; a click on OK takes it.
  for (bool click : {false, true}) {
    Script script;
    Seen seen;
    script.On(110).Type(116, "7");
    if (click) script.Click(IDOK); else script.Enter();
    EXPECT_EQ(RunSettings(script, seen), IDOK);
    EXPECT_EQ(seen.Has("116 killfocus 7"), click);
  }
}

// Steps are grouped by the dialog they belong to. Click(9) opens 300 inside the click, 300's Enter
// runs while the outer dialog waits, and the later On(110) steps resume the outer dialog.
// DialogsShown lists the dialogs in the order they opened.
TEST_F(Ui, NestedModalDialogsEachTakeTheirOwnSteps) {
  Script script;
  Seen seen;
  script.On(110).Click(9).On(300).Enter().On(110).Escape();
  EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
  EXPECT_EQ(seen.nestedResult, IDOK);
  EXPECT_EQ(script.DialogsShown(), (std::vector<int>{110, 300}));
  EXPECT_TRUE(script.Errors().empty()) << script.Errors()[0];
}

// Each block checks that the modal loop ends with IDCANCEL instead of waiting when the script
// cannot go on, and that each problem is written to Errors().
TEST_F(Ui, ScriptProblemsAreRecordedAndNeverHang) {
  {
    Script script;  // runs out while the dialog is open
    Seen seen;
    script.On(110).Type(116, "1");
    EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
    ASSERT_EQ(script.Errors().size(), 1u);
    EXPECT_NE(script.Errors()[0].find("ran out while dialog 110"), std::string::npos);
  }
  {
    Script script;  // a step for another dialog, a hidden control, a missing control
    Seen seen;
    // Three problems in one run: a click on hidden 125, a click on missing 777, and steps for
    // dialog 218 while 110 is open. Each gives one error, in that order.
    script.On(110).Click(125).Click(777).On(218).Click(1);
    EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
    ASSERT_EQ(script.Errors().size(), 3u);
    EXPECT_NE(script.Errors()[0].find("control 125 is hidden"), std::string::npos);
    EXPECT_NE(script.Errors()[1].find("no control 777"), std::string::npos);
    EXPECT_NE(script.Errors()[2].find("click on dialog 218"), std::string::npos);
  }
  {
    Script script;  // a dialog procedure that ignores Cancel is ended by force
    ScopedDriver driver(script);
    // A capture-less lambda converts to a dialog procedure. It handles only WM_INITDIALOG and
    // never calls EndDialog, so the driver has to end the dialog itself.
    auto stubborn = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; };
    EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(300), nullptr, stubborn, 0), IDCANCEL);
    EXPECT_EQ(script.Errors().size(), 1u);
  }
}

// The steps are addressed to 110 yet run on template 3110. DialogsShown still records the id the
// program passed. RunSettings always opens 110, so g_seen and the driver are set up here by hand.
TEST_F(Ui, GermanTemplateIsMatchedByItsEnglishId) {
  Script script;
  Seen seen;
  std::u16string caption;
  script.On(110).Inspect([&](HWND dlg) { caption = tu::ui::DialogCaption(dlg); }).Escape();
  g_seen = &seen;
  ScopedDriver driver(script);
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(3110), nullptr, SettingsProc, 0), IDCANCEL);
  EXPECT_EQ(caption, u"Druckereinstellungen");
  EXPECT_EQ(script.DialogsShown(), std::vector<int>{3110});
}

// The list items are added in the inspect step because the double click needs an item at index 0.
// The sorted list puts "A" before "b", so index 0 is "A".
TEST_F(Ui, HelpScrollAndDoubleClickReachTheProcedure) {
  Script script;
  Seen seen;
  script.On(110)
      .Help(104)
      .Scroll(123, SB_THUMBPOSITION, -3)
      .Inspect([](HWND dlg) {
        SendDlgItemMessageA(dlg, 121, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("b"));
        SendDlgItemMessageA(dlg, 121, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("A"));
      })
      .DoubleClick(121, 0)
      .Escape();
  EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
  EXPECT_TRUE(seen.Has("help 104"));
  EXPECT_TRUE(seen.Has("hscroll 4 -3"));
  EXPECT_TRUE(seen.Has("hscroll 8 0"));
  EXPECT_TRUE(seen.Has("121 dblclk"));
  ASSERT_EQ(script.HelpRequests().size(), 1u);
  EXPECT_EQ(script.HelpRequests()[0].file, "Z:\\printers\\demo.hlp");
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(script.HelpRequests()[0].data, static_cast<ULONG_PTR>(110 * 65536 + 104));
}

// Control messages, checked inside a live dialog.
TEST_F(Ui, ComboAndListMessagesAnswerAsWindows) {
  Script script;
  Seen seen;
  script.On(110).Inspect([](HWND dlg) {
    // Shorthands that send to combo 120, single-selection list 121 and multi-selection list 122 of
    // the open dialog.
    auto cb = [&](UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageA(dlg, 120, m, w, l); };
    auto lb = [&](UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageA(dlg, 121, m, w, l); };
    auto ml = [&](UINT m, WPARAM w, LPARAM l) { return SendDlgItemMessageA(dlg, 122, m, w, l); };
    auto str = [](const char* s) { return reinterpret_cast<LPARAM>(s); };
    // unsorted combo: Raw, Enhanced, Default; selection 1
    EXPECT_EQ(cb(CB_INSERTSTRING, 0, str("Zebra")), 0);
    // "Zebra" goes in at index 0, so "Enhanced" moves from index 1 to index 2 and keeps its
    // selection.
    EXPECT_EQ(cb(CB_GETCURSEL, 0, 0), 2);  // the selection moves with its item
    // Index 9 is past the end of the 4 items, so the insert fails.
    EXPECT_EQ(cb(CB_INSERTSTRING, 9, str("x")), CB_ERR);
    EXPECT_EQ(cb(CB_FINDSTRING, static_cast<WPARAM>(-1), str("en")), 2);
    // The search starts after index 2, covers 3 ("Default"), then wraps to 0 ("Zebra") and 1
    // ("Raw"). "Raw" is the first item that starts with "r" regardless of case.
    EXPECT_EQ(cb(CB_FINDSTRING, 2, str("r")), 1);  // searches after the start, wrapping around
    EXPECT_EQ(cb(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), str("DEFAULT")), 3);
    EXPECT_EQ(cb(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), str("Def")), CB_ERR);
    // Prefix match without regard to case. It also selects "Default", whose 7 characters the next
    // line reads back as the combo text.
    EXPECT_EQ(cb(CB_SELECTSTRING, static_cast<WPARAM>(-1), str("def")), 3);
    char buf[32];
    EXPECT_EQ(GetDlgItemTextA(dlg, 120, buf, sizeof buf), 7u);
    EXPECT_EQ(cb(CB_GETLBTEXTLEN, 0, 0), 5);
    EXPECT_EQ(cb(CB_GETLBTEXT, 0, str(buf)), 5);
    EXPECT_STREQ(buf, "Zebra");
    // Index 7 is out of range for 4 items.
    EXPECT_EQ(cb(CB_GETLBTEXT, 7, str(buf)), CB_ERR);
    EXPECT_EQ(cb(CB_SETITEMDATA, 3, 77), CB_OKAY);
    EXPECT_EQ(cb(CB_GETITEMDATA, 3, 0), 77);
    // With 4 items the last valid index is 3, so 4 fails.
    EXPECT_EQ(cb(CB_GETITEMDATA, 4, 0), CB_ERR);
    // The return value is the number of items left.
    EXPECT_EQ(cb(CB_DELETESTRING, 3, 0), 3);  // the selected item goes: no selection, no text
    EXPECT_EQ(cb(CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(GetDlgItemTextA(dlg, 120, buf, sizeof buf), 0u);
    // Index -1 clears the selection. CB_ERR is the return value Windows gives for that call.
    EXPECT_EQ(cb(CB_SETCURSEL, static_cast<WPARAM>(-1), 0), CB_ERR);
    EXPECT_EQ(cb(CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(cb(CB_GETCOUNT, 0, 0), 0);
    // sorted list: case-insensitive order, equal texts keep their order of arrival
    for (const char* s : {"delta", "Alpha", "charlie", "Bravo", "alpha"}) lb(LB_ADDSTRING, 0, str(s));
    // "Alpha" and "alpha" compare equal without case, and their order of arrival is kept: "Alpha"
    // came first.
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i) {
      lb(LB_GETTEXT, static_cast<WPARAM>(i), str(buf));
      order.push_back(buf);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "alpha", "Bravo", "charlie", "delta"}));
    // LB_SETSEL and LB_GETSELCOUNT are for multi-selection lists only, so the single-selection
    // list refuses both.
    EXPECT_EQ(lb(LB_SETSEL, 1, 0), LB_ERR);  // single selection list
    EXPECT_EQ(lb(LB_GETSELCOUNT, 0, 0), LB_ERR);
    EXPECT_EQ(lb(LB_SETCURSEL, 3, 0), 3);
    EXPECT_EQ(lb(LB_GETSEL, 3, 0), 1);
    // Index 9 is past the 5 items and fails. A valid top index returns 0.
    EXPECT_EQ(lb(LB_SETTOPINDEX, 9, 0), LB_ERR);
    EXPECT_EQ(lb(LB_SETTOPINDEX, 2, 0), 0);
    // multi-selection list
    for (const char* s : {"a", "b", "c", "d"}) ml(LB_ADDSTRING, 0, str(s));
    // A multi-selection list refuses LB_SETCURSEL. Its selection is set per item with LB_SETSEL,
    // which takes the state in wParam and the index in lParam.
    EXPECT_EQ(ml(LB_SETCURSEL, 1, 0), LB_ERR);
    EXPECT_EQ(ml(LB_SETSEL, TRUE, 1), 0);
    EXPECT_EQ(ml(LB_SETSEL, TRUE, 3), 0);
    // Index 4 is out of range for the 4 items "a" to "d".
    EXPECT_EQ(ml(LB_SETSEL, TRUE, 4), LB_ERR);
    EXPECT_EQ(ml(LB_GETSELCOUNT, 0, 0), 2);
    int sel[4] = {-1, -1, -1, -1};
    // Items 1 and 3 are selected, but the maximum of 1 fills only sel[0]. sel[1] keeps its -1.
    EXPECT_EQ(ml(LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(sel)), 1);  // no more than asked for
    EXPECT_EQ(sel[0], 1);
    EXPECT_EQ(sel[1], -1);
    // Index -1 applies the state to every item, which clears both selections.
    EXPECT_EQ(ml(LB_SETSEL, FALSE, -1), 0);
    EXPECT_EQ(ml(LB_GETSELCOUNT, 0, 0), 0);
  }).Escape();
  EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
  EXPECT_TRUE(ScriptRanWhole(script));
}

TEST_F(Ui, EditButtonAndScrollMessages) {
  Script script;
  Seen seen;
  script.On(110).Inspect([](HWND dlg) {
    HWND edit = GetDlgItem(dlg, 116);
    EXPECT_EQ(GetDlgCtrlID(edit), 116);
    EXPECT_EQ(GetWindowLongW(edit, GWL_ID), 116);
    EXPECT_EQ(GetParent(edit), dlg);
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 0);  // set by the program, not typed
    // Limits field 116 to 3 characters.
    SendMessageW(edit, EM_LIMITTEXT, 3, 0);
    EXPECT_EQ(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0), 3);
    // Typing still reports success when the text gets cut at the limit.
    EXPECT_TRUE(tu::ui::Type(dlg, 116, u"123456"));
    tu::ui::ControlView v;
    tu::ui::GetControl(dlg, 116, v);
    EXPECT_EQ(v.text, u"123");  // typing stops at the limit
    EXPECT_EQ(SendMessageW(edit, EM_GETMODIFY, 0, 0), 1);
    WCHAR small[3];
    // A 3-character buffer holds 2 characters and the NUL. The return value counts the copied
    // characters, and the length call returns all 3.
    EXPECT_EQ(GetWindowTextW(edit, small, 3), 2);
    EXPECT_EQ(std::u16string(small), u"12");
    EXPECT_EQ(GetWindowTextLengthW(edit), 3);
    // GetDlgItemInt
    struct { const char16_t* text; BOOL isSigned; UINT value; BOOL ok; } cases[] = {
        {u"  42", FALSE, 42, TRUE}, {u"-7", TRUE, static_cast<UINT>(-7), TRUE}, {u"-7", FALSE, 0, FALSE},
        {u"", FALSE, 0, FALSE},     {u"12ab", FALSE, 0, FALSE}, {u"4294967296", FALSE, 0, FALSE},
        {u"2147483648", TRUE, 0, FALSE}, {u"4294967295", FALSE, 4294967295u, TRUE}};
    // Leading spaces are skipped. A sign is allowed only when the read is signed. Empty text and
    // trailing letters fail. 4294967296 is 2^32, one past the largest UINT. 2147483648 is 2^31,
    // one past the largest signed int. Each failing case returns 0.
    for (const auto& c : cases) {
      SetDlgItemTextW(dlg, 116, c.text);
      // Starting at 2 shows that GetDlgItemInt wrote the flag, since a match on TRUE or FALSE
      // alone could be the old value.
      BOOL ok = 2;
      EXPECT_EQ(GetDlgItemInt(dlg, 116, &ok, c.isSigned), c.value) << tu::ui::ToUtf8(c.text);
      EXPECT_EQ(ok, c.ok) << tu::ui::ToUtf8(c.text);
    }
    // check boxes keep the indeterminate state; radio buttons are on or off
    CheckDlgButton(dlg, 104, BST_INDETERMINATE);
    // 104 reads back as checked, so it keeps only two states. 126 keeps the indeterminate state.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 104), static_cast<UINT>(BST_CHECKED));
    CheckDlgButton(dlg, 126, BST_INDETERMINATE);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 126), static_cast<UINT>(BST_INDETERMINATE));
    EXPECT_TRUE(tu::ui::Click(dlg, 126));  // indeterminate, unchecked, checked, ...
    EXPECT_EQ(IsDlgButtonChecked(dlg, 126), static_cast<UINT>(BST_UNCHECKED));
    // Checks 103 and clears the other buttons in the range 102 to 103.
    CheckRadioButton(dlg, 102, 103, 103);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 102), 0u);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 103), 1u);
    // scroll bar: range clamps the position; SetScrollPos returns the previous one
    HWND bar = GetDlgItem(dlg, 123);
    // Range 0 to 400. The first SetScrollPos returns the old position 0. The position 999 is
    // clamped to 400. Narrowing the range to 10 to 20 then pulls the position 400 down to 20.
    EXPECT_TRUE(SetScrollRange(bar, SB_CTL, 0, 400, FALSE));
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 100, TRUE), 0);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 999, TRUE), 100);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 400);
    SetScrollRange(bar, SB_CTL, 10, 20, FALSE);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    int lo = 0, hi = 0;
    // SBM_GETRANGE writes the range through the two pointers passed in wParam and lParam.
    SendMessageW(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    // show, enable, enumerate
    EXPECT_FALSE(ShowWindow(GetDlgItem(dlg, 125), SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, 125)));
    EXPECT_FALSE(EnableWindow(edit, FALSE));
    EXPECT_TRUE(EnableWindow(edit, TRUE));
    std::vector<int> ids;
    // The callback returns FALSE once it has pushed 104, which stops the enumeration there. That
    // is why only four ids are collected.
    EnumChildWindows(dlg, [](HWND h, LPARAM p) -> BOOL {
      reinterpret_cast<std::vector<int>*>(p)->push_back(GetDlgCtrlID(h));
      return GetDlgCtrlID(h) != 104;
    }, reinterpret_cast<LPARAM>(&ids));
    EXPECT_EQ(ids, (std::vector<int>{0xFFFF, 102, 103, 104}));
    // A missing control gives nullptr and sets ERROR_CONTROL_ID_NOT_FOUND. Setting its text fails.
    EXPECT_EQ(GetDlgItem(dlg, 555), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_FALSE(SetDlgItemTextA(dlg, 555, "x"));
  }).Escape();
  EXPECT_EQ(RunSettings(script, seen), IDCANCEL);
  EXPECT_TRUE(ScriptRanWhole(script));
}

// Once the dialog has returned, its handle is gone. The second value was never returned by this
// code's window functions. Each call must refuse both handles.
TEST_F(Ui, DestroyedAndForeignWindowsAreRefused) {
  Script script;
  Seen seen;
  script.On(110).Escape();
  RunSettings(script, seen);
  HWND gone = seen.dialog;
  HWND foreign = reinterpret_cast<HWND>(static_cast<uintptr_t>(0xDEADBEE0));
  for (HWND h : {gone, foreign}) {
    // Cleared first so that the error code checked afterwards can only come from the call being
    // tested.
    SetLastError(0);
    EXPECT_EQ(SendMessageA(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("x")), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(EndDialog(h, 1));
    EXPECT_EQ(GetDlgItem(h, 116), nullptr);
    EXPECT_FALSE(ShowWindow(h, SW_SHOW));
    EXPECT_EQ(SetWindowLongPtrW(h, DWLP_USER, 5), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
}

// Answers are used in order. The first message box gets IDYES. The two file dialogs get the path
// and then a cancel. The second message box has no answer left, so it gets IDOK and an error is
// recorded.
TEST_F(Ui, MessageBoxesHelpShellAndFileOpenGoToTheDriver) {
  Script script;
  script.AnswerMessageBox(IDYES).AnswerFile("Z:\\cards\\fonts.mmf").CancelFile();
  ScopedDriver driver(script);
  EXPECT_EQ(MessageBoxA(nullptr, "Replace it?", "Driver", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
  EXPECT_EQ(MessageBoxW(nullptr, u"Card is too big", u"Error", MB_OK | MB_ICONSTOP), IDOK);  // unexpected
  char file[300] = "";
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFilter = "Memory card files (*.MMF)\0*.MMF\0All files (*.*)\0*.*\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST;
  ASSERT_TRUE(GetOpenFileNameA(&ofn));
  EXPECT_STREQ(file, "Z:\\cards\\fonts.mmf");
  // "Z:\cards\" is 9 characters, so the name starts at offset 9. "fonts." adds 6 more, so the
  // extension starts at 15.
  EXPECT_EQ(ofn.nFileOffset, 9);
  EXPECT_EQ(ofn.nFileExtension, 15);
  EXPECT_FALSE(GetOpenFileNameA(&ofn));  // cancelled
  // A cancel leaves the extended error at 0, unlike a failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  // By the Windows convention for this call, a value above 32 means success.
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "https://example.org/labels", nullptr, nullptr, SW_SHOWNORMAL)), 32);
  EXPECT_TRUE(WinHelpA(nullptr, "demo.hlp", HELP_CONTEXT, 107));
  ASSERT_EQ(script.MessageBoxes().size(), 2u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Replace it?");
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Driver");
  EXPECT_EQ(script.MessageBoxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(script.MessageBoxes()[1].answer, IDOK);
  ASSERT_EQ(script.FileOpens().size(), 2u);
  // The NUL-separated filter pairs are recorded joined by '|', without the final terminator.
  EXPECT_EQ(script.FileOpens()[0].filter, "Memory card files (*.MMF)|*.MMF|All files (*.*)|*.*");
  EXPECT_EQ(script.FileOpens()[1].answer, "");
  ASSERT_EQ(script.ShellOpens().size(), 1u);
  EXPECT_EQ(script.ShellOpens()[0].file, "https://example.org/labels");
  ASSERT_EQ(script.HelpRequests().size(), 1u);
  EXPECT_EQ(script.HelpRequests()[0].data, 107u);
  ASSERT_EQ(script.Errors().size(), 1u);
  EXPECT_NE(script.Errors()[0].find("unexpected message box \"Card is too big\""), std::string::npos);
}

// The 8-byte buffer cannot hold the answered path, so the call fails with FNERR_BUFFERTOOSMALL and
// does not return a cut-down name.
TEST_F(Ui, FileNameLongerThanTheBufferIsRefused) {
  Script script;
  script.AnswerFile("Z:\\a\\very\\long\\name.mmf");
  ScopedDriver driver(script);
  char file[8] = "";
  OPENFILENAMEA ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  EXPECT_FALSE(GetOpenFileNameA(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
}

// Rendered while the dialog is open, so the picture shows the typed text and the current
// selection, with '<', '>' and '&' escaped.
TEST_F(Ui, RenderedDialogShowsItsStateEscapedAndLeavesHiddenControlsOut) {
  Script script;
  Seen seen;
  std::string live;
  script.On(110).Type(116, "<5 & 6>").Inspect([&](HWND dlg) { live = tu::ui::RenderDialogSvg(dlg); }).Escape();
  RunSettings(script, seen);
  EXPECT_NE(live.find("Printer settings"), std::string::npos);
  EXPECT_NE(live.find("&lt;5 &amp; 6&gt;"), std::string::npos);  // the edit's current text
  EXPECT_NE(live.find("Enhanced"), std::string::npos);            // the combo's selection
  EXPECT_NE(live.find(">Fonts<"), std::string::npos);             // mnemonic not drawn
  EXPECT_EQ(live.find("A&lt;b&gt;"), std::string::npos);          // hidden static 125
  EXPECT_NE(live.find("Drawn &amp; &lt;shown&gt;"), std::string::npos);  // the owner-drawn frame's display list
  EXPECT_NE(live.find("data:image/bmp;base64,"), std::string::npos);
  EXPECT_NE(live.find("#ff0000"), std::string::npos);

  // Rendering straight from the template, with no running dialog. The 3000 argument chooses the
  // template holding the German captions.
  std::string tmpl;
  ASSERT_TRUE(tu::ui::RenderTemplateSvg(Module(), 110, 3000, tmpl));
  EXPECT_NE(tmpl.find("Druckereinstellungen"), std::string::npos);
  EXPECT_NE(tmpl.find("Abbrechen"), std::string::npos);
  EXPECT_EQ(tmpl.find("Versteckt"), std::string::npos);
  EXPECT_FALSE(tu::ui::RenderTemplateSvg(Module(), 300, 3000, tmpl));  // no German About template
  std::string path = testing::TempDir() + "/about.svg";
  // The 0 argument renders the base template 300 to a file. A path in a directory that does not
  // exist fails with ERROR_OPEN_FAILED.
  ASSERT_TRUE(PlatformRenderTemplateSvg(Module(), 300, 0, path.c_str()));
  EXPECT_FALSE(PlatformRenderTemplateSvg(Module(), 300, 0, "/nonexistent/dir/x.svg"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPEN_FAILED));
}

// A script whose dialog never opens has run nothing: the check every script test ends with says so,
// where a test that looks only at the dialog's result (IDCANCEL either way) would pass.
TEST_F(Ui, ScriptRanWholeFailsWhenTheDialogNeverOpened) {
  Script script;
  bool looked = false;
  script.On(110).Inspect([&](HWND) { looked = true; }).Escape();
  ScopedDriver driver(script);
  // The template is missing, so the dialog never opens and neither step runs.
  EXPECT_EQ(DialogBoxParamW(Module(), MAKEINTRESOURCEW(4110), nullptr, SettingsProc, 0), -1);
  testing::AssertionResult whole = ScriptRanWhole(script);
  EXPECT_FALSE(whole);
  // The failure message names each step that never ran, here the inspect on dialog 110.
  EXPECT_NE(std::string(whole.message()).find("never ran: inspect on dialog 110"), std::string::npos) << whole.message();
  EXPECT_FALSE(looked);
}

// Both unlabelled controls (id -1) of the settings dialog are seen as themselves, and the picture
// gives every control an element id of its own.
TEST_F(Ui, UnlabelledControlsAreEachSeenAsThemselves) {
  Script script;
  Seen seen;
  std::vector<std::u16string> unlabelled;
  std::string svg;
  script.On(110)
      .Inspect([&](HWND dlg) {
        for (const tu::ui::ControlView& v : tu::ui::GetControls(dlg))
          if (v.id == -1) unlabelled.push_back(v.text);
        svg = tu::ui::RenderDialogSvg(dlg);
      })
      .Escape();
  RunSettings(script, seen);
  EXPECT_TRUE(ScriptRanWhole(script));
  // Both controls have id -1, yet each is reported with its own text, in the order shown.
  EXPECT_EQ(unlabelled, (std::vector<std::u16string>{u"&Fonts", u"Zeros:"}));
  std::set<std::string> ids;
  size_t count = 0;
  // Collects the value of each `<g id="` element. 7 is the length of that prefix, and the value
  // runs to the next quote. The set matches the count only if no id repeats.
  for (size_t at = svg.find("<g id=\""); at != std::string::npos; at = svg.find("<g id=\"", at + 1), ++count)
    ids.insert(svg.substr(at + 7, svg.find('"', at + 7) - at - 7));
  EXPECT_EQ(ids.size(), count);
  // Controls with id -1 are told apart by a suffix "_0", "_1"; a labelled control is "c" followed
  // by its id.
  EXPECT_TRUE(ids.count("c-1_0") && ids.count("c-1_1") && ids.count("c116")) << svg;
}

// A name check (lstrcmpi) and the sorted list it feeds fold case by one rule: accented Latin,
// Cyrillic and the characters between the two ASCII alphabets ('_') order and match alike.
TEST_F(Ui, LstrcmpiAndSortedListsFoldCaseAlike) {
  Script script;
  Seen seen;
  std::vector<std::u16string> sorted;
  int found = -2;
  script.On(110)
      .Inspect([&](HWND dlg) {
        // Added to the sorted list 121 in an order unrelated to their sorted order.
        for (const char16_t* name : {u"zebra", u"_under", u"\u00e9clair", u"Eclat", u"\u044f\u0431\u043b\u043e\u043a\u043e",
                                     u"\u0410\u0440\u043a\u0430", u"\u0141\u00f3d\u017a", u"abc"})
          SendDlgItemMessageW(dlg, 121, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        tu::ui::ControlView v;
        ASSERT_TRUE(tu::ui::GetControl(dlg, 121, v));
        for (const auto& it : v.items) sorted.push_back(it.text);
        found = static_cast<int>(SendDlgItemMessageW(dlg, 121, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                     reinterpret_cast<LPARAM>(u"\u00c9CLAIR")));
      })
      .Escape();
  RunSettings(script, seen);
  EXPECT_TRUE(ScriptRanWhole(script));
  ASSERT_EQ(sorted.size(), 8u);
  // Every neighbouring pair must be in order by lstrcmpiW, so the list and the comparison follow
  // one ordering.
  for (size_t i = 0; i + 1 < sorted.size(); ++i)
    EXPECT_LE(lstrcmpiW(sorted[i].c_str(), sorted[i + 1].c_str()), 0) << i;
  // The exact search with the upper-case form finds the lower-case item added above, so matching
  // folds case the way sorting does.
  ASSERT_GE(found, 0);
  EXPECT_EQ(sorted[static_cast<size_t>(found)], u"\u00e9clair");
  EXPECT_EQ(lstrcmpiW(u"\u00c9CLAIR", u"\u00e9clair"), 0);
  EXPECT_EQ(lstrcmpiW(u"\u0141\u00d3D\u0179", u"\u0142\u00f3d\u017a"), 0);
  EXPECT_EQ(lstrcmpiW(u"\u042f\u0411\u041b\u041e\u041a\u041e", u"\u044f\u0431\u043b\u043e\u043a\u043e"), 0);
  EXPECT_EQ(lstrcmpiA("\xc9T\xc9", "\xe9t\xe9"), 0);  // the ANSI form through the code page (1252)
}

// One action record performed by one function; a view of the dialog with its focus and owners,
// taken on the dialog's thread and refused on any other.
TEST_F(Ui, ActionsAndViewsOfADialogAndItsNestedDialog) {
  Script script;
  Seen seen;
  tu::ui::DialogView outer, inner;
  std::string elsewhere;
  HWND outerHandle = nullptr;
  tu::ui::Action type;
  type.kind = tu::ui::Action::Kind::Type;
  type.id = 116;
  type.text = u"42";
  script.On(110)
      .Do(type)
      .Inspect([&](HWND dlg) {
        outerHandle = dlg;
        ASSERT_TRUE(tu::ui::TakeView(dlg, outer));
        // The view must be taken on the dialog's own thread. The second thread is joined before
        // the inspect step returns, so the dialog waits, and the refusal reason lands in
        // `elsewhere`.
        std::thread other([&] { EXPECT_FALSE(tu::ui::TakeView(dlg, inner, &elsewhere)); });
        other.join();
      })
      .Click(9)
      .On(300)
      .Inspect([&](HWND dlg) { ASSERT_TRUE(tu::ui::TakeView(dlg, inner)); })
      .Enter()
      .On(110)
      .Escape();
  RunSettings(script, seen);
  EXPECT_TRUE(ScriptRanWhole(script));
  EXPECT_EQ(outer.templateId, 110);
  // Typing moved focus to 116. At index 5 of the 16 controls, 116 holds "42" and is marked
  // focused.
  EXPECT_EQ(outer.focusId, 116);
  EXPECT_TRUE(outer.owners.empty());
  EXPECT_EQ(outer.controls.size(), 16u);
  EXPECT_EQ(outer.controls[5].text, u"42");
  EXPECT_TRUE(outer.controls[5].focused);
  EXPECT_NE(elsewhere.find("own thread"), std::string::npos);
  EXPECT_EQ(inner.templateId, 300);
  // The nested dialog's owners list holds the outer dialog, whose own list is empty.
  EXPECT_EQ(inner.owners, std::vector<HWND>{outerHandle});
  EXPECT_FALSE(outer.sheet);
  // Describe writes an action as kind, id and quoted text.
  EXPECT_EQ(tu::ui::Describe(type), "type 116 \"42\"");
}

}  // namespace
