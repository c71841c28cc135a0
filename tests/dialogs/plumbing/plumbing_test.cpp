// The dialog plumbing as the printer dialogs meet it: dialogs and strings in the chosen language
// with the fall-back to English, the data block in the dialog window, lengths shown and read in
// the user's unit and separator, buttons and control groups, the job-check message formatter,
// and context help, driven through the window manager's scripted driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/readers/params.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "records/langoffset.h"

// Resource table for the fixture; SetUp registers it under Fixture() and TearDown unregisters it,
// and it supplies templates 120 and 121 and strings such as 153, 154, 170 and 171.
extern "C" const TU_RESOURCES* TuPlumbingFixtureResources(void);

namespace {

using tu::ui::ControlView;
using tu::ui::Script;
using tu::ui::ScopedDriver;

// Language offset added to a resource id. Under it, module template 113 is shown as 3113 and
// fixture template 120 resolves to 3120.
constexpr LONG kGerman = 3000;
// The module under test (its own resources, registered by DllInitialize) and the fixture table.
HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7C0000)); }
// A handle different from ModuleInstance, so lookups through Fixture() reach the fixture table
// while lookups through nullptr reach the module's own resources.
HINSTANCE Fixture() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7D0000)); }

std::string Utf8(const std::u16string& s) { return tu::ui::ToUtf8(s); }

// A control the template lacks fails the test, tagged with its id, but does not abort, so the
// caller's remaining checks still run.
std::u16string ControlText(HWND dialog, int id) {
  ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << id;
  return view.text;
}

class Plumbing : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Empties the spooler's in-memory store, so HelpPrinter's "Help printer" from an earlier test
    // is gone before this test adds it again.
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    // The module is attached before the fixture table is registered; TearDown undoes the two steps
    // in reverse order.
    DllInitialize(ModuleInstance(), DLL_PROCESS_ATTACH, nullptr);
    PlatformRegisterResources(Fixture(), TuPlumbingFixtureResources());
    // Each test gets a fresh user profile file. With no sDecimal key in it, lengths show a comma,
    // as the cases with a null separator expect.
    profile_ = testing::TempDir() + "plumbing_win.ini";
    std::remove(profile_.c_str());
    PlatformSetUserProfilePath(profile_.c_str());
    // iDrvLanguageOffset is process-wide, so every test starts in English whatever the previous
    // test set.
    iDrvLanguageOffset = 0;
    // dm_ is zeroed and given its public and private sizes, which is the form datSetDevLong and
    // datDevLong are used on below.
    std::memset(&dm_, 0, sizeof dm_);
    dm_.dmPublic.dmSize = THDM_PUBLIC_SIZE;
    dm_.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  }
  void TearDown() override {
    // The offset is reset again here, so a test that failed midway in German does not leak German
    // into the next test.
    iDrvLanguageOffset = 0;
    PlatformRegisterResources(Fixture(), nullptr);
    DllInitialize(ModuleInstance(), DLL_PROCESS_DETACH, nullptr);
    std::remove(profile_.c_str());
  }
  void SetSeparator(const char* separator) { ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", separator)); }

  // Profile path, kept so TearDown can delete the file.
  std::string profile_;
  THDEVMODE dm_;
};

// ---- Dialogs in the chosen language ----

// The language dialog as a printer dialog writes it, on the module's own template 113.
struct LanguageSeen {
  // Whatever ParseLPDI returned on WM_INITDIALOG, recorded before the signature check, so tests
  // see refused blocks too.
  DlgData* initBlock = nullptr;
  // Combo box selection read on OK; stays -1 if the dialog was cancelled.
  int chosen = -1;
};
// A dialog procedure cannot capture state, so each test points this at its own LanguageSeen before
// running the dialog.
LanguageSeen* g_language = nullptr;

INT_PTR CALLBACK LanguageDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Called on every message. On WM_INITDIALOG it takes lParam; on later messages it returns the
  // block stored then, as DataBlockIsStoredInTheDialogWindow shows.
  DlgData* data = ParseLPDI(dialog, message, lParam);
  // Help is handled before the switch. With both numbers 113, the help button asks for context
  // 113, and help on control 100 asks for popup 113*65536+100 = 7405668.
  if (HelpMessage(dialog, message, wParam, lParam, data, 113, 113)) return TRUE;
  switch (message) {
    case WM_INITDIALOG:
      g_language->initBlock = data;
      // A null block or a wrong signature ends the dialog with IDCANCEL before any control is
      // filled.
      if (data == nullptr || data->signature != DLGDATA_SIGNATURE) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      // Shows or hides the help button according to the block. With a null block it is hidden
      // (HelpButtonHiddenWithoutAHelpFile).
      HelpInitDialog(dialog, data);
      // Strings 169 and 188 read "Driver" and "Error" in English and "Treiber" and "Fehler" under
      // kGerman, so the combo box shows which language GetString used.
      for (UINT id : {169u, 188u})
        SendDlgItemMessageA(dialog, 100, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetString(id)));
      SendDlgItemMessageA(dialog, 100, CB_SETCURSEL, 0, 0);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // The selection is read before EndDialog so the test can check it after the dialog has
        // returned.
        g_language->chosen = static_cast<int>(SendDlgItemMessageA(dialog, 100, CB_GETCURSEL, 0, 0));
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
  }
  return FALSE;
}

