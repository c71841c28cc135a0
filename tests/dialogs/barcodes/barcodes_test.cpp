// The barcode fonts dialogs as a user meets them: the list and the definition dialog opened through
// BarcodeDlg on copies of the sample printers, driven by the scripted driver, with the fonts file
// they write read back by the database readers and by the next load of the printer's data record.
#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/script_expect.h"
#include "database/readers/bcread.h"
#include "database/readers/params.h"
#include "database/store/ini.h"
#include "devmode/defaults.h"
#include "dialogs/barcodes/barcodes.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "support/files.h"
#include "support/winpath.h"

namespace {

namespace fs = std::filesystem;
using tu::ui::ControlView;
using tu::ui::Script;
using tu::ui::ScopedDriver;

// The sample printers used by the round-trip test; AddSample copies each one's .DAT data file and
// .BA0 default fonts from samples/printers.
const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
// The whole fonts file the module writes once no fonts are left: a [NULL] section with CR LF line
// ends and no BARFONT sections.
constexpr char kOnlyNull[] = "[NULL]\r\nID=1\r\n";

using tu::test::ReadFileBytes;
using tu::test::WriteFileBytes;

// The script driver reports control texts as UTF-16; every check here compares UTF-8 strings.
std::string Utf8(const std::u16string& s) { return tu::ui::ToUtf8(s); }

// A control the driver cannot find fails the test, with its id attached, and yields a default
// view.
ControlView View(HWND dialog, int id) {
  ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << id;
  return view;
}
std::string Text(HWND dialog, int id) { return Utf8(View(dialog, id).text); }
std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> out;
  for (const auto& item : View(dialog, id).items) out.push_back(Utf8(item.text));
  return out;
}
// A selection of -1 (nothing chosen) gives an empty string rather than indexing the item list.
std::string Selected(HWND dialog, int id) {
  const ControlView v = View(dialog, id);
  return v.selection >= 0 ? Utf8(v.items[static_cast<size_t>(v.selection)].text) : std::string();
}

// The fonts of a fonts file as the readers see them.
struct Fonts {
  // Parallel to form: entry i of each describes the same font, in the file's order.
  std::vector<FontInfo> info;
  std::vector<BarFontDialog> form;
};
Fonts ReadFonts(const std::string& dataFile) {
  // The ini buffer is cleared before and after, so this read and any later read or load start from
  // the file as it is on disk.
  ClearIniBuffer();
  Fonts f;
  // The first call, with no arrays, only counts the fonts; the second fills arrays of that size
  // and must report the same count.
  const LONG n = ReadBarFonts(dataFile.c_str(), nullptr, nullptr, nullptr);
  f.info.resize(static_cast<size_t>(n));
  f.form.resize(static_cast<size_t>(n));
  EXPECT_EQ(ReadBarFonts(dataFile.c_str(), f.info.data(), nullptr, f.form.data(), n), n);
  ClearIniBuffer();
  return f;
}

// A tenth of a millimetre is 1/254 inch, so tenths × dpi / 254, rounded half up, gives dots.
// Example: 250 tenths at 203 dpi is 199.8, plus 0.5 gives 200.3, which truncates to 200.
LONG Dots(LONG tenths, LONG dpi) { return static_cast<LONG>(tenths * 0.003937007874015748 * dpi + 0.5); }

// Each test starts from an empty spooler store, its own temporary folder and an attached module,
// and leaves them as it found them.
class Barcodes : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Printers registered by earlier tests would otherwise still be there when a test adds one of
    // the same name.
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    // The module only needs some distinct instance handle, so the address of instanceTag serves;
    // TearDown detaches with the same value.
    DllInitialize(reinterpret_cast<HINSTANCE>(&instanceTag), DLL_PROCESS_ATTACH, nullptr);
    // One folder per test, named after it, so the files one test writes are never read by another.
    dir_ = fs::path(testing::TempDir()) /
           ("barcodes_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Anything a failed earlier run left behind is removed before the folder is made again.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    PlatformSetUserProfilePath((dir_ / "win.ini").string().c_str());  // "," is the separator
  }
  void TearDown() override {
    // The reverse of SetUp: buffered ini contents go first, then the module is detached and the
    // profile path reset before the folder is deleted.
    ClearIniBuffer();
    DllInitialize(reinterpret_cast<HINSTANCE>(&instanceTag), DLL_PROCESS_DETACH, nullptr);
    PlatformSetUserProfilePath(nullptr);
    fs::remove_all(dir_);
  }

  // A printer named after the model whose data file (and default fonts) are copies of the sample's
  // in this test's folder. The data file's path as the module sees it.
  std::string AddSample(const std::string& model) {
    // The fonts file the dialog writes is named after the data file in the same folder, so both
    // sample files are copied next to each other here.
    const fs::path samples = fs::path(THERMALUI_SOURCE_DIR) / "samples/printers";
    fs::copy_file(samples / (model + ".DAT"), dir_ / (model + ".DAT"));
    fs::copy_file(samples / (model + ".BA0"), dir_ / (model + ".BA0"));
    return AddPrinter(model, dir_ / (model + ".DAT"));
  }
  // Registers a printer whose data file is dataFile. The returned path is the Windows form the
  // spooler stores, which is what ReadFonts must be given.
  std::string AddPrinter(const std::string& name, const fs::path& dataFile) {
    SpoolerPrinterConfig p;
    p.name = name;
    p.driverName = "Thermal " + name;
    p.driverPath = tu::test::WinPath(fs::path(THERMALUI_BINARY_DIR) / "lib/libthermalui-render.so");
    p.dataFile = tu::test::WinPath(dataFile);
    p.helpFile = "Z:\\help\\THLABEL.HLP";
    std::string error;
    EXPECT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    return p.dataFile;
  }

  // The dialog data block of an open printer, as the property sheet hands it to the dialogs.
  class Block {
   public:
    // withTables: the record as the printing side loads it, with its fonts and barcode fonts.
    explicit Block(const std::string& printer, DWORD withTables = 0) {
      std::u16string name(printer.begin(), printer.end());
      // The printer name is widened byte by byte, which is enough for the plain ASCII names these
      // tests use.
      EXPECT_TRUE(OpenPrinterW(name.data(), &data.hPrinter, nullptr)) << printer;
      data.signature = DLGDATA_SIGNATURE;
      // The flag is passed through to LoadDataFile; a nonzero value asks for the fonts and barcode
      // fonts as well.
      data.record = LoadDataFile(data.hPrinter, withTables);
      // Without a loaded record the private part stays zeroed and only the public size is set.
      if (data.record != nullptr)
        SetDefaultTHDEVMODE(&data.dm, name.c_str(), data.record, data.hPrinter, hModule);
      else
        data.dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
      // Set after the defaults, so it overrides whatever SetDefaultTHDEVMODE chose for P_UnitMM.
      datSetDevLong(&data.dm, P_UnitMM, 1);
    }
    ~Block() {
      UnmapPrinter(data.record);
      // The printer is closed only if OpenPrinterW gave a handle.
      if (data.hPrinter != nullptr) ClosePrinter(data.hPrinter);
    }
    // The vertical resolution the dialog converts heights with; Dots in the checks must use the
    // same value.
    LONG Vdpi() const { return datDevLong(&data.dm, P_VDPI); }
    // Value-initialised, so every field the constructor does not set starts at zero.
    DlgData data{};
  };

  // Runs the barcode fonts dialog with the script; every step must have run and nothing be left
  // open.
  static INT_PTR Run(Script& script, DlgData& data) {
    INT_PTR result;
    {
      // The driver is scoped so that it is detached when the dialog returns, before the script is
      // checked for unrun steps.
      ScopedDriver driver(script);
      result = BarcodeDlg(hModule, nullptr, &data);
    }
    EXPECT_TRUE(tu::test::ScriptRanWhole(script));
    return result;
  }

  fs::path dir_;
  // Only its address is used, as the instance handle.
  static inline int instanceTag = 0;
};

