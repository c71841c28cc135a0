// The stocks dialogs' tests: a sample printer copied into a folder of the test's own (so the papers
// file is written there, never beside the samples), in a fresh in-memory spooler, with the dialog
// data block the document sheet hands the dialogs: record, default device mode, the stocks read
// from the papers file and added to the forms database.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/text.h"
#include "devmode/defaults.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/stocks/stocks.h"
#include "entry/frame.h"
#include "forms/forms.h"
#include "platform/core/temp_dir.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "records/dlgdata.h"
#include "support/script_expect.h"
#include "support/files.h"

namespace stocks_test {

inline HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7C0000)); }

inline std::string SampleFile(const std::string& name) {
  return std::string(THERMALUI_SOURCE_DIR) + "/samples/printers/" + name;
}

class StocksFixture : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(ModuleInstance(), DLL_PROCESS_ATTACH, nullptr);
    PlatformSetUserProfilePath(Posix("win.ini").c_str());
  }
  void TearDown() override {
    Close();
    PlatformSetUserProfilePath(nullptr);
    DllInitialize(ModuleInstance(), DLL_PROCESS_DETACH, nullptr);
    TempDirTest::TearDown();
  }

  // Copies the sample printer `model` (data file and default papers) into the folder, with the
  // data file's `replace` lines ("Key=" prefix -> whole line) swapped, and opens it.
  void Open(const std::string& model, const std::vector<std::pair<std::string, std::string>>& replace = {}) {
    std::string dat = tu::test::ReadFileBytes(SampleFile(model + ".DAT"));
    for (const auto& [prefix, line] : replace) {
      const size_t at = dat.find("\n" + prefix);
      ASSERT_NE(at, std::string::npos) << prefix;
      const size_t end = dat.find('\n', at + 1);
      dat.replace(at + 1, end - at - 1, line);
    }
    WriteText(model + ".DAT", dat);
    std::filesystem::copy_file(SampleFile(model + ".PP0"), Posix(model + ".PP0"));
    model_ = model;
    dataFile_ = Win(model + ".DAT");
    SpoolerPrinterConfig p;
    p.name = model;
    p.driverName = "Thermal " + model;
    p.dataFile = dataFile_;
    std::string error;
    ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    Reopen();
  }

  // The dialog data block as a new sheet builds it from what is stored now.
  void Reopen() {
    Close();
    std::u16string name = Wide(model_);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    data_ = DlgData{};
    data_.signature = DLGDATA_SIGNATURE;
    data_.hPrinter = printer_;
    data_.record = LoadDataFile(printer_, 0);
    ASSERT_NE(data_.record, nullptr);
    ASSERT_TRUE(SetDefaultTHDEVMODE(&data_.dm, name.c_str(), data_.record, printer_, hModule));
    data_.unit = datDevLong(&data_.dm, P_UnitMM);
    data_.width = datDevLong(&data_.dm, P_PageWidth);
    data_.height = datDevLong(&data_.dm, P_PageHeight);
    ReadPapers(&data_.papers, dataFile_.c_str());
    AddPrinterForms(printer_, &data_.papers);
  }

  void Close() {
    FormDestroy(&data_.papers);
    if (data_.record != nullptr) UnmapPrinter(data_.record);
    data_.record = nullptr;
    if (printer_ != nullptr) ClosePrinter(printer_);
    printer_ = nullptr;
  }

  std::vector<std::string> StockNames() const {
    std::vector<std::string> names;
    for (LONG i = 0; i < data_.papers.paperCount; ++i) names.emplace_back(data_.papers.papers[i].name);
    return names;
  }
  const PaperInfo* FindStock(const std::string& name) const {
    for (LONG i = 0; i < data_.papers.paperCount; ++i)
      if (name == data_.papers.papers[i].name) return &data_.papers.papers[i];
    return nullptr;
  }

  // Forms added to the forms database (not built in), by name.
  std::vector<std::string> AddedForms() const {
    std::vector<std::string> names;
    DWORD count = 0;
    FORM_INFO_1W* forms = GetDatabaseForms(printer_, &count);
    for (DWORD f = 0; forms != nullptr && f < count; ++f)
      if (forms[f].Flags != FORM_BUILTIN) names.push_back(tu::ui::ToUtf8(forms[f].pName));
    DestroyDatabaseForms(forms);
    return names;
  }

  // Runs a script to its end on `open` and checks that every step ran and no dialog stayed open.
  template <typename Open>
  INT_PTR Run(tu::ui::Script& script, Open open) {
    INT_PTR result;
    {
      tu::ui::ScopedDriver driver(script);
      result = open();
    }
    EXPECT_TRUE(tu::test::ScriptRanWhole(script));
    return result;
  }
  INT_PTR RunStocks(tu::ui::Script& script) {
    return Run(script, [&] { return StocksDlg(nullptr, nullptr, &data_); });
  }

  std::string model_, dataFile_;
  HANDLE printer_ = nullptr;
  DlgData data_{};
};

inline tu::ui::ControlView Control(HWND dialog, int id) {
  tu::ui::ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << id;
  return view;
}
inline std::string Text(HWND dialog, int id) { return tu::ui::ToUtf8(Control(dialog, id).text); }

}  // namespace stocks_test
