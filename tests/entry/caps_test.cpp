// The entry points outside the property sheets: capability queries, job checks, the installation
// event and the driver upgrade, on sample printers and on copies of a sample database with a few
// constants changed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/readers/params.h"
#include "entry/entry_test_util.h"
#include "entry/entrypoints.h"
#include "forms/forms.h"

namespace {

using namespace entry_test;
namespace fs = std::filesystem;

// A copy of a sample model in a folder of its own (removed afterwards), its [ConstParams] keys
// replaced as asked, used as an INI data file (no rendering driver).
class SampleCopy {
 public:
  SampleCopy(const std::string& model, const std::vector<std::pair<std::string, std::string>>& constants) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("thermalui-caps-" + std::string(test->name()) + "-" +
                                        std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::create_directories(dir_);
    const fs::path samples = THERMALUI_SOURCE_DIR "/samples/printers";
    std::ifstream in(samples / (model + ".DAT"), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    data_ = text.str();
    file_ = dir_ / (model + ".DAT");
    Edit(constants);
    fs::copy_file(samples / (model + ".PP0"), dir_ / (model + ".PP0"));
    printer_.name = model + " copy";
    printer_.driverName = "Thermal " + model;
    printer_.dataFile = ZPath(file_.string());
  }
  ~SampleCopy() { fs::remove_all(dir_); }
  // Gives the first line "KEY=..." of each key the value asked for (the constants come before any
  // other key of the same name) and writes the data file again.
  void Edit(const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const auto& [key, value] : keys) {
      const size_t at = data_.find("\n" + key + "=");
      if (at == std::string::npos) continue;
      const size_t start = at + 2 + key.size();
      data_.replace(start, data_.find_first_of("\r\n", start) - start, value);
    }
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << data_;
  }
  const SpoolerPrinterConfig& printer() const { return printer_; }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  fs::path file_;
  std::string data_;
  SpoolerPrinterConfig printer_;
};

class EntryPointsTest : public FrameFixture {
 protected:
  LONG Caps(HANDLE h, WORD capability, void* output = nullptr, const DEVMODEW* dm = nullptr) {
    std::u16string device = u"LBX203";
    return DrvDeviceCapabilities(h, device.data(), capability, output, dm);
  }
};

TEST_F(EntryPointsTest, FixedAnswersNeedNoPrinter) {
  const struct {
    WORD capability;
    LONG answer;
  } cases[] = {{DC_BINS, 1},        {DC_DUPLEX, 0},  {DC_SIZE, 220},       {DC_EXTRA, 661},
               {DC_VERSION, 0x401}, {DC_DRIVER, 0x400}, {DC_BINNAMES, 1}, {DC_FILEDEPENDENCIES, 0},
               {DC_TRUETYPE, 0},    {DC_EMF_COMPLIANT, 1}};
  for (const auto& c : cases) EXPECT_EQ(Caps(nullptr, c.capability), c.answer) << c.capability;

  WORD bin = 0;
  EXPECT_EQ(Caps(nullptr, DC_BINS, &bin), 1);
  EXPECT_EQ(bin, DMBIN_MANUAL);
  WORD dependencies = 0xFFFF;
  EXPECT_EQ(Caps(nullptr, DC_FILEDEPENDENCIES, &dependencies), 0);
  EXPECT_EQ(dependencies, 0);
  std::vector<WCHAR> names(DC_BINNAME_CHARS, u'x');
  EXPECT_EQ(Caps(nullptr, DC_BINNAMES, names.data()), 1);
  EXPECT_EQ(std::u16string(names.data()), u"Manual feed");
  EXPECT_EQ(names.back(), 0);  // the slot is filled out with terminators
}

TEST_F(EntryPointsTest, UnknownCapabilitiesAndMissingDataAnswerMinusOne) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  for (WORD capability : {0, 21, 0xFFFF}) EXPECT_EQ(Caps(printer.get(), capability), DC_ERROR) << capability;
  EXPECT_EQ(Caps(nullptr, DC_PAPERS), DC_ERROR);
  EXPECT_EQ(Caps(nullptr, DC_COPIES), DC_ERROR);
}