// ---- The list ----

TEST_F(Barcodes, ListIsSortedWithDescriptionsHelpAndCancelWritesNothing) {
  // The fonts file written here would be LBX203.BAR next to the copied data file; Cancel must
  // leave it unmade.
  const std::string dataFile = AddSample("LBX203");
  Block block("LBX203");
  // The description heights below depend on this resolution.
  ASSERT_EQ(block.Vdpi(), 203);
  const Fonts defaults = ReadFonts(dataFile);
  ASSERT_EQ(defaults.info.size(), 12u);

  Script script;
  script.On(IDD_BARCODES)
      .Inspect([&](HWND dialog) {
        const ControlView list = View(dialog, IDC_BC_LIST);
        ASSERT_EQ(list.items.size(), 12u);
        for (size_t i = 0; i < list.items.size(); ++i) {
          // The item data names the font in the file's order.
          const auto index = static_cast<size_t>(list.items[i].data);
          ASSERT_LT(index, defaults.info.size());
          EXPECT_EQ(Utf8(list.items[i].text), defaults.info[index].family);
          if (i > 0) {
            EXPECT_LE(lstrcmpiA(Utf8(list.items[i - 1].text).c_str(), Utf8(list.items[i].text).c_str()), 0);
          }
        }
        // The first item is selected on opening, and its description is shown at once.
        EXPECT_EQ(list.selection, 0);
        EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "Codabar library - Barcode CODABAR, Height 10mm, Expansion 2");
        EXPECT_TRUE(View(dialog, IDHELP).visible);
      })
      .SelectText(IDC_BC_LIST, "EAN-13 25 mm")  // 200 dots at 203 dpi: 250 tenths of a millimetre
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "EAN-13 25 mm - Barcode EAN13, Height 25mm, Expansion 2");
      })
      .SelectText(IDC_BC_LIST, "PDF417 compact")
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "PDF417 compact - Barcode PDF417, Height 2, Width 1");
      })
      .SelectText(IDC_BC_LIST, "MaxiCode structured")
      .Inspect([](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "MaxiCode structured - Barcode MAXICODE, Mode 1"); })
      .SelectText(IDC_BC_LIST, "Data Matrix ECC 140")
      .Inspect([](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "Data Matrix ECC 140 - Barcode DATAMATRIX, ECC 140"); })
      .Click(IDHELP)
      .Help(IDC_BC_LIST)
      .Click(IDC_BC_NEW)
      .On(IDD_BARCODE_DEFINE)
      .Click(IDHELP)
      .Click(IDCANCEL)
      .On(IDD_BARCODES)
      .Click(IDC_BC_DELETE)
      .Click(IDCANCEL);
  // Cancel on the list returns IDCANCEL and writes no fonts file.
  EXPECT_EQ(Run(script, block.data), IDCANCEL);
  EXPECT_FALSE(fs::exists(dir_ / "LBX203.BAR"));
  ASSERT_EQ(script.HelpRequests().size(), 3u);
  // The Help button on the list dialog passes context 108 alone.
  EXPECT_EQ(script.HelpRequests()[0].data, 108u);
  // The request on a control carries the dialog's context in the high 16 bits and the control id
  // in the low 16, so 108 × 65536 + IDC_BC_LIST.
  EXPECT_EQ(script.HelpRequests()[1].data, static_cast<ULONG_PTR>(108 * 65536 + IDC_BC_LIST));
  // The definition dialog's Help button passes its own context, 109.
  EXPECT_EQ(script.HelpRequests()[2].data, 109u);
}