// Ends with whichever of IDOK or IDCANCEL was pressed; returning TRUE on WM_INITDIALOG lets the
// dialog set the default focus.
INT_PTR CALLBACK OkDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return TRUE;
  }
  return message == WM_INITDIALOG;
}

// A printer whose driver information names `helpFile` (may be empty), with the given data file.
class HelpPrinter {
 public:
  // Errors are reported through EXPECT rather than ASSERT, so after a failure handle_ may still be
  // null and get() returns null.
  HelpPrinter(const std::string& helpFile, const std::string& dataFile) {
    SpoolerPrinterConfig p;
    p.name = "Help printer";
    p.driverName = "Thermal test";
    p.dataFile = dataFile;
    p.helpFile = helpFile;
    std::string error;
    EXPECT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    // OpenPrinterW takes a non-const wide pointer, so the name is held in a writable string.
    std::u16string name = u"Help printer";
    EXPECT_TRUE(OpenPrinterW(name.data(), &handle_, nullptr));
  }
  // Only closes the handle. The printer stays in the store until SetUp resets it or a test removes
  // it with SpoolerRemovePrinter.
  ~HelpPrinter() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

// Value-initialised block with only the signature and printer set, so every other field is zero.
DlgData BlockFor(HANDLE printer) {
  DlgData data{};
  data.signature = DLGDATA_SIGNATURE;
  data.hPrinter = printer;
  return data;
}

TEST_F(Plumbing, GermanDialogShowsTranslationActsAndReturns) {
  HelpPrinter printer("Z:\\help\\labels.hlp", "Z:\\printers\\LBX203.DAT");
  DlgData data = BlockFor(printer.get());
  // Set before the dialog opens, so DIALOGBOXPARAM picks template 113+3000 = 3113.
  iDrvLanguageOffset = kGerman;
  LanguageSeen seen;
  g_language = &seen;
  Script script;
  // Steps run in order: inspect the German texts, select item 1 ("Fehler"), press help, ask help
  // on control 100, then OK.
  script.On(113)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Utf8(tu::ui::DialogCaption(dialog)), "Sprache");
        EXPECT_EQ(Utf8(ControlText(dialog, IDCANCEL)), "Abbrechen");
        ControlView combo;
        ASSERT_TRUE(tu::ui::GetControl(dialog, 100, combo));
        ASSERT_EQ(combo.items.size(), 2u);
        EXPECT_EQ(Utf8(combo.items[0].text), "Treiber");
        EXPECT_EQ(Utf8(combo.items[1].text), "Fehler");
        ControlView help;
        ASSERT_TRUE(tu::ui::GetControl(dialog, IDHELP, help));
        EXPECT_TRUE(help.visible);
      })
      .Select(100, 1)
      .Click(IDHELP)
      .Help(100)
      .Click(IDOK);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(DIALOGBOXPARAM(nullptr, 113, nullptr, LanguageDlgFn, reinterpret_cast<LPARAM>(&data)), IDOK);
  }
  EXPECT_TRUE(script.Errors().empty()) << script.Errors()[0];
  // The module's German template id was used, not 113.
  EXPECT_EQ(script.DialogsShown(), std::vector<int>{3113});
  EXPECT_EQ(seen.initBlock, &data);
  EXPECT_EQ(seen.chosen, 1);
  // Two requests: the help button with the driver's help file and HELP_CONTEXT 113, then the popup
  // for control 100.
  ASSERT_EQ(script.HelpRequests().size(), 2u);
  EXPECT_EQ(script.HelpRequests()[0].file, "Z:\\help\\labels.hlp");
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(script.HelpRequests()[0].data, 113u);
  EXPECT_EQ(script.HelpRequests()[1].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(script.HelpRequests()[1].data, static_cast<ULONG_PTR>(113 * 65536 + 100));
}

