// Printer handles, GetPrinterW, GetPrinterDriverW and the per-printer values.
#include <cstring>

#include "platform/spooler/spooler_test_util.h"

using namespace spooler_test;

namespace {

// Runs a two-call query: the first call without a buffer must fail with 122 and report the size,
// one byte less must fail the same way, and the exact size must succeed.
template <typename Query>
std::vector<BYTE> TwoCall(Query query) {
  DWORD needed = 0;
  // Cleared so that the error checked next surely comes from the query.
  SetLastError(0);
  EXPECT_FALSE(query(nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_GT(needed, 0u);
  std::vector<BYTE> buffer(needed);
  DWORD again = 0;
  // One byte short must still fail and report the same size.
  EXPECT_FALSE(query(buffer.data(), needed - 1, &again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(again, needed);
  // The message names both sizes: for needed = 120 it reads "the buffer of 119 bytes is too small:
  // 120 bytes are needed".
  EXPECT_EQ(SpoolerLastFailureMessage(), "the buffer of " + std::to_string(needed - 1) + " bytes is too small: " +
                                             std::to_string(needed) + " bytes are needed");
  EXPECT_TRUE(query(buffer.data(), needed, &again));
  // The buffer holds the result of the last call, the one that succeeded.
  return buffer;
}

}  // namespace

TEST(SpoolerOpen, UnknownEmptyAndStaleHandles) {
  std::string error;
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  // h starts out non-null to show that a failed open sets it to null.
  HANDLE h = reinterpret_cast<HANDLE>(1);
  std::u16string unknown = u"Nobody";
  EXPECT_FALSE(OpenPrinterW(unknown.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_EQ(h, nullptr);
  // The failure message names the printer that was asked for.
  EXPECT_NE(SpoolerLastFailureMessage().find("Nobody"), std::string::npos);
  std::u16string empty;
  EXPECT_FALSE(OpenPrinterW(empty.data(), &h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));

  // Names compare without case; the access asked for does not matter.
  std::u16string other = u"LABEL printer";
  // Asking for PRINTER_ALL_ACCESS opens the printer just as asking for no access does.
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(other.data(), &h, &defaults));
  EXPECT_TRUE(ClosePrinter(h));
  // Once a handle is closed it is invalid for closing and for queries alike.
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(GetPrinterW(nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // A removed printer and a replaced store.
  ASSERT_TRUE(OpenPrinterW(other.data(), &h, nullptr));
  // After the printer is removed the handle stays open, but queries fail with
  // ERROR_INVALID_PRINTER_NAME; the handle must still be closed.
  ASSERT_TRUE(SpoolerRemovePrinter("Label Printer", &error)) << error;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_NAME));
  EXPECT_TRUE(ClosePrinter(h));
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  ASSERT_TRUE(OpenPrinterW(other.data(), &h, nullptr));
  // Resetting the store makes an older handle invalid, even when a printer of the same name is
  // added back.
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(ClosePrinter(h));
}

TEST_F(SpoolerTest, GetPrinterLevel2PacksStringsAndDeviceMode) {
  // Level 2 goes through the full two-call check, including the message for a buffer that is too
  // small.
  auto buffer = TwoCall([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterW(printer, 2, b, s, n); });
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  EXPECT_EQ(Str(info->pPrinterName), u"Label Printer");
  EXPECT_EQ(Str(info->pDriverName), u"Thermal Label Driver");
  // The sample printer has no port; that comes back as an empty string, not null.
  EXPECT_EQ(Str(info->pPortName), u"");
  EXPECT_EQ(Str(info->pDatatype), u"RAW");
  EXPECT_EQ(info->Attributes, 0x40u);
  // Every string points into the caller's buffer.
  for (LPWSTR s : {info->pPrinterName, info->pPortName, info->pDriverName, info->pDatatype})
    EXPECT_TRUE(InBuffer(s, buffer));
  ASSERT_NE(info->pDevMode, nullptr);
  EXPECT_TRUE(InBuffer(info->pDevMode, buffer));
  const auto dm = SampleDevMode();
  // The device mode must lie wholly inside the buffer before it is compared byte for byte with the
  // stored one.
  ASSERT_LE(reinterpret_cast<const BYTE*>(info->pDevMode) + dm.size(), buffer.data() + buffer.size());
  EXPECT_EQ(std::memcmp(info->pDevMode, dm.data(), dm.size()), 0);

  // Without a stored device mode there is none to point at.
  std::string error;
  // A null device mode of size 0 removes the stored one, and level 2 then gives pDevMode as null.
  ASSERT_TRUE(SpoolerSetDevMode("Label Printer", nullptr, 0, &error)) << error;
  buffer = TwoCall([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterW(printer, 2, b, s, n); });
  EXPECT_EQ(reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data())->pDevMode, nullptr);
}

TEST_F(SpoolerTest, QueriesRejectUnknownLevels) {
  DWORD needed = 0;
  // GetPrinterW refuses levels 0, 1, 3 and 9 with ERROR_INVALID_LEVEL.
  for (DWORD level : {0u, 1u, 3u, 9u}) {
    EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed)) << level;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL)) << level;
  }
  // GetPrinterDriverW refuses levels 1, 4 and 6; levels 2 and 3 are tested below.
  for (DWORD level : {1u, 4u, 6u}) {
    EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, level, nullptr, 0, &needed)) << level;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL)) << level;
  }
}