// Every barcode type of every sample printer: a font of each defined through the dialog, OK, the
// fonts read back as defined; opened again and confirmed unchanged, the file stays byte for byte
// the same; and the next load of the printer's data record lists them.
TEST_F(Barcodes, EveryTypeOfEverySamplePrinterRoundTrips) {
  // Each model gets its own printer and files in the same test folder, so nothing from one model's
  // run is read by another's.
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const std::string dataFile = AddSample(model);
    const fs::path barFile = dir_ / (std::string(model) + ".BAR");
    const Fonts defaults = ReadFonts(dataFile);

    // The types offered: ids 0 to 47 with a record, in id order.
    std::vector<BarcodeInfo> records(64);
    const std::string posixData = (dir_ / (std::string(model) + ".DAT")).string();
    // ReadBarInfo takes the POSIX path of the data file, passed as a DatSource.
    const LONG count = ReadBarInfo(reinterpret_cast<DatSource>(posixData.c_str()), "Barcodes", records.data(), 64);
    ClearIniBuffer();
    std::vector<BarcodeInfo> types;
    // Keeps the first record for each type id up to BC_MAX_TYPE_ID and drops later duplicates.
    // After the sort, types[k] must be the k-th entry of the dialog's type list, which the Select
    // below relies on.
    for (LONG i = 0; i < count; ++i)
      if (records[i].type <= BC_MAX_TYPE_ID &&
          std::none_of(types.begin(), types.end(), [&](const BarcodeInfo& t) { return t.type == records[i].type; }))
        types.push_back(records[i]);
    std::sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.type < b.type; });
    // The samples are expected to offer at least 13 types, so names reach A10 and later.
    ASSERT_GE(types.size(), 13u);

    Block block(model);
    Script define;
    for (size_t k = 0; k < types.size(); ++k) {
      // The zero padding puts A00 to A09 before A10 in the sorted list, so item k of the list is
      // the k-th new font when the confirm script double-clicks it.
      const std::string name = (k < 10 ? "A0" : "A") + std::to_string(k);
      define.On(IDD_BARCODES).Click(IDC_BC_NEW).On(IDD_BARCODE_DEFINE).Select(IDC_BCD_TYPE, static_cast<int>(k)).Type(IDC_BCD_NAME, name);
      switch (types[k].kind) {
        case BARKIND_LINEAR:
          // The height field is in centimetres with "," as decimal separator, so "1,50" is 150
          // tenths of a millimetre; the check below clamps that into the type's p2 to p3 range.
          define.Type(IDC_BCD_HEIGHT, "1,50");
          // The third rotation button; the check below expects BC_OPT_ROT180 in the saved flags.
          if (types[k].options & BC_OPT_ROT180) define.Click(IDC_BCD_ROT0 + 2);
          break;
        case BARKIND_PDF417:
          // The checks below tie these indexes to stored values: X index 1 gives params[0] + 1 and
          // Y index 2 gives params[2] + 2, so each list starts at that parameter; security index 5
          // is 5.
          define.Select(IDC_BCD_XEXP, 1).Select(IDC_BCD_YEXP, 2).Select(IDC_BCD_SECURITY, 5)
              .Type(IDC_BCD_COLUMNS, "12").Type(IDC_BCD_ROWS, "40");
          break;
        case BARKIND_DATAMATRIX:
          // By the checks below: ECC index 4 is 140, cells index 3 is 21 x 21, cell width index 1
          // is params[0] + 1 with equal height, and format index 2 is format id 3.
          define.Select(IDC_BCD_ECC, 4).Select(IDC_BCD_CELLS, 3).Select(IDC_BCD_CELLWIDTH, 1).Select(IDC_BCD_FORMAT, 2);
          break;
        case BARKIND_MAXICODE:
          define.Click(IDC_BCD_STRUCTURED);
          break;
      }
      define.Click(IDOK);
    }
    define.On(IDD_BARCODES).Click(IDOK);
    ASSERT_EQ(Run(define, block.data), IDOK);

    const Fonts saved = ReadFonts(dataFile);
    // The default fonts keep their place at the front; the new ones follow in the order they were
    // defined.
    ASSERT_EQ(saved.info.size(), defaults.info.size() + types.size());
    for (size_t i = 0; i < defaults.info.size(); ++i) EXPECT_STREQ(saved.info[i].family, defaults.info[i].family);
    for (size_t k = 0; k < types.size(); ++k) {
      SCOPED_TRACE(types[k].type);
      const BarFontDialog& f = saved.form[defaults.info.size() + k];
      EXPECT_EQ(f.id, types[k].type);
      EXPECT_EQ(f.kind, types[k].kind);
      switch (types[k].kind) {
        case BARKIND_LINEAR:
          EXPECT_EQ(f.linear.height, Dots(std::clamp<LONG>(150, types[k].linear.p2, types[k].linear.p3), block.Vdpi()));
          if (types[k].options & BC_OPT_ROT180) {
            EXPECT_TRUE(f.linear.flags & BC_OPT_ROT180);
          }
          break;
        case BARKIND_PDF417:
          EXPECT_EQ(f.pdf417.width, types[k].params[0] + 1);
          EXPECT_EQ(f.pdf417.height, types[k].params[2] + 2);
          EXPECT_EQ(f.pdf417.security, 5);
          EXPECT_EQ(f.pdf417.columns, 12);
          EXPECT_EQ(f.pdf417.rows, 40);
          break;
        case BARKIND_DATAMATRIX:
          EXPECT_EQ(f.datamatrix.ecc, 140);
          EXPECT_EQ(f.datamatrix.columns, 21);
          EXPECT_EQ(f.datamatrix.rows, 21);
          EXPECT_EQ(f.datamatrix.width, types[k].params[0] + 1);
          EXPECT_EQ(f.datamatrix.height, f.datamatrix.width);
          EXPECT_EQ(f.datamatrix.formatId, 3);
          break;
        case BARKIND_MAXICODE:
          EXPECT_EQ(f.maxicode.mode, 1);
          break;
      }
    }
    // Kept to compare with the file written after confirming every font unchanged.
    const std::string first = ReadFileBytes(barFile);

    // Each new font opened with Change and confirmed as it is.
    Script confirm;
    // Double-clicking item k opens it with Change, as the Change button does.
    for (size_t k = 0; k < types.size(); ++k)
      confirm.On(IDD_BARCODES).DoubleClick(IDC_BC_LIST, static_cast<int>(k)).On(IDD_BARCODE_DEFINE).Click(IDOK);
    confirm.On(IDD_BARCODES).Click(IDOK);
    ASSERT_EQ(Run(confirm, block.data), IDOK);
    // Opening and confirming a font without edits must write the same bytes, so no value is
    // rounded or normalised differently on a second pass.
    EXPECT_EQ(ReadFileBytes(barFile), first);

    // The next load of the printer's data record carries them, as barcode fonts and at the end of
    // the font list.
    Block again(model, 1);
    ASSERT_NE(again.data.record, nullptr);
    const ResolutionData& res = again.data.record->resolution;
    ASSERT_EQ(res.barFontCount, static_cast<LONG>(saved.info.size()));
    // The font records of the loaded record, with the barcode fonts as its last barFontCount
    // entries; the loop checks that tail against the saved names.
    const LONG stored = datConstLong(again.data.record, P_NumFonts);  // font records, barcode fonts last
    ASSERT_GE(stored, res.barFontCount);
    for (LONG i = 0; i < res.barFontCount; ++i) {
      EXPECT_EQ(res.barFonts[i].id, saved.form[i].id);
      EXPECT_EQ(res.barFonts[i].kind, saved.form[i].kind);
      EXPECT_STREQ(res.fonts[stored - res.barFontCount + i].family, saved.info[i].family);
    }
  }
}

