// The stocks dialogs as a user meets them: the list of stocks, defining, changing and deleting one,
// the checks of the name, the label size held to the printer's limits, the darkness and speed lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/stocks/stocks_test_util.h"

namespace stocks_test {
namespace {

using tu::ui::Script;

constexpr int kStocks = IDD_STOCKS;
constexpr int kDefine = IDD_STOCK_DEFINE;

using StocksDialog = StocksFixture;

// The list holds every stock under its name, sorted, with the stock's index as item data; the
// description follows the selection; OK and Escape end the dialog and write nothing.
TEST_F(StocksDialog, ListsStocksAndFollowsTheSelection) {
  Open("LBX203");
  const std::vector<std::string> names = StockNames();
  ASSERT_EQ(names.size(), 13u);
  Script script;
  std::vector<tu::ui::ItemView> items;
  script.On(kStocks)
      .Inspect([&](HWND dialog) {
        const tu::ui::ControlView list = Control(dialog, IDC_STOCK_LIST);
        items = list.items;
        EXPECT_EQ(list.selection, 0);
        EXPECT_EQ(Text(dialog, IDC_STOCK_DESCRIPTION), tu::ui::ToUtf8(list.items.at(0).text));
        EXPECT_TRUE(Control(dialog, IDC_STOCK_CHANGE).enabled);
        EXPECT_TRUE(Control(dialog, IDC_STOCK_DELETE).enabled);
      })
      .SelectText(IDC_STOCK_LIST, "Tag 57 x 76")
      .Inspect([&](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_STOCK_DESCRIPTION), "Tag 57 x 76"); })
      .Click(HELP_BUTTON_ID)
      .Help(IDC_STOCK_LIST)
      .Escape();
  EXPECT_EQ(RunStocks(script), IDCANCEL);

