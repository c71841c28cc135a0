// The document property sheet through its export: the option tree it builds for a printer, the
// user's changes through the sheet's own callback, the limits and marks of the dimensions, the
// stock choice, and the device mode written when the sheet closes.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <tuple>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "devmode/convert.h"
#include "dialogs/stocks/stocks.h"
#include "sheets/devpage.h"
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
  EXPECT_EQ(Param(out_, 311), 60);  // GapLen: 60 tenths, shown as 24 hundredths of an inch and left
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

// ---- Mends: what the sheet stores is what the user chose ----

namespace {

using namespace sheet_test;

class DocumentSheetKeeps : public DocumentSheet {
 protected:
  // A printer of the sheets' own fixtures, its files copied into the test's folder.
  HANDLE AddFixture(const std::string& model) {
    const std::filesystem::path from = THERMALUI_FIXTURES_DIR "/sheets";
    for (const char* ext : {".DAT", ".PP0"})
      std::filesystem::copy_file(from / (model + ext), folder_ / (model + ext),
                                 std::filesystem::copy_options::overwrite_existing);
    SpoolerPrinterConfig p = entry_test::SamplePrinter("LBX203");
    p.name = model;
    p.dataFile = ZPath((folder_ / (model + ".DAT")).string());
    entry_test::AddPrinter(p);
    std::u16string n = Wide(model);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, nullptr));
    handles_.push_back(h);
    return h;
  }
  // Default stocks of a variant written here: (name, width, height, darkness) each.
  void WriteStocks(const std::string& model, const std::vector<std::tuple<std::string, int, int, int>>& stocks) {
    std::ofstream out(folder_ / (model + ".PP0"), std::ios::trunc);
    out << "[PaperKinds]\nKIND0=Labels,die-cut labels,0\n";
    for (size_t i = 0; i < stocks.size(); ++i) {
      const auto& [name, width, height, darkness] = stocks[i];
      out << "\n[PAPER" << i << "]\nName=" << name << "\nID=" << i + 1 << "\nKind=0\nDarkness=" << darkness
          << "\nSpeed=4\nSensor=0\nUnit=0\nWidth=" << width << "\nHeight=" << height
          << "\nGap=30\nMark=0\nLeftMargin=0\nTopMargin=0\nPrintWidth=" << width << "\nPrintHeight=" << height
          << "\nFlags=0\n";
    }
  }
  const THDEVMODE* Out() const { return reinterpret_cast<const THDEVMODE*>(out_.data()); }
  LONG PushStocks(tu::ui::Script& script) {
    tu::ui::ScopedDriver driver(script);
    return sheet_.Push(IL_ID_STOCKS);
  }
};

// A banner printer whose every label is longer than the public paper length holds.
TEST_F(DocumentSheetKeeps, HeightsAboveThePublicFieldRoundTrip) {
  HANDLE printer = AddFixture("TALL");
  Open(printer);
  EXPECT_EQ(sheet_.Item(IL_ID_HEIGHT)->Sel, 40000);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_PageHeight), 40000);
  EXPECT_EQ(datDevLong(Out(), P_PageHeight), 40000);
  EXPECT_EQ(Out()->dmPublic.dmPaperLength, 32767);  // the public field shows what it can

  // Read back, the stock of 45000 chosen, and the stocks dialog's Change on it.
  const std::vector<BYTE> in = out_;
  Open(printer, DM_COPY | DM_MODIFY, reinterpret_cast<const DEVMODEW*>(in.data()));
  EXPECT_EQ(sheet_.Item(IL_ID_HEIGHT)->Sel, 40000);
  sheet_.Set(IL_ID_STOCK, 1);
  EXPECT_EQ(sheet_.Item(IL_ID_HEIGHT)->Sel, 45000);
  tu::ui::Script script;
  script.On(IDD_STOCKS)
      .SelectText(IDC_STOCK_LIST, "Banner 150 x 4500")
      .Click(IDC_STOCK_CHANGE)
      .On(IDD_STOCK_DEFINE)
      .Click(IDOK)
      .On(IDD_STOCKS)
      .Click(IDOK);
  EXPECT_EQ(PushStocks(script), CPSUICB_ACTION_REINIT_ITEMS);
  ExpectClean(script);
  EXPECT_EQ(sheet_.Data()->dlgData.papers.papers[0].height, 45000);
  EXPECT_EQ(sheet_.Item(IL_ID_HEIGHT)->Sel, 45000);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(datDevLong(Out(), P_PageHeight), 45000);
  EXPECT_EQ(Utf8(std::u16string(Out()->dmPublic.dmFormName)), "Banner 150 x 4500");
}

