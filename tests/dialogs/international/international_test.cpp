// The language, code page and two-colour dialogs as a user meets them: opened through their
// openers with the dialog data block of a sample printer, acted on through the scripted driver,
// and judged by what they show and what they store (the language file, the working device mode,
// the printer data record of the next load).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "database/readers/language.h"
#include "database/readers/params.h"
#include "devmode/defaults.h"
#include "dialogs/international/international.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "records/langoffset.h"
#include "support/script_expect.h"

namespace {

namespace fs = std::filesystem;
using tu::ui::ControlView;
using tu::ui::Script;
using tu::ui::ScopedDriver;

HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7E0000)); }

std::string Utf8(const std::u16string& s) { return tu::ui::ToUtf8(s); }

ControlView View(HWND dialog, int id) {
  ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << id;
  return view;
}

std::vector<std::string> Entries(HWND dialog, int id) {
  std::vector<std::string> out;
  for (const auto& item : View(dialog, id).items) out.push_back(Utf8(item.text));
  return out;
}

// Every step ran, nothing failed and no dialog is left open.
void ExpectClean(const Script& script) {
  EXPECT_TRUE(tu::test::ScriptRanWhole(script));
}

// A dialog data block of one sample printer, as the property sheet lays it down: the record of the
// opening, the printer's default device mode and the printer handle.
struct Block {
  std::unique_ptr<DlgData> data = std::make_unique<DlgData>();
  Block() = default;
  Block(Block&&) = default;
  ~Block() {
    if (data != nullptr) UnmapPrinter(data->record);
  }
  DlgData* get() { return data.get(); }
  THDEVMODE& dm() { return data->dm; }
  LONG dev(LONG id) { return datDevLong(&data->dm, id); }
};

