// The printer settings dialog and the About page as a user meets them: opened through their real
// path on a sample printer, driven by the scripted driver, checked for what they show and store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/plumbing/plumbing.h"
#include "sheets/devpage.h"
#include "sheets/sheet_test_util.h"

namespace {

using namespace sheet_test;
using tu::ui::Script;
using tu::ui::ScopedDriver;

// No members of its own; each test builds a Block for its printer and runs GlobalDlg on that
// block's data.
class GlobalSettings : public SheetFixture {};

// SGW203 offers command separation (NumZeros 4); LBX203 does not (NumZeros 0).
TEST_F(GlobalSettings, ShowsStoredValuesAndStoresTheChoices) {
  HANDLE printer = AddPrinter("SGW203");
  StoreDword(printer, "UseVectorFonts", 1);
  StoreDword(printer, "SpoolMode", 0);
  std::u16string lines = u"SubstituteLines";
  DWORD text = 0x31;  // a value of the wrong type reads as missing
  // The two bytes are stored as REG_SZ, not as a number, so the dialog treats SubstituteLines as
  // missing and shows the default choice checked.
  ASSERT_EQ(SetPrinterDataW(printer, lines.data(), REG_SZ, reinterpret_cast<LPBYTE>(&text), 2), 0u);
  Block block(printer);
  Script script;
  // The Inspect step runs once the dialog is up, before any of the clicks, so it sees only what
  // was stored beforehand.
  script.On(IDD_GLOBAL)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Control(dialog, IDC_GD_FONTS_VECTOR).check, BST_CHECKED);
        EXPECT_EQ(Control(dialog, IDC_GD_LINES_DEFAULT).check, BST_CHECKED);
        // A stored SpoolMode of 0 shows as raw; choosing the default below makes OK store -1.
        EXPECT_EQ(Control(dialog, IDC_GD_SPOOL_RAW).check, BST_CHECKED);
        // No NumZeros is stored, so the count shown and the checked choice come from the SGW203
        // model's value of 4, with the number field enabled.
        EXPECT_EQ(Control(dialog, IDC_GD_SEP_ZEROS).check, BST_CHECKED);
        EXPECT_EQ(Utf8(Control(dialog, IDC_GD_SEP_NUMBER).text), "4");
        EXPECT_TRUE(Control(dialog, IDC_GD_SEP_NUMBER).enabled);
      })
      .Click(IDC_GD_FONTS_RASTER)
      .Click(IDC_GD_LINES_ENABLED)
      .Click(IDC_GD_SPOOL_DEFAULT)
      .Type(IDC_GD_SEP_NUMBER, "5000")
      .Click(IDOK);
  {
    // The braces end the driver before ExpectClean and the stored values are read.
    ScopedDriver driver(script);
    EXPECT_EQ(GlobalDlg(nullptr, nullptr, &block.data), IDOK);
  }
  ExpectClean(script);
  EXPECT_EQ(StoredDword(printer, "UseVectorFonts"), 0);
  EXPECT_EQ(StoredDword(printer, "SubstituteLines"), 1);
  EXPECT_EQ(StoredDword(printer, "SpoolMode"), -1);
  // "5000" is stored as 2048, the top of the range.
  EXPECT_EQ(StoredDword(printer, "NumZeros"), 2048);
}

TEST_F(GlobalSettings, NumberOfZerosIsHeldToItsRange) {
  HANDLE printer = AddPrinter("SGW203");
  Block block(printer);
  struct Case {
    const char* typed;
    bool printerDefault;
    LONG stored;
  };
  // "0" and the non-number "x" both store 1, 5000 is cut to 2048, and 12 stays 12; choosing the
  // printer default disables the field and stores -1 whatever was typed.
  for (const Case& c : {Case{"0", false, 1}, Case{"5000", false, 2048}, Case{"12", false, 12},
                        Case{"x", false, 1}, Case{"12", true, -1}}) {
    Script script;
    script.On(IDD_GLOBAL).Type(IDC_GD_SEP_NUMBER, c.typed);
    if (c.printerDefault)
      script.Click(IDC_GD_SEP_DEFAULT).Inspect([](HWND dialog) {
        EXPECT_FALSE(Control(dialog, IDC_GD_SEP_NUMBER).enabled);
      });
    script.Click(IDOK);
    {
      ScopedDriver driver(script);
      EXPECT_EQ(GlobalDlg(nullptr, nullptr, &block.data), IDOK);
    }
    ExpectClean(script);
    EXPECT_EQ(StoredDword(printer, "NumZeros"), c.stored) << c.typed;
  }
}