TEST_F(SpoolerTest, GetPrinterDriverLevels2And3) {
  auto two = TwoCall([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverW(printer, nullptr, 2, b, s, n); });
  const auto* d2 = reinterpret_cast<const DRIVER_INFO_2W*>(two.data());
  EXPECT_EQ(Str(d2->pName), u"Thermal Label Driver");
  // Driver paths come back in their Windows Z: form.
  EXPECT_EQ(Str(d2->pDriverPath), u"Z:\\opt\\thermalui\\lib\\libthermalui-render.so");
  EXPECT_EQ(Str(d2->pDataFile), u"Z:\\opt\\thermalui\\printers\\demo.dat");
  EXPECT_EQ(Str(d2->pConfigFile), u"Z:\\opt\\thermalui\\lib\\libthermalui.so");
  for (LPWSTR s : {d2->pName, d2->pEnvironment, d2->pDriverPath, d2->pDataFile, d2->pConfigFile})
    EXPECT_TRUE(InBuffer(s, two));

  auto three = TwoCall([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverW(printer, nullptr, 3, b, s, n); });
  const auto* d3 = reinterpret_cast<const DRIVER_INFO_3W*>(three.data());
  EXPECT_EQ(Str(d3->pHelpFile), u"Z:\\opt\\thermalui\\help\\demo.hlp");
  EXPECT_EQ(Str(d3->pDataFile), u"Z:\\opt\\thermalui\\printers\\demo.dat");
  EXPECT_TRUE(InBuffer(d3->pHelpFile, three));
  // pDependentFiles is an empty multi-string: two terminators with nothing before them.
  ASSERT_TRUE(InBuffer(d3->pDependentFiles, three));
  EXPECT_EQ(d3->pDependentFiles[0], u'\0');
  EXPECT_EQ(d3->pDependentFiles[1], u'\0');

  // A driver without a help file has none to name; a printer without a driver fails.
  std::string error;
  // An empty help file argument leaves pHelpFile null, not an empty string.
  ASSERT_TRUE(SpoolerSetDriverInfo("Label Printer", "Other", "Z:\\r.so", "Z:\\d.dat", "", "Z:\\c.so", &error));
  three = TwoCall([&](LPBYTE b, DWORD s, LPDWORD n) { return GetPrinterDriverW(printer, nullptr, 3, b, s, n); });
  EXPECT_EQ(reinterpret_cast<const DRIVER_INFO_3W*>(three.data())->pHelpFile, nullptr);
  // With every driver field cleared, the driver counts as unknown.
  ASSERT_TRUE(SpoolerSetDriverInfo("Label Printer", "", "", "", "", "", &error));
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_UNKNOWN_PRINTER_DRIVER));
}

TEST_F(SpoolerTest, PrinterValuesKeepTypeAndSize) {
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<BYTE> data;
  };
  // Each case stores a value, reads it with a zero-size buffer to get its size and type, then
  // reads it into a buffer 4 bytes larger.
  const Case cases[] = {
      {u"SpoolMode", REG_DWORD, {1, 0, 0, 0}},
      {u"NumZeros", REG_DWORD, {0xFF, 0xFF}},  // a DWORD of the wrong size stays as it was written
      {u"Slot0", REG_SZ, {'A', 0, 'b', 0}},
      {u"QGMMG", REG_BINARY, {0, 1, 2, 3, 4, 5, 6}},
      {u"Empty", REG_BINARY, {}},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    ASSERT_EQ(SetPrinterDataW(printer, name.data(), c.type, const_cast<BYTE*>(c.data.data()),
                              static_cast<DWORD>(c.data.size())),
              static_cast<DWORD>(ERROR_SUCCESS));
    // type and needed start at 99 so the call is seen to set them.
    DWORD type = 99, needed = 99;
    BYTE small = 0;
    // An empty value fits a zero-size buffer, so the too-small read is skipped for it.
    if (!c.data.empty()) {
      EXPECT_EQ(GetPrinterDataW(printer, name.data(), &type, &small, 0, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
      EXPECT_EQ(needed, c.data.size());
      EXPECT_EQ(type, c.type);
    }
    std::vector<BYTE> out(c.data.size() + 4, 0xEE);
    EXPECT_EQ(GetPrinterDataW(printer, name.data(), &type, out.data(), static_cast<DWORD>(out.size()), &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, c.type);
    ASSERT_EQ(needed, c.data.size());
    EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), out.begin()));
    EXPECT_EQ(out[c.data.size()], 0xEE);  // nothing written past the value
  }

  // Value names compare without case; writing again replaces type and data.
  std::u16string upper = u"SPOOLMODE";
  DWORD value = 0;
  DWORD type = 0, needed = 0;
  // Writes 2 bytes of REG_BINARY over the REG_DWORD SpoolMode; a read under another spelling then
  // returns the new type and a size of 2.
  ASSERT_EQ(SetPrinterDataW(printer, upper.data(), REG_BINARY, reinterpret_cast<BYTE*>(&value), 2), 0u);
  std::u16string lower = u"spoolmode";
  EXPECT_EQ(GetPrinterDataW(printer, lower.data(), &type, reinterpret_cast<BYTE*>(&value), 4, &needed), 0u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(needed, 2u);
}

