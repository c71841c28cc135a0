// The document property sheet through its export: the option tree it builds for a printer, the
// user's changes through the sheet's own callback, the limits and marks of the dimensions, the
// stock choice, and the device mode written when the sheet closes.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "devmode/convert.h"
#include "dialogs/stocks/stocks.h"
#include "sheets/docsheet.h"
#include "sheets/fake_sheet.h"
#include "sheets/itemlist.h"
#include "sheets/sheetdialogs.h"
#include "sheets/sheet_test_util.h"

namespace {

using namespace sheet_test;

LONG Param(const std::vector<BYTE>& dm, LONG id) {
  LONG value = 0;
  std::memcpy(&value, dm.data() + THDMParamOffset(id), sizeof value);
  return value;
}

class DocumentSheet : public SheetFixture {
 protected:
  // A document header on `printer` with an output buffer of a current record's size.
  void Open(HANDLE printer, DWORD mode = DM_COPY, const DEVMODEW* in = nullptr) {
    out_.assign(sizeof(THDEVMODE), 0xAB);
    header_ = DOCUMENTPROPERTYHEADER{};
    header_.cbSize = sizeof header_;
    header_.hPrinter = printer;
    header_.pszPrinterName = name_.data();
    header_.pdmIn = const_cast<DEVMODEW*>(in);
    header_.pdmOut = reinterpret_cast<DEVMODEW*>(out_.data());
    header_.cbOut = static_cast<DWORD>(out_.size());
    header_.fMode = mode;
    ASSERT_EQ(sheet_.Init(DrvDocumentPropertySheets, &header_), 1);
    ASSERT_NE(sheet_.tree, nullptr);
  }

  // Writes a copy of a sample model under another name (read as an INI file, not the compiled
  // database) with some of its constants replaced.
  std::string Variant(const std::string& model, const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& keys) {
    CopyModel(model);
    std::ifstream in(folder_ / (model + ".DAT"));
    std::stringstream text;
    text << in.rdbuf();
    std::string data = text.str();
    for (const auto& [key, value] : keys) {
      const std::regex line("(^|\n)" + key + "=[^\r\n]*");
      EXPECT_TRUE(std::regex_search(data, line)) << key;
      data = std::regex_replace(data, line, "$1" + key + "=" + value, std::regex_constants::format_first_only);
    }
    std::ofstream(folder_ / (name + ".DAT")) << data;
    std::filesystem::copy_file(folder_ / (model + ".PP0"), folder_ / (name + ".PP0"));
    return (folder_ / (name + ".DAT")).string();
  }
  HANDLE AddVariant(const std::string& model, const std::string& name,
                    const std::vector<std::pair<std::string, std::string>>& keys) {
    SpoolerPrinterConfig p = entry_test::SamplePrinter(model);
    p.name = name;
    p.dataFile = ZPath(Variant(model, name, keys));
    entry_test::AddPrinter(p);
    std::u16string n = Wide(name);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, nullptr));
    handles_.push_back(h);
    return h;
  }

  std::u16string name_ = u"Labels";
  DOCUMENTPROPERTYHEADER header_{};
  std::vector<BYTE> out_;
  FakeSheet sheet_;
};

