// The card details as a user meets them: the card's size and description, its fonts with a sample
// drawn in the selected font, its graphics; and the card files it refuses to show.
#include "memcards_test_util.h"

#include <future>
#include <thread>

namespace {

using memcards_test::CardFolder;
using memcards_test::Items;
using memcards_test::Selected;
using memcards_test::Text;
using memcards_test::View;
using memcards_test::WinOf;
using memcards_test::WriteFileBytes;
using tu::ui::Script;

class Details : public CardFolder {
 protected:
  INT_PTR RunDetails(Script& script, const char* card) {
    return Run(script, [&] { return OpenDetailsDlg(nullptr, &data_, card); });
  }
};

// The sample's font as the details made it.
LOGFONTA SampleFont(HWND dialog) {
  LOGFONTA font{};
  auto handle = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog, IDC_CD_SAMPLE, WM_GETFONT, 0, 0));
  EXPECT_NE(handle, nullptr);
  EXPECT_EQ(GetObjectA(handle, sizeof font, &font), static_cast<int>(sizeof font));
  return font;
}

// RETAIL through the organiser's Details button: fonts (FONT1 is listed, not downloaded), the
// sample in the selected font and in the typed text, graphics with their file and size.
TEST_F(Details, ShowsTheCardItsFontsWithASampleAndItsGraphics) {
  Script script;
  script.On(DLG_ORGANIZE)
      .SelectText(IDC_ORG_LIST, "RETAIL")
      .Click(IDC_ORG_DETAILS)
      .On(DLG_CARD_DETAILS)
      .Inspect([this](HWND d) {
        EXPECT_EQ(Text(d, IDC_CD_NAME), WinOf(dir_ + "RETAIL.MMF"));
        EXPECT_EQ(Text(d, IDC_CD_SOURCE), "");
        EXPECT_EQ(Text(d, IDC_CD_SIZE), "512 KB");
        EXPECT_EQ(Text(d, IDC_CD_DESCRIPTION), "Retail shelf and price labels");
        EXPECT_EQ(Items(d, IDC_CD_FONTS),
                  (std::vector<std::string>{"Price Bold 48", "Price Bold 96", "Shelf Text 24", "Shelf Text CE 24"}));
        EXPECT_EQ(Selected(d, IDC_CD_FONTS), "Price Bold 48");
        EXPECT_EQ(Text(d, IDC_CD_FONT_LOADED), "Yes, ID = 1");
        EXPECT_EQ(Text(d, IDC_CD_SAMPLE_TEXT), "ABCabc");
        EXPECT_EQ(Text(d, IDC_CD_SAMPLE), "ABCabc");
        const LOGFONTA font = SampleFont(d);
        EXPECT_STREQ(font.lfFaceName, "Arial");
        EXPECT_EQ(font.lfHeight, 48);
        EXPECT_EQ(font.lfWidth, 24);
        EXPECT_EQ(font.lfWeight, FW_BOLD);
        EXPECT_EQ(font.lfPitchAndFamily, 34);
        EXPECT_EQ(font.lfOutPrecision, 6);
        EXPECT_EQ(Items(d, IDC_CD_GRAPHICS),
                  (std::vector<std::string>{"ORGANIC.BMP", "RECYCLE.BMP", "SALE.BMP", "SHOPLOGO.BMP"}));
        EXPECT_EQ(Selected(d, IDC_CD_GRAPHICS), "ORGANIC.BMP");
        EXPECT_EQ(Text(d, IDC_CD_GRAPHIC_LOADED), "No");
        EXPECT_EQ(Text(d, IDC_CD_GRAPHIC_FILE), "C:\\LABELS\\LOGOS\\ORGANIC.BMP");
        EXPECT_EQ(Text(d, IDC_CD_WIDTH), "96 dots");
        // The read-only fields take the button face as their background.
        HDC dc = GetDC(d);
        const auto brush = SendMessageA(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                        reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_CD_NAME)));
        EXPECT_NE(brush, 0);
        EXPECT_EQ(SendMessageA(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_CD_SIZE))),
                  0);
        ReleaseDC(d, dc);
      })
      .SelectText(IDC_CD_FONTS, "Shelf Text CE 24")
      .Type(IDC_CD_SAMPLE_TEXT, "Größe")
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, IDC_CD_FONT_LOADED), "Yes, ID = 4");
        EXPECT_EQ(Text(d, IDC_CD_SAMPLE), "Größe");
        const LOGFONTA font = SampleFont(d);
        EXPECT_EQ(font.lfHeight, 24);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfCharSet, 238);
      })
      .SelectText(IDC_CD_FONTS, "Price Bold 96")
      .SelectText(IDC_CD_GRAPHICS, "SHOPLOGO.BMP")
      .Inspect([](HWND d) {
        EXPECT_EQ(Text(d, IDC_CD_FONT_LOADED), "No");
        EXPECT_EQ(Text(d, IDC_CD_GRAPHIC_LOADED), "Yes, ID = 10");
        EXPECT_EQ(Text(d, IDC_CD_WIDTH), "320 dots");
        EXPECT_EQ(Text(d, IDC_CD_HEIGHT), "120 dots");
      })
      .Click(IDOK)
      .On(DLG_ORGANIZE)
      .DoubleClick(IDC_ORG_LIST, 0)  // LOGIST
      .On(DLG_CARD_DETAILS)
      .Inspect([](HWND d) { EXPECT_EQ(Text(d, IDC_CD_SIZE), "1024 KB"); })
      .Click(IDCANCEL)
      .On(DLG_ORGANIZE)
      .Click(IDOK);
  EXPECT_EQ(RunOrganizer(script), IDOK);
  EXPECT_EQ(script.DialogsShown(), (std::vector<int>{DLG_ORGANIZE, DLG_CARD_DETAILS, DLG_CARD_DETAILS}));
}