TEST_F(Plumbing, MissingTranslationFallsBackToEnglishAndMissingTemplateFails) {
  iDrvLanguageOffset = kGerman;
  Script script;
  // Template 300 has no German version, so the English one is shown with its caption "About";
  // DialogsShown records 300, not 3300.
  script.On(300).Inspect([](HWND dialog) { EXPECT_EQ(Utf8(tu::ui::DialogCaption(dialog)), "About"); }).Click(IDOK);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(DIALOGBOX(nullptr, 300, nullptr, OkDlgFn), IDOK);
    // Neither set has template 999: nothing is shown.
    EXPECT_EQ(DIALOGBOX(nullptr, 999, nullptr, OkDlgFn), -1);
    // A missing template gives -1 in either language, and no dialog is recorded.
    iDrvLanguageOffset = 0;
    EXPECT_EQ(DIALOGBOX(nullptr, 999, nullptr, OkDlgFn), -1);
  }
  EXPECT_TRUE(script.Errors().empty()) << script.Errors()[0];
  EXPECT_EQ(script.DialogsShown(), std::vector<int>{300});
}

TEST_F(Plumbing, BlockWithoutSignatureIsRefusedAndNotAttached) {
  DlgData data = BlockFor(nullptr);
  // Any value other than DLGDATA_SIGNATURE; LanguageDlgFn must cancel.
  data.signature = 171;
  LanguageSeen seen;
  g_language = &seen;
  // The script has no steps, so the test passes only if the dialog ends without input.
  Script script;  // the dialog ends itself before any input
  ScopedDriver driver(script);
  EXPECT_EQ(DIALOGBOXPARAM(nullptr, 113, nullptr, LanguageDlgFn, reinterpret_cast<LPARAM>(&data)), IDCANCEL);
  EXPECT_EQ(seen.initBlock, &data);  // handed back unchanged on WM_INITDIALOG
  // A zero lParam yields a null block, which the dialog also refuses.
  EXPECT_EQ(DIALOGBOXPARAM(nullptr, 113, nullptr, LanguageDlgFn, 0), IDCANCEL);
  EXPECT_EQ(seen.initBlock, nullptr);
  EXPECT_TRUE(script.Errors().empty());
}

TEST_F(Plumbing, DataBlockIsStoredInTheDialogWindow) {
  // Modeless fixture template 121 with OkDlgFn, so ParseLPDI can be called directly on a live
  // dialog window.
  HWND dialog = CreateDialogParamW(Fixture(), MAKEINTRESOURCEW(121), nullptr, OkDlgFn, 0);
  ASSERT_NE(dialog, nullptr);
  DlgData good = BlockFor(nullptr);
  DlgData bad = BlockFor(nullptr);
  bad.signature = 171;
  LONG other = 5;

  EXPECT_EQ(ParseLPDI(dialog, WM_COMMAND, 0), nullptr);  // before anything is attached
  // A block with the wrong signature is handed back on WM_INITDIALOG but not stored, so the next
  // message sees null.
  EXPECT_EQ(ParseLPDI(dialog, WM_INITDIALOG, reinterpret_cast<LPARAM>(&bad)), &bad);
  EXPECT_EQ(ParseLPDI(dialog, WM_COMMAND, 0), nullptr);
  EXPECT_EQ(ParseLPDI(dialog, WM_INITDIALOG, reinterpret_cast<LPARAM>(&good)), &good);
  // The stored block is returned for any message other than WM_INITDIALOG, WM_HELP included.
  EXPECT_EQ(ParseLPDI(dialog, WM_HELP, 0), &good);
  EXPECT_EQ(ParseLPDI(dialog, WM_INITDIALOG, 0), nullptr);  // null is not stored ...
  EXPECT_EQ(ParseLPDI(dialog, WM_COMMAND, 0), &good);       // ... the block stays

  EXPECT_EQ(ParseLParam(dialog, WM_INITDIALOG, reinterpret_cast<LPARAM>(&other)), &other);  // no signature test
  // The pointer stored by ParseLParam is returned on later messages, the same way ParseLPDI's
  // block is.
  EXPECT_EQ(ParseLParam(dialog, WM_COMMAND, 0), &other);
  DestroyWindow(dialog);
}

TEST_F(Plumbing, TemplateIdOfTheLanguageWhenItExists) {
  // Returns the offset id only when that template exists in the given module; otherwise it returns
  // the base id (120 under English, 121 with no German version).
  EXPECT_EQ(DIALOGBOXTEMPLATE(Fixture(), 120), 120);
  iDrvLanguageOffset = kGerman;
  EXPECT_EQ(DIALOGBOXTEMPLATE(Fixture(), 120), 3120);
  EXPECT_EQ(DIALOGBOXTEMPLATE(Fixture(), 121), 121);  // English only
  EXPECT_EQ(DIALOGBOXTEMPLATE(nullptr, 218), 3218);    // this module's own German template
  EXPECT_EQ(DIALOGBOXTEMPLATE(nullptr, 300), 300);
}

