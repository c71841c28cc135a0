// Helpers of the spooler tests: a fresh in-memory store with one sample printer, a scratch
// folder, and checks of the two-call buffer pattern.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/spooler.h"
#include "platform/spooler_admin.h"

namespace spooler_test {

inline std::vector<uint8_t> SampleDevMode() {
  std::vector<uint8_t> dm(sizeof(DEVMODEW) + 12, 0);
  DEVMODEW head{};
  const std::u16string name = u"Label Printer";
  std::copy(name.begin(), name.end(), head.dmDeviceName);
  head.dmSpecVersion = DM_SPECVERSION;
  head.dmSize = sizeof(DEVMODEW);
  head.dmDriverExtra = 12;
  head.dmFields = DM_ORIENTATION | DM_PAPERSIZE;
  head.dmOrientation = DMORIENT_LANDSCAPE;
  head.dmPaperSize = DMPAPER_USER;
  std::memcpy(dm.data(), &head, sizeof head);
  for (size_t i = sizeof(DEVMODEW); i < dm.size(); ++i) dm[i] = static_cast<uint8_t>(i);
  return dm;
}

inline SpoolerPrinterConfig SamplePrinter(const std::string& name = "Label Printer") {
  SpoolerPrinterConfig p;
  p.name = name;
  p.driverName = "Thermal Label Driver";
  p.driverPath = "Z:\\opt\\thermalui\\lib\\libthermalui-render.so";
  p.dataFile = "Z:\\opt\\thermalui\\printers\\demo.dat";
  p.configFile = "Z:\\opt\\thermalui\\lib\\libthermalui.so";
  p.helpFile = "Z:\\opt\\thermalui\\help\\demo.hlp";
  p.devMode = SampleDevMode();
  p.attributes = 0x40;
  return p;
}

// A scratch folder removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "thermalui-spooler-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A fresh in-memory store with the sample printer, opened as `printer`.
class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
    std::u16string name = u"Label Printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }
  HANDLE printer = nullptr;
};

inline std::u16string Str(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// True when p points into [base, base + size) with the alignment of T.
template <typename T>
bool InBuffer(const T* p, const std::vector<BYTE>& buffer) {
  const auto* b = reinterpret_cast<const BYTE*>(p);
  return b >= buffer.data() && b < buffer.data() + buffer.size() && reinterpret_cast<uintptr_t>(p) % alignof(T) == 0;
}

}  // namespace spooler_test