  ASSERT_EQ(items.size(), names.size());
  for (size_t i = 0; i < items.size(); ++i) {
    ASSERT_LT(static_cast<size_t>(items[i].data), names.size());
    EXPECT_EQ(tu::ui::ToUtf8(items[i].text), names[static_cast<size_t>(items[i].data)]);
    if (i > 0) {
      EXPECT_LT(lstrcmpiA(tu::ui::ToUtf8(items[i - 1].text).c_str(), tu::ui::ToUtf8(items[i].text).c_str()), 0);
    }
  }
  ASSERT_EQ(script.HelpRequests().size(), 2u);
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(script.HelpRequests()[0].data, static_cast<ULONG_PTR>(kStocks));
  EXPECT_EQ(script.HelpRequests()[1].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(script.HelpRequests()[1].data, static_cast<ULONG_PTR>(kStocks * 65536 + IDC_STOCK_LIST));

  Script ok;
  ok.On(kStocks).Click(IDOK);
  EXPECT_EQ(RunStocks(ok), IDOK);
  EXPECT_FALSE(std::filesystem::exists(Posix("LBX203.PPR")));
}

// New starts from the current stock (its name must change first); the new stock gets what was
// typed and chosen, and every other field zero.
TEST_F(StocksDialog, NewStockTakesTheControlsAndStartsFromZero) {
  Open("LBX203");
  const LONG before = data_.papers.paperCount;
  Script script;
  script.On(kStocks)
      .SelectText(IDC_STOCK_LIST, "Address 102 x 51")
      .Click(IDC_STOCK_NEW)
      .On(kDefine)
      .Inspect([&](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_STOCK_NAME), "Address 102 x 51");
        EXPECT_EQ(Control(dialog, IDC_STOCK_NAME).limit, STOCK_NAME_CHARS);
        EXPECT_EQ(Text(dialog, IDC_STOCK_WIDTH), "10,16");
        EXPECT_EQ(Text(dialog, IDC_STOCK_HEIGHT), "5,10");
        EXPECT_EQ(Text(dialog, IDC_STOCK_WIDTH_UNIT), "cm");
        EXPECT_EQ(Text(dialog, IDC_STOCK_HEIGHT_UNIT), "cm");
        const tu::ui::ControlView darkness = Control(dialog, IDC_STOCK_DARKNESS);
        ASSERT_EQ(darkness.items.size(), 31u);  // 0..30
        EXPECT_EQ(tu::ui::ToUtf8(darkness.items[30].text), "30");
        EXPECT_EQ(tu::ui::ToUtf8(darkness.items.at(static_cast<size_t>(darkness.selection)).text),
                  std::to_string(static_cast<SHORT>(FindStock("Address 102 x 51")->darkness)));
        const tu::ui::ControlView speed = Control(dialog, IDC_STOCK_SPEED);
        ASSERT_EQ(speed.items.size(), 5u);  // 2..6
        EXPECT_EQ(tu::ui::ToUtf8(speed.items[0].text), "2");
        EXPECT_EQ(Text(dialog, IDC_STOCK_SPEED_UNIT), "ips");
      })
      .Click(IDOK)
      .AnswerMessageBox(IDOK)
      .Type(IDC_STOCK_NAME, "Fragile 60 x 40   ")
      .Type(IDC_STOCK_WIDTH, "6,00")
      .Type(IDC_STOCK_HEIGHT, "4")
      .Select(IDC_STOCK_DARKNESS, 20)
      .Select(IDC_STOCK_SPEED, 0)
      .Click(IDOK)
      .On(kStocks)
      .Inspect([&](HWND dialog) {
        EXPECT_EQ(Control(dialog, IDC_STOCK_LIST).items.size(), static_cast<size_t>(before + 1));
        EXPECT_EQ(Text(dialog, IDC_STOCK_DESCRIPTION), "Fragile 60 x 40");
      })
      .Click(IDOK);
  EXPECT_EQ(RunStocks(script), IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Stock name already used");
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(script.MessageBoxes()[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));

  ASSERT_EQ(data_.papers.paperCount, before + 1);
  const PaperInfo& stock = data_.papers.papers[before];
  PaperInfo expected{};
  std::strcpy(expected.name, "Fragile 60 x 40");
  expected.width = 600;
  expected.height = 400;
  expected.darkness = 20;
  expected.speed = 2;
  EXPECT_EQ(std::memcmp(&stock, &expected, sizeof expected), 0)
      << stock.name << " " << stock.width << "x" << stock.height << " d" << stock.darkness << " s" << stock.speed
      << " gap " << stock.gap << " areas " << stock.areaCount;
  // The working device mode and the block follow the size typed last.
  EXPECT_EQ(datDevLong(&data_.dm, P_PageWidth), 600);
  EXPECT_EQ(datDevLong(&data_.dm, P_PageHeight), 400);
  EXPECT_EQ(data_.width, 600);
  EXPECT_EQ(data_.height, 400);
}

// Change stores the controls into the current stock (opened by the button or a double click);
// what the dialog does not show (gap, margins, print size) is kept; areas and flags are cleared.
// A stock that keeps its name passes the name checks, although its own form is among the first
// forms of the forms database.
TEST_F(StocksDialog, ChangeStoresTheControlsAndKeepsTheRest) {
  Open("LBX203");
  const PaperInfo before = *FindStock("Shipping 102 x 152");
  ASSERT_GT(before.areaCount, 0);
  ASSERT_NE(before.gap, 0);
  Script script;
  script.On(kStocks)
      .SelectText(IDC_STOCK_LIST, "Shipping 102 x 152")
      .Click(IDC_STOCK_CHANGE)
      .On(kDefine)
      .Type(IDC_STOCK_HEIGHT, "10,00")
      .Click(IDOK)
      .On(kStocks)
      .DoubleClick(IDC_STOCK_LIST, 3)  // Address 102, Address 89, Barcode 38, Barcode 50, ...
      .On(kDefine)
      .Inspect([&](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_STOCK_NAME), "Barcode 50 x 25"); })
      .Type(IDC_STOCK_NAME, "Barcode 50 x 30")
      .Type(IDC_STOCK_HEIGHT, "3,00")
      .Click(IDOK)
      .On(kStocks)
      .Inspect([&](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_STOCK_DESCRIPTION), "Barcode 50 x 30"); })
      .Click(IDOK);
  EXPECT_EQ(RunStocks(script), IDOK);
  EXPECT_TRUE(script.MessageBoxes().empty());

  const PaperInfo* changed = FindStock("Shipping 102 x 152");
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->height, 1000);
  EXPECT_EQ(changed->width, before.width);
  EXPECT_EQ(changed->darkness, before.darkness);
  EXPECT_EQ(changed->gap, before.gap);
  EXPECT_EQ(changed->printWidth, before.printWidth);
  EXPECT_EQ(changed->printHeight, before.printHeight);
  EXPECT_EQ(changed->areaCount, 0);
  EXPECT_EQ(changed->flags, 0u);
  EXPECT_EQ(FindStock("Barcode 50 x 25"), nullptr);
  ASSERT_NE(FindStock("Barcode 50 x 30"), nullptr);
  EXPECT_EQ(FindStock("Barcode 50 x 30")->height, 300);
}

