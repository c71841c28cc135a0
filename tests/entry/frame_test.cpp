// The driver frame: module start and stop, the spooler queries, loading the rendering driver,
// building and releasing the printer data record with its per-printer overrides, and the raw
// channel to the printer.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "database/readers/params.h"
#include "entry/entry_test_util.h"

namespace {

using namespace entry_test;
namespace fs = std::filesystem;

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("thermalui-entry-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string Z(const std::string& file) const { return ZPath((path / file).string()); }
};

// The language file: 16-bit 1, then the 16-bit language number.
void WriteLanguageFile(const fs::path& folder, WORD language) {
  // Low byte first: language 4 is written as {1, 0, 4, 0}, and the shift keeps the high byte for
  // numbers above 255.
  const BYTE bytes[4] = {1, 0, static_cast<BYTE>(language), static_cast<BYTE>(language >> 8)};
  // The stream is a temporary, so it is closed at the end of this statement and the file is
  // complete before any printer reads it.
  std::ofstream(folder / "QXLANG.DAT", std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// A current device mode in the label-design application's mode.
THDEVMODE AppModeDevmode() {
  // Value-initialised, so every field not set below is zero.
  THDEVMODE dm{};
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, THDM_PRIVATE_SIGNATURE, sizeof dm.dmPrivSignature);
  InitMagic(&dm);
  // The override test below shows that LoadPrivateData given a record with this mode value yields
  // P_UseVector 1, even when the printer's own override says 0.
  dm.dmAppMode = THDM_APPMODE_LABEL_DESIGN + 1;
  return dm;
}

class FrameTest : public FrameFixture {};

TEST_F(FrameTest, AttachRegistersResourcesAndDetachWithoutDriverSucceeds) {
  // The fixture's attach stores the instance it is given in hModule.
  EXPECT_EQ(hModule, Instance());
  EXPECT_TRUE(bAboutPropertyPage);
#ifdef THERMALUI_TEST_RESOURCES
  EXPECT_NE(PlatformGetResources(Instance()), nullptr);
#endif
  // No printer was opened: no rendering driver is loaded, and detach still succeeds.
  ASSERT_EQ(hDatModule, nullptr);
  EXPECT_TRUE(DllInitialize(Instance(), DLL_PROCESS_DETACH, nullptr));
  // Thread attach must report success as well.
  EXPECT_TRUE(DllInitialize(Instance(), DLL_THREAD_ATTACH, nullptr));
  EXPECT_TRUE(DllInitialize(Instance(), DLL_PROCESS_ATTACH, nullptr));  // for TearDown
}

TEST_F(FrameTest, SpoolerQueriesFollowTheTwoCallPattern) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  // The returned block belongs to the caller and is released with GlobalFree below; level 2 gives
  // a DRIVER_INFO_2W.
  auto driver = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(printer.get(), 2));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(std::u16string(driver->pDataFile), Wide(SampleDataFile("LBX203")));
  EXPECT_EQ(std::u16string(driver->pDriverPath), Wide(RenderDriverPath()));
  GlobalFree(driver);
  auto info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer.get(), 2));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::u16string(info->pDriverName), u"Thermal LBX203");
  GlobalFree(info);

  int bogus = 0;
  // A pointer to a local int is not a handle the spooler opened, so both queries must return null
  // rather than crash.
  EXPECT_EQ(MyGetPrinterDriver(reinterpret_cast<HANDLE>(&bogus), 2), nullptr);
  EXPECT_EQ(MyGetPrinter(reinterpret_cast<HANDLE>(&bogus), 2), nullptr);
}

TEST_F(FrameTest, RenderingDriverIsLoadedOnceAndUnloadedAtDetach) {
  // This printer's driver path names no file, so loading its rendering driver has to fail.
  SpoolerPrinterConfig missing = SamplePrinter("TKB300");
  missing.driverPath = ZPath("/nonexistent/libnothing.so");
  AddPrinter(missing);
  AddPrinter(SamplePrinter("LBX203"));
  Printer bad("TKB300"), good("LBX203");

  HMODULE module = nullptr;
  {
    ModuleLock lock;
    EXPECT_FALSE(LoadDATDll(bad.get(), &module));
    EXPECT_EQ(module, nullptr);
    ASSERT_TRUE(LoadDATDll(good.get(), &module));
    const HMODULE first = module;
    // Once loaded, another printer's driver file is not looked at.
    EXPECT_TRUE(LoadDATDll(bad.get(), &module));
    EXPECT_EQ(module, first);
    // Unloading also resets the caller's handle to null, checked on the next line.
    EXPECT_TRUE(UnloadDATDll(&module));
    EXPECT_EQ(module, nullptr);
  }

  // Unlike the direct calls above, LoadDataFile leaves the driver in the global hDatModule; detach
  // then unloads it and clears the global.
  RecordHolder record(LoadDataFile(good.get(), 0));
  ASSERT_NE(record.record, nullptr);
  EXPECT_NE(hDatModule, nullptr);
  EXPECT_TRUE(DllInitialize(Instance(), DLL_PROCESS_DETACH, nullptr));
  EXPECT_EQ(hDatModule, nullptr);
  // Attach again so TearDown's detach has a matching attach.
  DllInitialize(Instance(), DLL_PROCESS_ATTACH, nullptr);
}

