// Allocation failures, one at a time, everywhere: each case runs once with every allocation
// granted, counting them, then once for each of them with that one refused (the platform heap's
// fault switch). A refused allocation may make the case fail, but as its contract says: no crash,
// no leak (the sanitizer build checks), a result the case allows for a failure, and every file it
// writes either as it was or as the run with every allocation granted left it, never half written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/ini.h"
#include "devmode/convert.h"
#include "devmode/defaults.h"
#include "records/thdevmode.h"
#include "dialogs/barcodes/barcodes.h"
#include "dialogs/international/international.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/setup/advanced.h"
#include "dialogs/stocks/stocks.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "forms/forms.h"
#include "platform/compstui.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "records/dlgdata.h"
#include "sheets/docsheet.h"
#include "support/files.h"
#include "support/script_expect.h"
#include "support/winpath.h"

namespace {

namespace fs = std::filesystem;
using tu::ui::Script;
using tu::ui::ScopedDriver;

constexpr char kModel[] = "LBX203";
constexpr char kPrinter[] = "Labels";       // the sample model through the rendering driver
constexpr char kIniPrinter[] = "Labels INI"; // the same data file read as an INI file

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class Faults;

// A case: what it does (its outcome as text), the outcomes that stand for a failure it may report,
// and the files (in the printer's folder) it may write.
struct Case {
  const char* name;
  std::function<std::string(Faults&)> run;
  std::vector<std::string> failures;
  std::vector<std::string> writes;
  // Another state a written file may soundly be left in, besides as it was and as saved.
  std::function<bool(const Faults&, const std::string& file, const std::string& contents)> alsoSound = {};
};

class Faults : public testing::Test {
 public:
  // True in the run with every allocation granted: scripts must then run whole.
  bool clean() const { return clean_; }
  const fs::path& folder() const { return folder_.path(); }
  HANDLE printer(const char* name = kPrinter) { return name == std::string(kIniPrinter) ? ini_ : printer_; }

  // A scripted run: whole in the clean run; in the others whatever the failure left undone.
  void Finish(const Script& script) {
    if (clean_) {
      EXPECT_TRUE(tu::test::ScriptRanWhole(script));
    }
  }

  // The dialog data block a property sheet hands the printer dialogs.
  struct Block {
    DlgData data{};
    explicit Block(Faults& f) {
      data.signature = DLGDATA_SIGNATURE;
      data.hPrinter = f.printer();
      data.record = LoadDataFile(data.hPrinter, 0);
      if (data.record == nullptr) return;
      const std::u16string name = Wide(kPrinter);
      SetDefaultTHDEVMODE(&data.dm, name.c_str(), data.record, data.hPrinter, hModule);
      data.unit = datDevLong(&data.dm, P_UnitMM);
      data.width = datDevLong(&data.dm, P_PageWidth);
      data.height = datDevLong(&data.dm, P_PageHeight);
    }
    ~Block() {
      FormDestroy(&data.papers);
      UnmapPrinter(data.record);
    }
    bool ok() const { return data.record != nullptr; }
  };

 protected:
  static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(&instanceTag); }

  void TearDown() override { Detach(); }

  void Detach() {
    if (attached_) DllInitialize(Instance(), DLL_PROCESS_DETACH, nullptr);
    attached_ = false;
    for (HANDLE* h : {&printer_, &ini_}) {
      if (*h != nullptr) ClosePrinter(*h);
      *h = nullptr;
    }
    ClearIniBuffer();
    DropKeptIniFiles();
    PlatformSetUserProfilePath(nullptr);
  }