// ---- Strings ----

TEST_F(Plumbing, StringsFallBackToEnglishAndAreCutToTheBuffer) {
  iDrvLanguageOffset = kGerman;
  struct Case {
    UINT id;
    const char* text;
  };
  // 154 has a German text; 171 has none, so English "Printer offline" comes back; 999 exists in
  // neither set and gives an empty string with length 0.
  for (const Case& c : {Case{154, "Zoll"}, Case{153, "cm"}, Case{171, "Printer offline"}, Case{999, ""}}) {
    // The buffers start as "junk", so the checks prove the call overwrote them, even with the
    // empty result for 999.
    CHAR a[64] = "junk";
    WCHAR w[64] = u"junk";
    EXPECT_EQ(UILOADSTRING(Fixture(), c.id, a, sizeof a), static_cast<int>(std::strlen(c.text))) << c.id;
    EXPECT_STREQ(a, c.text);
    EXPECT_EQ(UILOADSTRINGW(Fixture(), c.id, w, 64), static_cast<int>(std::strlen(c.text))) << c.id;
    EXPECT_EQ(Utf8(w), c.text);
  }
  CHAR small[5];
  // A 5-slot buffer holds 4 characters plus the terminator, and the return counts only the 4.
  EXPECT_EQ(UILOADSTRING(Fixture(), 171, small, sizeof small), 4);
  EXPECT_STREQ(small, "Prin");
  WCHAR wsmall[5];
  EXPECT_EQ(UILOADSTRINGW(Fixture(), 171, wsmall, 5), 4);
  EXPECT_EQ(Utf8(wsmall), "Prin");
  // A null buffer or a zero size gives 0.
  EXPECT_EQ(UILOADSTRING(Fixture(), 171, nullptr, 10), 0);
  EXPECT_EQ(UILOADSTRINGW(Fixture(), 171, wsmall, 0), 0);
}

TEST_F(Plumbing, GetStringAlternatesBetweenTwoBuffers) {
  LPCSTR first = GetString(153);
  LPCSTR second = GetString(154);
  EXPECT_STREQ(first, "cm");
  EXPECT_STREQ(second, "inch");
  LPCSTR third = GetString(169);
  // Two buffers in rotation: the third call reuses the first call's buffer and overwrites "cm",
  // while the second call's "inch" survives.
  EXPECT_EQ(third, first);  // the third call took the first one's buffer
  EXPECT_STREQ(first, "Driver");
  EXPECT_STREQ(second, "inch");
  // Unlike UILOADSTRING, an unknown id yields "<UNKNOWN>" rather than an empty string.
  EXPECT_STREQ(GetString(999), "<UNKNOWN>");
  iDrvLanguageOffset = kGerman;
  EXPECT_STREQ(GetString(154), "Zoll");
}

// Four threads make 1600 GetString calls between them. If the buffers were shared, another
// thread's write would show up as a mismatch in `last`, or would change the main thread's "cm" and
// "inch".
TEST_F(Plumbing, GetStringBuffersBelongToTheirThread) {
  LPCSTR mine = GetString(153);
  LPCSTR mineToo = GetString(154);
  std::vector<std::thread> threads;
  std::vector<std::string> seen(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &seen] {
      std::string last;
      for (int i = 0; i < 200; ++i) {
        LPCSTR a = GetString(169);
        LPCSTR b = GetString(188);
        if (std::strcmp(a, "Driver") != 0 || std::strcmp(b, "Error") != 0) last = std::string(a) + "/" + b;
      }
      seen[t] = last;
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, "");
  EXPECT_STREQ(mine, "cm");
  EXPECT_STREQ(mineToo, "inch");
}

// ---- The job-check message ----

struct Formatted {
  std::u16string text;
  // DQPsprintf's return value: characters written, without the terminator.
  int written = 0;
  // Characters the whole output needs, with the terminator.
  DWORD needed = 0;
};

template <typename... Args>
Formatted Format(int size, const char16_t* format, Args... args) {
  Formatted f;
  // size+1 slots filled with '#', but only size is passed, so the last slot must still hold '#'
  // afterwards.
  std::vector<WCHAR> buffer(static_cast<size_t>(size) + 1, u'#');  // one guard slot past the end
  f.written = DQPsprintf(Fixture(), buffer.data(), size, &f.needed, format, args...);
  EXPECT_EQ(buffer[static_cast<size_t>(size)], u'#') << "written past the buffer";
  f.text = buffer.data();
  return f;
}

