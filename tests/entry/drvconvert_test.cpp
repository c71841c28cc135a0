// Device mode conversion: the sizes and last errors of each mode, the version of each public size,
// copying between records of different sizes, and the driver default record of a printer.
#include "database/readers/params.h"
#include "devmode/defaults.h"
#include "entry/entry_test_util.h"

namespace {

using namespace entry_test;

// A record of `publicSize` + `privateSize` bytes filled with `fill`, with its size fields set.
std::vector<BYTE> Record(WORD publicSize, WORD privateSize, BYTE fill = 0) {
  std::vector<BYTE> bytes(publicSize + privateSize, fill);
  auto dm = reinterpret_cast<DEVMODEW*>(bytes.data());
  dm->dmSize = publicSize;
  dm->dmDriverExtra = privateSize;
  return bytes;
}
DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
THDEVMODE* Th(std::vector<BYTE>& bytes) { return reinterpret_cast<THDEVMODE*>(bytes.data()); }

// A current record of the model as this system stamps it, with parameters 300 + i = i.
std::vector<BYTE> CurrentRecord(const char* model = "LBX203") {
  std::vector<BYTE> bytes = Record(THDM_PUBLIC_SIZE, THDM_PRIVATE_SIZE);
  THDEVMODE* dm = Th(bytes);
  dm->dmPublic.dmSpecVersion = DM_SPECVERSION;
  dm->dmPublic.dmDriverVersion = DM_DRIVER_VERSION;
  std::memcpy(dm->dmPrivSignature, THDM_PRIVATE_SIGNATURE, sizeof dm->dmPrivSignature);
  std::strncpy(dm->dmModelName, model, sizeof dm->dmModelName);
  InitMagic(dm);
  for (int i = 0; i < THDM_PARAM_COUNT; ++i) dm->dmParams[i] = i;
  return bytes;
}

TEST(CheckDevmodeVersion, PublicSizeChoosesTheVersion) {
  const struct {
    WORD size;
    WORD specVersion;
    WORD expected;
  } cases[] = {{188, 0x0123, 0x0320}, {212, 0x0123, 0x0400}, {220, 0x0123, 0x0401}, {200, 0x0123, 0x0123},
               {100, 0, 0}};
  for (const auto& c : cases) {
    std::vector<BYTE> bytes = Record(c.size, 0);
    Dm(bytes)->dmSpecVersion = c.specVersion;
    EXPECT_EQ(CheckDevmodeVersion(Dm(bytes)), c.expected) << c.size;
  }
  EXPECT_EQ(CheckDevmodeVersion(nullptr), 0);
}

// The size logic of each mode: what is reported, with which last error.
TEST(CommonDrvConvertDevmode, SizesAndLastErrors) {
  const struct {
    const char* what;
    DWORD mode;
    LONG given;
    bool withOut;
    LONG result;
    LONG needed;  // the size reported afterwards
    DWORD error;  // 0: left as it was
  } cases[] = {
      {"default, size 880", CDM_DRIVER_DEFAULT, 880, true, 0, 881, ERROR_INSUFFICIENT_BUFFER},
      {"default, no buffer", CDM_DRIVER_DEFAULT, 881, false, 0, 881, ERROR_INSUFFICIENT_BUFFER},
      {"default, size 881", CDM_DRIVER_DEFAULT, 881, true, CDM_RESULT_BUILD_DEFAULT, 881, 0},
      {"3.51, size 848", CDM_CONVERT351, 848, true, 0, 849, ERROR_INSUFFICIENT_BUFFER},
      {"3.51, no buffer", CDM_CONVERT351, 0, false, 0, 849, ERROR_INSUFFICIENT_BUFFER},
      {"convert, buffer smaller than the output record", CDM_CONVERT, 880, true, 0, 880, ERROR_INVALID_PARAMETER},
      {"convert, buffer shorter than the size fields", CDM_CONVERT, 70, true, 0, 70, ERROR_INVALID_PARAMETER},
      {"convert, no buffer", CDM_CONVERT, 881, false, 0, 881, ERROR_INVALID_PARAMETER},
      {"unknown mode", 8, 881, true, CDM_RESULT_BUILD_DEFAULT, 881, 0},
  };
  std::vector<BYTE> in = CurrentRecord();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out = CurrentRecord();
    LONG size = c.given;
    SetLastError(0);
    EXPECT_EQ(CommonDrvConvertDevmode(u"p", Dm(in), c.withOut ? Dm(out) : nullptr, &size, c.mode, &psDriverVersions),
              c.result);
    EXPECT_EQ(size, c.needed);
    EXPECT_EQ(GetLastError(), c.error);
  }
  SetLastError(0);
  EXPECT_EQ(CommonDrvConvertDevmode(u"p", Dm(in), nullptr, nullptr, CDM_DRIVER_DEFAULT, &psDriverVersions), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(DrvConvertDevMode, ConvertKeepsTheOutputSizeAndCopiesThePublicBytesBothHave) {
  // A 212-byte record into a current one: 212 public bytes, bytes 212 to 219 stay.
  std::vector<BYTE> in = Record(212, 0, 0x11);
  Dm(in)->dmSize = 212;
  Dm(in)->dmDriverExtra = 0;
  std::vector<BYTE> out = CurrentRecord();
  std::vector<BYTE> before = out;
  LONG size = static_cast<LONG>(out.size());
  ASSERT_TRUE(DrvConvertDevMode(nullptr, Dm(in), Dm(out), &size, CDM_CONVERT));
  EXPECT_EQ(size, THDM_SIZE);
  EXPECT_EQ(Dm(out)->dmSize, THDM_PUBLIC_SIZE);
  EXPECT_EQ(Dm(out)->dmDriverExtra, THDM_PRIVATE_SIZE);
  EXPECT_EQ(Dm(out)->dmSpecVersion, DM_SPECVERSION);
  EXPECT_EQ(Dm(out)->dmDriverVersion, DM_DRIVER_VERSION);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(out[211], 0x11);
  EXPECT_TRUE(std::equal(out.begin() + 212, out.begin() + 220, before.begin() + 212));
  // No private settings to merge: the private bytes the input has (none) are copied raw.
  EXPECT_TRUE(std::equal(out.begin() + 220, out.end(), before.begin() + 220));

  // An output record with no recognisable version takes nothing.
  std::vector<BYTE> odd = Record(100, 0);
  Dm(odd)->dmSpecVersion = 0;
  size = static_cast<LONG>(odd.size());
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(nullptr, Dm(in), Dm(odd), &size, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DrvConvertDevMode(nullptr, nullptr, Dm(out), &size, CDM_CONVERT));
}

TEST(DrvConvertDevMode, Convert351MergesByTrailerOrCopiesRaw) {
  std::vector<BYTE> in = CurrentRecord();
  std::memset(Th(in)->dmReserved, 0xAB, sizeof Th(in)->dmReserved);  // merging never copies these

  // An empty output: the 661 private bytes are copied as they are.
  std::vector<BYTE> raw(849, 0);
  LONG size = 849;
  ASSERT_TRUE(DrvConvertDevMode(nullptr, Dm(in), Dm(raw), &size, CDM_CONVERT351));
  EXPECT_EQ(size, 849);
  EXPECT_EQ(Dm(raw)->dmSize, 188);
  EXPECT_EQ(Dm(raw)->dmDriverExtra, 661);
  EXPECT_EQ(Dm(raw)->dmSpecVersion, 0x0320);
  EXPECT_EQ(Dm(raw)->dmDriverVersion, 0x0350);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 64, raw.begin()));
  EXPECT_TRUE(std::equal(in.begin() + 220, in.end(), raw.begin() + 188));