// The stocks dialog edits in place and keeps its edits however it closes: the sheet's list
// follows, keeps the document's stock (renamed or not) and the size typed for the user-defined one.
TEST_F(DocumentSheetKeeps, StockListFollowsTheStocksDialog) {
  HANDLE printer = AddPrinter("LBX203");
  struct Case {
    const char* what;
    LONG stock;                                  // the document's stock before
    std::function<void(tu::ui::Script&, const std::vector<std::string>&)> steps;
    size_t fewer;                                // entries of the list fewer after
    std::string chosen;                          // the document's stock after ("" = as before)
    LONG width;                                  // the width shown after (0 = the stock's)
  };
  const Case cases[] = {
      {"delete, then Escape", 3,
       [](tu::ui::Script& s, const std::vector<std::string>& e) {
         s.On(IDD_STOCKS).SelectText(IDC_STOCK_LIST, e[1]).Click(IDC_STOCK_DELETE).Escape();
       },
       1, "", 0},
      {"rename the chosen stock", 3,
       [](tu::ui::Script& s, const std::vector<std::string>& e) {
         s.On(IDD_STOCKS).SelectText(IDC_STOCK_LIST, e[3]).Click(IDC_STOCK_CHANGE);
         s.On(IDD_STOCK_DEFINE).Type(IDC_STOCK_NAME, "Renamed stock").Click(IDOK).On(IDD_STOCKS).Click(IDOK);
       },
       0, "Renamed stock", 0},
      {"typed size, then OK", 0, [](tu::ui::Script& s, const std::vector<std::string>&) { s.On(IDD_STOCKS).Click(IDOK); },
       0, "User defined", 777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(printer);
    sheet_.Set(IL_ID_STOCK, c.stock);
    if (c.stock == 0) sheet_.Set(IL_ID_WIDTH, 777);
    const std::vector<std::string> before = sheet_.Entries(IL_ID_STOCK);
    tu::ui::Script script;
    c.steps(script, before);
    EXPECT_EQ(PushStocks(script), CPSUICB_ACTION_REINIT_ITEMS);
    ExpectClean(script);
    const std::vector<std::string> after = sheet_.Entries(IL_ID_STOCK);
    ASSERT_EQ(after.size(), before.size() - c.fewer);
    POPTITEM stock = sheet_.Item(IL_ID_STOCK);
    const std::string chosen = c.chosen.empty() ? before[static_cast<size_t>(c.stock)] : c.chosen;
    EXPECT_EQ(after[static_cast<size_t>(stock->Sel)], chosen);
    const UIData* ui = sheet_.Data();
    const LONG width = c.width != 0 ? c.width : ui->dlgData.papers.papers[stock->Sel - 1].width;
    EXPECT_EQ(sheet_.Item(IL_ID_WIDTH)->Sel, width);
    sheet_.Close(CPSUI_OK);
    EXPECT_EQ(Utf8(std::u16string(Out()->dmPublic.dmFormName)), chosen);
    EXPECT_EQ(Param(out_, P_PageWidth), width);
  }
  // The stocks are saved even when the sheet is cancelled; a dialog that changed nothing saves none.
  std::filesystem::remove(folder_ / "LBX203.PPR");
  Open(printer);
  tu::ui::Script untouched;
  untouched.On(IDD_STOCKS).Escape();
  PushStocks(untouched);
  sheet_.Close(CPSUI_CANCEL);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "LBX203.PPR"));
  Open(printer);
  const std::string gone = sheet_.Entries(IL_ID_STOCK)[1];
  tu::ui::Script deleting;
  deleting.On(IDD_STOCKS).SelectText(IDC_STOCK_LIST, gone).Click(IDC_STOCK_DELETE).Escape();
  PushStocks(deleting);
  ExpectClean(deleting);
  sheet_.Close(CPSUI_CANCEL);
  std::ifstream saved(folder_ / "LBX203.PPR");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("[PAPER0]"), std::string::npos);
  EXPECT_EQ(text.str().find("Name=" + gone), std::string::npos);
}

// Values the printer's lists do not name stay when the user leaves the list alone, and every value
// a long list names is offered.
TEST_F(DocumentSheetKeeps, SpeedAndDarknessOutsideTheListsStay) {
  HANDLE printer = AddVariant("LBX203", "LISTS",
                              {{"SpeedLimits", "2,3,4,6"}, {"DarknessLimits", "0..100"}, {"Speed", "5"}, {"Darkness", "80"}});
  Open(printer);
  EXPECT_EQ(sheet_.Entries(IL_ID_DARKNESS).size(), 101u);
  EXPECT_EQ(sheet_.Item(IL_ID_DARKNESS)->Sel, 80);
  EXPECT_EQ(sheet_.Item(IL_ID_SPEED)->Sel, -1);  // 5 is not offered: no entry shows
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_Speed), 5);
  EXPECT_EQ(Param(out_, P_Darkness), 80);
  Open(printer);
  sheet_.Set(IL_ID_SPEED, 3);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_Speed), 6);
}