// Covered: %! loads a fixture string by id, %% and an unknown %q print the character itself, %c
// keeps the low 16 bits (0x10041 gives 'A'), %u of -1 gives 4294967295, a null %s prints a space,
// and a lone % at the end is kept.
TEST_F(Plumbing, DQPsprintfDirectives) {
  struct Case {
    Formatted got;
    const char16_t* text;
  };
  const WCHAR* nothing = nullptr;
  const Case cases[] = {
      {Format(64, u"%!", 170), u"Memory card is full."},
      {Format(64, u"100%%"), u"100%"},
      {Format(64, u"%q"), u"q"},
      {Format(64, u"%c", 0x41), u"A"},
      {Format(64, u"%c", 0x10041), u"A"},
      {Format(64, u"%d|%u|%x|%X", -5, -1, 255, 255), u"-5|4294967295|ff|FF"},
      {Format(64, u"[%s][%s]", u"abc", nothing), u"[abc][ ]"},
      {Format(64, u"job %d: %!", 7, 171), u"job 7: Printer offline"},
      {Format(64, u"50%"), u"50%"},  // a lone % at the end
      {Format(64, u""), u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got.text, c.text) << Utf8(c.text);
    // For output that fits, written is the text length and needed is that length plus 1.
    EXPECT_EQ(c.got.written, static_cast<int>(std::u16string(c.text).size())) << Utf8(c.text);
    EXPECT_EQ(c.got.needed, std::u16string(c.text).size() + 1) << Utf8(c.text);
  }
}

TEST_F(Plumbing, DQPsprintfCutsCountsAndTranslates) {
  // "Memory card is full." is 20 characters. A 10-slot buffer keeps 9 of them plus the terminator,
  // and needed still reports the full 21.
  Formatted cut = Format(10, u"%!", 170);
  EXPECT_EQ(cut.text, u"Memory ca");
  EXPECT_EQ(cut.written, 9);
  EXPECT_EQ(cut.needed, 21u);

  Formatted exact = Format(4, u"abc");
  EXPECT_EQ(exact.text, u"abc");
  EXPECT_EQ(exact.needed, 4u);
  // "ab" + "c" + "defg" needs 7 characters, so needed is 8, while only "abc" fits in 4 slots.
  Formatted over = Format(4, u"ab%c%s", 'c', u"defg");
  EXPECT_EQ(over.text, u"abc");
  EXPECT_EQ(over.needed, 8u);

  DWORD needed = 0;
  // A null buffer only counts: it returns 0 and still fills needed. A null needed pointer is also
  // accepted.
  EXPECT_EQ(DQPsprintf(Fixture(), nullptr, 0, &needed, u"%!", 170), 0);
  EXPECT_EQ(needed, 21u);
  EXPECT_EQ(DQPsprintf(Fixture(), nullptr, 0, nullptr, u"%!", 170), 0);
  WCHAR untouched[1] = {u'x'};  // no room even for the terminator: nothing written, still counted
  EXPECT_EQ(DQPsprintf(Fixture(), untouched, 0, &needed, u"%!", 171), 0);
  EXPECT_EQ(untouched[0], u'x');
  // "Printer offline" is 15 characters, so needed is 16.
  EXPECT_EQ(needed, 16u);
  WCHAR two[2] = {u'x', u'x'};
  // Two slots hold one character and the terminator.
  EXPECT_EQ(DQPsprintf(Fixture(), two, 2, nullptr, u"%s", u"long text"), 1);
  EXPECT_EQ(std::u16string(two), u"l");

  iDrvLanguageOffset = kGerman;
  // 170 has a German text; 171 falls back to English inside the formatter too.
  EXPECT_EQ(Format(64, u"%!", 170).text, u"Speicherkarte voll.");
  EXPECT_EQ(Format(64, u"%!", 171).text, u"Printer offline");
}

// ---- Lengths, numbers, buttons and groups on a live dialog ----