TEST_F(DocumentSheet, BuildsTheTreeOfThePrinter) {
  HANDLE printer = AddPrinter("LBX203");
  Open(printer);
  const COMPROPSHEETUI& cps = *sheet_.tree;
  EXPECT_EQ(cps.Flags, CPSUIF_ABOUT_CALLBACK | CPSUIF_UPDATE_PERMISSION);
  EXPECT_EQ(Utf8(cps.pCallerName), "Thermal Printer");
  EXPECT_EQ(cps.pDlgPage, CPSUI_PDLGPAGE_DOCPROP);
  EXPECT_EQ(cps.IconID, SHEET_ICON);
  for (LONG id : {IL_ID_UNIT, IL_ID_COPIES, IL_ID_SPEED, IL_ID_DARKNESS, IL_ID_ORIENTATION, IL_ID_STOCK, IL_ID_WIDTH,
                  IL_ID_HEIGHT, IL_ID_STOCKS, IL_ID_ADVANCED, IL_ID_BARCODES, IL_ID_CODEPAGE, IL_ID_MEMORY})
    EXPECT_NE(sheet_.Item(id), nullptr) << id;
  EXPECT_EQ(sheet_.Item(IL_ID_GAP), nullptr);  // not a TEC printer
  EXPECT_EQ(sheet_.Entries(IL_ID_SPEED), (std::vector<std::string>{"2 ips", "3 ips", "4 ips", "5 ips", "6 ips"}));
  EXPECT_EQ(sheet_.Entries(IL_ID_DARKNESS).size(), 31u);
  EXPECT_EQ(sheet_.Entries(IL_ID_DARKNESS)[7], "Darkness 7");
  EXPECT_EQ(sheet_.Entries(IL_ID_ORIENTATION),
            (std::vector<std::string>{"Portrait", "Landscape", "Rotated Portrait", "Rotated Landscape"}));
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK).front(), "User defined");
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK).size(), 14u);  // the user-defined size and 13 papers
  // The width's range is the printer's, shown in the unit of the device mode.
  const OPTPARAM& range = sheet_.Item(IL_ID_WIDTH)->pOptType->pOptParam[1];
  EXPECT_EQ(sheet_.Item(IL_ID_UNIT)->Sel, IL_UNIT_METRIC);
  EXPECT_EQ(range.IconID, 100u);
  EXPECT_EQ(range.lParam, 1040);
  EXPECT_EQ(Utf8(sheet_.Item(IL_ID_WIDTH)->pOptType->pOptParam[0].pData), "cm/100");
  // An ordinary device mode opens on the About page.
  ASSERT_EQ(sheet_.pages.size(), 1u);
  EXPECT_EQ(sheet_.pages[0].title, u"About");
  EXPECT_EQ(sheet_.pages[0].templateId, 300);
  EXPECT_EQ(sheet_.start, FakeSheet::kPageHandle + 1);
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  EXPECT_EQ(sheet_.Header(&header), 1);
  EXPECT_EQ(header.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
  EXPECT_EQ(header.pTitle, name_.data());
  EXPECT_EQ(header.IconID, static_cast<ULONG_PTR>(SHEET_ICON));
  sheet_.Close(CPSUI_CANCEL);
}

TEST_F(DocumentSheet, OkWritesTheChangesAndCancelNothing) {
  HANDLE printer = AddPrinter("LBX203");
  Open(printer);
  EXPECT_EQ(sheet_.Set(IL_ID_COPIES, 5), CPSUICB_ACTION_NONE);
  sheet_.Set(IL_ID_SPEED, 2);        // 4 ips
  sheet_.Set(IL_ID_DARKNESS, 12);    // Darkness 12
  sheet_.Set(IL_ID_ORIENTATION, 2);  // rotated portrait
  EXPECT_EQ(sheet_.Set(IL_ID_WIDTH, 800), CPSUICB_ACTION_NONE);
  EXPECT_EQ(sheet_.Set(IL_ID_UNIT, IL_UNIT_INCH), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(sheet_.Item(IL_ID_WIDTH)->Sel, 315);  // 800 tenths of a millimetre
  EXPECT_EQ(Utf8(sheet_.Item(IL_ID_WIDTH)->pOptType->pOptParam[0].pData), "inch/100");
  sheet_.Close(CPSUI_OK);
  ASSERT_TRUE(CheckDevMode(reinterpret_cast<const THDEVMODE*>(out_.data())));
  EXPECT_EQ(Param(out_, P_Quantity), 5);
  EXPECT_EQ(Param(out_, P_Speed), 4);
  EXPECT_EQ(Param(out_, P_Darkness), 12);
  EXPECT_EQ(Param(out_, P_Orientation), 2);
  EXPECT_EQ(Param(out_, P_UnitMM), 0);
  EXPECT_EQ(Param(out_, P_PageWidth), 800);  // 315 hundredths of an inch read back
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out_.data());
  EXPECT_EQ(dm->dmCopies, 5);
  EXPECT_EQ(dm->dmPaperSize, PAPER_USER_DEFINED);

  Open(printer);
  sheet_.Set(IL_ID_COPIES, 9);
  sheet_.Close(CPSUI_CANCEL);
  EXPECT_EQ(out_, std::vector<BYTE>(sizeof(THDEVMODE), 0xAB));
}