TEST_F(GlobalSettings, PrinterWithoutSeparationKeepsStoredNumberAndOffersHelp) {
  // LBX203 offers no command separation; the third argument gives the printer a help file, which
  // makes the Help button visible.
  HANDLE printer = AddPrinter("LBX203", "", "Z:\\help\\labels.hlp");
  StoreDword(printer, "NumZeros", 7);
  Block block(printer);
  Script script;
  script.On(IDD_GLOBAL)
      .Inspect([](HWND dialog) {
        // Every id from IDC_GD_SEP_GROUP through IDC_GD_SEP_RANGE is expected disabled.
        for (int id = IDC_GD_SEP_GROUP; id <= IDC_GD_SEP_RANGE; ++id)
          EXPECT_FALSE(Control(dialog, id).enabled) << id;
        EXPECT_EQ(Control(dialog, IDC_GD_SEP_DEFAULT).check, BST_CHECKED);
        EXPECT_EQ(Utf8(Control(dialog, IDC_GD_SEP_NUMBER).text), "7");
        EXPECT_TRUE(Control(dialog, IDHELP).visible);
      })
      .Click(IDHELP)
      .Help(IDC_GD_FONTS_RASTER)
      .Click(IDOK);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(GlobalDlg(nullptr, nullptr, &block.data), IDOK);
  }
  ExpectClean(script);
  // The stored 7 is left as it was, even though the model cannot use it.
  EXPECT_EQ(StoredDword(printer, "NumZeros"), 7);
  // With nothing stored and nothing clicked, OK still writes UseVectorFonts, as -1.
  EXPECT_EQ(StoredDword(printer, "UseVectorFonts"), -1);
  ASSERT_EQ(script.HelpRequests().size(), 2u);
  // The Help button sends HELP_CONTEXT with 218; context help on a control sends the dialog id in
  // the high word and the control id in the low word, so IDD_GLOBAL * 65536 + IDC_GD_FONTS_RASTER.
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(script.HelpRequests()[0].data, 218u);  // the printer's AdvancedDlg
  EXPECT_EQ(script.HelpRequests()[1].data, static_cast<ULONG_PTR>(IDD_GLOBAL * 65536 + IDC_GD_FONTS_RASTER));
}

// Only the first call shows a dialog: a block with the wrong signature and a null block both
// return IDCANCEL without opening one, which is why DialogsShown holds a single entry.
TEST_F(GlobalSettings, CancelStoresNothingAndABadBlockIsRefused) {
  HANDLE printer = AddPrinter("SGW203");
  Block block(printer);
  Script script;
  script.On(IDD_GLOBAL).Click(IDC_GD_FONTS_VECTOR).Click(IDCANCEL);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(GlobalDlg(nullptr, nullptr, &block.data), IDCANCEL);
    block.data.signature = DLGDATA_SIGNATURE + 1;
    EXPECT_EQ(GlobalDlg(nullptr, nullptr, &block.data), IDCANCEL);
    EXPECT_EQ(GlobalDlg(nullptr, nullptr, nullptr), IDCANCEL);
    // The signature is put back so the block is left as it was.
    block.data.signature = DLGDATA_SIGNATURE;
  }
  ExpectClean(script);
  EXPECT_EQ(script.DialogsShown().size(), 1u);
  EXPECT_FALSE(StoredDword(printer, "UseVectorFonts").has_value());
}

// Removing the printer while the dialog is open makes OK's store fail; the error box is answered,
// the dialog stays visible, and Cancel then ends it.
TEST_F(GlobalSettings, RefusedStoreIsReportedAndTheDialogStaysOpen) {
  HANDLE printer = AddPrinter("SGW203");
  Block block(printer);
  Script script;
  script.On(IDD_GLOBAL)
      .Inspect([](HWND) {
        std::string error;
        ASSERT_TRUE(SpoolerRemovePrinter("SGW203", &error)) << error;
      })
      .Click(IDOK)
      .AnswerMessageBox(IDOK)
      .Inspect([](HWND dialog) { EXPECT_TRUE(IsWindowVisible(dialog)); })
      .Click(IDCANCEL);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(GlobalDlg(nullptr, nullptr, &block.data), IDCANCEL);
  }
  ExpectClean(script);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "The printer settings could not be stored.");
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
}

// ---- About ----

class About : public SheetFixture {};

// The centre of a control, in dialog client pixels (2 per dialog unit).
POINT Centre(HWND dialog, int id) {
  // Centre returns left+right and top+bottom, which is twice the midpoint, so a rect of
  // {10,4,50,18} dialog units gives (60,22) pixels, the middle (30,11) at 2 pixels per unit.
  const RECT r = Control(dialog, id).rect;
  return {(r.left + r.right), (r.top + r.bottom)};
}