// Delete removes the current stock at once, without a question; the list keeps its place.
TEST_F(StocksDialog, DeleteRemovesTheStockAtOnce) {
  Open("LBX203");
  const LONG before = data_.papers.paperCount;
  Script script;
  script.On(kStocks)
      .SelectText(IDC_STOCK_LIST, "Tag 57 x 76")  // the last stock
      .Click(IDC_STOCK_DELETE)
      .Inspect([&](HWND dialog) {
        // The current stock is the one now at the same place in the table, capped at the last.
        const tu::ui::ControlView list = Control(dialog, IDC_STOCK_LIST);
        EXPECT_EQ(list.items.size(), static_cast<size_t>(before - 1));
        ASSERT_GE(list.selection, 0);
        EXPECT_EQ(list.items[static_cast<size_t>(list.selection)].data, before - 2);
        EXPECT_EQ(Text(dialog, IDC_STOCK_DESCRIPTION), data_.papers.papers[before - 2].name);
      })
      .Escape();  // closing the dialog undoes nothing
  EXPECT_EQ(RunStocks(script), IDCANCEL);
  EXPECT_TRUE(script.MessageBoxes().empty());
  EXPECT_EQ(data_.papers.paperCount, before - 1);
  EXPECT_EQ(FindStock("Tag 57 x 76"), nullptr);
}

// The name is checked as it will be stored: at most 30 characters, trailing blanks removed, every
// letter one the code page (1252 here) keeps, not used by another stock (case ignored), by the
// user-defined paper or by a built-in form of the forms database. Forms that were added (by the
// user, another printer or this one) do not count.
TEST_F(StocksDialog, NameChecks) {
  Open("LBX203");
  // A user form after all the others: far past the first 69.
  std::u16string later = u"Later form";
  FORM_INFO_1W form{FORM_USER, later.data(), {50000, 30000}, {0, 0, 50000, 30000}};
  ASSERT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&form)));
  const std::string thirty(30, 'X');
  struct Case {
    std::string typed;
    std::string box;     // "" accepted
    std::string stored;  // the name stored when accepted
  } cases[] = {
      {"", "Please enter stock name", ""},
      {"    ", "Please enter stock name", ""},
      {"shipping 102 X 152", "Stock name already used", ""},
      {"a4", "Stock name already used by system form database", ""},
      {"Letter", "Stock name already used by system form database", ""},
      {"A5 Extra", "Stock name already used by system form database", ""},  // the last built-in form
      {"user DEFINED", "Stock name already used by system form database", ""},
      {"Этикетка 1", "The name holds letters that the printer's code page cannot keep: Этикеа. Please choose another name.", ""},
      {"Größe 1", "", "Gr\xF6\xDF" "e 1"},
      {"Later form", "", "Later form"},
      {thirty + "A", "", thirty},        // cut to 30 by the field
      {thirty + "B", "Stock name already used", ""},  // the same 30 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const LONG before = data_.papers.paperCount;
    Script script;
    script.On(kStocks).Click(IDC_STOCK_NEW).On(kDefine).Type(IDC_STOCK_NAME, c.typed).Click(IDOK);
    if (!c.box.empty()) script.AnswerMessageBox(IDOK).Escape();
    script.On(kStocks).Click(IDOK);
    EXPECT_EQ(RunStocks(script), IDOK);
    if (c.box.empty()) {
      EXPECT_TRUE(script.MessageBoxes().empty());
      ASSERT_EQ(data_.papers.paperCount, before + 1);
      EXPECT_STREQ(data_.papers.papers[before].name, c.stored.c_str());
    } else {
      ASSERT_EQ(script.MessageBoxes().size(), 1u);
      EXPECT_EQ(script.MessageBoxes()[0].text, c.box);
      EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
      EXPECT_EQ(data_.papers.paperCount, before);
    }
  }
}