TEST_F(DocumentSheet, DimensionsAreHeldToTheirLimitsAndMarked) {
  HANDLE printer = AddPrinter("TKB300");  // a TEC printer: the gap item too
  Open(printer);
  ASSERT_NE(sheet_.Item(IL_ID_GAP), nullptr);
  POPTITEM width = sheet_.Item(IL_ID_WIDTH);
  POPTITEM gap = sheet_.Item(IL_ID_GAP);
  EXPECT_EQ(sheet_.Set(IL_ID_WIDTH, 5000), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(width->Sel, 1040);
  EXPECT_TRUE(width->Flags & OPTIF_OVERLAY_STOP_ICON);
  EXPECT_EQ(sheet_.Set(IL_ID_GAP, 10), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(gap->Sel, IL_GAP_MIN);
  EXPECT_TRUE(gap->Flags & OPTIF_OVERLAY_STOP_ICON);
  EXPECT_FALSE(width->Flags & OPTIF_OVERLAY_STOP_ICON);  // within its limits: the mark goes
  EXPECT_EQ(sheet_.Set(IL_ID_GAP, 400), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(gap->Sel, IL_GAP_MAX);
  EXPECT_EQ(sheet_.Set(IL_ID_GAP, 50), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_FALSE(gap->Flags & OPTIF_OVERLAY_STOP_ICON);
  EXPECT_EQ(sheet_.Set(IL_ID_GAP, 60), CPSUICB_ACTION_NONE);
  // In inches the limits are the printer's, whatever the switches before.
  const OPTPARAM& range = width->pOptType->pOptParam[1];
  for (int i = 0; i < 3; ++i) {
    sheet_.Set(IL_ID_UNIT, IL_UNIT_INCH);
    EXPECT_EQ(range.lParam, 409);
    sheet_.Set(IL_ID_UNIT, IL_UNIT_METRIC);
    EXPECT_EQ(range.lParam, 1040);
    EXPECT_EQ(range.IconID, 250u);
  }
  sheet_.Set(IL_ID_UNIT, IL_UNIT_INCH);
  EXPECT_EQ(sheet_.Set(IL_ID_WIDTH, 500), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(width->Sel, 409);
  sheet_.Close(CPSUI_OK);
  EXPECT_LE(Param(out_, P_PageWidth), 1040);
  EXPECT_EQ(Param(out_, 311), 61);  // GapLen: 60 tenths, shown as 24 hundredths of an inch
}

TEST_F(DocumentSheet, StockChoiceSetsSizeDarknessAndSpeedByValue) {
  HANDLE printer = AddPrinter("SGW203");  // darkness 1..5, speed 2..6
  Open(printer);
  // Paper 1 carries darkness and speed values of the printer's lists.
  EXPECT_EQ(sheet_.Set(IL_ID_STOCK, 1), CPSUICB_ACTION_REINIT_ITEMS);
  POPTITEM width = sheet_.Item(IL_ID_WIDTH), darkness = sheet_.Item(IL_ID_DARKNESS), speed = sheet_.Item(IL_ID_SPEED);
  EXPECT_TRUE(width->Flags & OPTIF_DISABLED);
  EXPECT_TRUE(darkness->Flags & OPTIF_DISABLED);
  const UIData* ui = sheet_.Data();
  const PaperInfo& paper = ui->dlgData.papers.papers[0];
  EXPECT_EQ(width->Sel, paper.width);
  EXPECT_EQ(sheet_.Entries(IL_ID_DARKNESS)[static_cast<size_t>(darkness->Sel)],
            "Darkness " + std::to_string(paper.darkness));
  EXPECT_EQ(sheet_.Entries(IL_ID_SPEED)[static_cast<size_t>(speed->Sel)], std::to_string(paper.speed) + " in/s");
  EXPECT_EQ(sheet_.Set(IL_ID_STOCK, 0), CPSUICB_ACTION_REINIT_ITEMS);
  EXPECT_FALSE(width->Flags & OPTIF_DISABLED);
  sheet_.Set(IL_ID_STOCK, 2);
  sheet_.Close(CPSUI_OK);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out_.data());
  EXPECT_EQ(dm->dmPaperSize, PAPER_USER_DEFINED + 2);
  EXPECT_EQ(Utf8(std::u16string(dm->dmFormName)), "Shipping 102 x 102");
}

}  // namespace

namespace {

using namespace sheet_test;

TEST_F(DocumentSheet, OddPrintersKeepTheirValues) {
  // Rotations portrait and rotated portrait only, no speed list, a single darkness.
  HANDLE printer = AddVariant("LBX203", "ODDITY", {{"HWRotPage", "5"}, {"SpeedLimits", ""}, {"DarknessLimits", "9"}});
  Open(printer);
  EXPECT_EQ(sheet_.Item(IL_ID_SPEED), nullptr);
  EXPECT_EQ(sheet_.Item(IL_ID_DARKNESS), nullptr);
  EXPECT_EQ(sheet_.Entries(IL_ID_ORIENTATION), (std::vector<std::string>{"Portrait", "Rotated Portrait"}));
  const LONG speed = datDevLong(&sheet_.Data()->dm, P_Speed);
  sheet_.Set(IL_ID_ORIENTATION, 1);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_Orientation), 2);  // rotated portrait, not landscape
  EXPECT_EQ(Param(out_, P_Speed), speed);    // not the list's end marker
  EXPECT_EQ(Param(out_, P_Darkness), 9);      // the one darkness the printer has

  // A device mode asking for landscape, which the list lacks, shows the first entry.
  std::vector<BYTE> in = out_;
  datSetDevLong(reinterpret_cast<THDEVMODE*>(in.data()), P_Orientation, 1);
  Open(printer, DM_COPY | DM_MODIFY, reinterpret_cast<const DEVMODEW*>(in.data()));
  EXPECT_EQ(sheet_.Item(IL_ID_ORIENTATION)->Sel, 0);
  sheet_.Close(CPSUI_CANCEL);

  // One rotation only: no orientation item at all.
  HANDLE single = AddVariant("LBX203", "SINGLE", {{"HWRotPage", "2"}});
  Open(single);
  EXPECT_EQ(sheet_.Item(IL_ID_ORIENTATION), nullptr);
  sheet_.Close(CPSUI_OK);
}

TEST_F(DocumentSheet, SpeedNamesFollowTheUnitText) {
  HANDLE printer = AddPrinter("WDL203");  // SpeedUnit names each speed
  Open(printer);
  EXPECT_EQ(sheet_.Entries(IL_ID_SPEED), (std::vector<std::string>{"Economy", "Normal", "Fast", "Express"}));
  EXPECT_EQ(sheet_.Item(IL_ID_BARCODES), nullptr);  // UseBarDlg 0
  EXPECT_EQ(sheet_.Item(IL_ID_CODEPAGE), nullptr);  // CPSupport 0
  sheet_.Close(CPSUI_CANCEL);
}

TEST_F(DocumentSheet, StartPagePermissionAndTheCallWithoutASheet) {
  HANDLE printer = AddPrinter("LBX203");
  std::vector<BYTE> in(sizeof(THDEVMODE));
  header_ = DOCUMENTPROPERTYHEADER{};
  header_.cbSize = sizeof header_;
  header_.hPrinter = printer;
  header_.pdmOut = reinterpret_cast<DEVMODEW*>(in.data());
  header_.cbOut = static_cast<DWORD>(in.size());
  // Mode 0 only reports the size.
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header_)), LONG{sizeof(THDEVMODE)});
  EXPECT_EQ(in, std::vector<BYTE>(sizeof(THDEVMODE), 0));
  header_.fMode = DM_COPY;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header_)), 1);
  ASSERT_TRUE(CheckDevMode(reinterpret_cast<const THDEVMODE*>(in.data())));
  header_.cbOut = 600;  // too small for the record: nothing written, and said so
  std::vector<BYTE> small(600, 0);
  header_.pdmOut = reinterpret_cast<DEVMODEW*>(small.data());
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header_)), -1);
  EXPECT_EQ(small, std::vector<BYTE>(600, 0));

  // A device mode in application mode 3 opens on the settings.
  reinterpret_cast<THDEVMODE*>(in.data())->dmAppMode = 3;
  Open(printer, DM_COPY | DM_MODIFY | DM_NOPERMISSION, reinterpret_cast<const DEVMODEW*>(in.data()));
  EXPECT_EQ(sheet_.start, FakeSheet::kTreeHandle);
  EXPECT_FALSE(sheet_.tree->Flags & CPSUIF_UPDATE_PERMISSION);
  // Without permission the callback changes nothing.
  EXPECT_EQ(sheet_.Set(IL_ID_WIDTH, 9999), CPSUICB_ACTION_NONE);
  EXPECT_EQ(sheet_.Item(IL_ID_WIDTH)->Sel, 9999);
  sheet_.Close(CPSUI_CANCEL);
}