TEST_F(Barcodes, DeleteAsksNothingRenumbersAndAnEmptyListStaysEmpty) {
  const std::string dataFile = AddSample("TKB300");
  const Fonts defaults = ReadFonts(dataFile);
  Block block("TKB300");
  Script one;
  // Deletes the second font in file order; no confirmation is asked.
  one.On(IDD_BARCODES).SelectText(IDC_BC_LIST, defaults.info[1].family).Click(IDC_BC_DELETE)
      .Inspect([&](HWND dialog) { EXPECT_EQ(View(dialog, IDC_BC_LIST).items.size(), defaults.info.size() - 1); })
      .Click(IDOK);
  ASSERT_EQ(Run(one, block.data), IDOK);
  // Deleting asks nothing: no message box was shown.
  EXPECT_TRUE(one.MessageBoxes().empty());
  const Fonts left = ReadFonts(dataFile);
  ASSERT_EQ(left.info.size(), defaults.info.size() - 1);
  for (size_t i = 0; i < left.info.size(); ++i)
    EXPECT_STREQ(left.info[i].family, defaults.info[i < 1 ? i : i + 1].family);  // stored order, BARFONT0 on

  Script all;
  all.On(IDD_BARCODES);
  // One Delete per remaining font; since the list ends empty, each deletion must leave another
  // font current.
  for (size_t i = 0; i < left.info.size(); ++i) all.Click(IDC_BC_DELETE);
  all.Inspect([](HWND dialog) {
        EXPECT_TRUE(View(dialog, IDC_BC_LIST).items.empty());
        EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "");
      })
      .Click(IDC_BC_DELETE)  // nothing left: does nothing
      .Click(IDC_BC_CHANGE)  // no current font: nothing opens
      .Click(IDOK);
  ASSERT_EQ(Run(all, block.data), IDOK);
  // An emptied list is saved as the file with only the [NULL] section.
  EXPECT_EQ(ReadFileBytes(dir_ / "TKB300.BAR"), kOnlyNull);

  // Not the default fonts: the list the user emptied.
  Script reopen;
  // Reopening shows the empty list the file now holds, not the .BA0 defaults.
  reopen.On(IDD_BARCODES).Inspect([](HWND dialog) { EXPECT_TRUE(View(dialog, IDC_BC_LIST).items.empty()); }).Click(IDCANCEL);
  EXPECT_EQ(Run(reopen, block.data), IDCANCEL);
  Block again("TKB300");
  // The reload without tables still reports no barcode fonts.
  EXPECT_EQ(again.data.record->resolution.barFontCount, 0);
}

TEST_F(Barcodes, NamesMustBeGivenAndUnusedInAnyCase) {
  const std::string dataFile = AddSample("SGW203");
  Block block("SGW203");
  Script script;
  script.On(IDD_BARCODES)
      .Click(IDC_BC_NEW)
      .On(IDD_BARCODE_DEFINE)
      .Type(IDC_BCD_NAME, "   ")
      .Click(IDOK)
      .AnswerMessageBox(IDOK)
      .Type(IDC_BCD_NAME, "MAXICODE  ")  // "MaxiCode" is there already
      .Click(IDOK)
      .AnswerMessageBox(IDOK)
      .Inspect([](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BCD_NAME), "MAXICODE  "); })  // still open
      .Type(IDC_BCD_NAME, "New font  ")
      .Click(IDOK)
      .On(IDD_BARCODES)
      .Inspect([](HWND dialog) { EXPECT_EQ(Selected(dialog, IDC_BC_LIST), "New font"); })
      .SelectText(IDC_BC_LIST, "MaxiCode")
      .Click(IDC_BC_CHANGE)
      .On(IDD_BARCODE_DEFINE)
      .Inspect([](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BCD_NAME), "MaxiCode"); })
      .Type(IDC_BCD_NAME, "maxicode")  // its own name in another case
      .Click(IDOK)
      .On(IDD_BARCODES)
      .Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  ASSERT_EQ(script.MessageBoxes().size(), 2u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Please enter font name");
  EXPECT_EQ(script.MessageBoxes()[1].text, "Font name already used");
  for (const auto& box : script.MessageBoxes()) {
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.type & MB_ICONMASK, static_cast<UINT>(MB_ICONSTOP));
  }
  const Fonts saved = ReadFonts(dataFile);
  // Twelve defaults plus the one new font; the renamed font keeps its place in the file and the
  // new one is last.
  ASSERT_EQ(saved.info.size(), 13u);
  EXPECT_STREQ(saved.info[7].family, "maxicode");
  EXPECT_STREQ(saved.info[12].family, "New font");
}

// ---- The definition dialog ----

TEST_F(Barcodes, FixedRatioMovesToOneTheTypeOffers) {
  // MSI offers only "1 to 2" (ratio kind 2); the font asks for "1 to 3".
  const std::string dataFile = AddSample("LBX203");
  // A fonts file of its own replaces the .BA0 defaults, so the list holds only this font.
  WriteFileBytes(dir_ / "LBX203.BAR",
           "[BARFONT0]\nName=MSI wide\nKind=0\nID=30\nHeight=100\nExpansion=3\nRatio=16974083\nFlags=16\n");
  Block block("LBX203");
  Script script;
  script.On(IDD_BARCODES)
      .DoubleClick(IDC_BC_LIST, 0)
      .On(IDD_BARCODE_DEFINE)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Selected(dialog, IDC_BCD_TYPE), "MSI");
        // The font's "1 to 3" is not offered by MSI, so the offered ratio is checked and the other
        // choices are disabled.
        EXPECT_EQ(View(dialog, IDC_BCD_RATIO12).check, BST_CHECKED);
        EXPECT_FALSE(View(dialog, IDC_BCD_RATIO13).enabled);
        for (int id : {IDC_BCD_BARNARROW, IDC_BCD_BARWIDE, IDC_BCD_SPACENARROW, IDC_BCD_SPACEWIDE})
          EXPECT_FALSE(View(dialog, id).enabled);
        // The four width fields show the fixed ratio and cannot be edited.
        EXPECT_EQ(Text(dialog, IDC_BCD_BARNARROW) + Text(dialog, IDC_BCD_BARWIDE) + Text(dialog, IDC_BCD_SPACENARROW) +
                      Text(dialog, IDC_BCD_SPACEWIDE),
                  "1212");
        EXPECT_EQ(Selected(dialog, IDC_BCD_EXPANSION), "3");
        EXPECT_TRUE(View(dialog, IDC_BCD_HEIGHT).visible);
        EXPECT_FALSE(View(dialog, IDC_BCD_XEXP).visible);
        EXPECT_EQ(Text(dialog, IDC_BCD_UNIT), "cm");
      })
      .Click(IDOK)
      .On(IDD_BARCODES)
      .Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  const Fonts saved = ReadFonts(dataFile);
  ASSERT_EQ(saved.form.size(), 1u);
  // The ratio is saved as moved to 1 to 2, while expansion and height are written back as read.
  EXPECT_EQ(saved.form[0].linear.ratio, BC_RATIO_1_2);
  EXPECT_EQ(saved.form[0].linear.expansion, 3);
  EXPECT_EQ(saved.form[0].linear.height, 100);
}

