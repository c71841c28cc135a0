// Helpers of the property sheet tests: sample printers whose data files are copied into a folder
// of the test (the sheets write papers beside them), an in-memory spooler, the module attached
// with its own resources, and readers of per-printer values.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "entry/entry_test_util.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "platform/ui_script.h"
#include "records/dlgdata.h"
#include "support/script_expect.h"

namespace sheet_test {

using entry_test::Wide;
using entry_test::ZPath;

inline std::string Utf8(const std::u16string& s) { return tu::ui::ToUtf8(s); }

inline tu::ui::ControlView Control(HWND dialog, int id) {
  tu::ui::ControlView view;
  EXPECT_TRUE(tu::ui::GetControl(dialog, id, view)) << "control " << id;
  return view;
}

// A REG_DWORD of 4 bytes stored for the printer, or nothing.
inline std::optional<LONG> StoredDword(HANDLE printer, const std::string& name) {
  std::u16string n = Wide(name);
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || needed != sizeof value)
    return std::nullopt;
  return static_cast<LONG>(value);
}
inline void StoreDword(HANDLE printer, const std::string& name, LONG value) {
  std::u16string n = Wide(name);
  DWORD v = static_cast<DWORD>(value);
  ASSERT_EQ(SetPrinterDataW(printer, n.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&v), sizeof v),
            static_cast<DWORD>(ERROR_SUCCESS));
}

// A fresh in-memory store, the module attached, and a folder of the test's own for data files.
class SheetFixture : public testing::Test {
 protected:
  static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(&instanceTag); }

  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(Instance(), DLL_PROCESS_ATTACH, nullptr);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::path(testing::TempDir()) / (std::string("sheets_") + info->test_suite_name() + "_" +
                                                           info->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    bAboutPropertyPage = TRUE;
  }
  void TearDown() override {
    for (HANDLE h : handles_) ClosePrinter(h);
    DllInitialize(Instance(), DLL_PROCESS_DETACH, nullptr);
    std::filesystem::remove_all(folder_);
  }

  // Copies the sample model's data file and companions into the test's folder.
  std::string CopyModel(const std::string& model) {
    const std::filesystem::path samples = THERMALUI_SOURCE_DIR "/samples/printers";
    for (const char* ext : {".DAT", ".PP0", ".BA0"}) {
      const auto from = samples / (model + ext);
      if (std::filesystem::exists(from))
        std::filesystem::copy_file(from, folder_ / (model + ext), std::filesystem::copy_options::overwrite_existing);
    }
    for (const auto& entry : std::filesystem::directory_iterator(samples))
      if (entry.path().extension() == ".MMF")
        std::filesystem::copy_file(entry.path(), folder_ / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    return (folder_ / (model + ".DAT")).string();
  }

  // Adds printer `name` of the model (copied data file) and opens it.
  HANDLE AddPrinter(const std::string& model, const std::string& name = "", const std::string& helpFile = "") {
    SpoolerPrinterConfig p = entry_test::SamplePrinter(model);
    p.name = name.empty() ? model : name;
    p.dataFile = ZPath(CopyModel(model));
    p.helpFile = helpFile;
    entry_test::AddPrinter(p);
    std::u16string n = Wide(p.name);
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW(n.data(), &h, nullptr)) << p.name;
    if (h != nullptr) handles_.push_back(h);
    return h;
  }

  std::filesystem::path folder_;
  std::vector<HANDLE> handles_;
  static inline int instanceTag = 0;
};

// A dialog data block on a printer's data record, released at the end of the scope.
struct Block {
  DlgData data{};
  explicit Block(HANDLE printer) {
    data.signature = DLGDATA_SIGNATURE;
    data.hPrinter = printer;
    data.record = LoadDataFile(printer, 0);
    EXPECT_NE(data.record, nullptr);
  }
  ~Block() { UnmapPrinter(data.record); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
};

// Every scripted step ran and nothing was reported.
inline void ExpectClean(const tu::ui::Script& script) {
  EXPECT_TRUE(tu::test::ScriptRanWhole(script));
}

}  // namespace sheet_test
