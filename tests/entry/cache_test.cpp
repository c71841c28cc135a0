// The printer data cache: the answers of every entry point are the same with it as without it on
// every sample printer, a record handed out by it is a copy of its own, and a change to any file
// or value the record came from is seen by the next query.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>

#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "entry/entry_test_util.h"
#include "entry/entrypoints.h"
#include "entry/prncache.h"

namespace {

using namespace entry_test;
namespace fs = std::filesystem;

const char* const kModels[] = {"LBX203", "PMX600", "SGW203", "TKB300", "UVM300", "WDL203"};
const WORD kRecordCapabilities[] = {DC_FIELDS,  DC_PAPERS,          DC_PAPERSIZE,   DC_PAPERNAMES, DC_MINEXTENT,
                                    DC_MAXEXTENT, DC_ENUMRESOLUTIONS, DC_ORIENTATION, DC_COPIES,     DC_BINADJUST};

// Everything a capability query, a job check and the default device mode answer for one printer.
std::vector<std::string> Answers(const std::string& printerName) {
  std::vector<std::string> answers;
  std::u16string name = Wide(printerName);
  Printer printer(printerName);
  for (WORD capability : kRecordCapabilities) {
    std::vector<BYTE> output(64 * 128, 0xAB);
    const LONG result = DrvDeviceCapabilities(printer.get(), name.data(), capability, output.data(), nullptr);
    answers.push_back(std::to_string(capability) + "=" + std::to_string(result) + ":" +
                      std::string(output.begin(), output.end()));
  }
  const std::vector<BYTE> dm = DriverDefault(printerName);
  answers.emplace_back(dm.begin(), dm.end());
  // The default passes the job check; with copies 0 it is refused with a reason.
  for (SHORT copies : {1, 0}) {
    std::vector<BYTE> job = dm;
    if (job.size() < sizeof(DEVMODEW)) break;
    reinterpret_cast<DEVMODEW*>(job.data())->dmCopies = copies;
    WCHAR text[128] = {};
    DEVQUERYPRINT_INFO info{sizeof info, 1, printer.get(), reinterpret_cast<DEVMODEW*>(job.data()), text, 128, 0};
    const BOOL ok = DevQueryPrintEx(&info);
    answers.push_back(std::to_string(ok) + std::string(reinterpret_cast<const char*>(text), sizeof text));
  }
  return answers;
}

// A device mode of ours naming the cards of slots 0 and 2.
THDEVMODE CardDevMode(const char* slot0, const char* slot2) {
  THDEVMODE dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, "PRNP", 4);
  std::strcpy(dm.dmSlotFiles[0], slot0);
  std::strcpy(dm.dmSlotFiles[2], slot2);
  return dm;
}

class PrnCacheTest : public FrameFixture {
 protected:
  void SetUp() override {
    FrameFixture::SetUp();
    PrnCacheEnable(true);
  }
  void TearDown() override {
    PrnCacheEnable(true);
    FrameFixture::TearDown();
  }
};

TEST_F(PrnCacheTest, EveryAnswerIsTheSameWithAndWithoutTheCache) {
  for (const char* model : kModels) {
    AddPrinter(SamplePrinter(model));
    SpoolerPrinterConfig ini = SamplePrinter(model);
    ini.name += " ini";
    ini.driverPath.clear();
    AddPrinter(ini);
  }
  for (const char* model : kModels) {
    for (const std::string& printer : {std::string(model), std::string(model) + " ini"}) {
      // The INI printers are asked while the rendering driver is not loaded.
      if (printer.size() > 6) UnloadDATDll(&hDatModule);
      PrnCacheEnable(false);
      const auto uncached = Answers(printer);
      PrnCacheEnable(true);
      const unsigned long long hits = PrnCacheHits();
      EXPECT_EQ(Answers(printer), uncached) << printer << ", filling the cache";
      EXPECT_EQ(Answers(printer), uncached) << printer << ", from the cache";
      EXPECT_GT(PrnCacheHits(), hits) << printer;
    }
  }
}