TEST_F(Barcodes, FreeRatioWidthsAreLimitedAndSpacesFollowBars) {
  // PMX600: I2OF5 (5) has ratio kind 6 and widths 1 to 30.
  const std::string dataFile = AddSample("PMX600");
  Block block("PMX600");
  Script script;
  script.On(IDD_BARCODES)
      .Click(IDC_BC_NEW)
      .On(IDD_BARCODE_DEFINE)
      .SelectText(IDC_BCD_TYPE, "I2OF5")
      .Type(IDC_BCD_NAME, "Free")
      .Inspect([](HWND dialog) {
        // This type offers expansion 1 alone, so the list has one item and is disabled.
        EXPECT_FALSE(View(dialog, IDC_BCD_EXPANSION).enabled);
        EXPECT_EQ(Items(dialog, IDC_BCD_EXPANSION), std::vector<std::string>{"1"});
        EXPECT_FALSE(View(dialog, IDC_BCD_BARNARROW).enabled);
      })
      .Click(IDC_BCD_RATIOOTHER)
      .Inspect([](HWND dialog) {
        EXPECT_TRUE(View(dialog, IDC_BCD_BARNARROW).enabled);
        EXPECT_TRUE(View(dialog, IDC_BCD_BARWIDE).enabled);
        EXPECT_FALSE(View(dialog, IDC_BCD_SPACENARROW).enabled);  // the spaces follow the bars
      })
      .Type(IDC_BCD_BARNARROW, "3")
      .Leave(IDC_BCD_BARNARROW)
      .Type(IDC_BCD_BARWIDE, "9999999999")
      .Leave(IDC_BCD_BARWIDE)
      .Inspect([](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_BCD_SPACENARROW), "3");
        EXPECT_EQ(Text(dialog, IDC_BCD_BARWIDE), "30");
        EXPECT_EQ(Text(dialog, IDC_BCD_SPACEWIDE), "30");
      })
      .Type(IDC_BCD_BARNARROW, "0")
      .Click(IDOK)
      .On(IDD_BARCODES)
      .Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  const Fonts saved = ReadFonts(dataFile);
  const BarFontDialog& f = saved.form.back();
  // Linear type id 5 with the only expansion offered.
  EXPECT_EQ(f.id, 5);
  EXPECT_EQ(f.linear.expansion, 1);
  EXPECT_EQ(static_cast<DWORD>(f.linear.ratio), 0x011E011Eu);  // bar narrow 0 became the minimum 1 on OK
}

TEST_F(Barcodes, TypedHeightIsKeptWithinTheTypeLimits) {
  // LBX203 EAN13: 8 mm to 250 mm; CODE128 (11): 3 mm to 999 mm.
  const std::string dataFile = AddSample("LBX203");
  Block block("LBX203");
  struct Case {
    const char* type;
    const char* typed;
    const char* shown;  // after leaving the field; empty: left as typed
    LONG tenths;        // stored, in tenths of a millimetre
  };
  // Each typed value, clamped on leaving the field into the type's range and shown in centimetres.
  // EAN13: "-5" becomes the minimum 80 tenths, "0,80"; "999" the maximum 2500, "25,00". An empty
  // field stays empty yet stores the minimum, 80. CODE128: "abc" gives its minimum 30, "99999999"
  // its maximum 9990.
  const Case cases[] = {{"EAN13", "-5", "0,80", 80},       {"EAN13", "999", "25,00", 2500},
                        {"EAN13", "2,5", "2,50", 250},      {"EAN13", "", "", 80},
                        {"CODE128", "abc", "0,30", 30},     {"CODE128", "99999999", "99,90", 9990}};
  Script script;
  // Numbers the names H0, H1 and so on, so no two new fonts share a name.
  int n = 0;
  for (const Case& c : cases) {
    script.On(IDD_BARCODES).Click(IDC_BC_NEW).On(IDD_BARCODE_DEFINE).SelectText(IDC_BCD_TYPE, c.type)
        .Type(IDC_BCD_NAME, "H" + std::to_string(n++)).Type(IDC_BCD_HEIGHT, c.typed).Leave(IDC_BCD_HEIGHT)
        .Inspect([c](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BCD_HEIGHT), c.shown) << c.typed; })
        .Click(IDOK);
  }
  script.On(IDD_BARCODES).Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  const Fonts saved = ReadFonts(dataFile);
  // The twelve defaults come first, then one font per case in order.
  ASSERT_EQ(saved.form.size(), 12u + std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(saved.form[12 + i].linear.height, Dots(cases[i].tenths, 203)) << cases[i].typed;
}

TEST_F(Barcodes, WithoutVerticalResolutionHeightsAreZero) {
  const std::string dataFile = AddSample("LBX203");
  Block block("LBX203");
  // With a vertical resolution of 0, every dot height converts to 0 mm and every millimetre height
  // to 0 dots.
  datSetDevLong(&block.data.dm, P_VDPI, 0);
  Script script;
  script.On(IDD_BARCODES).SelectText(IDC_BC_LIST, "EAN-13 25 mm")
      .Inspect([](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), "EAN-13 25 mm - Barcode EAN13, Height 0mm, Expansion 2"); })
      .Click(IDC_BC_CHANGE).On(IDD_BARCODE_DEFINE).Click(IDOK)
      .On(IDD_BARCODES).Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  // Opening and confirming the font saves its height as 0 dots.
  EXPECT_EQ(ReadFonts(dataFile).form[0].linear.height, 0);
}

