// Helpers of the driver frame tests: a fresh in-memory spooler holding sample printers that use
// the sample rendering driver, the module attached around each test, and small readers of the
// records the frame builds.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devmode/convert.h"
#include "entry/frame.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "support/winpath.h"

namespace entry_test {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A POSIX path as the Z: path the spooler and the module see.
inline std::string ZPath(const std::string& posix) { return tu::test::WinPath(posix); }

inline std::string RenderDriverPath() { return ZPath(THERMALUI_BINARY_DIR "/lib/libthermalui-render.so"); }
inline std::string SampleDataFile(const std::string& model) {
  return ZPath(THERMALUI_SOURCE_DIR "/samples/printers/" + model + ".DAT");
}

// A printer named after its model, driven by the sample rendering driver.
inline SpoolerPrinterConfig SamplePrinter(const std::string& model) {
  SpoolerPrinterConfig p;
  p.name = model;
  p.driverName = "Thermal " + model;
  p.driverPath = RenderDriverPath();
  p.dataFile = SampleDataFile(model);
  return p;
}

inline void AddPrinter(const SpoolerPrinterConfig& p) {
  std::string error;
  ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
}

// An open printer handle, closed at the end of the scope.
class Printer {
 public:
  explicit Printer(const std::string& name) {
    std::u16string n = Wide(name);
    EXPECT_TRUE(OpenPrinterW(n.data(), &handle_, nullptr)) << name;
  }
  ~Printer() {
    if (handle_ != nullptr) ClosePrinter(handle_);
  }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }

  DWORD SetValue(const std::string& name, DWORD type, const void* data, DWORD size) const {
    std::u16string n = Wide(name);
    return SetPrinterDataW(handle_, n.data(), type, static_cast<LPBYTE>(const_cast<void*>(data)), size);
  }

 private:
  HANDLE handle_ = nullptr;
};

// A record from LoadPrivateData / LoadDataFile, released at the end of the scope.
struct RecordHolder {
  PrnData* record = nullptr;
  explicit RecordHolder(PrnData* r) : record(r) {}
  ~RecordHolder() { UnmapPrinter(record); }
  RecordHolder(const RecordHolder&) = delete;
  RecordHolder& operator=(const RecordHolder&) = delete;
  PrnData* operator->() const { return record; }
};

// A fresh in-memory store with the module attached; detached (the rendering driver unloaded)
// afterwards.
class FrameFixture : public ::testing::Test {
 protected:
  static HINSTANCE Instance() { return reinterpret_cast<HINSTANCE>(&instanceTag); }
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    DllInitialize(Instance(), DLL_PROCESS_ATTACH, nullptr);
  }
  void TearDown() override { DllInitialize(Instance(), DLL_PROCESS_DETACH, nullptr); }

  static inline int instanceTag = 0;
};

// The default device mode of a printer through the spooler's two-call pattern; empty when the
// second call fails.
inline std::vector<BYTE> DriverDefault(const std::string& printer) {
  std::u16string name = Wide(printer);
  LONG size = 0;
  if (DrvConvertDevMode(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT) || size <= 0) return {};
  std::vector<BYTE> dm(static_cast<size_t>(size));
  if (!DrvConvertDevMode(name.data(), nullptr, reinterpret_cast<PDEVMODEW>(dm.data()), &size, CDM_DRIVER_DEFAULT))
    return {};
  return dm;
}

}  // namespace entry_test