TEST_F(About, ModalDialogShowsVersionPictureAndOpensTheLink) {
  // Cleared so AboutDialog runs as a modal dialog, whose OK button the test expects to be visible.
  bAboutPropertyPage = FALSE;
  std::string svg;
  Script script;
  script.On(IDD_ABOUT)
      .Inspect([&](HWND dialog) {
        EXPECT_EQ(Utf8(Control(dialog, IDC_AB_VERSION).text), "Ver. 2.7.17");
        EXPECT_EQ(Utf8(Control(dialog, IDC_AB_PRODUCT).text), "THERMAL  NT ");
        EXPECT_TRUE(Control(dialog, IDOK).visible);
        svg = tu::ui::RenderDialogSvg(dialog);
        // The cursor over the link must differ from the one elsewhere and return when the mouse
        // comes back; clicking the link keeps the dialog open and leads to the one shell open
        // checked below.
        const POINT link = Centre(dialog, IDC_AB_LINK);
        tu::ui::MouseMove(dialog, link.x, link.y);
        EXPECT_EQ(tu::ui::CurrentCursor() != nullptr, true);
        HCURSOR onLink = tu::ui::CurrentCursor();
        tu::ui::MouseMove(dialog, 1, 1);
        EXPECT_NE(tu::ui::CurrentCursor(), onLink);
        tu::ui::MouseMove(dialog, link.x, link.y);
        EXPECT_EQ(tu::ui::CurrentCursor(), onLink);
        tu::ui::MouseDown(dialog, link.x, link.y, false, false);
        EXPECT_TRUE(IsWindowVisible(dialog));
        // This press with both flags set replaces the version line with another text.
        tu::ui::MouseDown(dialog, 4, 4, true, true);
        EXPECT_EQ(Utf8(Control(dialog, IDC_AB_VERSION).text), "Printed with care, one label at a time.");
      })
      .MouseDown(8, 8);  // elsewhere: closes as by OK
  {
    ScopedDriver driver(script);
    EXPECT_EQ(DIALOGBOX(nullptr, IDD_ABOUT, nullptr, AboutDialog), IDOK);
  }
  ExpectClean(script);
  EXPECT_NE(svg.find("<image"), std::string::npos);
  EXPECT_NE(svg.find("Ver. 2.7.17"), std::string::npos);
  EXPECT_NE(svg.find("For details check"), std::string::npos);
  ASSERT_EQ(script.ShellOpens().size(), 1u);
  EXPECT_EQ(script.ShellOpens()[0].show, SW_SHOWNORMAL);
  EXPECT_EQ(script.ShellOpens()[0].file.rfind("https://", 0), 0u) << script.ShellOpens()[0].file;
}

// A stray command releases the picture and cursor of its own dialog only.
TEST_F(About, StrayCommandReleasesOnlyItsOwnPicture) {
  bAboutPropertyPage = FALSE;
  std::string outer;
  Script script;
  script.On(IDD_ABOUT)
      .Inspect([&](HWND dialog) {
        // A command the dialog does not handle leaves it open.
        SendMessageW(dialog, WM_COMMAND, IDC_AB_IGNORED, 0);  // ignored: stays open
        EXPECT_TRUE(IsWindowVisible(dialog));
        tu::ui::RenderDialogSvg(dialog);
        // A second About opened inside the first; the later On(IDD_ABOUT) steps drive this inner
        // dialog, and Escape ends it with IDOK.
        EXPECT_EQ(DIALOGBOX(nullptr, IDD_ABOUT, dialog, AboutDialog), IDOK);
        // The whole client area is marked for repaint so the render after the inner dialog ends
        // draws the outer dialog anew; its picture must still be there.
        InvalidateRect(dialog, nullptr, TRUE);
        outer = tu::ui::RenderDialogSvg(dialog);
      })
      .On(IDD_ABOUT)
      .Inspect([](HWND dialog) { tu::ui::RenderDialogSvg(dialog); })
      .Escape()  // a command other than 200 and 121 ends the dialog with 1
      .Click(IDOK);
  {
    ScopedDriver driver(script);
    EXPECT_EQ(DIALOGBOX(nullptr, IDD_ABOUT, nullptr, AboutDialog), IDOK);
  }
  ExpectClean(script);
  EXPECT_NE(outer.find("<image"), std::string::npos);
}

TEST_F(About, PictureIsFittedKeepingItsProportions) {
  struct Case {
    RECT into;
    LONG width, height;
    RECT expected;
  };
  // A 200x200 box takes a 100x50 picture as 200x100, centred at top 50, and a 50x100 one as
  // 100x200, centred at left 50; a 200x100 picture fills a 100x50 box exactly; a width of 0 gives
  // back the whole box.
  for (const Case& c : {Case{{0, 0, 200, 200}, 100, 50, {0, 50, 200, 150}},
                        Case{{0, 0, 200, 200}, 50, 100, {50, 0, 150, 200}},
                        Case{{10, 20, 110, 70}, 200, 100, {10, 20, 110, 70}},
                        Case{{0, 0, 100, 100}, 0, 50, {0, 0, 100, 100}}}) {
    const RECT r = FitPictureRect(c.into, c.width, c.height);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  // A picture the module lacks is not drawn and leaves the cache empty.
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP cache = nullptr;
  // No picture with id 4242 is in the module, so nothing is drawn and the cache stays null.
  EXPECT_FALSE(DrawRectBitmap(dc, 0, 0, 100, 100, 4242, &cache, TRUE, FALSE));
  EXPECT_EQ(cache, nullptr);
  DeleteDC(dc);
}

}  // namespace