class Intl : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(ModuleInstance(), DLL_PROCESS_ATTACH, nullptr);
    dir_ = fs::path(testing::TempDir()) /
           ("thermalui-intl-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    profile_ = (dir_ / "win.ini").string();
    PlatformSetUserProfilePath(profile_.c_str());
    ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));
    PlatformSetUserDefaultLangID(0x0409);
    iDrvLanguageOffset = 0;
  }
  void TearDown() override {
    for (HANDLE h : printers_) ClosePrinter(h);
    iDrvLanguageOffset = 0;
    DllInitialize(ModuleInstance(), DLL_PROCESS_DETACH, nullptr);
    PlatformSetUserProfilePath(nullptr);
    fs::remove_all(dir_);
  }

  static std::string ZPath(const fs::path& posix) {
    CHAR out[1024];
    EXPECT_TRUE(PlatformPathFromPosix(posix.string().c_str(), out, sizeof out));
    return out;
  }

  // The sample printer `model` with its companion files copied into the test's folder, driven by
  // the sample rendering driver; the folder is where its language file goes.
  HANDLE AddPrinter(const std::string& model) {
    for (const char* ext : {".DAT", ".PP0", ".BA0"})
      fs::copy_file(fs::path(THERMALUI_SOURCE_DIR "/samples/printers") / (model + ext), dir_ / (model + ext),
                    fs::copy_options::overwrite_existing);
    SpoolerPrinterConfig p;
    p.name = model;
    p.driverName = "Thermal " + model;
    p.driverPath = ZPath(THERMALUI_BINARY_DIR "/lib/libthermalui-render.so");
    p.dataFile = ZPath(dir_ / (model + ".DAT"));
    std::string error;
    EXPECT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    std::u16string name(model.begin(), model.end());
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &h, nullptr)) << model;
    printers_.push_back(h);
    return h;
  }

  // Opens the printer's properties: its record (which reads the language) and default device mode.
  Block Open(const std::string& model) {
    HANDLE h = Handle(model);
    if (h == nullptr) h = AddPrinter(model);
    Block block;
    DlgData* d = block.get();
    d->signature = DLGDATA_SIGNATURE;
    d->hPrinter = h;
    d->record = LoadDataFile(h, 0);
    EXPECT_NE(d->record, nullptr) << model;
    std::u16string name(model.begin(), model.end());
    EXPECT_TRUE(SetDefaultTHDEVMODE(&d->dm, name.c_str(), d->record, h, hModule));
    return block;
  }

  HANDLE Handle(const std::string& model) {
    for (HANDLE h : printers_) {
      DWORD needed = 0;
      GetPrinterW(h, 2, nullptr, 0, &needed);
      std::vector<BYTE> info(needed);
      if (needed && GetPrinterW(h, 2, info.data(), needed, &needed) &&
          Utf8(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pPrinterName) == model)
        return h;
    }
    return nullptr;
  }

  std::vector<char> LanguageFile() {
    std::ifstream in(dir_ / "QXLANG.DAT", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteLanguageFile(const std::vector<char>& bytes) {
    std::ofstream(dir_ / "QXLANG.DAT", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  std::string profile_;
  std::vector<HANDLE> printers_;
};

// ---- Language ----

TEST_F(Intl, LanguageListNamesEverySetInTheLanguageInUseAndInItsOwn) {
  EXPECT_EQ(ldCountLangs(), 11);
  const struct {
    LONG offset;
    std::vector<std::string> some;  // entries that must be there
    std::string selected;
  } cases[] = {
      {0, {"English (English)", "Polish (polski)", "Lithuanian (lietuvių)", "Slovene (slovenščina)"},
       "English (English)"},
      {1000, {"angleščina (English)", "poljščina (polski)", "litovščina (lietuvių)"}, "slovenščina (slovenščina)"},
      {6000, {"English (English)", "Polish (polski)"}, "English (English)"},  // Spanish: no set, first entry
  };
  Block block = Open("LBX203");
  for (const auto& c : cases) {
    iDrvLanguageOffset = c.offset;
    Script script;
    script.On(IDD_LANGUAGE).Inspect([&](HWND dialog) {
      const ControlView list = View(dialog, IDC_LANG_LIST);
      ASSERT_EQ(list.items.size(), 11u);
      for (const std::string& entry : c.some)
        EXPECT_NE(std::find(Entries(dialog, IDC_LANG_LIST).begin(), Entries(dialog, IDC_LANG_LIST).end(), entry),
                  Entries(dialog, IDC_LANG_LIST).end())
            << entry;
      ASSERT_GE(list.selection, 0);
      EXPECT_EQ(Utf8(list.items[static_cast<size_t>(list.selection)].text), c.selected) << c.offset;
      // item data: the language numbers of the sets, in order
      std::vector<LPARAM> numbers;
      for (const auto& item : list.items) numbers.push_back(item.data);
      EXPECT_EQ(numbers, (std::vector<LPARAM>{1, 2, 3, 4, 5, 6, 8, 9, 13, 20, 21}));
    });
    script.Click(IDCANCEL);
    ScopedDriver driver(script);
    EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
    ExpectClean(script);
  }
  EXPECT_TRUE(LanguageFile().empty());  // Cancel writes nothing
}

// A language chosen is written to the printer's language file; the dialogs opened after the next
// opening of the printer's properties speak it, with their own letters.
TEST_F(Intl, ChosenLanguageSpeaksAtTheNextOpening) {
  const struct {
    std::string entry;
    char number;
    LONG offset;
    std::string languageCaption, codepageCaption, twoColorCaption, redButton, zoneEntry, listLabel;
  } cases[] = {
      {"Polish (polski)", 13, 12000, "Język", "Ustawienia międzynarodowe", "Dwa kolory", "&Czerwony",
       "Czerwony: 0100, 0200", "Strefy koloru:"},
      {"Lithuanian (lietuvių)", 21, 20000, "Kalba", "Tarptautinės nuostatos", "Dvi spalvos", "&Raudona",
       "Raudona: 0100, 0200", "Spalvų zonos:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    fs::remove(dir_ / "QXLANG.DAT");  // English again
    {
      Block block = Open("TKB300");
      Script script;
      script.On(IDD_LANGUAGE).SelectText(IDC_LANG_LIST, c.entry).Click(IDOK);
      ScopedDriver driver(script);
      EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDOK);
      ExpectClean(script);
      EXPECT_EQ(LanguageFile(), (std::vector<char>{1, 0, c.number, 0}));
    }
    iDrvLanguageOffset = 0;
    Block block = Open("TKB300");  // the next opening reads the language file
    EXPECT_EQ(iDrvLanguageOffset, c.offset);
    datSetDevLong(&block.dm(), P_VDPI, 254);  // one dot a tenth of a millimetre
    datSetDevLong(&block.dm(), P_TCSel0, static_cast<LONG>(0x403200C8));  // class 1, 100 to 200 dots

    Script script;
    script.On(IDD_LANGUAGE).Inspect([&](HWND dialog) {
      EXPECT_EQ(tu::ui::DialogTemplateId(dialog), c.offset + IDD_LANGUAGE);
      EXPECT_EQ(Utf8(tu::ui::DialogCaption(dialog)), c.languageCaption);
      const ControlView list = View(dialog, IDC_LANG_LIST);
      ASSERT_GE(list.selection, 0);
      EXPECT_EQ(list.items[static_cast<size_t>(list.selection)].data, c.number);  // the language in use
    });
    script.Click(IDCANCEL);
    script.On(IDD_CODEPAGE).Inspect([&](HWND dialog) {
      EXPECT_EQ(Utf8(tu::ui::DialogCaption(dialog)), c.codepageCaption);
    });
    script.Click(IDCANCEL);
    script.On(IDD_TWOCOLOR).Inspect([&](HWND dialog) {
      EXPECT_EQ(tu::ui::DialogTemplateId(dialog), c.offset + IDD_TWOCOLOR);
      EXPECT_EQ(Utf8(tu::ui::DialogCaption(dialog)), c.twoColorCaption);
      EXPECT_EQ(Utf8(View(dialog, IDC_TC_CLASS1).text), c.redButton);
      EXPECT_EQ(Entries(dialog, IDC_TC_LIST), std::vector<std::string>{c.zoneEntry});
      bool labelFound = false;
      for (const ControlView& v : tu::ui::GetControls(dialog)) labelFound |= Utf8(v.text) == c.listLabel;
      EXPECT_TRUE(labelFound);
    });
    script.Click(IDCANCEL);
    ScopedDriver driver(script);
    EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
    EXPECT_EQ(CpageDlg(nullptr, nullptr, block.get()), IDCANCEL);
    EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDCANCEL);
    ExpectClean(script);
    iDrvLanguageOffset = 0;
  }
}

TEST_F(Intl, LanguageFileThatCannotBeWrittenIsReportedAndNothingChanges) {
  Block block = Open("LBX203");
  fs::create_directory(dir_ / "QXLANG.DAT");  // a folder where the file belongs: it cannot be written
  Script script;
  script.On(IDD_LANGUAGE).SelectText(IDC_LANG_LIST, "German (Deutsch)").Click(IDOK).AnswerMessageBox(IDOK);
  script.Inspect([](HWND dialog) { EXPECT_EQ(tu::ui::DialogEnglishId(dialog), IDD_LANGUAGE); });  // still open
  script.Click(IDCANCEL);
  ScopedDriver driver(script);
  EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
  ExpectClean(script);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
  EXPECT_NE(script.MessageBoxes()[0].text.find("QXLANG.DAT cannot be written"), std::string::npos)
      << script.MessageBoxes()[0].text;
  EXPECT_TRUE(fs::is_directory(dir_ / "QXLANG.DAT"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 5);  // 3 copies, win.ini, folder
}

// A printer whose data file has the language file's name: the language is neither read from the
// data file nor written over it; the dialog says it could not be saved and the data file stays.
TEST_F(Intl, ADataFileNamedLikeTheLanguageFileIsNeverTheLanguageFile) {
  fs::copy_file(fs::path(THERMALUI_SOURCE_DIR "/samples/printers/LBX203.DAT"), dir_ / "QXLANG.DAT");
  const std::vector<char> data = LanguageFile();
  SpoolerPrinterConfig p;
  p.name = "Clash";
  p.driverName = "Thermal clash";
  p.dataFile = ZPath(dir_ / "QXLANG.DAT");
  std::string error;
  ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
  std::u16string name = u"Clash";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  printers_.push_back(h);
  EXPECT_EQ(datReadLanguage(nullptr, h), 1);  // the user's language (English), not the file's bytes
  Block block;
  block.get()->signature = DLGDATA_SIGNATURE;
  block.get()->hPrinter = h;
  Script script;
  script.On(IDD_LANGUAGE).SelectText(IDC_LANG_LIST, "German (Deutsch)").Click(IDOK).AnswerMessageBox(IDOK);
  script.Click(IDCANCEL);
  ScopedDriver driver(script);
  EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
  ExpectClean(script);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_NE(script.MessageBoxes()[0].text.find("The language could not be saved"), std::string::npos)
      << script.MessageBoxes()[0].text;
  EXPECT_EQ(LanguageFile(), data);
}

// A language file that is empty, short or names a language without a set: the dialogs open in the
// user's language, else English, and the list shows the first entry when the language has none.
TEST_F(Intl, BadLanguageFilesFallBack) {
  const struct {
    std::vector<char> bytes;
    LANGID user;
    std::string caption, selected;
  } cases[] = {
      {{}, 0x0409, "Language", "English (English)"},
      {{1, 0, 4}, 0x0407, "Sprache", "Deutsch (Deutsch)"},     // short: the user's German
      {{1, 0, 7, 0}, 0x0407, "Language", "English (English)"},  // Spanish: no set
      {{1, 0, 99, 0}, 0x0415, "Język", "polski (polski)"},      // no such language: the user's Polish
  };
  AddPrinter("LBX203");
  for (const auto& c : cases) {
    WriteLanguageFile(c.bytes);
    PlatformSetUserDefaultLangID(c.user);
    Block block = Open("LBX203");
    Script script;
    script.On(IDD_LANGUAGE).Inspect([&](HWND dialog) {
      EXPECT_EQ(Utf8(tu::ui::DialogCaption(dialog)), c.caption);
      const ControlView list = View(dialog, IDC_LANG_LIST);
      ASSERT_GE(list.selection, 0);
      EXPECT_EQ(Utf8(list.items[static_cast<size_t>(list.selection)].text), c.selected);
    });
    script.Click(IDCANCEL);
    ScopedDriver driver(script);
    EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
    ExpectClean(script);
  }
  PlatformSetUserDefaultLangID(0x0409);
}

TEST_F(Intl, LanguageHelpOpensTheAdvancedTopic) {
  Block block = Open("LBX203");
  Script script;
  script.On(IDD_LANGUAGE).Click(IDHELP).Click(IDCANCEL);
  ScopedDriver driver(script);
  EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
  ExpectClean(script);
  ASSERT_EQ(script.HelpRequests().size(), 1u);
  EXPECT_EQ(script.HelpRequests()[0].data, 218u);  // the printer's AdvancedDlg
  EXPECT_NE(script.HelpRequests()[0].file.find("THLABEL.HLP"), std::string::npos);
}

TEST_F(Intl, EveryDialogRefusesABlockWithoutItsSignature) {
  Block block = Open("TKB300");
  for (LONG signature : {171L, 0L}) {
    block.data->signature = signature;
    Script script;  // no steps: a dialog that stayed open would be an error
    ScopedDriver driver(script);
    EXPECT_EQ(LanguageDlg(nullptr, nullptr, block.get()), IDCANCEL);
    EXPECT_EQ(CpageDlg(nullptr, nullptr, block.get()), IDCANCEL);
    EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDCANCEL);
    EXPECT_EQ(TwoColorDlg(nullptr, nullptr, nullptr), IDCANCEL);
    ExpectClean(script);
  }
  EXPECT_FALSE(ldFillLangs(nullptr, nullptr));
  EXPECT_FALSE(ldSaveCpage(nullptr, nullptr));
  EXPECT_FALSE(ldSaveTwoColor(nullptr, nullptr));
}

// ---- Code pages ----

// The font names of a record.
std::vector<std::string> FontNames(const PrnData* record) {
  std::vector<std::string> names;
  if (record == nullptr || record->resolution.fonts == nullptr) return names;
  const LONG stored = datConstLong(record, P_NumFonts);  // the entries the font table holds
  for (LONG i = 0; i < stored; ++i) {
    const auto& family = record->resolution.fonts[i].family;
    names.emplace_back(family, strnlen(family, sizeof family));
  }
  return names;
}
size_t CountEnding(const std::vector<std::string>& names, const std::string& tail) {
  return static_cast<size_t>(std::count_if(names.begin(), names.end(), [&](const std::string& n) {
    return n.size() > tail.size() && n.compare(n.size() - tail.size(), tail.size(), tail) == 0;
  }));
}

// The printer data record loaded with the block's device mode, as the printing side loads it next:
// with its fonts.
std::unique_ptr<PrnData, BOOL (*)(PrnData*)> LoadWith(Block& block) {
  CHAR file[MAX_PATH];
  HANDLE record[1] = {block.data->hPrinter};
  lstrcpynA(file, GetDATFileName(record), MAX_PATH);
  WCHAR wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MAX_PATH);
  ModuleLock lock;
  return {LoadPrivateData(block.data->hPrinter, wide, &block.dm(), 1), UnmapPrinter};
}

// Chosen code pages reach the device mode, and the printer's fonts list their variants at the next
// load of the printer data record with that device mode.
TEST_F(Intl, ChosenCodePagesGiveTheirFontVariantsAtTheNextLoad) {
  Block block = Open("LBX203");
  const std::vector<std::string> before = FontNames(LoadWith(block).get());
  EXPECT_EQ(CountEnding(before, " (Cyrilic)"), 0u);
  EXPECT_GT(CountEnding(before, " (Central European)"), 0u);
  Script script;
  script.On(IDD_CODEPAGE).Inspect([](HWND dialog) {
    EXPECT_EQ(Entries(dialog, IDC_CP_DEFAULT), (std::vector<std::string>{"Western", "Central European", "Cyrilic"}));
    EXPECT_EQ(View(dialog, IDC_CP_DEFAULT).selection, 0);
    const ControlView extra = View(dialog, IDC_CP_EXTRA);
    EXPECT_TRUE(extra.enabled);
    ASSERT_EQ(extra.items.size(), 3u);
    EXPECT_TRUE(extra.items[0].selected);
    EXPECT_TRUE(extra.items[1].selected);
    EXPECT_FALSE(extra.items[2].selected);
  });
  script.SelectText(IDC_CP_DEFAULT, "Central European").Select(IDC_CP_EXTRA, 1).Select(IDC_CP_EXTRA, 2).Click(IDOK);
  ScopedDriver driver(script);
  EXPECT_EQ(CpageDlg(nullptr, nullptr, block.get()), IDOK);
  ExpectClean(script);
  EXPECT_EQ(block.dev(P_CPDefault), 1);
  EXPECT_EQ(block.dev(P_CPSel0), 1);
  EXPECT_EQ(block.dev(P_CPSel0 + 1), 0);
  EXPECT_EQ(block.dev(P_CPSel0 + 2), 1);

  const std::vector<std::string> after = FontNames(LoadWith(block).get());
  EXPECT_GT(CountEnding(after, " (Cyrilic)"), 0u);
  EXPECT_EQ(CountEnding(after, " (Central European)"), 0u);
}

// A printer that holds one code page shows the additional list disabled, and OK still stores its
// selection states; rows the printer does not offer keep their values.
TEST_F(Intl, SingleCodePagePrinterKeepsItsAdditionalStates) {
  Block block = Open("TKB300");  // Western, Central European and Greek offered
  datSetDevLong(&block.dm(), P_CPSel0 + 1, 7);
  datSetDevLong(&block.dm(), P_CPSel0 + 3, 5);  // Baltic: not offered
  Script script;
  script.On(IDD_CODEPAGE).Inspect([](HWND dialog) {
    EXPECT_FALSE(View(dialog, IDC_CP_EXTRA).enabled);
    EXPECT_EQ(Entries(dialog, IDC_CP_EXTRA), (std::vector<std::string>{"Western", "Central European", "Greek"}));
  });
  script.Help(IDC_CP_DEFAULT).Click(IDOK);
  ScopedDriver driver(script);
  EXPECT_EQ(CpageDlg(nullptr, nullptr, block.get()), IDOK);
  ExpectClean(script);
  ASSERT_EQ(script.HelpRequests().size(), 1u);  // the control's pop-up
  EXPECT_EQ(script.HelpRequests()[0].command, static_cast<UINT>(HELP_CONTEXTPOPUP));
  EXPECT_EQ(script.HelpRequests()[0].data, 131u * 65536u + IDC_CP_DEFAULT);
  EXPECT_EQ(block.dev(P_CPSel0 + 1), 1);  // nonzero stays chosen
  EXPECT_EQ(block.dev(P_CPSel0 + 3), 5);
  EXPECT_EQ(block.dev(P_CPSel0 + 5), 0);  // Greek was not chosen
}

// With no code page offered the dialog says so, and OK leaves CPDefault as it was (the empty
// list's error value must not become the default).
TEST_F(Intl, PrinterWithoutCodePagesKeepsItsDefault) {
  Block block = Open("LBX203");
  for (CodepageInfo& row : block.data->record->codepages) row.code[0] = 0;
  datSetDevLong(&block.dm(), P_CPDefault, 2);
  Script script;
  script.OnAny().AnswerMessageBox(IDOK);
  script.On(IDD_CODEPAGE).Inspect([](HWND dialog) {
    EXPECT_TRUE(View(dialog, IDC_CP_DEFAULT).items.empty());
    EXPECT_TRUE(View(dialog, IDC_CP_EXTRA).items.empty());
  });
  script.Click(IDOK);
  ScopedDriver driver(script);
  EXPECT_EQ(CpageDlg(nullptr, nullptr, block.get()), IDOK);
  ExpectClean(script);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "This printer offers no code pages to choose from.");
  EXPECT_EQ(block.dev(P_CPDefault), 2);
}