// The paper list with the caller's device mode folded in: the user-defined form first, carrying
// the size of the paper the device mode chose.
TEST_F(EntryPointsTest, PaperListFollowsTheCallersDeviceMode) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  const LONG count = Caps(printer.get(), DC_PAPERS);
  ASSERT_GT(count, 1);

  std::vector<BYTE> chosen = DriverDefault("LBX203");
  ASSERT_EQ(chosen.size(), THDM_SIZE);
  auto dm = reinterpret_cast<DEVMODEW*>(chosen.data());
  dm->dmFields = DM_PAPERSIZE;
  dm->dmPaperSize = DMPAPER_USER + 1;  // "Shipping 102 x 152"

  std::vector<WORD> codes(count);
  std::vector<POINT> sizes(count);
  std::vector<WCHAR> names(count * DC_PAPERNAME_CHARS);
  EXPECT_EQ(Caps(printer.get(), DC_PAPERS, codes.data(), dm), count);
  EXPECT_EQ(Caps(printer.get(), DC_PAPERSIZE, sizes.data(), dm), count);
  EXPECT_EQ(Caps(printer.get(), DC_PAPERNAMES, names.data(), dm), count);
  for (LONG i = 0; i < count; ++i) EXPECT_EQ(codes[i], DMPAPER_USER + i);
  EXPECT_EQ(std::u16string(names.data()), u"User defined");
  EXPECT_EQ(std::u16string(names.data() + DC_PAPERNAME_CHARS), u"Shipping 102 x 152");
  EXPECT_EQ(sizes[0].x, 1016);
  EXPECT_EQ(sizes[0].y, 1524);
  EXPECT_EQ(sizes[1].x, 1016);
  EXPECT_EQ(sizes[1].y, 1524);
}

TEST_F(EntryPointsTest, ExtentHalvesAreLimitedButTheOutputsAreNot) {
  SampleCopy copy("LBX203", {{"MinHeight", "40000"}, {"MinWidth", "120"}, {"PageOffset", "8"}});
  AddPrinter(copy.printer());
  Printer printer(copy.printer().name);
  LONG extent[2] = {};
  const LONG answer = Caps(printer.get(), DC_MINEXTENT, extent);
  EXPECT_EQ(answer & 0xFFFF, 120);
  EXPECT_EQ((answer >> 16) & 0xFFFF, DC_EXTENT_LIMIT);
  EXPECT_EQ(extent[0], 120);
  EXPECT_EQ(extent[1], 40000);
  // The longest label is never below the shortest: the maximum height is 40000 as well.
  EXPECT_EQ((Caps(printer.get(), DC_MAXEXTENT, extent) >> 16) & 0xFFFF, DC_EXTENT_LIMIT);
  EXPECT_EQ(extent[0], 1040);
  EXPECT_EQ(extent[1], 40000);
  EXPECT_EQ(Caps(printer.get(), DC_BINADJUST), 3);

  // A printer without papers still lists the user-defined form.
  fs::remove(copy.dir() / "LBX203.PP0");
  EXPECT_EQ(Caps(printer.get(), DC_PAPERS), 1);
}

// The rotation comes from the printer's stored device mode and from the caller's.
TEST_F(EntryPointsTest, OrientationFollowsTheRotationOfTheCurrentDeviceMode) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  EXPECT_EQ(Caps(printer.get(), DC_ORIENTATION), 90);

  std::vector<BYTE> bytes = DriverDefault("LBX203");
  ASSERT_EQ(bytes.size(), THDM_SIZE);
  auto dm = reinterpret_cast<THDEVMODE*>(bytes.data());
  for (LONG orientation : {0, 1, 2, 3}) {
    datSetDevLong(dm, P_Orientation, orientation);
    const LONG expected = orientation >= 2 ? 270 : 90;
    EXPECT_EQ(Caps(printer.get(), DC_ORIENTATION, nullptr, &dm->dmPublic), expected) << orientation;
  }
  std::string error;
  ASSERT_TRUE(SpoolerSetDevMode("LBX203", bytes.data(), bytes.size(), &error)) << error;  // orientation 3
  EXPECT_EQ(Caps(printer.get(), DC_ORIENTATION), 270);
}

