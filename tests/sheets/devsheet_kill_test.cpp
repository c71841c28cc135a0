// The printer properties closed with OK store every device value and slot name together: a
// process killed at any moment of its OK leaves the printer with the values of an earlier OK or of
// this one, never a mix of both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/readers/params.h"
#include "entry/entrypoints.h"
#include "platform/compstui.h"
#include "sheets/docsheet.h"
#include "sheets/sheet_test_util.h"
#include "support/kill_loop.h"

namespace {

using namespace sheet_test;

class DeviceSheetKill : public SheetFixture {
 protected:
  static constexpr char kPrinter[] = "Labels";

  // The stored device mode that makes the next OK store variant `k`: the printer's default with
  // every device parameter from 306 on set to k, and each slot named after k.
  static std::vector<BYTE> Variant(int k) {
    std::string error;
    EXPECT_TRUE(SpoolerSetDevMode(kPrinter, nullptr, 0, &error)) << error;
    std::vector<BYTE> dm = entry_test::DriverDefault(kPrinter);
    EXPECT_EQ(dm.size(), sizeof(THDEVMODE));
    auto* th = reinterpret_cast<THDEVMODE*>(dm.data());
    for (LONG id = 306; id <= DEV_LAST; ++id) datSetDevLong(th, id, k);
    for (int slot = 0; slot < THDM_SLOT_COUNT; ++slot)
      std::snprintf(th->dmSlotFiles[slot], THDM_SLOT_SIZE, "CARD%d%d", k, slot);
    return dm;
  }

  // The printer properties opened through the common property sheet and closed with OK.
  static bool PressOk(HANDLE printer) {
    std::u16string name = Wide(kPrinter);
    DEVICEPROPERTYHEADER header{};
    header.cbSize = sizeof header;
    header.hPrinter = printer;
    header.pszPrinterName = name.data();
    tu::ui::Script script;
    script.OnSheet().Ok();
    DWORD result = CPSUI_CANCEL;
    LONG pages = 0;
    {
      tu::ui::ScopedDriver driver(script);
      pages = CommonPropertySheetUIW(nullptr, DrvDevicePropertySheets, reinterpret_cast<LPARAM>(&header), &result);
    }
    return pages > 0 && result == CPSUI_OK && script.Done() && script.Errors().empty();
  }

  // Every value the OK stores, as the store holds it now (read through a connection of its own).
  static std::vector<std::string> Stored(const std::string& store) {
    std::string error;
    EXPECT_TRUE(SpoolerOpenStore(store, &error)) << error;
    std::u16string name = Wide(kPrinter);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    std::vector<std::string> values;
    for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) {
      const auto v = StoredDword(printer, ParamName(id));
      values.push_back(v ? std::to_string(*v) : "-");
    }
    for (int slot = 0; slot < THDM_SLOT_COUNT; ++slot) {
      std::u16string key = u"Slot" + std::u16string(1, static_cast<char16_t>(u'0' + slot));
      WCHAR text[128] = {};
      DWORD type = 0, needed = 0;
      const bool got = GetPrinterDataW(printer, key.data(), &type, reinterpret_cast<LPBYTE>(text), sizeof text - 2,
                                       &needed) == ERROR_SUCCESS;
      values.push_back(got ? Utf8(text) : "-");
    }
    ClosePrinter(printer);
    return values;
  }
};

TU_KILL_CHILD_F(DeviceSheetKill, Child) {
  const std::string& store = argument;
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(store, &error)) << error;
  const std::vector<BYTE> variants[] = {Variant(0), Variant(1)};
  std::u16string name = Wide(kPrinter);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  tu::test::KillChildReady();
  for (int i = 0;; ++i) {
    const std::vector<BYTE>& dm = variants[i % 2];
    ASSERT_TRUE(SpoolerSetDevMode(kPrinter, dm.data(), dm.size(), &error)) << error;
    ASSERT_TRUE(PressOk(printer));
  }
}

TEST_F(DeviceSheetKill, Parent) {
  const std::string store = (folder_ / "spooler.db").string();
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(store, &error)) << error;
  HANDLE printer = AddPrinter("LBX203", kPrinter);
  std::vector<std::string> after[2];
  for (int k = 0; k < 2; ++k) {
    const std::vector<BYTE> dm = Variant(k);
    ASSERT_TRUE(SpoolerSetDevMode(kPrinter, dm.data(), dm.size(), &error)) << error;
    ASSERT_TRUE(PressOk(printer));
    after[k] = Stored(store);
    printer = nullptr;  // the store was opened again: earlier handles are gone
    std::u16string name = Wide(kPrinter);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    handles_.push_back(printer);
  }
  size_t differing = 0;
  for (size_t i = 0; i < after[0].size(); ++i) differing += after[0][i] != after[1][i];
  ASSERT_GE(differing, 40u) << "the two OKs must store different values for a mix to show";
  const int killed = tu::test::KillDuringWrites("DeviceSheetKill.Child", store, 200, [&](int round) {
    const std::vector<std::string> now = Stored(store);
    EXPECT_TRUE(now == after[0] || now == after[1]) << "round " << round << ": the values are a mix of two OKs";
  });
  EXPECT_EQ(killed, 200);
  SpoolerCloseStore();
}

}  // namespace
