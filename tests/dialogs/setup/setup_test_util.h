// Helpers of the set-up dialog tests: the module attached around each test on a fresh in-memory
// spooler, printers of the fixture families with their data record and a dialog data block over
// their default device mode, and a listener on 127.0.0.1 that records what each connection sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/script_expect.h"
#include "dialogs/setup/setup_families.h"
#include "database/readers/params.h"
#include "devmode/defaults.h"
#include "dialogs/setup/listener.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "records/dlgdata.h"
#include "records/langoffset.h"
#include "support/winpath.h"

namespace setup_test {

inline std::string ZPath(const std::string& posix) { return tu::test::WinPath(posix); }
inline std::string SampleData(const std::string& model) {
  return ZPath(std::string(THERMALUI_SOURCE_DIR) + "/samples/printers/" + model + ".DAT");
}
// A rendering driver of the tests: no compiled models, install define 101 (production module) 1.
inline std::string TestDriverPath() { return ZPath(std::string(THERMALUI_BINARY_DIR) + "/lib/libsetup_test_driver.so"); }
inline std::string Utf8(const std::u16string& s) { return tu::ui::ToUtf8(s); }

inline tu::ui::ControlView Control(HWND dialog, int id) {
  tu::ui::ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << "control " << id;
  return view;
}

// A printer of the spooler with its data record and a dialog data block over its default device
// mode, as the property sheet hands it to a printer dialog.
class Printer {
 public:
  Printer(const std::string& name, const std::string& dataFile, const std::string& port = "",
          const std::string& driverPath = "") {
    SpoolerPrinterConfig p;
    p.driverPath = driverPath;
    p.name = name;
    p.driverName = "Thermal " + name;
    p.dataFile = dataFile;
    p.port = port;
    std::string error;
    EXPECT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    std::u16string wide(name.begin(), name.end());
    EXPECT_TRUE(OpenPrinterW(wide.data(), &handle_, nullptr)) << name;
    record_ = LoadDataFile(handle_, 0);
    iDrvLanguageOffset = 0;
    EXPECT_NE(record_, nullptr) << name;
    block_ = std::make_unique<DlgData>();
    std::memset(block_.get(), 0, sizeof(DlgData));
    block_->signature = DLGDATA_SIGNATURE;
    block_->record = record_;
    block_->hPrinter = handle_;
    if (record_ != nullptr) SetDefaultTHDEVMODE(&block_->dm, wide.c_str(), record_, handle_, hModule);
  }
  ~Printer() {
    UnmapPrinter(record_);
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  DlgData* block() { return block_.get(); }
  THDEVMODE* dm() { return &block_->dm; }
  PrnData* record() { return record_; }
  HANDLE handle() const { return handle_; }
  LONG Dev(LONG id) const { return datDevLong(&block_->dm, id); }
  void SetDev(LONG id, LONG value) { datSetDevLong(&block_->dm, id, value); }
  void SetConst(LONG id, LONG value) { record_->resolution.constants[id - CONST_FIRST] = value; }

 private:
  HANDLE handle_ = nullptr;
  PrnData* record_ = nullptr;
  std::unique_ptr<DlgData> block_;
};

class SetupTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(Instance(), DLL_PROCESS_ATTACH, nullptr);
    profile_ = testing::TempDir() + "setup_win.ini";
    std::remove(profile_.c_str());
    PlatformSetUserProfilePath(profile_.c_str());
    iDrvLanguageOffset = 0;
  }
  void TearDown() override {
    iDrvLanguageOffset = 0;
    DllInitialize(Instance(), DLL_PROCESS_DETACH, nullptr);
    std::remove(profile_.c_str());
  }
  static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7E0000)); }

  // Every scripted step ran, no error was recorded and nothing is left open.
  static void ExpectScriptDone(const tu::ui::Script& script) {
    EXPECT_TRUE(tu::test::ScriptRanWhole(script));
  }

  std::string profile_;
};

}  // namespace setup_test