// The blocks of a record, each as bytes, and its fixed part with the block pointers cleared.
std::vector<std::string> RecordBytes(const PrnData& prn) {
  std::vector<std::string> parts;
  auto block = [&](HGLOBAL owner) {
    parts.push_back(owner == nullptr ? std::string("none")
                                     : std::string(static_cast<const char*>(GlobalLock(owner)), GlobalSize(owner)));
  };
  PrnData fixed = prn;
  ResolutionData& r = fixed.resolution;
  for (HGLOBAL* owner : {&fixed.proportOwner, &fixed.ansiToOemOwner, &fixed.formatOwner, &fixed.datePictures.owner,
                         &fixed.timePictures.owner, &fixed.forms.kindsOwner, &fixed.forms.papersOwner,
                         &r.escPoolOwner, &r.fontsOwner, &r.barFontsOwner, &r.barcodesOwner}) {
    block(*owner);
    *owner = nullptr;
  }
  for (LONG i = 0; prn.resolution.cardEntries != nullptr && i < prn.resolution.cardEntryCount; ++i) {
    block(prn.resolution.cardEntries[i].nameOwner);
    CardGraphic entry = prn.resolution.cardEntries[i];
    entry.nameOwner = nullptr;
    entry.name = nullptr;
    parts.emplace_back(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  r.cardEntriesOwner = nullptr;
  fixed.proportTables = nullptr;
  fixed.ansiToOem = nullptr;
  fixed.formatTables = nullptr;
  fixed.datePictures.items = fixed.timePictures.items = nullptr;
  fixed.forms.kinds = nullptr;
  fixed.forms.papers = nullptr;
  r.escPool = nullptr;
  r.fonts = nullptr;
  r.barFonts = nullptr;
  r.barcodes = nullptr;
  r.cardEntries = nullptr;
  parts.emplace_back(reinterpret_cast<const char*>(&fixed), sizeof fixed);
  return parts;
}

// A record from the cache equals one built afresh, with the tables and two cards, and owns its
// blocks: changing and releasing it leaves the cache's copy whole.
TEST_F(PrnCacheTest, RecordsFromTheCacheAreWholeCopies) {
  AddPrinter(SamplePrinter("LBX203"));
  Printer printer("LBX203");
  const std::u16string dataFile = Wide(SampleDataFile("LBX203"));
  const THDEVMODE dm = CardDevMode("RETAIL", "LOGIST");
  ModuleLock lock;
  LoadDATDll(printer.get(), &hDatModule);
  PrnCacheEnable(false);
  RecordHolder fresh(LoadPrivateData(printer.get(), dataFile.c_str(), &dm, 1));
  ASSERT_NE(fresh.record, nullptr);
  ASSERT_GT(fresh->resolution.cardEntryCount, 0);
  ASSERT_NE(fresh->proportTables, nullptr);
  PrnCacheEnable(true);
  { RecordHolder filling(LoadPrivateData(printer.get(), dataFile.c_str(), &dm, 1)); }
  const unsigned long long hits = PrnCacheHits();
  {
    RecordHolder spoiled(LoadPrivateData(printer.get(), dataFile.c_str(), &dm, 1));
    ASSERT_NE(spoiled.record, nullptr);
    EXPECT_EQ(PrnCacheHits(), hits + 1);
    EXPECT_EQ(RecordBytes(*spoiled.record), RecordBytes(*fresh.record));
    spoiled->forms.papers[0].width = 1;
    spoiled->resolution.cardEntries[0].name[0] = '!';
    std::strcpy(spoiled->name, "spoiled");
  }
  RecordHolder again(LoadPrivateData(printer.get(), dataFile.c_str(), &dm, 1));
  EXPECT_EQ(PrnCacheHits(), hits + 2);
  EXPECT_EQ(RecordBytes(*again.record), RecordBytes(*fresh.record));
}

// ---------------------------------------------------------------------------------------------
// Changes between two queries

// A sample printer's files copied to a folder of their own, written long ago (so that the cache
// keeps what it builds from them).
class PrinterFiles {
 public:
  explicit PrinterFiles(const std::string& model) : model_(model) {
    dir_ = fs::temp_directory_path() / ("thermalui-cache-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
    fs::create_directories(dir_);
    const fs::path samples = THERMALUI_SOURCE_DIR "/samples/printers";
    for (const char* name : {".DAT", ".PP0", ".BA0"}) fs::copy_file(samples / (model + name), dir_ / (model + name));
    fs::copy_file(samples / "RETAIL.MMF", dir_ / "RETAIL.MMF");
    for (const auto& file : fs::directory_iterator(dir_)) SetTime(file.path(), kOld);
  }
  ~PrinterFiles() { fs::remove_all(dir_); }
  fs::path Path(const std::string& name) const { return dir_ / name; }
  std::string DataFile() const { return ZPath(Path(model_ + ".DAT").string()); }

  static std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Replaces the first `from` in the file by `to` (of the same length or not), in place.
  static void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = Read(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  static void SetTime(const fs::path& file, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
  }
  static constexpr time_t kOld = 1500000000;

 private:
  static inline int count_ = 0;
  std::string model_;
  fs::path dir_;
};

// A printer on the data file alone at `dataFile`, asked for its number of copies.
class CopiesPrinter {
 public:
  CopiesPrinter(const std::string& printerName, const fs::path& dataFile) : name_(Wide(printerName)) {
    SpoolerPrinterConfig config = SamplePrinter("LBX203");
    config.name = printerName;
    config.driverPath.clear();
    config.dataFile = ZPath(dataFile.string());
    AddPrinter(config);
    printer_ = std::make_unique<Printer>(printerName);
  }
  LONG operator()() { return DrvDeviceCapabilities(printer_->get(), name_.data(), DC_COPIES, nullptr, nullptr); }
  // The sample's copies, the second time from the cache.
  void ExpectCached(const char* what) {
    ASSERT_EQ((*this)(), 9999) << what;
    const unsigned long long hits = PrnCacheHits();
    ASSERT_EQ((*this)(), 9999) << what;
    ASSERT_EQ(PrnCacheHits(), hits + 1) << what;
  }

 private:
  std::u16string name_;
  std::unique_ptr<Printer> printer_;
};

// Each change of the data file's stamp alone (its time, its size, its identity) is seen.
TEST_F(PrnCacheTest, DataFileChangesAreSeen) {
  PrinterFiles files("LBX203");
  const fs::path dat = files.Path("LBX203.DAT");
  CopiesPrinter copies("copy", dat);
  copies.ExpectCached("the data file");

  // Same size and file, another time.
  PrinterFiles::Replace(dat, "MaxCopies=9999", "MaxCopies=1234");
  PrinterFiles::SetTime(dat, PrinterFiles::kOld + 60);
  EXPECT_EQ(copies(), 1234);
  EXPECT_EQ(copies(), 1234);
  // Another size, the same time.
  PrinterFiles::Replace(dat, "MaxCopies=1234", "MaxCopies=12");
  PrinterFiles::SetTime(dat, PrinterFiles::kOld + 60);
  EXPECT_EQ(copies(), 12);
  EXPECT_EQ(copies(), 12);
  // Another file of the same size and time renamed over it.
  const fs::path other = files.Path("other.tmp");
  fs::copy_file(dat, other);
  PrinterFiles::Replace(other, "MaxCopies=12", "MaxCopies=34");
  PrinterFiles::SetTime(other, PrinterFiles::kOld + 60);
  fs::rename(other, dat);
  EXPECT_EQ(copies(), 34);
  const unsigned long long before = PrnCacheHits();
  EXPECT_EQ(copies(), 34);
  EXPECT_EQ(PrnCacheHits(), before + 1);
  // Only a new time, the bytes as they were (touched, or copied over from an unchanged copy): the
  // record is kept, with the new time; then other bytes of the same size are seen again.
  PrinterFiles::SetTime(dat, PrinterFiles::kOld + 120);
  const unsigned long long touched = PrnCacheHits();
  EXPECT_EQ(copies(), 34);
  EXPECT_EQ(PrnCacheHits(), touched + 1);
  PrinterFiles::Replace(dat, "MaxCopies=34", "MaxCopies=56");
  PrinterFiles::SetTime(dat, PrinterFiles::kOld + 180);
  EXPECT_EQ(copies(), 56);
}

// A papers file, a card file and a per-printer value changed between two queries, on the compiled
// database (the papers and the card come from the printer's folder all the same).
TEST_F(PrnCacheTest, PapersCardAndPrinterValueChangesAreSeen) {
  PrinterFiles files("LBX203");
  SpoolerPrinterConfig config = SamplePrinter("LBX203");
  config.name = "copy";
  config.dataFile = files.DataFile();
  AddPrinter(config);
  Printer printer("copy");
  std::u16string name = u"copy";
  const auto firstPaper = [&] {
    std::vector<WCHAR> names(64 * 64);
    DrvDeviceCapabilities(printer.get(), name.data(), DC_PAPERNAMES, names.data(), nullptr);
    return std::u16string(names.data() + 64);  // after the user-defined paper
  };
  ASSERT_EQ(firstPaper(), firstPaper());
  const std::u16string before = firstPaper();
  PrinterFiles::Replace(files.Path("LBX203.PP0"), "Name=", "Name=Edited ");  // same time
  PrinterFiles::SetTime(files.Path("LBX203.PP0"), PrinterFiles::kOld);
  EXPECT_EQ(firstPaper(), u"Edited " + before);

  // The card named by a device mode: its description is in the record with the tables.
  const THDEVMODE dm = CardDevMode("RETAIL", "");
  const std::u16string dataFile = Wide(files.DataFile());
  const auto description = [&] {
    ModuleLock lock;
    LoadDATDll(printer.get(), &hDatModule);
    RecordHolder record(LoadPrivateData(printer.get(), dataFile.c_str(), &dm, 1));
    return record.record != nullptr ? std::string(record->resolution.cardDescriptions[0]) : std::string("none");
  };
  ASSERT_EQ(description(), description());
  const std::string card = description();
  ASSERT_FALSE(card.empty());
  ASSERT_EQ(card.rfind("Retail", 0), 0u) << card;
  PrinterFiles::Replace(files.Path("RETAIL.MMF"), "Description=Retail", "Description=Market");  // same size
  PrinterFiles::SetTime(files.Path("RETAIL.MMF"), PrinterFiles::kOld + 60);
  EXPECT_EQ(description(), "Market" + card.substr(6));

  // A per-printer value the frame reads.
  const auto useVector = [&] {
    ModuleLock lock;
    RecordHolder record(LoadPrivateData(printer.get(), dataFile.c_str(), nullptr, 0));
    return datConstLong(record.record, P_UseVector);
  };
  ASSERT_EQ(useVector(), 0);
  const DWORD on = 1;
  ASSERT_EQ(printer.SetValue("UseVectorFonts", REG_DWORD, &on, sizeof on), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(useVector(), 1);
}

// Changes the printer's folder does not hear of: the data file reached through a symbolic link,
// or through a second name in another folder, edited there; and a papers file that was missing
// appearing in the folder.
TEST_F(PrnCacheTest, ChangesMadeThroughOtherNamesAreSeen) {
  PrinterFiles files("LBX203"), elsewhere("LBX203");
  const fs::path linked = files.Path("LINKED.DAT"), hard = files.Path("HARD.DAT");
  const fs::path target = elsewhere.Path("LBX203.DAT");
  // Each name is made just before its case: while the file has a second name, that alone would
  // make the link's case pass.
  const struct {
    const char* what;
    fs::path dataFile;
    void (*make)(const fs::path& target, const fs::path& name);
  } cases[] = {{"a symbolic link", linked, [](const fs::path& t, const fs::path& n) { fs::create_symlink(t, n); }},
               {"a second name", hard, [](const fs::path& t, const fs::path& n) { fs::create_hard_link(t, n); }}};
  int n = 0;
  for (const auto& c : cases) {
    c.make(target, c.dataFile);
    CopiesPrinter copies("copy" + std::to_string(++n), c.dataFile);
    copies.ExpectCached(c.what);
    // Edited in place through the name in the other folder.
    PrinterFiles::Replace(target, "MaxCopies=9999", "MaxCopies=4321");
    PrinterFiles::SetTime(target, PrinterFiles::kOld + 60);
    EXPECT_EQ(copies(), 4321) << c.what;
    PrinterFiles::Replace(target, "MaxCopies=4321", "MaxCopies=9999");
    PrinterFiles::SetTime(target, PrinterFiles::kOld);
  }

  // A papers file that was not there when the record was built.
  SpoolerPrinterConfig config = SamplePrinter("LBX203");
  config.name = "no papers";
  config.driverPath.clear();
  config.dataFile = files.DataFile();
  fs::rename(files.Path("LBX203.PP0"), files.Path("papers.tmp"));
  AddPrinter(config);
  Printer printer(config.name);
  std::u16string name = Wide(config.name);
  const auto papers = [&] { return DrvDeviceCapabilities(printer.get(), name.data(), DC_PAPERS, nullptr, nullptr); };
  const LONG without = papers();
  ASSERT_EQ(papers(), without);
  fs::rename(files.Path("papers.tmp"), files.Path("LBX203.PP0"));
  EXPECT_GT(papers(), without);
}

// The printer's folder replaced by another one under the same path, as a new version is put in
// place: a symbolic link on the path pointed elsewhere, or a folder on the path renamed away and
// another renamed in its place. Neither touches the folder the data file was read from.
TEST_F(PrnCacheTest, FoldersReplacedOnThePathAreSeen) {
  PrinterFiles first("LBX203"), second("LBX203");
  PrinterFiles::Replace(second.Path("LBX203.DAT"), "MaxCopies=9999", "MaxCopies=5555");
  PrinterFiles::SetTime(second.Path("LBX203.DAT"), PrinterFiles::kOld);
  const fs::path base = first.Path("base");
  fs::create_directories(base / "app");
  // Copies of a printer's folder with their times kept.
  const auto place = [](const PrinterFiles& from, const fs::path& to) {
    fs::create_directories(to);
    for (const char* name : {"LBX203.DAT", "LBX203.PP0", "LBX203.BA0"}) {
      fs::copy_file(from.Path(name), to / name);
      PrinterFiles::SetTime(to / name, PrinterFiles::kOld);
    }
  };
  place(first, base / "app" / "v1" / "printers");
  place(second, base / "app" / "v2" / "printers");
  fs::create_directory_symlink(base / "app" / "v1", base / "app" / "current");
  place(first, base / "app" / "live" / "printers");
  place(second, base / "next" / "printers");

  const struct {
    const char* what;
    fs::path dataFile;
    std::function<void()> replace;
  } cases[] = {
      {"a symbolic link on the path pointed elsewhere", base / "app" / "current" / "printers" / "LBX203.DAT",
       [&] {
         fs::create_directory_symlink(base / "app" / "v2", base / "app" / "current.new");
         fs::rename(base / "app" / "current.new", base / "app" / "current");
       }},
      {"a folder on the path renamed away and another put in its place",
       base / "app" / "live" / "printers" / "LBX203.DAT",
       [&] {
         fs::rename(base / "app" / "live", base / "app" / "old");
         fs::rename(base / "next", base / "app" / "live");
       }},
  };
  int n = 0;
  for (const auto& c : cases) {
    CopiesPrinter copies("deployed" + std::to_string(++n), c.dataFile);
    copies.ExpectCached(c.what);
    c.replace();
    EXPECT_EQ(copies(), 5555) << c.what;
    // The cache keeps what it read from the new folder, and hears of the new folder's changes.
    const unsigned long long again = PrnCacheHits();
    EXPECT_EQ(copies(), 5555) << c.what;
    EXPECT_EQ(copies(), 5555) << c.what;
    EXPECT_GE(PrnCacheHits(), again + 1) << c.what;
    const fs::path now = fs::path(c.dataFile).replace_filename("LBX203.DAT");
    PrinterFiles::Replace(now, "MaxCopies=5555", "MaxCopies=7777");
    PrinterFiles::SetTime(now, PrinterFiles::kOld + 60);
    EXPECT_EQ(copies(), 7777) << c.what;
  }
}

}  // namespace