// ---- Two colours ----

TEST_F(Intl, ZonesAreDefinedChangedAndDeletedIntoTheDeviceMode) {
  Block block = Open("TKB300");
  datSetDevLong(&block.dm(), P_VDPI, 254);  // one dot a tenth of a millimetre
  for (LONG i = 0; i < TC_ZONES; ++i) datSetDevLong(&block.dm(), P_TCSel0 + i, 0);
  Script script;
  script.On(IDD_TWOCOLOR).Inspect([](HWND dialog) {
    EXPECT_TRUE(View(dialog, IDC_TC_LIST).items.empty());
    EXPECT_EQ(View(dialog, IDC_TC_CLASS3).check, BST_CHECKED);
    EXPECT_EQ(Utf8(View(dialog, IDC_TC_UNIT_FIRST).text), "cm");
    EXPECT_EQ(Utf8(View(dialog, IDC_TC_UNIT_SECOND).text), "cm");
  });
  script.Type(IDC_TC_FIRST, "1,00").Type(IDC_TC_SECOND, "2,00").Click(IDC_TC_CLASS2).Click(IDC_TC_ADD);
  script.Type(IDC_TC_FIRST, "3").Type(IDC_TC_SECOND, "4,5").Click(IDC_TC_CLASS1).Click(IDC_TC_ADD);
  script.Type(IDC_TC_FIRST, "0,10").Type(IDC_TC_SECOND, "0,20").Click(IDC_TC_CLASS3).Click(IDC_TC_ADD);
  script.Inspect([](HWND dialog) {
    EXPECT_EQ(Entries(dialog, IDC_TC_LIST), (std::vector<std::string>{"Black: 0100, 0200", "Red: 0300, 0450",
                                                                      "Red and black: 0010, 0020"}));
    EXPECT_EQ(View(dialog, IDC_TC_LIST).items[0].data, static_cast<LPARAM>(0x803200C8u));
  });
  // Choosing a zone shows it; Change replaces it (at the end, selected), without the "&" too.
  script.Select(IDC_TC_LIST, 0).Inspect([](HWND dialog) {
    EXPECT_EQ(Utf8(View(dialog, IDC_TC_FIRST).text), "1,00");
    EXPECT_EQ(Utf8(View(dialog, IDC_TC_SECOND).text), "2,00");
    EXPECT_EQ(View(dialog, IDC_TC_CLASS2).check, BST_CHECKED);
    EXPECT_EQ(View(dialog, IDC_TC_CLASS1).check, BST_UNCHECKED);
    EXPECT_EQ(View(dialog, IDC_TC_CLASS3).check, BST_UNCHECKED);
  });
  script.Type(IDC_TC_FIRST, "1,50").Click(IDC_TC_CLASS1).Click(IDC_TC_CHANGE).Inspect([](HWND dialog) {
    EXPECT_EQ(Entries(dialog, IDC_TC_LIST), (std::vector<std::string>{"Red: 0300, 0450", "Red and black: 0010, 0020",
                                                                      "Red: 0150, 0200"}));
    EXPECT_EQ(View(dialog, IDC_TC_LIST).selection, 2);
  });
  // Deleting the last of three zones.
  script.Select(IDC_TC_LIST, 2).Click(IDC_TC_DELETE).Click(IDOK);
  ScopedDriver driver(script);
  EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDOK);
  ExpectClean(script);
  EXPECT_EQ(static_cast<DWORD>(block.dev(P_TCSel0)), (1u << 30) | (300u << 15) | 450u);
  EXPECT_EQ(static_cast<DWORD>(block.dev(P_TCSel0 + 1)), (3u << 30) | (10u << 15) | 20u);
  for (LONG i = 2; i < TC_ZONES; ++i) EXPECT_EQ(block.dev(P_TCSel0 + i), 0) << i;
}