// A stock deleted in the dialog can be defined again at once (here the first stock, whose form
// comes right after the built-in ones): its old form is the printer's own, not a system form.
TEST_F(StocksDialog, ADeletedStocksNameCanBeTakenAgain) {
  Open("LBX203");
  const std::vector<std::string> forms = AddedForms();
  ASSERT_NE(std::find(forms.begin(), forms.end(), "Shipping 102 x 152"), forms.end());
  Script script;
  script.On(kStocks)
      .SelectText(IDC_STOCK_LIST, "Shipping 102 x 152")
      .Click(IDC_STOCK_DELETE)
      .Click(IDC_STOCK_NEW)
      .On(kDefine)
      .Type(IDC_STOCK_NAME, "SHIPPING 102 x 152")
      .Click(IDOK)
      .On(kStocks)
      .Click(IDOK);
  EXPECT_EQ(RunStocks(script), IDOK);
  EXPECT_TRUE(script.MessageBoxes().empty());
  EXPECT_NE(FindStock("SHIPPING 102 x 152"), nullptr);
}

// A length leaving its field is held to the printer's limits in either unit and with the user's
// decimal separator; the device mode's page size holds the corrected value.
TEST_F(StocksDialog, LengthsAreHeldToThePrintersLimits) {
  Open("LBX203");  // width 100..1040, height 50..the longest label the memory allows
  const LONG maxHeight = datMaxHeight(data_.record, &data_.dm);
  ASSERT_GT(maxHeight, 1000);
  struct Case {
    const char* separator;
    LONG unitMM;
    int field;
    const char* typed;
    LONG stored;
    std::string shown;
  } cases[] = {
      {",", 1, IDC_STOCK_WIDTH, "0,50", 100, "1,00"},
      {",", 1, IDC_STOCK_WIDTH, "20,00", 1040, "10,40"},
      {",", 1, IDC_STOCK_WIDTH, "5,55", 555, "5,55"},
      {".", 1, IDC_STOCK_WIDTH, "0.5", 100, "1.00"},
      {".", 0, IDC_STOCK_WIDTH, "0.20", 100, "0.39"},
      {",", 0, IDC_STOCK_WIDTH, "9,00", 1040, "4,09"},
      {",", 1, IDC_STOCK_HEIGHT, "0,10", 50, "0,50"},
      {",", 1, IDC_STOCK_HEIGHT, "9999,00", maxHeight, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " unitMM " + std::to_string(c.unitMM));
    ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", c.separator));
    datSetDevLong(&data_.dm, P_UnitMM, c.unitMM);
    std::string shown;
    Script script;
    script.On(kStocks)
        .Click(IDC_STOCK_NEW)
        .On(kDefine)
        .Type(c.field, c.typed)
        .Leave(c.field)
        .Inspect([&](HWND dialog) { shown = Text(dialog, c.field); })
        .Escape()
        .On(kStocks)
        .Escape();
    RunStocks(script);
    EXPECT_EQ(datDevLong(&data_.dm, c.field == IDC_STOCK_WIDTH ? P_PageWidth : P_PageHeight), c.stored);
    if (!c.shown.empty()) {
      EXPECT_EQ(shown, c.shown);
    }
  }
}