TEST_F(SpoolerTest, PrinterValueErrors) {
  std::u16string missing = u"UseVectorFonts";
  DWORD type = 0, needed = 0;
  BYTE data[4];
  // A missing value is reported through the return code, ERROR_FILE_NOT_FOUND, in both the W and
  // the A form.
  EXPECT_EQ(GetPrinterDataW(printer, missing.data(), &type, data, 4, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  char ansiMissing[] = "UseVectorFonts";
  EXPECT_EQ(GetPrinterDataA(printer, ansiMissing, &type, data, 4, &needed), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // The message quotes both the printer's name and the value name.
  EXPECT_EQ(SpoolerLastFailureMessage(), "printer \"" + SamplePrinter().name + "\" has no value \"UseVectorFonts\"");
  EXPECT_EQ(GetPrinterDataW(printer, nullptr, &type, data, 4, &needed), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(SpoolerLastFailureMessage().find("UseVectorFonts"), std::string::npos);  // the later failure's
  // A null data pointer with a nonzero size is refused.
  EXPECT_EQ(SetPrinterDataW(printer, missing.data(), REG_DWORD, nullptr, 4), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null handle is refused with ERROR_INVALID_HANDLE when reading and when writing.
  EXPECT_EQ(GetPrinterDataW(nullptr, missing.data(), &type, data, 4, &needed), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(SetPrinterDataW(nullptr, missing.data(), REG_DWORD, data, 4), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(SpoolerTest, AnsiReadsConvertNameAndStrings) {
  // A name and a string with characters outside ASCII, stored wide, read through code page 1252.
  std::u16string name = u"Gr\u00f6\u00dfe";
  const char16_t text[] = u"Caf\u00e9 \u20ac";  // with its terminator: 7 characters
  ASSERT_EQ(SetPrinterDataW(printer, name.data(), REG_SZ, reinterpret_cast<BYTE*>(const_cast<char16_t*>(text)),
                            sizeof text),
            0u);
  // The 1252 bytes of the same name must find the value stored under the wide name.
  char ansiName[] = "Gr\xf6\xdf" "e";
  DWORD type = 0, needed = 0;
  char out[16] = {};
  // In the A form the size counts converted bytes: "Caf", é, a space, € and the terminator, one
  // byte each in 1252, make 7, not the 14 bytes of the wide string.
  EXPECT_EQ(GetPrinterDataA(printer, ansiName, &type, nullptr, 0, &needed), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(needed, 7u);
  ASSERT_EQ(GetPrinterDataA(printer, ansiName, &type, reinterpret_cast<BYTE*>(out), sizeof out, &needed), 0u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(needed, 7u);
  // The string comes back converted to code page 1252 bytes, with its terminator.
  EXPECT_STREQ(out, "Caf\xe9 \x80");

  // The A form follows the platform's code page setting.
  PlatformSetACP(1251);
  std::u16string cyrillicName = u"\u041c\u0435\u0442\u043a\u0430";
  const char16_t cyrillic[] = u"\u0434\u0430";
  ASSERT_EQ(SetPrinterDataW(printer, cyrillicName.data(), REG_SZ,
                            reinterpret_cast<BYTE*>(const_cast<char16_t*>(cyrillic)), sizeof cyrillic),
            0u);
  char ansiCyrillic[] = "\xcc\xe5\xf2\xea\xe0";
  const DWORD cyrillicResult =
      GetPrinterDataA(printer, ansiCyrillic, &type, reinterpret_cast<BYTE*>(out), sizeof out, &needed);
  // The code page is set back before the assertion, so a failure cannot leave 1251 in place for
  // later tests.
  PlatformSetACP(1252);
  ASSERT_EQ(cyrillicResult, 0u);
  EXPECT_STREQ(out, "\xe4\xe0");

  // Binary and DWORD values come through the A form unchanged.
  std::u16string dwordName = u"SubstituteLines";
  DWORD one = 1, back = 0;
  ASSERT_EQ(SetPrinterDataW(printer, dwordName.data(), REG_DWORD, reinterpret_cast<BYTE*>(&one), 4), 0u);
  char ansiDword[] = "SubstituteLines";
  // REG_DWORD data passes through the A form as its 4 bytes, with no conversion.
  ASSERT_EQ(GetPrinterDataA(printer, ansiDword, &type, reinterpret_cast<BYTE*>(&back), 4, &needed), 0u);
  EXPECT_EQ(back, 1u);
  EXPECT_EQ(needed, 4u);
}