// A job device mode that passes, and the fault each test finds.
class JobCheckTest : public EntryPointsTest {
 protected:
  void SetUp() override {
    EntryPointsTest::SetUp();
    AddPrinter(SamplePrinter("LBX203"));
    printer = std::make_unique<Printer>("LBX203");
    job = DriverDefault("LBX203");
    ASSERT_EQ(job.size(), THDM_SIZE);
  }
  DEVMODEW* Job() { return reinterpret_cast<DEVMODEW*>(job.data()); }
  // The job check's answer, with the message it gave in a buffer of `size` characters.
  BOOL Check(std::u16string& message, DWORD size = 256, DWORD* needed = nullptr) {
    std::vector<WCHAR> buffer(size + 1, u'#');
    DEVQUERYPRINT_INFO info{sizeof(DEVQUERYPRINT_INFO), 1, printer->get(), Job(), buffer.data(), size, 0};
    const BOOL ok = DevQueryPrintEx(&info);
    // Untouched when the job passes: read no further than the buffer.
    const auto end = std::find(buffer.begin(), buffer.begin() + size, u'\0');
    message = ok ? std::u16string() : std::u16string(buffer.begin(), end);
    EXPECT_EQ(buffer[size], u'#') << "written past the buffer";
    if (needed != nullptr) *needed = info.cchNeeded;
    return ok;
  }
  std::unique_ptr<Printer> printer;
  std::vector<BYTE> job;
};

TEST_F(JobCheckTest, EachRefusalNamesItsReason) {
  std::u16string message;
  EXPECT_TRUE(Check(message));
  EXPECT_EQ(Job()->dmCopies, 1);  // the default record is a job that passes as it stands

  const struct {
    const char* what;
    void (*spoil)(DEVMODEW*);
    const char16_t* reason;
  } cases[] = {
      {"size 212", [](DEVMODEW* d) { d->dmSize = 212; }, u"Invalid DEVMODE size."},
      {"orientation 3", [](DEVMODEW* d) { d->dmOrientation = 3; }, u"Invalid orientation."},
      {"zero length", [](DEVMODEW* d) { d->dmPaperLength = 0; }, u"Invalid Paper Size"},
      {"copies 0", [](DEVMODEW* d) { d->dmCopies = 0; }, u"Invalid number of copies."},
      {"copies above MaxCopies", [](DEVMODEW* d) { d->dmCopies = 10000; }, u"Invalid number of copies."},
      {"colour", [](DEVMODEW* d) { d->dmColor = DMCOLOR_COLOR; },
       u"DEVMODE indicated trying to print color on b/w printer."},
      {"driver extra 600", [](DEVMODEW* d) { d->dmDriverExtra = 600; }, u"Invalid driver extra size."},
      {"600 dpi", [](DEVMODEW* d) { d->dmPrintQuality = 600; }, u"Invalid resolution."},
      {"vertical 300 dpi", [](DEVMODEW* d) { d->dmYResolution = 300; }, u"Invalid resolution."},
      // The first failing test wins.
      {"copies 0 and 600 dpi", [](DEVMODEW* d) { d->dmCopies = 0, d->dmPrintQuality = 600; },
       u"Invalid number of copies."},
  };
  const std::vector<BYTE> good = job;
  for (const auto& c : cases) {
    job = good;
    c.spoil(Job());
    EXPECT_FALSE(Check(message)) << c.what;
    EXPECT_EQ(message, c.reason) << c.what;
  }

  // Lengths are looked at only when both bits are set; a record without private part passes.
  job = good;
  Job()->dmPaperLength = 0;
  Job()->dmFields &= ~DM_PAPERWIDTH;
  Job()->dmDriverExtra = 0;
  EXPECT_TRUE(Check(message));
}