  // The same start for every run: the sample printer's files copied afresh, a new in-memory
  // spooler with the two printers, the module attached.
  void Reset() {
    Detach();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder(), ec)) fs::remove_all(entry.path(), ec);
    const fs::path samples = THERMALUI_SOURCE_DIR "/samples/printers";
    for (const char* ext : {".DAT", ".PP0", ".BA0"}) fs::copy_file(samples / (std::string(kModel) + ext), folder() / (std::string(kModel) + ext));
    for (const auto& entry : fs::directory_iterator(samples))
      if (entry.path().extension() == ".MMF") fs::copy_file(entry.path(), folder() / entry.path().filename());
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    for (const char* name : {kPrinter, kIniPrinter}) {
      SpoolerPrinterConfig p;
      p.name = name;
      p.driverName = std::string("Thermal ") + kModel;
      if (name == std::string(kPrinter))
        p.driverPath = tu::test::WinPath(fs::path(THERMALUI_BINARY_DIR) / "lib/libthermalui-render.so");
      p.dataFile = tu::test::WinPath(folder() / (std::string(kModel) + ".DAT"));
      ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    }
    std::u16string name = Wide(kPrinter), iniName = Wide(kIniPrinter);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    ASSERT_TRUE(OpenPrinterW(iniName.data(), &ini_, nullptr));
    PlatformSetUserProfilePath((folder() / "win.ini").c_str());
    DllInitialize(Instance(), DLL_PROCESS_ATTACH, nullptr);
    attached_ = true;
  }

  std::map<std::string, std::string> Contents(const std::vector<std::string>& files) const {
    std::map<std::string, std::string> out;
    for (const std::string& f : files)
      out[f] = fs::exists(folder() / f) ? tu::test::ReadFileBytes(folder() / f) : std::string("(none)");
    return out;
  }

  // Runs the case with every allocation granted, then once with each of its allocations refused.
  void Sweep(const Case& c) {
    SCOPED_TRACE(c.name);
    Reset();
    const auto before = Contents(c.writes);
    clean_ = true;
    PlatformFailAllocation(0);
    const std::string outcome = c.run(*this);
    const ULONG allocations = PlatformFailAllocation(0);
    clean_ = false;
    const auto after = Contents(c.writes);
    ASSERT_GT(allocations, 0u) << "the case allocates nothing";
    for (const std::string& f : c.failures) ASSERT_NE(outcome, f) << "the case fails with every allocation granted";
    for (ULONG n = 1; n <= allocations; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(allocations) + " refused");
      Reset();
      PlatformFailAllocation(n);
      const std::string result = c.run(*this);
      PlatformFailAllocation(0);
      bool allowed = result == outcome;
      for (const std::string& f : c.failures) allowed = allowed || result == f;
      EXPECT_TRUE(allowed) << "outcome " << result << ", granted " << outcome;
      const auto now = Contents(c.writes);
      for (const std::string& f : c.writes)
        EXPECT_TRUE(now.at(f) == before.at(f) || now.at(f) == after.at(f) || (c.alsoSound && c.alsoSound(*this, f, now.at(f))))
            << f << " is neither as it was nor as saved:\n" << now.at(f);
      for (const auto& entry : fs::directory_iterator(folder()))
        EXPECT_EQ(entry.path().filename().string().find(".tu-"), std::string::npos) << "left behind: " << entry.path();
      if (HasFatalFailure() || testing::Test::HasFailure()) break;  // one refused allocation tells enough
    }
  }

 private:
  tu::test::TempFolder folder_{"thermalui-faults"};
  HANDLE printer_ = nullptr, ini_ = nullptr;
  bool attached_ = false;
  bool clean_ = false;
  static inline int instanceTag = 0;
};

// ---- The entry points ----

std::string Capabilities(Faults& f, const char* printer, WORD capability) {
  std::vector<WCHAR> names(64 * 256);
  std::u16string name = Wide(printer);
  const LONG n = DrvDeviceCapabilities(f.printer(printer), name.data(), capability, names.data(), nullptr);
  std::string out = std::to_string(n);
  if (capability == DC_PAPERNAMES) {
    for (LONG i = 0; i < n && i < 256; ++i) out += "|" + tu::ui::ToUtf8(std::u16string(&names[static_cast<size_t>(i) * 64]));
  }
  return out;
}

std::string DefaultDevMode(Faults& f, std::vector<BYTE>* dm) {
  std::u16string name = Wide(kPrinter);
  LONG size = sizeof(THDEVMODE);
  dm->assign(sizeof(THDEVMODE), 0);
  const BOOL ok = DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(dm->data()), &size, CDM_DRIVER_DEFAULT);
  return ok ? "default " + std::to_string(size) + " " + std::string(dm->begin(), dm->end()) : "0";
}