// Units: a size shown in inches and left alone reads back as it was; the largest width the inch
// range offers is the printer's maximum.
TEST_F(DocumentSheetKeeps, InchesDoNotDrift) {
  HANDLE printer = AddVariant("LBX203", "INCHES", {{"UnitMM", "0"}, {"PageWidth", "890"}, {"PageHeight", "360"}});
  Open(printer);
  EXPECT_EQ(sheet_.Item(IL_ID_UNIT)->Sel, IL_UNIT_INCH);
  sheet_.Set(IL_ID_UNIT, IL_UNIT_METRIC);
  sheet_.Set(IL_ID_UNIT, IL_UNIT_INCH);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_PageWidth), 890);
  EXPECT_EQ(Param(out_, P_PageHeight), 360);

  HANDLE wide = AddPrinter("PMX600");  // MaxWidth 1056
  Open(wide);
  sheet_.Set(IL_ID_UNIT, IL_UNIT_INCH);
  const LONG widest = static_cast<LONG>(sheet_.Item(IL_ID_WIDTH)->pOptType->pOptParam[1].lParam);
  sheet_.Set(IL_ID_WIDTH, widest);
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_PageWidth), 1056);
}

// Sheets of printers without an About page, with many stocks, and stocks and limits out of the
// ordinary.
TEST_F(DocumentSheetKeeps, OddDatabasesStillOpen) {
  for (const char* about : {"0", "999"}) {
    SCOPED_TRACE(std::string("AboutDlg=") + about);
    HANDLE printer = AddVariant("LBX203", std::string("ABOUT") + about, {{"AboutDlg", about}});
    Open(printer);
    EXPECT_TRUE(sheet_.pages.empty());
    EXPECT_EQ(sheet_.start, FakeSheet::kTreeHandle);
    sheet_.Close(CPSUI_OK);
    FakeSheet device;
    std::u16string name = u"About";
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    ASSERT_EQ(device.Init(DrvDevicePropertySheets, &header), 1);
    ASSERT_EQ(device.pages.size(), 1u);
    EXPECT_EQ(device.pages[0].templateId, IDD_DEVICE_PAGE);
    EXPECT_EQ(device.start, FakeSheet::kPageHandle + 1);
    device.Close(CPSUI_CANCEL);
  }

  HANDLE many = AddVariant("LBX203", "MANY", {});
  std::vector<std::tuple<std::string, int, int, int>> stocks;
  for (int i = 0; i < 110; ++i) stocks.emplace_back("Stock " + std::to_string(i), 500 + i, 300, 15);
  WriteStocks("MANY", stocks);
  Open(many);
  ASSERT_NE(sheet_.Item(IL_ID_STOCK), nullptr);
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK).size(), 111u);
  EXPECT_EQ(sheet_.Entries(IL_ID_STOCK).back(), "Stock 109");
  sheet_.Close(CPSUI_CANCEL);
}

TEST_F(DocumentSheetKeeps, SmallerMends) {
  // Darkness 0..30; stock 2 is zero wide and has a darkness the list lacks; no MaxCopies.
  HANDLE printer = AddVariant("LBX203", "ODDSTOCK", {{"MaxCopies", ""}});
  WriteStocks("ODDSTOCK", {{"Plain", 1016, 1524, 15}, {"Zero wide", 0, 500, 50}});
  Open(printer);
  POPTITEM width = sheet_.Item(IL_ID_WIDTH), darkness = sheet_.Item(IL_ID_DARKNESS);
  const OPTPARAM& copies = sheet_.Item(IL_ID_COPIES)->pOptType->pOptParam[1];
  EXPECT_EQ(copies.IconID, 1u);
  EXPECT_EQ(copies.lParam, 1);  // never the empty range 1..0
  struct Step {
    const char* what;
    std::function<void()> act;
    bool widthDisabled, widthMarked, darknessDisabled;
    LONG widthShown;
  };
  const Step steps[] = {
      {"a stock", [&] { sheet_.Set(IL_ID_STOCK, 1); }, true, false, true, 1016},
      {"user defined", [&] { sheet_.Set(IL_ID_STOCK, 0); }, false, false, false, -1},
      {"a zero-wide stock", [&] { sheet_.Set(IL_ID_STOCK, 2); }, true, true, true, 100},
      {"undo", [&] {
         POPTITEM stock = sheet_.Item(IL_ID_STOCK);
         const LONG old = stock->Sel;
         stock->Sel = 0;  // the sheet restored the items
         sheet_.Call(CPSUICB_REASON_ITEMS_REVERTED, stock, old);
       }, false, false, false, -1},
      {"the zero-wide stock again", [&] { sheet_.Set(IL_ID_STOCK, 2); }, true, true, true, 100},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    EXPECT_EQ((width->Flags & OPTIF_DISABLED) != 0, s.widthDisabled);
    EXPECT_EQ((width->Flags & OPTIF_OVERLAY_STOP_ICON) != 0, s.widthMarked);
    EXPECT_EQ((darkness->Flags & OPTIF_DISABLED) != 0, s.darknessDisabled);
    if (s.widthShown >= 0) {
      EXPECT_EQ(width->Sel, s.widthShown);
    }
  }
  sheet_.Close(CPSUI_OK);
  EXPECT_EQ(Param(out_, P_PageWidth), 100);  // held to MinWidth, not 0
  EXPECT_EQ(Param(out_, P_Quantity), 1);
}

}  // namespace
