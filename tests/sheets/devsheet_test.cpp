// The printer property sheet through its export, and its Device page: the pages it adds, the
// per-printer values it stores on OK (and only then, and only with permission), the page's
// buttons.
#include <gtest/gtest.h>

#include <string>

#include "database/readers/params.h"
#include "dialogs/plumbing/plumbing.h"
#include "sheets/devpage.h"
#include "sheets/docsheet.h"
#include "sheets/fake_sheet.h"
#include "sheets/sheet_test_util.h"

namespace {

using namespace sheet_test;
using tu::ui::Script;
using tu::ui::ScopedDriver;

// Open rebuilds the header each time, so a test can open the sheet twice; the header points into
// name_, which therefore has to outlive every use of the sheet.
class DeviceSheet : public SheetFixture {
 protected:
  void Open(HANDLE printer, WORD flags = 0) {
    header_ = DEVICEPROPERTYHEADER{};
    header_.cbSize = sizeof header_;
    header_.Flags = flags;
    header_.hPrinter = printer;
    header_.pszPrinterName = name_.data();
    // Init returns 1 when the export has added its pages.
    ASSERT_EQ(sheet_.Init(DrvDevicePropertySheets, &header_), 1);
  }
  std::u16string name_ = u"Labels";
  DEVICEPROPERTYHEADER header_{};
  FakeSheet sheet_;
};

TEST_F(DeviceSheet, AddsTheDevicePageAndStartsOnAbout) {
  HANDLE printer = AddPrinter("LBX203");
  Open(printer);
  // Two pages are added: the device page, which carries the block, and the About page.
  ASSERT_EQ(sheet_.pages.size(), 2u);
  EXPECT_EQ(sheet_.pages[0].templateId, IDD_DEVICE_PAGE);
  EXPECT_EQ(sheet_.pages[0].title, u"Device Settings");
  EXPECT_EQ(sheet_.pages[0].page.pfnDlgProc, PrnDialog);
  EXPECT_EQ(sheet_.pages[0].page.dwFlags, static_cast<DWORD>(PSP_USETITLE));
  EXPECT_EQ(sheet_.pages[1].templateId, IDD_ABOUT);
  EXPECT_EQ(sheet_.pages[1].page.pfnDlgProc, AboutDialog);
  // The start page is compared with the fake's handle base plus 2.
  EXPECT_EQ(sheet_.start, FakeSheet::kPageHandle + 2);
  // The device page's lParam carries the block that PrnDialog and OK work on, stamped with its
  // signature.
  const auto* data = reinterpret_cast<const DlgData*>(sheet_.pages[0].page.lParam);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->signature, DLGDATA_SIGNATURE);
  sheet_.Close(CPSUI_CANCEL);
  // Cancel stores nothing.
  EXPECT_FALSE(StoredDword(printer, "PageWidth").has_value());
}

TEST_F(DeviceSheet, OkStoresEveryDeviceParameterAndSlotOnlyWithPermission) {
  HANDLE printer = AddPrinter("LBX203");
  // Without permission, OK stores nothing, even after the width has been changed.
  Open(printer, DPS_NOPERMISSION);
  sheet_.Data()->dlgData.width = 777;
  sheet_.Close(CPSUI_OK);
  EXPECT_FALSE(StoredDword(printer, "PageWidth").has_value());

  Open(printer);
  // Taken again after the second Open, since Init has set the sheet up anew.
  DlgData& data = sheet_.Data()->dlgData;
  data.width = 777;
  datSetDevLong(&data.dm, 310, 1);  // SensorType, as a dialog of the page would
  std::strcpy(data.dm.dmSlotFiles[0], "RETAIL");
  sheet_.Close(CPSUI_OK);
  // OK writes every device parameter from DEV_FIRST to DEV_LAST, not only the ones changed.
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id)
    EXPECT_TRUE(StoredDword(printer, ParamName(id)).has_value()) << ParamName(id);
  EXPECT_EQ(StoredDword(printer, "PageWidth"), 777);
  EXPECT_EQ(StoredDword(printer, "SensorType"), 1);
  for (int slot = 0; slot < 4; ++slot) {
    std::u16string key = u"Slot" + std::u16string(1, static_cast<char16_t>(u'0' + slot));
    WCHAR text[64] = {};
    DWORD type = 0, needed = 0;
    // The size passed is in bytes (128 here), and a result of 0 means success.
    ASSERT_EQ(GetPrinterDataW(printer, key.data(), &type, reinterpret_cast<LPBYTE>(text), sizeof text, &needed), 0u)
        << slot;
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // Slot 0 holds the name set above; the other three slots are stored as empty strings.
    EXPECT_EQ(Utf8(text), slot == 0 ? "RETAIL" : "");
  }
}