// The speed list shows numbers with the unit beside them, or one name per speed; a printer without
// darkness or speed values offers neither list and stores 0 for both.
TEST_F(StocksDialog, DarknessAndSpeedLists) {
  Open("WDL203");
  Script named;
  named.On(kStocks)
      .Click(IDC_STOCK_NEW)
      .On(kDefine)
      .Inspect([&](HWND dialog) {
        const tu::ui::ControlView speed = Control(dialog, IDC_STOCK_SPEED);
        ASSERT_EQ(speed.items.size(), 4u);
        EXPECT_EQ(tu::ui::ToUtf8(speed.items[0].text), "Economy");
        EXPECT_EQ(tu::ui::ToUtf8(speed.items[3].text), "Express");
        EXPECT_EQ(Text(dialog, IDC_STOCK_SPEED_UNIT), "");
      })
      .Escape()
      .On(kStocks)
      .Escape();
  RunStocks(named);
}

TEST_F(StocksDialog, WithoutValueListsDarknessAndSpeedAreZero) {
  Open("LBX203", {{"DarknessLimits=", "DarknessLimits="}, {"SpeedLimits=", "SpeedLimits="}});
  Script script;
  script.On(kStocks)
      .Click(IDC_STOCK_NEW)
      .On(kDefine)
      .Inspect([&](HWND dialog) {
        EXPECT_FALSE(Control(dialog, IDC_STOCK_DARKNESS).enabled);
        EXPECT_FALSE(Control(dialog, IDC_STOCK_SPEED).enabled);
        EXPECT_TRUE(Control(dialog, IDC_STOCK_DARKNESS).items.empty());
        EXPECT_EQ(Text(dialog, IDC_STOCK_SPEED_UNIT), "");
      })
      .Type(IDC_STOCK_NAME, "No lists")
      .Click(IDOK)
      .On(kStocks)
      .Click(IDOK);
  EXPECT_EQ(RunStocks(script), IDOK);
  const PaperInfo* stock = FindStock("No lists");
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->darkness, 0);
  EXPECT_EQ(stock->speed, 0);
}

// Refusals: a block without the signature ends both dialogs with 2; an unknown command says
// "Oops"; a forms table that cannot grow says so and adds nothing.
TEST_F(StocksDialog, Refusals) {
  Open("LBX203");
  data_.signature = DLGDATA_SIGNATURE + 1;
  Script none;
  EXPECT_EQ(RunStocks(none), IDCANCEL);
  data_.signature = DLGDATA_SIGNATURE;

  StockDlgState state{&data_, nullptr, 0, 0};
  Script oops;
  oops.AnswerMessageBox(IDOK);
  EXPECT_EQ(Run(oops, [&] { return static_cast<INT_PTR>(StockChange(nullptr, nullptr, &state, 999)); }), 2);
  ASSERT_EQ(oops.MessageBoxes().size(), 1u);
  EXPECT_EQ(oops.MessageBoxes()[0].text, "Oops");
  EXPECT_EQ(oops.MessageBoxes()[0].caption, "Driver");

  // A table at the most papers the file can number.
  ASSERT_TRUE(FormRealloc(&data_.papers, SERIES_MAX));
  Script full;
  full.AnswerMessageBox(IDOK);
  EXPECT_EQ(Run(full, [&] { return static_cast<INT_PTR>(StockAddStock(nullptr, &state)); }), -1);
  ASSERT_EQ(full.MessageBoxes().size(), 1u);
  EXPECT_EQ(full.MessageBoxes()[0].text, "There is no room for another stock. The stock was not added.");
  EXPECT_EQ(data_.papers.paperCount, SERIES_MAX);
  EXPECT_EQ(state.current, 0);
}

}  // namespace
}  // namespace stocks_test