class Page : public Plumbing {
 protected:
  void SetUp() override {
    Plumbing::SetUp();
    // Fixture template 120 holds edit controls 102, 104 and 105, buttons 106 and 107, and the
    // numbered control groups used below.
    dialog_ = CreateDialogParamW(Fixture(), MAKEINTRESOURCEW(120), nullptr, OkDlgFn, 0);
    ASSERT_NE(dialog_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(dialog_);
    Plumbing::TearDown();
  }
  // P_UnitMM selects metric (1) or inch (0) display for every unit call on dm_.
  void Metric(bool metric) { datSetDevLong(&dm_, P_UnitMM, metric ? 1 : 0); }
  // Values are tenths of a millimetre, shown with two decimals in cm or inches: 1234 shows as
  // 12,34 cm, and 254 shows as 1,00 inch.
  std::string Shown(LONG tenths) {
    SetDlgItemUnitLong(dialog_, &dm_, 102, tenths);
    return Utf8(ControlText(dialog_, 102));
  }
  // Puts the text into control 102 and parses it back to tenths of a millimetre in the current
  // unit.
  LONG Read(const char* text) {
    EXPECT_TRUE(SetDlgItemTextA(dialog_, 102, text));
    return GetDlgItemUnitLong(dialog_, &dm_, 102);
  }

  HWND dialog_ = nullptr;
};

struct ShowCase {
  // The decimal separator written to the profile for the case.
  const char* separator;  // null: not set in the user profile
  bool metric;
  LONG tenths;
  const char* text;
};

TEST_F(Page, LengthsShownInTheUsersUnitAndSeparator) {
  // 1000 tenths is 3.937 inches, shown rounded as "3,94". 100000 gets no thousands grouping. An
  // empty separator behaves like an unset one and gives a comma.
  const ShowCase cases[] = {
      {nullptr, true, 5, "0,05"},   {nullptr, true, -5, "-0,05"},     {nullptr, true, 0, "0,00"},
      {nullptr, true, 1234, "12,34"}, {nullptr, true, 100000, "1000,00"}, {nullptr, false, 254, "1,00"},
      {nullptr, false, 1000, "3,94"}, {".", true, 1234, "12.34"},        {".", false, 254, "1.00"},
      {"", true, 5, "0,05"},          {nullptr, false, -254, "-1,00"},   {nullptr, false, -1000, "-3,94"},
  };
  for (const ShowCase& c : cases) {
    // Rewritten for every case, so no separator carries over from the case before.
    WriteProfileStringA("intl", "sDecimal", c.separator);  // null removes the key
    Metric(c.metric);
    EXPECT_EQ(Shown(c.tenths), c.text) << c.tenths << (c.metric ? " metric" : " inch");
  }
}

struct ReadCase {
  const char* separator;
  bool metric;
  const char* text;
  LONG tenths;
};

TEST_F(Page, LengthsReadInTheUsersUnitAndSeparator) {
  // "1,5" inch gives 1.5*254 = 381, and "12,345" drops the third decimal to give 1234. A second
  // separator is skipped ("1,2,3" gives 1.23 cm = 123). Trailing text is ignored, a space after
  // the sign gives 0, and with "." the comma stops the number at 12.
  const ReadCase cases[] = {
      {nullptr, false, "1", 254},     {nullptr, false, "1,5", 381},    {nullptr, true, "12,345", 1234},
      {nullptr, true, "  -3", -300},  {nullptr, true, "letters", 0},   {nullptr, true, "", 0},
      {nullptr, true, "99999", 9999900}, {nullptr, true, "-99999", -9999900}, {nullptr, false, "200", 50800},
      {nullptr, true, "99999999999", 2147483647},  // longer than 32 bits hold: held to them
      {nullptr, true, "1,2,3", 123},  {nullptr, true, "12,34 cm", 1234}, {nullptr, true, "- 3", 0},
      {".", true, "12.34", 1234},     {".", true, "12,34", 1200},      {".", false, "1.5", 381},
  };
  for (const ReadCase& c : cases) {
    WriteProfileStringA("intl", "sDecimal", c.separator);
    Metric(c.metric);
    EXPECT_EQ(Read(c.text), c.tenths) << "'" << c.text << "'" << (c.metric ? " metric" : " inch");
  }
}

TEST_F(Page, NegativeInchLengthsReadBackUnchanged) {
  Metric(false);
  // Each negative inch value survives display and parsing; -127 shows as "-0,50" and reads back as
  // 0.5*254 = 127 with its sign.
  for (LONG tenths : {-254, -508, -127}) EXPECT_EQ(Read(Shown(tenths).c_str()), tenths) << tenths;
}

TEST_F(Page, LongTextIsCutToThirtyOneCharacters) {
  Metric(true);
  // Only the first 31 characters are parsed, so 31 zeros read as 0; with 30 zeros the 5 is
  // included and gives 5 cm = 500.
  EXPECT_EQ(Read((std::string(31, '0') + "5").c_str()), 0);  // the 5 lies beyond what is read
  EXPECT_EQ(Read((std::string(30, '0') + "5").c_str()), 500);
}

TEST_F(Page, ParametersShownAndStoredThroughTheDeviceMode) {
  Metric(true);
  datSetDevLong(&dm_, P_PageWidth, 1016);
  // SetDlgItemUnit converts to the display unit (1016 shows as "10,16" cm), while SetDlgItemLong
  // shows the raw number.
  SetDlgItemUnit(dialog_, &dm_, 102, P_PageWidth);
  EXPECT_EQ(Utf8(ControlText(dialog_, 102)), "10,16");
  SetDlgItemLong(dialog_, &dm_, 105, P_PageWidth);
  EXPECT_EQ(Utf8(ControlText(dialog_, 105)), "1016");

  SetDlgItemTextA(dialog_, 104, "7,5");
  // "7,5" cm is parsed and stored as 750 in P_PageHeight.
  GetDlgItemUnit(dialog_, &dm_, 104, P_PageHeight);
  EXPECT_EQ(datDevLong(&dm_, P_PageHeight), 750);

  // A control the template lacks changes nothing.
  GetDlgItemUnit(dialog_, &dm_, 999, P_PageHeight);
  EXPECT_EQ(datDevLong(&dm_, P_PageHeight), 750);
  // Reading a control the template lacks gives 0. The set calls that follow must neither fail the
  // test nor create the control.
  EXPECT_EQ(GetDlgItemUnitLong(dialog_, &dm_, 999), 0);
  SetDlgItemUnitLong(dialog_, &dm_, 999, 5);
  SetDlgItemLong(dialog_, &dm_, 999, P_PageWidth);
  CheckButton(dialog_, 999, 1);
  EXPECT_EQ(GetButtonCheck(dialog_, 999), 0);

  CHAR unit[16];
  // Returns the name's length: 2 for "cm" and 4 for "inch"; under kGerman the inch name becomes
  // "Zoll".
  EXPECT_EQ(GetUnitName(&dm_, unit, sizeof unit), 2);
  EXPECT_STREQ(unit, "cm");
  Metric(false);
  EXPECT_EQ(GetUnitName(&dm_, unit, sizeof unit), 4);
  EXPECT_STREQ(unit, "inch");
  iDrvLanguageOffset = kGerman;
  GetUnitName(&dm_, unit, sizeof unit);
  EXPECT_STREQ(unit, "Zoll");
}

TEST_F(Page, ButtonStates) {
  CheckButton(dialog_, 106, 1);
  EXPECT_EQ(GetButtonCheck(dialog_, 106), 1);
  CheckButton(dialog_, 106, 0);
  EXPECT_EQ(GetButtonCheck(dialog_, 106), 0);
  // State 2 is stored and read back unchanged on control 107.
  CheckButton(dialog_, 107, 2);
  EXPECT_EQ(GetButtonCheck(dialog_, 107), 2);
}

// With lParam n, WindowEnumProc shows the controls numbered n*100 to n*100+99 and hides the rest
// of the 200..600 range. Controls outside that range keep their visibility.
TEST_F(Page, WindowEnumProcShowsOneGroup) {
  auto Visible = [this](int id) {
    ControlView view;
    EXPECT_TRUE(tu::ui::GetControl(dialog_, id, view)) << id;
    return view.visible;
  };
  // 305 and 601 are hidden first, so the call must show 305 and leave 601 alone.
  ShowWindow(GetDlgItem(dialog_, 305), SW_HIDE);
  ShowWindow(GetDlgItem(dialog_, 601), SW_HIDE);
  EnumChildWindows(dialog_, WindowEnumProc, 3);
  EXPECT_TRUE(Visible(305));
  EXPECT_FALSE(Visible(299));
  EXPECT_FALSE(Visible(200));
  EXPECT_FALSE(Visible(405));
  EXPECT_FALSE(Visible(600));
  EXPECT_TRUE(Visible(101));   // outside 200..600: untouched
  EXPECT_FALSE(Visible(601));  // outside: stays hidden

  EnumChildWindows(dialog_, WindowEnumProc, 2);
  EXPECT_TRUE(Visible(200));
  EXPECT_TRUE(Visible(299));
  EXPECT_FALSE(Visible(305));
  EnumChildWindows(dialog_, WindowEnumProc, 6);
  EXPECT_TRUE(Visible(600));
  EXPECT_FALSE(Visible(200));
  // Group 200 matches no control id in the range, so every grouped control ends up hidden.
  EnumChildWindows(dialog_, WindowEnumProc, 200);  // no group of that number: all hidden
  for (int id : {200, 299, 305, 405, 600}) EXPECT_FALSE(Visible(id)) << id;
  EXPECT_TRUE(Visible(101));
}

// ---- Help ----

TEST_F(Plumbing, HelpFileFromTheDriverOrBesideTheDataFile) {
  {
    HelpPrinter printer("Z:\\help\\labels.hlp", "Z:\\printers\\LBX203.DAT");
    DlgData data = BlockFor(printer.get());
    CHAR file[HELP_FILE_SIZE];
    EXPECT_TRUE(HelpFilename(file, &data, sizeof file));
    EXPECT_STREQ(file, "Z:\\help\\labels.hlp");
    CHAR cut[8] = "xxxxxxx";
    // Even a cut path returns TRUE; 8 bytes keep the first 7 characters, "Z:\\help".
    EXPECT_TRUE(HelpFilename(cut, &data, sizeof cut));
    EXPECT_STREQ(cut, "Z:\\help");
    // No buffer and zero size still succeed.
    EXPECT_TRUE(HelpFilename(nullptr, &data, 0));
  }
  std::string error;
  // The printer is removed because the next block adds another printer with the same name; the
  // destructor only closes it.
  ASSERT_TRUE(SpoolerRemovePrinter("Help printer", &error)) << error;
  {
    // No help file in the driver information: install define 100 beside the data file.
    HelpPrinter printer("", "Z:\\printers\\labels\\LBX203.DAT");
    DlgData data = BlockFor(printer.get());
    CHAR file[HELP_FILE_SIZE];
    EXPECT_TRUE(HelpFilename(file, &data, sizeof file));
    // The name is the install define for help plus ".HLP", placed in the folder of the printer's
    // data file.
    EXPECT_STREQ(file, (std::string("Z:\\printers\\labels\\") + GetInstallDefine(INSTALL_DEFINE_HELP) + ".HLP").c_str());
  }
  CHAR file[8] = "junk";
  // Without a block the call fails and leaves the buffer empty.
  EXPECT_FALSE(HelpFilename(file, nullptr, sizeof file));
  EXPECT_STREQ(file, "");
}

TEST_F(Plumbing, ContextHelpNumbersAndPopups) {
  // Topic in the high 16 bits and control id in the low 16 bits, so -1 contributes 0xFFFF.
  EXPECT_EQ(ContextHelpId(107, 210), 107 * 65536 + 210);
  EXPECT_EQ(ContextHelpId(0, 210), 210);
  EXPECT_EQ(ContextHelpId(107, -1), 107 * 65536 + 0xFFFF);  // the control id's 16 bits

  HelpPrinter printer("Z:\\help\\labels.hlp", "Z:\\printers\\LBX203.DAT");
  DlgData data = BlockFor(printer.get());
  HWND dialog = CreateDialogParamW(Fixture(), MAKEINTRESOURCEW(121), nullptr, OkDlgFn, 0);
  ASSERT_NE(dialog, nullptr);
  Script script;
  {
    ScopedDriver driver(script);
    // A window-type help request for control 210, as WM_HELP would deliver it.
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = 210;
    // Only this call produces a request: the later three, with null info, topic 0 or a null block,
    // each produce none.
    ContextHelp(dialog, &data, 107, &info);
    ContextHelp(dialog, &data, 107, nullptr);  // no help information
    info.iCtrlId = 0;
    ContextHelp(dialog, &data, 0, &info);  // number 0
    ContextHelp(dialog, nullptr, 107, &info);  // no help file
  }
  DestroyWindow(dialog);
  ASSERT_EQ(script.HelpRequests().size(), 1u);
  EXPECT_EQ(script.HelpRequests()[0].file, "Z:\\help\\labels.hlp");
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(script.HelpRequests()[0].data, static_cast<ULONG_PTR>(107 * 65536 + 210));
}

TEST_F(Plumbing, HelpButtonHiddenWithoutAHelpFile) {
  HWND dialog = CreateDialogParamW(Fixture(), MAKEINTRESOURCEW(120), nullptr, OkDlgFn, 0);
  ASSERT_NE(dialog, nullptr);
  // A null block means there is no help file, so the help button is hidden and HelpTopic sends
  // nothing.
  HelpInitDialog(dialog, nullptr);
  ControlView help;
  ASSERT_TRUE(tu::ui::GetControl(dialog, IDHELP, help));
  EXPECT_FALSE(help.visible);
  Script script;
  {
    ScopedDriver driver(script);
    HelpTopic(dialog, nullptr, 120);
  }
  EXPECT_TRUE(script.HelpRequests().empty());
  DestroyWindow(dialog);
}

}  // namespace