TEST_F(Intl, CancelStoresNoZone) {
  Block block = Open("WDL203");  // one zone by default
  const LONG zone = block.dev(P_TCSel0);
  ASSERT_NE(zone, 0);
  Script script;
  script.On(IDD_TWOCOLOR).Inspect([](HWND dialog) { EXPECT_EQ(View(dialog, IDC_TC_LIST).items.size(), 1u); });
  script.Select(IDC_TC_LIST, 0).Click(IDC_TC_DELETE).Type(IDC_TC_FIRST, "1").Click(IDC_TC_ADD).Click(IDCANCEL);
  ScopedDriver driver(script);
  EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDCANCEL);
  ExpectClean(script);
  EXPECT_EQ(block.dev(P_TCSel0), zone);
  EXPECT_EQ(block.dev(P_TCSel0 + 1), 0);
}

// Add is offered while the device mode has room: ten zones disable it, deleting one offers it again.
TEST_F(Intl, AddStopsAtTenZones) {
  Block block = Open("TKB300");
  for (LONG i = 0; i < TC_ZONES - 1; ++i)
    datSetDevLong(&block.dm(), P_TCSel0 + i, static_cast<LONG>(ldPackZone(3, 10 * i, 10 * i + 5)));
  datSetDevLong(&block.dm(), P_TCSel0 + TC_ZONES - 1, 0);
  const auto addEnabled = [](bool expected) {
    return [expected](HWND dialog) { EXPECT_EQ(View(dialog, IDC_TC_ADD).enabled, expected); };
  };
  Script script;
  script.On(IDD_TWOCOLOR).Inspect(addEnabled(true)).Type(IDC_TC_FIRST, "1").Click(IDC_TC_ADD);
  script.Inspect(addEnabled(false)).Select(IDC_TC_LIST, 0).Click(IDC_TC_DELETE).Inspect(addEnabled(true));
  script.Type(IDC_TC_FIRST, "2").Click(IDC_TC_ADD).Inspect(addEnabled(false));
  script.Select(IDC_TC_LIST, 0).Type(IDC_TC_FIRST, "3").Click(IDC_TC_CHANGE).Inspect(addEnabled(false));
  script.Inspect([](HWND dialog) { EXPECT_EQ(View(dialog, IDC_TC_LIST).items.size(), 10u); }).Click(IDOK);
  ScopedDriver driver(script);
  EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDOK);
  ExpectClean(script);
  for (LONG i = 0; i < TC_ZONES; ++i) EXPECT_NE(block.dev(P_TCSel0 + i), 0) << i;
}