// Two sheets on two threads each show the details of a card: each dialog keeps its own brush and
// sample font, whatever the other opens and closes meanwhile.
TEST_F(Details, EachOpenDialogKeepsItsOwnBrushAndFont) {
  std::promise<void> firstOpen, secondOpen, firstChecked;
  const auto live = [](HWND d) {
    const auto font = reinterpret_cast<HGDIOBJ>(SendDlgItemMessageA(d, IDC_CD_SAMPLE, WM_GETFONT, 0, 0));
    EXPECT_NE(GetObjectType(font), 0u);
    HDC dc = GetDC(d);
    const auto brush = reinterpret_cast<HGDIOBJ>(
        SendMessageA(d, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_CD_NAME))));
    ReleaseDC(d, dc);
    EXPECT_NE(GetObjectType(brush), 0u);
  };
  Script first;
  first.On(DLG_CARD_DETAILS)
      .Inspect([&](HWND) {
        firstOpen.set_value();
        secondOpen.get_future().wait();  // the second dialog is open now, and closes after the check
      })
      .Inspect(live)
      .Inspect([&](HWND) { firstChecked.set_value(); })
      .Click(IDOK);
  std::thread other([&] {
    firstOpen.get_future().wait();
    Script second;
    second.On(DLG_CARD_DETAILS)
        .Inspect([&](HWND) {
          secondOpen.set_value();
          firstChecked.get_future().wait();
        })
        .Click(IDOK);
    EXPECT_EQ(RunDetails(second, "LOGIST"), IDOK);
  });
  EXPECT_EQ(RunDetails(first, "RETAIL"), IDOK);
  other.join();
}

// The series end at the first section without Downloaded; a card without sections shows empty
// lists and an empty sample; a missing key takes its default.
TEST_F(Details, SeriesEndAtTheFirstGapAndMissingKeysTakeTheirDefaults) {
  WriteFileBytes(dir_ + "GAPS.MMF",
            "[CARD]\nCARDSIZE=2048\n[FONT0]\nDownloaded=1\nName=Zero\n[FONT1]\nDownloaded=0\nName=One\n"
            "[FONT3]\nDownloaded=1\nName=Three\n[GRAPHIC0]\nDownloaded=1\nName=plain.bmp\n");
  WriteFileBytes(dir_ + "BARE.MMF", "no sections at all\n");
  Script script;
  script.On(DLG_CARD_DETAILS)
      .Inspect([](HWND d) {
        EXPECT_EQ(Items(d, IDC_CD_FONTS), (std::vector<std::string>{"One", "Zero"}));
        EXPECT_EQ(Selected(d, IDC_CD_FONTS), "One");
        const LOGFONTA font = SampleFont(d);
        EXPECT_EQ(font.lfHeight, 1);
        EXPECT_EQ(font.lfWidth, 1);
        EXPECT_EQ(font.lfPitchAndFamily, 32);
        EXPECT_STREQ(font.lfFaceName, "");
        EXPECT_EQ(Items(d, IDC_CD_GRAPHICS), std::vector<std::string>{"plain.bmp"});
        EXPECT_EQ(Text(d, IDC_CD_GRAPHIC_LOADED), "Yes, ID = 0");
        EXPECT_EQ(Text(d, IDC_CD_HEIGHT), "0 dots");
      })
      .Click(IDOK);
  EXPECT_EQ(RunDetails(script, "GAPS"), IDOK);
  Script bare;
  bare.On(DLG_CARD_DETAILS)
      .Inspect([](HWND d) {
        EXPECT_TRUE(Items(d, IDC_CD_FONTS).empty());
        EXPECT_TRUE(Items(d, IDC_CD_GRAPHICS).empty());
        EXPECT_EQ(Text(d, IDC_CD_SAMPLE), "");
        EXPECT_EQ(Text(d, IDC_CD_SIZE), "0 KB");
      })
      .Click(IDOK);
  EXPECT_EQ(RunDetails(bare, "BARE"), IDOK);
}

// Files that cannot be cards are not shown: the details say why and stay closed.
TEST_F(Details, UnusableCardFilesAreRefused) {
  WriteFileBytes(dir_ + "BINARY.MMF", std::string("[CARD]\0\0\0", 9));
  WriteFileBytes(dir_ + "HUGE.MMF", "[CARD]\n");
  ASSERT_EQ(truncate((dir_ + "HUGE.MMF").c_str(), 4L * 1024 * 1024 + 1), 0);
  const struct {
    const char* card;
    std::string message;
  } cases[] = {
      {"BINARY", WinOf(dir_ + "BINARY.MMF") + " is not a memory card file"},
      {"HUGE", WinOf(dir_ + "HUGE.MMF") + " is larger than 4096 KB"},
      {"..", "\"..\" cannot be used as the name of a memory card"},
      {"", "\"\" cannot be used as the name of a memory card"},
  };
  for (const auto& c : cases) {
    Script script;
    script.AnswerMessageBox(IDOK);
    EXPECT_EQ(RunDetails(script, c.card), IDCANCEL) << c.card;
    ASSERT_EQ(script.MessageBoxes().size(), 1u) << c.card;
    EXPECT_EQ(script.MessageBoxes()[0].text.rfind(c.message, 0), 0u) << script.MessageBoxes()[0].text;
    EXPECT_TRUE(script.DialogsShown().empty());
  }
}

}  // namespace