  // An output that already carries our trailer: the settings go over through it.
  std::vector<BYTE> merged(849, 0);
  std::vector<BYTE> blank = CurrentRecord();
  for (auto& p : Th(blank)->dmParams) p = -1;
  std::copy(blank.begin() + 220, blank.end(), merged.begin() + 188);
  size = 849;
  ASSERT_TRUE(DrvConvertDevMode(nullptr, Dm(in), Dm(merged), &size, CDM_CONVERT351));
  EXPECT_EQ(merged[188 + 4], 0);  // reserved bytes: not copied
  LONG params[THDM_PARAM_COUNT];
  std::memcpy(params, merged.data() + 188 + (offsetof(THDEVMODE, dmParams) - 220), sizeof params);
  for (int i = 0; i < THDM_PARAM_COUNT; ++i) EXPECT_EQ(params[i], i);
}

TEST(ConvertDevmodeOut, CopiesTheWholeRecordOnlyWhenItFits) {
  std::vector<BYTE> in = CurrentRecord();
  std::vector<BYTE> out(THDM_SIZE, 0);
  EXPECT_TRUE(ConvertDevmodeOut(Dm(in), FALSE, Dm(out), out.size()));
  EXPECT_EQ(out, in);
  std::vector<BYTE> merged(THDM_SIZE, 0);
  EXPECT_TRUE(ConvertDevmodeOut(Dm(in), TRUE, Dm(merged), merged.size()));
  EXPECT_EQ(merged, in);
  std::vector<BYTE> small(THDM_SIZE - 1, 0);
  EXPECT_FALSE(ConvertDevmodeOut(Dm(in), FALSE, Dm(small), small.size()));
  EXPECT_EQ(small, std::vector<BYTE>(THDM_SIZE - 1, 0));
}