TEST_F(Barcodes, Pdf417CountsAreKeptInTheirSixteenBits) {
  const std::string dataFile = AddSample("UVM300");
  Block block("UVM300");
  Script script;
  script.On(IDD_BARCODES).Click(IDC_BC_NEW).On(IDD_BARCODE_DEFINE).SelectText(IDC_BCD_TYPE, "PDF417")
      .Type(IDC_BCD_NAME, "Big")
      .Inspect([](HWND dialog) {
        // The list sizes of the PDF417 choices for this printer.
        EXPECT_EQ(Items(dialog, IDC_BCD_SECURITY).size(), 9u);
        EXPECT_EQ(Items(dialog, IDC_BCD_XEXP).size(), 10u);
        EXPECT_EQ(Items(dialog, IDC_BCD_YEXP).size(), 30u);
        EXPECT_TRUE(View(dialog, IDC_BCD_COLUMNS).visible);
        EXPECT_FALSE(View(dialog, IDC_BCD_HEIGHT).visible);
        // A new PDF417 font starts with 0 columns.
        EXPECT_EQ(Text(dialog, IDC_BCD_COLUMNS), "0");
      })
      .Type(IDC_BCD_COLUMNS, "9999999999").Leave(IDC_BCD_COLUMNS)
      .Inspect([](HWND dialog) { EXPECT_EQ(Text(dialog, IDC_BCD_COLUMNS), "65535"); })
      .Type(IDC_BCD_ROWS, "65536")  // checked on OK as well
      .Click(IDOK).On(IDD_BARCODES).Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  const BarFontDialog f = ReadFonts(dataFile).form.back();
  EXPECT_EQ(f.pdf417.columns, 65535);
  EXPECT_EQ(f.pdf417.rows, 65535);
}

TEST_F(Barcodes, DataMatrixCellSizesFollowTheErrorCorrection) {
  // The data file path is taken from the open printer below, so AddSample's return value is not
  // kept.
  AddSample("WDL203");
  WriteFileBytes(dir_ / "WDL203.BAR",
           "[BARFONT0]\nName=DM ten\nKind=3\nID=24\nHeight=4\nWidth=4\nColumns=10\nRows=10\nFormatID=2\nECC=200\n"
           "Border=0\nMirror=1\nFlags=32\n");
  Block block("WDL203");
  Script script;
  script.On(IDD_BARCODES).DoubleClick(IDC_BC_LIST, 0).On(IDD_BARCODE_DEFINE)
      .Inspect([](HWND dialog) {
        // The file's columns, rows and cell width are shown as selections; ECC 200 disables the
        // format list and hides mirror and border.
        EXPECT_EQ(Selected(dialog, IDC_BCD_CELLS), "10 x 10");
        EXPECT_EQ(Selected(dialog, IDC_BCD_ECC), "200");
        EXPECT_EQ(Selected(dialog, IDC_BCD_CELLWIDTH), "4");
        EXPECT_FALSE(View(dialog, IDC_BCD_FORMAT).enabled);
        EXPECT_FALSE(View(dialog, IDC_BCD_MIRROR).visible);
        EXPECT_FALSE(View(dialog, IDC_BCD_BORDER).visible);
        // The second rotation button is checked.
        EXPECT_EQ(View(dialog, IDC_BCD_ROT0 + 1).check, BST_CHECKED);
        const auto cells = Items(dialog, IDC_BCD_CELLS);
        // For ECC 200: "Auto", then 68 square sizes ending at 144 x 144, then 6 rectangular ones
        // ending at 48 x 16.
        ASSERT_EQ(cells.size(), 1u + 68u + 6u);
        EXPECT_EQ(cells.front(), "Auto");
        EXPECT_EQ(cells[68], "144 x 144");
        EXPECT_EQ(cells.back(), "48 x 16");
      })
      .SelectText(IDC_BCD_ECC, "140")
      .Inspect([](HWND dialog) {
        const auto cells = Items(dialog, IDC_BCD_CELLS);
        // With ECC 140 the list is "Auto" and 17 square sizes from 17 x 17 to 49 x 49; 10 x 10 is
        // gone, so the first size is selected, and the format list is enabled.
        ASSERT_EQ(cells.size(), 1u + 17u);
        EXPECT_EQ(cells[1], "17 x 17");
        EXPECT_EQ(cells.back(), "49 x 49");
        EXPECT_EQ(Selected(dialog, IDC_BCD_CELLS), "17 x 17");
        EXPECT_TRUE(View(dialog, IDC_BCD_FORMAT).enabled);
      })
      .SelectText(IDC_BCD_CELLS, "Auto")
      .SelectText(IDC_BCD_ECC, "000")
      .Inspect([](HWND dialog) { EXPECT_EQ(Selected(dialog, IDC_BCD_CELLS), "Auto"); })
      .Click(IDOK).On(IDD_BARCODES).Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  const BarFontDialog f = ReadFonts(GetDATFileName(&block.data.hPrinter)).form[0];
  // "Auto" is stored as 0 columns and 0 rows; the format id, mirror and flags (0x20 is the file's
  // 32) are written back as read, though mirror was hidden.
  EXPECT_EQ(f.datamatrix.ecc, 0);
  EXPECT_EQ(f.datamatrix.columns, 0);
  EXPECT_EQ(f.datamatrix.rows, 0);
  EXPECT_EQ(f.datamatrix.width, 4);
  EXPECT_EQ(f.datamatrix.formatId, 2);
  EXPECT_EQ(f.datamatrix.mirror, 1);
  EXPECT_EQ(f.datamatrix.flags, 0x20u);
}

// ---- Bad input ----

// Values of a fonts file at the ends of their fields are held before any arithmetic: a Data Matrix
// font of 65535 columns and rows selects the largest symbol, and a linear height of 2^31 - 1 dots
// shows the longest length a field holds.
TEST_F(Barcodes, ExtremeValuesOfAFontsFileAreHeld) {
  AddSample("WDL203");
  // Columns and rows at their 16-bit limit, a height of 2^31 - 1 and a ratio of -1; opening either
  // font must show values without failing.
  WriteFileBytes(dir_ / "WDL203.BAR",
           "[BARFONT0]\nName=DM huge\nKind=3\nID=24\nHeight=4\nWidth=4\nColumns=65535\nRows=65535\nECC=200\n"
           "[BARFONT1]\nName=Tall\nKind=0\nID=11\nHeight=2147483647\nExpansion=65535\nRatio=-1\n");
  Block block("WDL203");
  Script script;
  script.On(IDD_BARCODES)
      .SelectText(IDC_BC_LIST, "DM huge")
      .Click(IDC_BC_CHANGE)
      .On(IDD_BARCODE_DEFINE)
      .Inspect([](HWND dialog) { EXPECT_EQ(Selected(dialog, IDC_BCD_CELLS), "144 x 144"); })
      .Click(IDCANCEL)
      .On(IDD_BARCODES)
      .SelectText(IDC_BC_LIST, "Tall")
      .Click(IDC_BC_CHANGE)
      .On(IDD_BARCODE_DEFINE)
      .Inspect([](HWND dialog) { EXPECT_FALSE(Text(dialog, IDC_BCD_HEIGHT).empty()); })
      .Click(IDCANCEL)
      .On(IDD_BARCODES)
      .Click(IDCANCEL);
  EXPECT_EQ(Run(script, block.data), IDCANCEL);
}


