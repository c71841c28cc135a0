// The memory card dialogs' tests: a card folder of their own (a fresh temporary folder with the
// sample cards), a printer of the in-memory spooler whose data file lies in it, the printer data
// record of a sample model and a dialog data block with its default device mode.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/script_expect.h"
#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "database/store/ini.h"
#include "devmode/defaults.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "support/files.h"
#include "support/winpath.h"

namespace memcards_test {

inline HINSTANCE ModuleInstance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7C0000)); }

inline std::string WinOf(const std::string& posix) { return tu::test::WinPath(posix); }
inline std::string Utf8(const std::u16string& s) { return tu::ui::ToUtf8(s); }
inline std::string SampleDir() { return std::string(THERMALUI_SOURCE_DIR) + "/samples/printers/"; }

using tu::test::ReadFileBytes;
using tu::test::WriteFileBytes;
// Every file below a folder with its content.
inline std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path().string());
  return files;
}

// The sample record of a model, read once per test; the test may change its slots.
struct Record {
  explicit Record(const std::string& model) : prn(std::make_unique<PrnData>()) {
    std::string file = WinOf(SampleDir() + model + ".DAT");
    ok = datReadPrnData(prn.get(), file.c_str(), nullptr, 0, -1, -1, 0, -1) &&
         datCompletePrnData(prn.get(), file.c_str(), nullptr, TRUE);
  }
  ~Record() { datDestroyPrnData(prn.get()); }
  std::unique_ptr<PrnData> prn;
  bool ok = false;
};

class CardFolder : public ::testing::Test {
 protected:
  // The model whose record the block carries.
  virtual std::string Model() const { return "LBX203"; }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(ModuleInstance(), DLL_PROCESS_ATTACH, nullptr);
    iDrvLanguageOffset = 0;
    std::string templ = (std::filesystem::temp_directory_path() / "tu-memcards-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
    dir_ = root_ + "/cards/";
    std::filesystem::create_directories(dir_);
    std::filesystem::create_directories(root_ + "/elsewhere");
    for (const char* card : {"RETAIL.MMF", "LOGIST.MMF"})
      std::filesystem::copy_file(SampleDir() + card, dir_ + card);
    OpenPrinter(WinOf(dir_ + Model() + ".DAT"));
    record_ = std::make_unique<Record>(Model());
    ASSERT_TRUE(record_->ok);
    data_.signature = DLGDATA_SIGNATURE;
    data_.record = record_->prn.get();
    data_.hPrinter = printer_;
    ASSERT_TRUE(SetDefaultTHDEVMODE(&data_.dm, u"Memory printer", record_->prn.get(), printer_, ModuleInstance()));
    // Every slot starts unused, so that a test's own choices are the only ones.
    for (LONG slot = 0; slot < 4; ++slot) {
      datSetDevLong(&data_.dm, P_MCSlotType1 + slot, 0);
      datSetDevLong(&data_.dm, P_MCSlotSize1 + slot, 0);
    }
  }
  void TearDown() override {
    if (printer_ != nullptr) ClosePrinter(printer_);
    ClearIniBuffer();
    DllInitialize(ModuleInstance(), DLL_PROCESS_DETACH, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // The printer, with its data file (and so its card folder) at `dataFile`.
  void OpenPrinter(const std::string& dataFile, const std::string& helpFile = "") {
    if (printer_ != nullptr) {
      ClosePrinter(printer_);
      std::string error;
      SpoolerRemovePrinter("Memory printer", &error);
    }
    SpoolerPrinterConfig p;
    p.name = "Memory printer";
    p.driverName = "Thermal test";
    p.dataFile = dataFile;
    p.helpFile = helpFile;
    std::string error;
    ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    std::u16string name = u"Memory printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer_, nullptr));
    data_.hPrinter = printer_;
  }

  // Runs a dialog under the script and checks that every step ran and nothing was left open.
  INT_PTR Run(tu::ui::Script& script, const std::function<INT_PTR()>& open) {
    INT_PTR result;
    {
      tu::ui::ScopedDriver driver(script);
      result = open();
    }
    EXPECT_TRUE(tu::test::ScriptRanWhole(script));
    return result;
  }
  INT_PTR RunMemory(tu::ui::Script& script) {
    return Run(script, [&] {
      return DIALOGBOXPARAM(nullptr, DLG_MEMCARDS, nullptr, MemCardDialog, reinterpret_cast<LPARAM>(&data_));
    });
  }
  INT_PTR RunOrganizer(tu::ui::Script& script) {
    return Run(script, [&] { return OpenOrganizeDlg(nullptr, &data_); });
  }
  std::string SlotName(int slot) const {
    return std::string(data_.dm.dmSlotFiles[slot], strnlen(data_.dm.dmSlotFiles[slot], THDM_SLOT_SIZE));
  }
  void SetSlotName(int slot, const char* name) {
    std::memset(data_.dm.dmSlotFiles[slot], 0, THDM_SLOT_SIZE);
    std::strncpy(data_.dm.dmSlotFiles[slot], name, THDM_SLOT_SIZE - 1);
  }
  LONG Param(LONG id) const { return datDevLong(&data_.dm, id); }

  std::string root_, dir_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<Record> record_;
  DlgData data_{};
};

// A view of one control.
inline tu::ui::ControlView View(HWND dialog, int id) {
  tu::ui::ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << id;
  return view;
}
inline std::string Text(HWND dialog, int id) { return Utf8(View(dialog, id).text); }
inline std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> items;
  for (const auto& item : View(dialog, id).items) items.push_back(Utf8(item.text));
  return items;
}
inline std::string Selected(HWND dialog, int id) {
  const auto view = View(dialog, id);
  return view.selection >= 0 && view.selection < static_cast<int>(view.items.size())
             ? Utf8(view.items[static_cast<size_t>(view.selection)].text)
             : std::string();
}

}  // namespace memcards_test