TEST_F(DeviceSheet, BadHeadersAndPrintersAreRefused) {
  HANDLE printer = AddPrinter("LBX203");
  FakeSheet sheet;
  // Each refusal returns -1: a null header, a cbSize one byte short, a handle of no printer, and a
  // sheet whose page adding fails.
  EXPECT_EQ(DrvDevicePropertySheets(nullptr, 0), -1);
  DEVICEPROPERTYHEADER header{};
  header.cbSize = sizeof header - 1;
  header.hPrinter = printer;
  EXPECT_EQ(sheet.Init(DrvDevicePropertySheets, &header), -1);
  header.cbSize = sizeof header;
  header.hPrinter = reinterpret_cast<HANDLE>(0x7777);
  EXPECT_EQ(sheet.Init(DrvDevicePropertySheets, &header), -1);
  header.hPrinter = printer;
  sheet.failPages = true;
  EXPECT_EQ(sheet.Init(DrvDevicePropertySheets, &header), -1);
}

// ---- The Device page ----

class DevicePage : public SheetFixture {};

// The page run as a dialog of its own, its description carrying the block.
INT_PTR RunPage(DlgData* data) {
  // The page is run as a plain dialog but given a PROPSHEETPAGEW, as a property sheet would pass
  // one, whose lParam carries the block.
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.lParam = reinterpret_cast<LPARAM>(data);
  return DIALOGBOXPARAM(nullptr, IDD_DEVICE_PAGE, nullptr, PrnDialog, reinterpret_cast<LPARAM>(&page));
}

TEST_F(DevicePage, ShowsTheTipAndOpensSettingsAndAbout) {
  // The model has no barcode fonts, so its barcode button is disabled.
  HANDLE printer = AddPrinter("PMX600");  // no barcode fonts
  Block block(printer);
  Script script;
  script.On(IDD_DEVICE_PAGE)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Utf8(Control(dialog, IDC_DP_TIP).text),
                  "Tip: use File|\"Document defaults\" command in the printer folder to set default document options "
                  "(orientation, copies...).");
        EXPECT_FALSE(Control(dialog, IDC_DP_BARCODES).enabled);
        EXPECT_TRUE(Control(dialog, IDC_DP_SETTINGS).enabled);
      })
      .Click(IDC_DP_SETTINGS)
      .On(IDD_GLOBAL)
      .Click(IDC_GD_FONTS_VECTOR)
      .Click(IDOK)
      .On(IDD_DEVICE_PAGE)
      .Click(IDC_DP_ABOUT)
      .On(IDD_ABOUT)
      .Inspect([](HWND dialog) { EXPECT_TRUE(Control(dialog, IDOK).visible); })
      .Click(IDOK)
      .On(IDD_DEVICE_PAGE)
      .Escape();
  {
    ScopedDriver driver(script);
    EXPECT_EQ(RunPage(&block.data), 0);
  }
  ExpectClean(script);
  EXPECT_EQ(StoredDword(printer, "UseVectorFonts"), 1);
  // Opening About from the device page leaves this flag set.
  EXPECT_TRUE(bAboutPropertyPage);
}

// With a null block, or one whose signature is wrong, the page ends at once with 0, so the empty
// script has nothing to drive.
TEST_F(DevicePage, WithoutBlockTheDialogEnds) {
  Script script;
  {
    ScopedDriver driver(script);
    EXPECT_EQ(RunPage(nullptr), 0);
    DlgData bad{};
    bad.signature = DLGDATA_SIGNATURE + 1;
    EXPECT_EQ(RunPage(&bad), 0);
  }
  ExpectClean(script);
}

}  // namespace