// A document or device sheet opened through the common property sheet and closed with OK.
template <typename Header>
LONG SheetOk(Faults& f, PFNPROPSHEETUI sheet, Header* header) {
  Script script;
  script.OnSheet().Ok();
  DWORD result = CPSUI_CANCEL;
  LONG pages = 0;
  {
    ScopedDriver driver(script);
    pages = CommonPropertySheetUIW(nullptr, sheet, reinterpret_cast<LPARAM>(header), &result);
  }
  f.Finish(script);
  return pages > 0 && result == CPSUI_OK ? 1 : 0;
}

// ---- The dialogs: opened on the dialog data block, changed, closed with OK ----

std::string RunDialog(Faults& f, Script& script, const std::function<INT_PTR(DlgData*)>& open) {
  Faults::Block block(f);
  if (!block.ok()) return "no record";
  INT_PTR result;
  {
    ScopedDriver driver(script);
    result = open(&block.data);
  }
  f.Finish(script);
  return std::to_string(result);
}

// How many times `header` starts a line of `contents`.
size_t Sections(const std::string& contents, const std::string& header) {
  size_t count = 0;
  for (size_t at = contents.find(header); at != std::string::npos; at = contents.find(header, at + 1))
    if (at == 0 || contents[at - 1] == '\n') ++count;
  return count;
}