TEST_F(DocumentSheet, BadHeadersAndPrintersAreRefused) {
  HANDLE printer = AddPrinter("LBX203");
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, 0), -1);
  FakeSheet sheet;
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = sizeof header + 4;
  header.hPrinter = printer;
  EXPECT_EQ(sheet.Init(DrvDocumentPropertySheets, &header), -1);
  EXPECT_EQ(sheet.Init(DrvDocumentPropertySheets, static_cast<DOCUMENTPROPERTYHEADER*>(nullptr)), -1);
  header.cbSize = sizeof header;
  header.hPrinter = reinterpret_cast<HANDLE>(0x5555);
  EXPECT_EQ(sheet.Init(DrvDocumentPropertySheets, &header), -1);
  header.hPrinter = printer;
  sheet.failPages = true;  // the About page cannot be added: nothing is kept
  EXPECT_EQ(sheet.Init(DrvDocumentPropertySheets, &header), -1);
  // A device mode of an odd size is folded as far as it goes.
  std::vector<BYTE> odd(300, 0);
  auto* dm = reinterpret_cast<DEVMODEW*>(odd.data());
  dm->dmSize = 188;
  dm->dmDriverExtra = 112;
  dm->dmSpecVersion = 0x0320;
  dm->dmFields = DM_COPIES;
  dm->dmCopies = 3;
  Open(printer, DM_COPY | DM_MODIFY, dm);
  EXPECT_EQ(sheet_.Item(IL_ID_COPIES)->Sel, 3);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_Quantity), 3);
}