TEST_F(Barcodes, OddFontsFilesAreReadAsFarAsTheyGo) {
  AddSample("LBX203");
  struct Case {
    const char* file;
    std::vector<std::string> names;
    const char* description;  // of the first font
  };
  const Case cases[] = {
      {"[BARFONT0]\nName=Cut\nKind=1\nID=22\nHeig", {"Cut"}, "Cut - Barcode PDF417, Height 0, Width 0"},
      {"[BARFONT0]\nName=One\nID=1\n[BARFONT2]\nName=Three\nID=1\n", {"One"}, "One - Barcode EAN13, Height 0mm, Expansion 0"},
      {"[BARFONT0]\nName=Odd\nKind=99999999999\nID=-5\n", {"Odd"}, "Odd - Barcode , Height 0mm, Expansion 0"},
      {"[NULL]\nID=1\n", {}, ""},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same fonts file before a new block is opened.
    WriteFileBytes(dir_ / "LBX203.BAR", c.file);
    Block block("LBX203");
    Script script;
    script.On(IDD_BARCODES)
        .Inspect([&](HWND dialog) {
          EXPECT_EQ(Items(dialog, IDC_BC_LIST), c.names) << c.file;
          EXPECT_EQ(Text(dialog, IDC_BC_DESCRIPTION), c.description) << c.file;
        })
        .Click(IDCANCEL);
    EXPECT_EQ(Run(script, block.data), IDCANCEL);
  }
}

TEST_F(Barcodes, PrinterWithoutBarcodeTypesHasNoFonts) {
  // A data file declaring no barcode types.
  WriteFileBytes(dir_ / "NOBAR.DAT", "[Printer]\nName=No barcodes\n[Barcodes]\nBarcodeNum=0\n");
  // The defaults exist but are never shown, since no type is offered.
  WriteFileBytes(dir_ / "NOBAR.BA0", "[BARFONT0]\nName=Never shown\nKind=0\nID=1\n");
  AddPrinter("NOBAR", dir_ / "NOBAR.DAT");
  Block block("NOBAR");
  Script script;
  script.On(IDD_BARCODES)
      .Inspect([](HWND dialog) { EXPECT_TRUE(View(dialog, IDC_BC_LIST).items.empty()); })
      .Click(IDC_BC_NEW)
      .On(IDD_BARCODE_DEFINE)
      .Inspect([](HWND dialog) { EXPECT_TRUE(View(dialog, IDC_BCD_TYPE).items.empty()); })
      .Click(IDCANCEL)
      .On(IDD_BARCODES)
      .Click(IDOK);
  ASSERT_EQ(Run(script, block.data), IDOK);
  // OK with nothing listed writes the [NULL]-only file.
  EXPECT_EQ(ReadFileBytes(dir_ / "NOBAR.BAR"), kOnlyNull);
}

TEST_F(Barcodes, DataFileWithoutExtensionIsNeverWritten) {
  // A folder with a period and a data file without one.
  fs::create_directories(dir_ / "lib.v2");
  const std::string database = ReadFileBytes(fs::path(THERMALUI_SOURCE_DIR) / "samples/printers/LBX203.DAT");
  WriteFileBytes(dir_ / "lib.v2" / "LBX", database);
  AddPrinter("NODOT", dir_ / "lib.v2" / "LBX");
  Block block("NODOT");
  Script script;
  // OK brings the error box, answered here; the dialog stays open, so Cancel ends it.
  script.On(IDD_BARCODES).Click(IDOK).AnswerMessageBox(IDOK).Click(IDCANCEL);
  EXPECT_EQ(Run(script, block.data), IDCANCEL);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  // The message names the data file and says it has no extension.
  EXPECT_NE(script.MessageBoxes()[0].text.find("lib.v2\\LBX\" has no extension"), std::string::npos)
      << script.MessageBoxes()[0].text;
  EXPECT_EQ(ReadFileBytes(dir_ / "lib.v2" / "LBX"), database);
  // No fonts file was made by cutting the path at the folder's period.
  EXPECT_FALSE(fs::exists(dir_ / "lib.BAR"));
  // The folder still holds only the data file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "lib.v2"), fs::directory_iterator()), 1);
}

// A save whose rename fails after the new file was written whole, and one refused before any file
// was made (a folder where the fonts file goes): each says so, keeps the old file and the dialog,
// and leaves no temporary file.
TEST_F(Barcodes, FailedSaveSaysSoKeepsTheOldFileAndTheDialog) {
  AddSample("LBX203");
  // Counts the entries in the test folder, so a temporary file left by the save would show.
  const auto entries = [&] { return std::distance(fs::directory_iterator(dir_), fs::directory_iterator()); };
  // An earlier fonts file whose content must survive the failed save.
  WriteFileBytes(dir_ / "LBX203.BAR", "[NULL]\r\nID=1\r\n");
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder in the way" : "the rename fails");
    if (folder) {
      fs::remove(dir_ / "LBX203.BAR");
      // A folder with a file inside takes the fonts file's name.
      fs::create_directories(dir_ / "LBX203.BAR");
      WriteFileBytes(dir_ / "LBX203.BAR" / "keep", "old");
    }
    const fs::path kept = folder ? dir_ / "LBX203.BAR" / "keep" : dir_ / "LBX203.BAR";
    const std::string old = ReadFileBytes(kept);
    const auto before = entries();
    Block block("LBX203");
    Script script;
    script.On(IDD_BARCODES)
        .Click(IDC_BC_NEW)
        .On(IDD_BARCODE_DEFINE)
        .Type(IDC_BCD_NAME, "Never saved")
        .Click(IDOK)
        .On(IDD_BARCODES)
        .Inspect([&](HWND) { PlatformFailNextRename(folder ? 0 : EXDEV); })
        .Click(IDOK)
        .AnswerMessageBox(IDOK)
        .Inspect([](HWND dialog) { EXPECT_FALSE(View(dialog, IDC_BC_LIST).items.empty()); })  // still open
        .Click(IDCANCEL);
    EXPECT_EQ(Run(script, block.data), IDCANCEL);
    ASSERT_EQ(script.MessageBoxes().size(), 1u);
    // The message starts with "The file " and names LBX203.BAR.
    EXPECT_EQ(script.MessageBoxes()[0].text.rfind("The file ", 0), 0u) << script.MessageBoxes()[0].text;
    EXPECT_NE(script.MessageBoxes()[0].text.find("LBX203.BAR could not be written"), std::string::npos);
    EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
    EXPECT_EQ(ReadFileBytes(kept), old);
    EXPECT_EQ(entries(), before);  // no temporary file left behind
  }
}