// Positions are clamped to the 15 bits they have; a position off the label, or a printer whose
// resolution is unknown, builds no zone and says why.
TEST_F(Intl, TypedZonesOutsideTheirBoundsAreRefusedOrClamped) {
  const struct {
    LONG vdpi, height;
    std::string first, second;
    DWORD zone;            // 0: refused
    std::string message;   // the refusal's text
  } cases[] = {
      {600, 20000, "150", "0,5", (3u << 30) | (32767u << 15) | 119u, ""},  // 35433 dots: clamped
      {600, 20000, "1", "200", (3u << 30) | (237u << 15) | 32767u, ""},     // the second too
      {254, 1000, "-1", "2", 0, "A colour zone must lie on the label"},
      {254, 1000, "1", "11", 0, "A colour zone must lie on the label"},     // beyond its 10 cm
      {0, 1000, "1", "2", 0, "vertical resolution is not known"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " " + c.second);
    Block block = Open("TKB300");
    datSetDevLong(&block.dm(), P_VDPI, c.vdpi);
    datSetDevLong(&block.dm(), P_PageHeight, c.height);
    for (LONG i = 0; i < TC_ZONES; ++i) datSetDevLong(&block.dm(), P_TCSel0 + i, 0);
    Script script;
    script.On(IDD_TWOCOLOR).Type(IDC_TC_FIRST, c.first).Type(IDC_TC_SECOND, c.second).Click(IDC_TC_ADD);
    if (c.zone == 0) script.AnswerMessageBox(IDOK);
    script.Click(IDOK);
    ScopedDriver driver(script);
    EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDOK);
    ExpectClean(script);
    EXPECT_EQ(static_cast<DWORD>(block.dev(P_TCSel0)), c.zone);
    if (c.zone == 0) {
      ASSERT_EQ(script.MessageBoxes().size(), 1u);
      EXPECT_EQ(script.MessageBoxes()[0].caption, "Error");
      EXPECT_NE(script.MessageBoxes()[0].text.find(c.message), std::string::npos) << script.MessageBoxes()[0].text;
    }
  }
  EXPECT_EQ(ldPackZone(2, 100, 200), 0x803200C8u);
  EXPECT_EQ(ldPackZone(1, -5, 40000), (1u << 30) | 32767u);
}

TEST_F(Intl, PrinterWithoutTwoColoursSaysSo) {
  Block block = Open("LBX203");
  Script script;
  script.OnAny().AnswerMessageBox(IDOK);
  ScopedDriver driver(script);
  EXPECT_EQ(TwoColorDlg(nullptr, nullptr, block.get()), IDCANCEL);
  ExpectClean(script);
  ASSERT_EQ(script.MessageBoxes().size(), 1u);
  EXPECT_EQ(script.MessageBoxes()[0].text, "This printer does not print in two colours.");
}

}  // namespace