class DriverDefaultTest : public FrameFixture {};

TEST_F(DriverDefaultTest, TwoCallsGiveTheDefaultFoldedWithTheStoredDevmode) {
  // The stored device mode asks for 7 copies.
  std::vector<BYTE> stored = CurrentRecord();
  Dm(stored)->dmFields = DM_COPIES;
  Dm(stored)->dmCopies = 7;
  SpoolerPrinterConfig p = SamplePrinter("LBX203");
  p.devMode = stored;
  AddPrinter(p);

  std::u16string name = u"LBX203";
  LONG size = 0;
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, THDM_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

  // Whatever the buffer held before (here sizes that claim far more than it has) is not read
  // beyond it.
  std::vector<BYTE> out(static_cast<size_t>(size), 0xFF);
  ASSERT_TRUE(DrvConvertDevMode(name.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT));
  EXPECT_EQ(size, THDM_SIZE);
  const THDEVMODE* dm = Th(out);
  EXPECT_EQ(dm->dmPublic.dmSize, THDM_PUBLIC_SIZE);
  EXPECT_EQ(dm->dmPublic.dmDriverExtra, THDM_PRIVATE_SIZE);
  EXPECT_EQ(std::u16string(dm->dmPublic.dmDeviceName), u"Thermal LBX203");
  EXPECT_STREQ(dm->dmModelName, "LBX203");
  EXPECT_EQ(datDevLong(dm, P_Quantity), 7);
  EXPECT_EQ(datDevLong(dm, P_HDPI), 203);

  // The same record as the printer's default built by hand and folded with the stored one.
  Printer printer("LBX203");
  RecordHolder record(LoadDataFile(printer.get(), 0));
  ASSERT_NE(record.record, nullptr);
  THDEVMODE expected;
  SetDefaultTHDEVMODE(&expected, u"Thermal LBX203", record.record, printer.get(), hModule);
  ValidateSetDEVMODE(&expected, Dm(stored), printer.get(), record.record, hModule);
  EXPECT_EQ(std::memcmp(&expected, dm, THDM_SIZE), 0);
}

TEST_F(DriverDefaultTest, PrintersThatCannotBeOpenedOrReadFail) {
  SpoolerPrinterConfig missing = SamplePrinter("LBX203");
  missing.name = "Missing data";
  missing.dataFile = ZPath("/nonexistent/NOSUCH.DAT");
  AddPrinter(missing);
  for (const char* printer : {"Missing data", "No such printer"}) {
    SCOPED_TRACE(printer);
    std::u16string name = Wide(printer);
    std::vector<BYTE> out(THDM_SIZE, 0);
    LONG size = THDM_SIZE;
    EXPECT_FALSE(DrvConvertDevMode(name.data(), nullptr, Dm(out), &size, CDM_DRIVER_DEFAULT));
  }
  // An unknown mode fails without a last error of its own.
  std::vector<BYTE> out(THDM_SIZE, 0);
  LONG size = THDM_SIZE;
  SetLastError(0);
  EXPECT_FALSE(DrvConvertDevMode(nullptr, nullptr, Dm(out), &size, 8));
  EXPECT_EQ(GetLastError(), 0u);
}

}  // namespace