TEST_F(JobCheckTest, ShortBufferStillReportsTheCharactersNeeded) {
  Job()->dmSize = 212;
  std::u16string message;
  DWORD needed = 0;
  EXPECT_FALSE(Check(message, 10, &needed));
  EXPECT_EQ(message, u"Invalid D");
  EXPECT_EQ(needed, std::u16string(u"Invalid DEVMODE size.").size() + 1);
  needed = 0;
  EXPECT_FALSE(Check(message, 0, &needed));
  EXPECT_EQ(needed, 22u);
}

TEST_F(JobCheckTest, MessagesFallBackToEnglishInAnyLanguage) {
  SampleCopy copy("LBX203", {});
  const BYTE german[4] = {1, 0, 4, 0};
  std::ofstream(copy.dir() / "QXLANG.DAT", std::ios::binary).write(reinterpret_cast<const char*>(german), 4);
  AddPrinter(copy.printer());
  printer = std::make_unique<Printer>(copy.printer().name);
  Job()->dmColor = DMCOLOR_COLOR;
  std::u16string message;
  EXPECT_FALSE(Check(message));
  EXPECT_EQ(iDrvLanguageOffset.load(), 3000);
  EXPECT_EQ(message, u"DEVMODE indicated trying to print color on b/w printer.");
}

TEST_F(JobCheckTest, PassesWithoutRequestOrDeviceModeRefusesWithoutData) {
  SetLastError(0);
  EXPECT_TRUE(DevQueryPrintEx(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DEVQUERYPRINT_INFO info{sizeof info, 0, printer->get(), Job(), nullptr, 0, 0};
  SetLastError(0);
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  info.Level = 1;
  info.pDevMode = nullptr;
  EXPECT_TRUE(DevQueryPrintEx(&info));

  // A printer whose data file cannot be had: refused without a reason.
  SpoolerPrinterConfig broken = SamplePrinter("LBX203");
  broken.name = "broken";
  broken.dataFile = ZPath("/nonexistent/NOSUCH.DAT");  // no such model in the compiled database
  AddPrinter(broken);
  Printer brokenPrinter("broken");
  WCHAR text[8] = u"unset";
  info = {sizeof info, 1, brokenPrinter.get(), Job(), text, 8, 0};
  EXPECT_FALSE(DevQueryPrintEx(&info));
  EXPECT_EQ(std::u16string(text), u"unset");
  EXPECT_EQ(info.cchNeeded, 0u);
}

// The entry points take only the counts of the large tables: a width table that cannot be read
// (one of its parts emptied) changes none of their answers.
TEST_F(EntryPointsTest, AnUnreadableWidthTableCostsNoAnswer) {
  SampleCopy copy("LBX203", {});
  AddPrinter(copy.printer());
  Printer printer(copy.printer().name);
  std::u16string name = Wide(copy.printer().name);
  const WORD capabilities[] = {DC_FIELDS,    DC_PAPERS,     DC_PAPERSIZE,       DC_PAPERNAMES,
                               DC_MINEXTENT, DC_MAXEXTENT,  DC_ENUMRESOLUTIONS, DC_ORIENTATION,
                               DC_COPIES,    DC_BINADJUST};
  // Every answer with its output, in a buffer large enough for any of them.
  const auto answers = [&] {
    std::vector<std::vector<BYTE>> all;
    for (WORD capability : capabilities) {
      std::vector<BYTE> out(64 * 1024);
      const LONG n = DrvDeviceCapabilities(printer.get(), name.data(), capability, out.data(), nullptr);
      out.insert(out.begin(), reinterpret_cast<const BYTE*>(&n), reinterpret_cast<const BYTE*>(&n) + sizeof n);
      all.push_back(out);
    }
    return all;
  };
  const auto intact = answers();
  const std::vector<BYTE> intactDefault = DriverDefault(copy.printer().name);
  ASSERT_EQ(intactDefault.size(), THDM_SIZE);

  copy.Edit({{"ProportTable2_1", ""}});
  const auto damaged = answers();
  for (size_t i = 0; i < std::size(capabilities); ++i) {
    LONG n = 0;
    std::memcpy(&n, damaged[i].data(), sizeof n);
    EXPECT_NE(n, DC_ERROR) << capabilities[i];
    EXPECT_TRUE(damaged[i] == intact[i]) << capabilities[i];
  }
  std::vector<BYTE> job = DriverDefault(copy.printer().name);
  EXPECT_EQ(job, intactDefault);
  ASSERT_EQ(job.size(), THDM_SIZE);
  WCHAR reason[64] = u"";
  DEVQUERYPRINT_INFO info{sizeof info, 1, printer.get(), reinterpret_cast<DEVMODEW*>(job.data()), reason, 64, 0};
  EXPECT_TRUE(DevQueryPrintEx(&info));
  EXPECT_EQ(reason[0], u'\0');
  DRIVER_UPGRADE_INFO_1 upgrade{name.data(), nullptr};
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)));
  // A record asked for with its tables still fails: the damage is real.
  ModuleLock lock;
  EXPECT_EQ(LoadPrivateData(printer.get(), Wide(copy.printer().dataFile).c_str(), nullptr, 1), nullptr);
}