TEST_F(DocumentSheet, StockListIsRebuiltInPlace) {
  HANDLE printer = AddPrinter("LBX203");
  Open(printer);
  UIData* ui = sheet_.Data();
  const POPTTYPE type = ui->stockType;
  const LONG first = ui->stockFirstParam;
  ASSERT_NE(type, nullptr);
  const LONG before = type->Count;
  FormTable& papers = ui->dlgData.papers;
  ASSERT_TRUE(FormRealloc(&papers, papers.paperCount + 1));
  std::strcpy(papers.papers[papers.paperCount - 1].name, "Added stock");
  EXPECT_EQ(FillUiForms(&ui->dlgData, &ui->list), type);
  EXPECT_EQ(type->Count, before + 1);
  EXPECT_EQ(ui->stockFirstParam, first);
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK).back(), "Added stock");
  EXPECT_TRUE(sheet_.Item(IL_ID_STOCK)->Flags & OPTIF_CHANGED);
  // A list that just fits after its first parameter is rebuilt, one that does not stays.
  const LONG room = ui->list.paramCapacity - first;
  ASSERT_TRUE(FormRealloc(&papers, room - 1));  // with the user-defined size: exactly `room`
  EXPECT_EQ(FillUiForms(&ui->dlgData, &ui->list), type);
  EXPECT_EQ(type->Count, room);
  ASSERT_TRUE(FormRealloc(&papers, room));
  EXPECT_EQ(FillUiForms(&ui->dlgData, &ui->list), type);
  EXPECT_EQ(type->Count, room);
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK).front(), "User defined");
  sheet_.Close(CPSUI_CANCEL);
}


// Deleting an earlier stock keeps the document on its stock; the papers are saved on destruction.
TEST_F(DocumentSheet, StocksDialogKeepsTheChosenStockAndSavesThePapers) {
  HANDLE printer = AddPrinter("LBX203");
  Open(printer);
  sheet_.Set(IL_ID_STOCK, 3);
  const std::string chosen = sheet_.Entries(IL_ID_STOCK)[3];
  const std::string earlier = sheet_.Entries(IL_ID_STOCK)[1];
  const size_t before = sheet_.Entries(IL_ID_STOCK).size();
  tu::ui::Script script;
  script.On(IDD_STOCKS).SelectText(IDC_STOCK_LIST, earlier).Click(IDC_STOCK_DELETE).Click(IDOK);
  {
    tu::ui::ScopedDriver driver(script);
    EXPECT_EQ(sheet_.Push(IL_ID_STOCKS), CPSUICB_ACTION_REINIT_ITEMS);
  }
  ExpectClean(script);
  ASSERT_EQ(sheet_.Entries(IL_ID_STOCK).size(), before - 1);
  POPTITEM stock = sheet_.Item(IL_ID_STOCK);
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK)[static_cast<size_t>(stock->Sel)], chosen);
  sheet_.Close(CPSUI_OK);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out_.data());
  EXPECT_EQ(Utf8(std::u16string(dm->dmFormName)), chosen);
  std::ifstream saved(folder_ / "LBX203.PPR");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_EQ(text.str().find("Name=" + earlier), std::string::npos);
  EXPECT_NE(text.str().find("Name=" + chosen), std::string::npos);
}

}  // namespace