const Case kCases[] = {
    {"paper names", [](Faults& f) { return Capabilities(f, kPrinter, DC_PAPERNAMES); }, {"-1"}, {}},
    {"paper names of the INI data file", [](Faults& f) { return Capabilities(f, kIniPrinter, DC_PAPERNAMES); },
     {"-1"}, {}},
    {"resolutions", [](Faults& f) { return Capabilities(f, kPrinter, DC_ENUMRESOLUTIONS); }, {"-1"}, {}},
    {"default device mode", [](Faults& f) {
       std::vector<BYTE> dm;
       return DefaultDevMode(f, &dm);
     }, {"0"}, {}},
    {"job check", [](Faults& f) {
       std::vector<BYTE> dm;
       if (DefaultDevMode(f, &dm) == "0") return std::string("no device mode");
       WCHAR reason[128] = u"";
       DEVQUERYPRINT_INFO info{sizeof info, 1, f.printer(), reinterpret_cast<DEVMODEW*>(dm.data()), reason, 128, 0};
       return std::to_string(DevQueryPrintEx(&info)) + " " + tu::ui::ToUtf8(reason);
     }, {"no device mode", "0 "}, {}},
    {"installation event", [](Faults& f) {
       std::u16string name = Wide(kPrinter);
       return std::to_string(DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
     }, {}, {}},
    {"driver upgrade", [](Faults& f) {
       std::u16string name = Wide(kPrinter);
       DRIVER_UPGRADE_INFO_1 info{name.data(), nullptr};
       return std::to_string(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&info)));
     }, {"0"}, {}},
    {"document sheet", [](Faults& f) {
       std::u16string name = Wide(kPrinter);
       std::vector<BYTE> out(sizeof(THDEVMODE), 0xAB);
       DOCUMENTPROPERTYHEADER header{};
       header.cbSize = sizeof header;
       header.hPrinter = f.printer();
       header.pszPrinterName = name.data();
       header.pdmOut = reinterpret_cast<DEVMODEW*>(out.data());
       header.cbOut = static_cast<DWORD>(out.size());
       header.fMode = DM_COPY;
       const LONG ok = SheetOk(f, DrvDocumentPropertySheets, &header);
       if (out == std::vector<BYTE>(sizeof(THDEVMODE), 0xAB)) return std::to_string(ok) + " nothing written";
       return std::to_string(ok) + (CheckDevMode(reinterpret_cast<const THDEVMODE*>(out.data())) ? " written" : " broken");
     }, {"0 nothing written"}, {}},
    {"device sheet", [](Faults& f) {
       std::u16string name = Wide(kPrinter);
       DEVICEPROPERTYHEADER header{};
       header.cbSize = sizeof header;
       header.hPrinter = f.printer();
       header.pszPrinterName = name.data();
       return std::to_string(SheetOk(f, DrvDevicePropertySheets, &header));
     }, {"0"}, {}},
    {"printer data with its tables", [](Faults& f) {
       PrnData* record = LoadDataFile(f.printer(kIniPrinter), 1);
       if (record == nullptr) return std::string("none");
       const std::string out = std::string(record->name) + " " + std::to_string(record->forms.paperCount);
       UnmapPrinter(record);
       return out;
     }, {"none"}, {}},
    {"stocks", [](Faults& f) {
       // As the document sheet does: the stocks read, the dialog, the papers file saved at the end.
       Script script;
       script.OnAny().Select(IDC_STOCK_LIST, 0).Click(IDC_STOCK_DELETE).Click(IDOK);
       LONG saved = 0;
       const std::string result = RunDialog(f, script, [&](DlgData* data) {
         const std::string file = tu::test::WinPath(f.folder() / "LBX203.DAT");
         ReadPapers(&data->papers, file.c_str());
         const INT_PTR answer = StocksDlg(nullptr, nullptr, data);
         saved = SavePapers(&data->papers, file.c_str());
         return answer;
       });
       return result + (saved > 0 ? " saved" : " not saved");
     },
     // A papers file the reader could not hold is not "no stocks": nothing is written over it. A
     // delete refused for want of memory leaves every stock read, which OK then saves.
     {"no record not saved", "0 not saved", "2 not saved", "1 not saved"}, {"LBX203.PPR"},
     [](const Faults& f, const std::string&, const std::string& contents) {
       return Sections(contents, "[PAPER") == Sections(tu::test::ReadFileBytes(f.folder() / "LBX203.PP0"), "[PAPER");
     }},
    {"barcode fonts", [](Faults& f) {
       Script script;
       script.OnAny().Select(IDC_BC_LIST, 0).Click(IDC_BC_DELETE).Click(IDOK);
       return RunDialog(f, script, [](DlgData* data) { return BarcodeDlg(hModule, nullptr, data); });
     },
     {"no record", "0", "2"}, {"LBX203.BAR"}},
    {"language", [](Faults& f) {
       Script script;
       script.On(IDD_LANGUAGE).SelectText(IDC_LANG_LIST, "Polish (polski)").Click(IDOK);
       // without the data file's name there is no folder to keep the choice in: never the current one
       const auto stamp = [] { return fs::exists("QXLANG.DAT") ? fs::last_write_time("QXLANG.DAT") : fs::file_time_type{}; };
       const auto before = stamp();
       const std::string result =
           RunDialog(f, script, [](DlgData* data) { return LanguageDlg(nullptr, nullptr, data); });
       return stamp() != before ? "written in the current folder" : result;
     }, {"no record", "0", "2"}, {"QXLANG.DAT"}},
    {"code pages", [](Faults& f) {
       Script script;
       script.On(IDD_CODEPAGE).Click(IDOK);
       return RunDialog(f, script, [](DlgData* data) { return CpageDlg(nullptr, nullptr, data); });
     }, {"no record", "0", "2"}, {}},
    {"advanced set-up", [](Faults& f) {
       Script script;
       script.OnAny().Click(IDOK);
       return RunDialog(f, script, [](DlgData* data) { return AdvancedDlg(nullptr, nullptr, data); });
     }, {"no record", "0", "2"}, {}},
    {"card copy", [](Faults& f) {
       fs::create_directories(f.folder() / "new");
       tu::test::WriteFileBytes(f.folder() / "new" / "RETAIL.MMF",
                                tu::test::ReadFileBytes(f.folder() / "RETAIL.MMF") + "\r\n[NOTE]\r\nAdded=1\r\n");
       Faults::Block block(f);
       if (!block.ok()) return std::string("no record");
       const std::string source = tu::test::WinPath(f.folder() / "new" / "RETAIL.MMF");
       return std::to_string(CopyCard(nullptr, source.c_str(), &block.data, FALSE));
     }, {"no record", "0"}, {"RETAIL.MMF"}},
};

TEST_F(Faults, EveryRefusedAllocationIsAnsweredAsItsContractSays) {
  for (const Case& c : kCases) Sweep(c);
}

}  // namespace