// How a per-printer "UseVectorFonts" value is stored, and the use-vector setting it gives on a
// model whose database says 0.
struct OverrideCase {
  const char* what;
  DWORD type;
  std::vector<BYTE> data;
  LONG useVector;
};

TEST_F(FrameTest, UseVectorFontsCountsOnlyAsFourByteDword) {
  // Only a REG_DWORD of exactly four bytes changes the setting; the same bytes as REG_SZ or
  // REG_BINARY, or a DWORD of 2 or 8 bytes, leave the database's 0.
  const OverrideCase cases[] = {
      {"absent", REG_NONE, {}, 0},
      {"dword 1", REG_DWORD, {1, 0, 0, 0}, 1},
      {"string \"1\"", REG_SZ, {'1', 0, 0, 0}, 0},
      {"binary 4 bytes", REG_BINARY, {1, 0, 0, 0}, 0},
      {"dword of 2 bytes", REG_DWORD, {1, 0}, 0},
      {"dword of 8 bytes", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  const std::u16string file = Wide(SampleDataFile("LBX203"));
  ModuleLock lock;
  // LoadPrivateData is called below with the rendering driver already held in hDatModule.
  LoadDATDll(printer.get(), &hDatModule);
  for (const OverrideCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The value is set but never deleted, so "absent" must stay the first case; each later case
    // overwrites the same value.
    if (c.type != REG_NONE) {
      ASSERT_EQ(printer.SetValue("UseVectorFonts", c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
                ERROR_SUCCESS);
    }
    // A new record each iteration, so it reflects the value just written; the holder unmaps it
    // when the iteration ends.
    RecordHolder record(LoadPrivateData(printer.get(), file.c_str(), nullptr, 0));
    ASSERT_NE(record.record, nullptr);
    EXPECT_EQ(datConstLong(record.record, P_UseVector), c.useVector);
  }
}

TEST_F(FrameTest, OverridesReplaceTheDatabaseValuesAndAppModeForcesVector) {
  AddPrinter(SamplePrinter("TKB300"));  // database: UseVector 0, SubstLines 1, NumZeros 16, SpoolMode 1
  Printer printer("TKB300");
  const std::u16string file = Wide(SampleDataFile("TKB300"));
  // Four-byte DWORDs, the only stored form an override counts in.
  const DWORD zero = 0, five = 5;
  ASSERT_EQ(printer.SetValue("UseVectorFonts", REG_DWORD, &zero, 4), ERROR_SUCCESS);
  ASSERT_EQ(printer.SetValue("SubstituteLines", REG_DWORD, &zero, 4), ERROR_SUCCESS);
  ASSERT_EQ(printer.SetValue("NumZeros", REG_DWORD, &five, 4), ERROR_SUCCESS);
  ASSERT_EQ(printer.SetValue("SpoolMode", REG_DWORD, &zero, 4), ERROR_SUCCESS);
  ModuleLock lock;
  LoadDATDll(printer.get(), &hDatModule);

  // Every override replaces its database value, zeros included.
  RecordHolder plain(LoadPrivateData(printer.get(), file.c_str(), nullptr, 0));
  ASSERT_NE(plain.record, nullptr);
  EXPECT_EQ(datConstLong(plain.record, P_UseVector), 0);
  EXPECT_EQ(datConstLong(plain.record, P_SubstLines), 0);
  EXPECT_EQ(datConstLong(plain.record, P_NumZeros), 5);
  EXPECT_EQ(datConstLong(plain.record, P_SpoolMode), 0);

  const THDEVMODE app = AppModeDevmode();
  // Same printer and overrides, but with the app-mode record passed in; only P_UseVector changes.
  RecordHolder forced(LoadPrivateData(printer.get(), file.c_str(), &app, 0));
  ASSERT_NE(forced.record, nullptr);
  EXPECT_EQ(datConstLong(forced.record, P_UseVector), 1);
}

TEST_F(FrameTest, DataFileNameLongerThanAPathIsRefusedNotCut) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  ModuleLock lock;
  ASSERT_TRUE(LoadDATDll(printer.get(), &hDatModule));
  // 259 characters naming the model by its base name: with its terminator exactly a path.
  const std::string fits = "Z:\\" + std::string(245, 'p') + "\\LBX203.DAT";
  ASSERT_EQ(fits.size(), 259u);
  RecordHolder whole(LoadPrivateData(printer.get(), Wide(fits).c_str(), nullptr, 0));
  ASSERT_NE(whole.record, nullptr);
  EXPECT_STREQ(whole->name, "LBX203");
  // Cut to the buffer, the longer name would read as the model above.
  const std::string longer = fits + "-not-a-model";
  // The 271-character name yields null instead of a truncated lookup; a null name yields null too.
  EXPECT_EQ(LoadPrivateData(printer.get(), Wide(longer).c_str(), nullptr, 0), nullptr);
  EXPECT_EQ(LoadPrivateData(printer.get(), nullptr, nullptr, 0), nullptr);
}

TEST_F(FrameTest, UnmapPrinterFreesTheFurtherBlock) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  // No holder here, so the result of UnmapPrinter itself can be checked.
  PrnData* record = LoadDataFile(printer.get(), 0);
  ASSERT_NE(record, nullptr);
  // A freshly loaded record carries no further block.
  EXPECT_EQ(record->extra, nullptr);
  record->extra = GlobalAlloc(GMEM_FIXED, 64);  // the sanitizers see it freed
  EXPECT_TRUE(UnmapPrinter(record));
  // Null is accepted and reports success.
  EXPECT_TRUE(UnmapPrinter(nullptr));
}

TEST_F(FrameTest, LoadDataFileReadsTheLanguageEvenWhenTheRecordFails) {
  TempDir dir;
  WriteLanguageFile(dir.path, 4);  // German: offset 3000
  SpoolerPrinterConfig model = SamplePrinter("LBX203");
  model.name = "Model";
  // Both data files sit in the folder with the language file; only this one's base name matches a
  // model in the compiled database.
  model.dataFile = dir.Z("LBX203.DAT");  // the compiled database's model, by its base name
  AddPrinter(model);
  SpoolerPrinterConfig unknown = SamplePrinter("LBX203");
  unknown.name = "Unknown";
  unknown.dataFile = dir.Z("NOSUCH.DAT");
  AddPrinter(unknown);

  // Cleared before each load so the check sees what that load set.
  iDrvLanguageOffset = 0;
  {
    Printer printer("Model");
    RecordHolder record(LoadDataFile(printer.get(), 0));
    ASSERT_NE(record.record, nullptr);
    EXPECT_EQ(record->state, PRN_STATE_VALID);
    EXPECT_STREQ(record->name, "LBX203");
    EXPECT_EQ(iDrvLanguageOffset, 3000);
  }
  iDrvLanguageOffset = 0;
  {
    Printer printer("Unknown");
    EXPECT_EQ(LoadDataFile(printer.get(), 0), nullptr);
    // The offset is set even though no record comes back.
    EXPECT_EQ(iDrvLanguageOffset, 3000);
  }
  int bogus = 0;
  EXPECT_EQ(LoadDataFile(reinterpret_cast<HANDLE>(&bogus), 0), nullptr);
  // Cleared so later tests start from offset 0.
  iDrvLanguageOffset = 0;
}

TEST_F(FrameTest, RawChannelSendsBytesToThePort) {
  TempDir dir;
  const fs::path out = dir.path / "port.bin";
  SpoolerPrinterConfig p = SamplePrinter("LBX203");
  // A "file:" port writes the job into this file, which is read back below.
  p.port = "file:" + out.string();
  AddPrinter(p);
  Printer printer("LBX203");
  DlgData data{};
  data.signature = DLGDATA_SIGNATURE;
  data.hPrinter = printer.get();

  const char first[] = "~JC\r\n", second[] = "^XA^XZ";
  // Non-zero means a document named "Calibrate" was opened on the printer in data.
  ASSERT_NE(Spooler_Open(&data, "Calibrate"), 0u);
  // The size leaves out the terminator, so the file holds only the characters.
  EXPECT_TRUE(Spooler_Send(&data, first, sizeof first - 1));
  EXPECT_TRUE(Spooler_Send(&data, second, sizeof second - 1));
  // Closing ends the document, so the file is complete before it is read.
  EXPECT_TRUE(Spooler_Close(&data));
  std::ifstream in(out, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "~JC\r\n^XA^XZ");

  EXPECT_FALSE(Spooler_Send(&data, first, 1));  // no document open
  EXPECT_EQ(Spooler_Open(nullptr, "x"), 0u);
  // A null DlgData also sets the last error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(Spooler_Close(nullptr));
}

}  // namespace