TEST_F(Barcodes, BlockWithoutSignatureIsRefused) {
  AddSample("LBX203");
  Block block("LBX203");
  // Any value other than the one Block set; the dialog returns IDCANCEL without showing anything.
  block.data.signature = 171;
  Script script;
  EXPECT_EQ(Run(script, block.data), IDCANCEL);
  EXPECT_TRUE(script.MessageBoxes().empty());
}

// ---- The font blocks ----

TEST_F(Barcodes, ReallocKeepsFontsAndZeroFillsNewOnes) {
  // Zeroed state: no font blocks and a count of 0.
  BcState state{};
  state.currentFont = -1;
  // Allocates both arrays for two fonts.
  ASSERT_TRUE(BcReallocData(nullptr, &state, 2));
  ASSERT_EQ(state.fontCount, 2);
  state.fonts[1].id = 22;
  lstrcpynA(state.fontInfo[1].family, "Kept", FONT_NAME_SIZE);
  state.currentFont = 1;
  // The new font goes at index 2 and the current font is cleared to -1; the fonts before it keep
  // their contents.
  ASSERT_EQ(BcAddFont(nullptr, &state), 2);
  EXPECT_EQ(state.fontCount, 3);
  EXPECT_EQ(state.currentFont, -1);
  EXPECT_EQ(state.fonts[1].id, 22);
  EXPECT_STREQ(state.fontInfo[1].family, "Kept");
  const BarFontDialog zero{};
  // Both arrays' new entries are zero-filled.
  EXPECT_EQ(std::memcmp(&state.fonts[2], &zero, sizeof zero), 0);
  const FontInfo none{};
  EXPECT_EQ(std::memcmp(&state.fontInfo[2], &none, sizeof none), 0);

  // Index 3 is past the three fonts and is refused.
  EXPECT_FALSE(BcDeleteFont(nullptr, &state, 3));
  // The later fonts move down: "Kept" is now at index 0.
  ASSERT_TRUE(BcDeleteFont(nullptr, &state, 0));
  EXPECT_EQ(state.fontCount, 2);
  EXPECT_STREQ(state.fontInfo[0].family, "Kept");
  // A size of 0 frees the arrays and leaves the pointers null.
  ASSERT_TRUE(BcReallocData(nullptr, &state, 0));
  EXPECT_EQ(state.fonts, nullptr);
  state.fontCount = BC_FONTS_MAX;  // as many as the file can number: no more is added
  // At BC_FONTS_MAX BcAddFont returns -1 without adding.
  EXPECT_EQ(BcAddFont(nullptr, &state), -1);
  // The count goes back to 0 to match the freed arrays before release.
  state.fontCount = 0;
  EXPECT_EQ(state.fontInfo, nullptr);
  EXPECT_EQ(state.fontCount, 0);
  BcReleaseData(nullptr, &state);
}

TEST_F(Barcodes, UnknownKindCannotBeChanged) {
  BcState state{};
  ASSERT_TRUE(BcReallocData(nullptr, &state, 1));
  // Not one of the four kinds the definition dialog handles.
  state.fonts[0].kind = 9;
  state.currentFont = 0;
  Script script;
  // The answer is queued for the box BarCodeChange shows instead of a dialog.
  script.AnswerMessageBox(IDOK);
  {
    ScopedDriver driver(script);
    // BarCodeChange refuses the font with IDCANCEL after the message.
    EXPECT_EQ(BarCodeChange(hModule, nullptr, &state, BC_CMD_CHANGE), IDCANCEL);
  }
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "Oops");
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Driver");
  BcReleaseData(nullptr, &state);
}

TEST_F(Barcodes, NamesComeBackAsWritten) {
  const std::string dataFile = AddSample("LBX203");
  Block block("LBX203");
  // Blanks, quotes, and a CR LF pair with a section header inside a name.
  const char* const names[] = {"plain", "  leading blanks", "\"quoted\"", "broken\r\n[BARFONT1]\r\nID=5"};
  BcState state{};
  // The save finds the data file, and so the fonts file's name, through the dialog block.
  state.dialogData = &block.data;
  state.instance = hModule;
  ASSERT_TRUE(BcReallocData(nullptr, &state, static_cast<LONG>(std::size(names))));
  for (LONG i = 0; i < state.fontCount; ++i) {
    lstrcpynA(state.fontInfo[i].family, names[i], FONT_NAME_SIZE);
    // Ids 0, 65535, 65534 and 65533: negative values wrap in the 16-bit id and must read back the
    // same.
    state.fonts[i].id = static_cast<WORD>(-i);
  }
  // Saves straight from the state, without any dialog.
  ASSERT_TRUE(BcSaveData(nullptr, &state));
  BcReleaseData(nullptr, &state);
  const Fonts fonts = ReadFonts(dataFile);
  ASSERT_EQ(fonts.info.size(), std::size(names));
  EXPECT_STREQ(fonts.info[0].family, "plain");
  // Leading blanks and quotes come back unchanged.
  EXPECT_STREQ(fonts.info[1].family, "  leading blanks");
  EXPECT_STREQ(fonts.info[2].family, "\"quoted\"");
  // Each CR and each LF became a space, so the name cannot start a new section or key in the file.
  EXPECT_STREQ(fonts.info[3].family, "broken  [BARFONT1]  ID=5");
  EXPECT_EQ(fonts.form[3].id, static_cast<WORD>(-3));
}

}  // namespace