TEST_F(EntryPointsTest, InstallationEventLoadsTheRenderingDriverOnce) {
  AddPrinter(SamplePrinter("LBX203"));
  std::u16string name = u"LBX203";
  std::u16string missing = u"no such printer";
  EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_DELETE, 0, 0));
  EXPECT_EQ(hDatModule, nullptr);  // other events are ignored
  EXPECT_TRUE(DrvPrinterEvent(missing.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(DrvPrinterEvent(nullptr, PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(hDatModule, nullptr);
  EXPECT_TRUE(DrvPrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_NE(hDatModule, nullptr);
}

TEST_F(EntryPointsTest, UpgradeReplacesStaleFormsOfThePrinter) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  // Papers added earlier, one of them since changed in the forms database.
  {
    RecordHolder record(LoadDataFile(printer.get(), 0));
    ASSERT_NE(record.record, nullptr);
    ASSERT_TRUE(AddPrinterForms(printer.get(), &record->forms));
  }
  std::u16string paper = u"Shipping 102 x 152";
  ASSERT_TRUE(DeleteFormW(printer.get(), paper.data()));
  FORM_INFO_1W stale{FORM_USER, paper.data(), {5000, 5000}, {0, 0, 5000, 5000}};
  ASSERT_TRUE(AddFormW(printer.get(), 1, reinterpret_cast<LPBYTE>(&stale)));

  DRIVER_UPGRADE_INFO_1 upgrade{const_cast<LPWSTR>(u"LBX203"), nullptr};
  EXPECT_TRUE(DrvUpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)));
  DWORD count = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(printer.get(), &count);
  ASSERT_NE(forms, nullptr);
  bool found = false;
  for (DWORD i = 0; i < count; ++i) {
    if (std::u16string(forms[i].pName) != paper) continue;
    found = true;
    EXPECT_EQ(forms[i].Size.cx, 101600);
    EXPECT_EQ(forms[i].Size.cy, 152400);
  }
  DestroyDatabaseForms(forms);
  EXPECT_TRUE(found);

  const struct {
    DWORD level;
    bool info;
    const char16_t* name;
  } refused[] = {{2, true, u"LBX203"}, {1, false, u"LBX203"}, {1, true, u"no such printer"}};
  for (const auto& r : refused) {
    DRIVER_UPGRADE_INFO_1 bad{const_cast<LPWSTR>(r.name), nullptr};
    SetLastError(0);
    EXPECT_FALSE(DrvUpgradePrinter(r.level, r.info ? reinterpret_cast<LPBYTE>(&bad) : nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

}  // namespace
