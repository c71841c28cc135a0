// Strings of the 8-bit path in a dialog of a language whose letters the system's code page lacks:
// while the dialog runs, the 8-bit text carries the language's own code page from load to screen.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/ui_script.h"
#include "records/langoffset.h"
#include "support/script_expect.h"

namespace {

using tu::ui::Script;
using tu::ui::ScopedDriver;

HINSTANCE LettersInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7C0000)); }

// Loads strings 160 and 162 through GetString into the list of template 113 and shows string 162 in
// a message box titled with string 188, all through the 8-bit calls.
INT_PTR CALLBACK EightBitDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SendDlgItemMessageA(dialog, 100, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetString(160)));
    CHAR unit[32];
    UILOADSTRING(nullptr, 175, unit, sizeof unit);
    SendDlgItemMessageA(dialog, 100, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
    MessageBoxA(dialog, GetString(162), GetString(188), MB_OK);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

class Letters : public testing::Test {
 protected:
  void SetUp() override { DllInitialize(LettersInstance(), DLL_PROCESS_ATTACH, nullptr); }
  void TearDown() override {
    iDrvLanguageOffset = 0;
    PlatformSetACP(1252);
    DllInitialize(LettersInstance(), DLL_PROCESS_DETACH, nullptr);
  }
};

TEST_F(Letters, EightBitStringsKeepTheLanguagesLetters) {
  const struct {
    UINT systemCodePage;
    LONG offset;
    std::string unused, points, card, error;
  } cases[] = {
      {1252, 12000, "Nieużywane", "punktów", "Karta pamięci", "Błąd"},      // Polish under Western
      {1252, 20000, "Nenaudojama", "taškų", "Atminties kortelė", "Klaida"},  // Lithuanian
      {1251, 1000, "Ni v uporabi", "pik", "Pomnilniška kartica", "Napaka"}, // Slovene under Cyrillic
      {65001, 12000, "Nieużywane", "punktów", "Karta pamięci", "Błąd"},     // UTF-8 carries every letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    PlatformSetACP(c.systemCodePage);
    iDrvLanguageOffset = c.offset;
    Script script;
    script.On(113).AnswerMessageBox(IDOK).Inspect([&](HWND dialog) {
      tu::ui::ControlView list;
      ASSERT_TRUE(tu::ui::GetControl(dialog, 100, list));
      ASSERT_EQ(list.items.size(), 2u);
      EXPECT_EQ(tu::ui::ToUtf8(list.items[0].text), c.unused);
      EXPECT_EQ(tu::ui::ToUtf8(list.items[1].text), c.points);
    });
    script.Click(IDCANCEL);
    {
      ScopedDriver driver(script);
      EXPECT_EQ(DIALOGBOXPARAM(nullptr, 113, nullptr, EightBitDlgFn, 0), IDCANCEL);
    }
    EXPECT_TRUE(tu::test::ScriptRanWhole(script));
    ASSERT_EQ(script.MessageBoxes().size(), 1u);
    EXPECT_EQ(script.MessageBoxes()[0].text, c.card);
    EXPECT_EQ(script.MessageBoxes()[0].caption, c.error);
    EXPECT_EQ(GetACP(), c.systemCodePage);  // the dialog's code page ended with it
  }
}

}  // namespace
