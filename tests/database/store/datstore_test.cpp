#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dat_builder.h"
#include "datc.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "store_test_util.h"

namespace {

using storetest::BuildModel;
using storetest::BuildTable;
using storetest::BuiltTable;
using storetest::SectionData;

typedef void (*PFN_SETTABLE)(const DATMODEL* const*, LONG);

template <typename Fn>
Fn Export(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Loads a stand-in rendering driver from the build's library folder as the store's hDatModule.
class DriverTest : public ::testing::Test {
 protected:
  void Load(const char* library) {
    std::string path = storetest::WinPath(std::string(THERMALUI_BINARY_DIR) + "/lib/" + library);
    std::u16string wide(path.begin(), path.end());
    module_ = LoadLibraryW(reinterpret_cast<LPCWSTR>(wide.c_str()));
    ASSERT_NE(module_, nullptr) << path;
    hDatModule = module_;
  }
  void UseTable(const BuiltTable& table) { UseTable(table.data(), table.count()); }
  void UseTable(const DATMODEL* const* table, LONG count) {
    auto set = Export<PFN_SETTABLE>(module_, "FakeDriverSetTable");
    ASSERT_NE(set, nullptr);
    set(table, count);
  }
  void TearDown() override {
    if (module_ != nullptr) {
      auto set = Export<PFN_SETTABLE>(module_, "FakeDriverSetTable");
      if (set != nullptr) set(nullptr, 0);
      FreeLibrary(module_);
    }
    hDatModule = nullptr;
    ClearIniBuffer();
  }
  HMODULE module_ = nullptr;
};

const std::string kLong40 = "1234567890123456789012345678901234567890";

// Two models and the shared record.
BuiltTable SampleTable() {
  std::vector<SectionData> label = {
      {"General",
       {{"Both", "model"},
        {"OnlyModel", "m"},
        {"Empty", ""},
        {"Bin_bin", std::string("a\0b\xFF", 4)},
        {"Long", kLong40},
        {"Number", " -42x"},
        {"Case", "upper"},
        {"case", "lower"}}},
      {"Fall", {{"Y", "from model"}, {"X", "model x"}}},
  };
  SectionData many{"Many", {}};
  for (int i = 0; i < 50; ++i) {
    char key[16];
    BuildKey(key, "K", i);
    many.keys.push_back({key, std::string("v") + key});
  }
  many.keys.push_back({"\xC4high", "below ascii"});
  label.push_back(many);
  std::vector<SectionData> other = {{"General", {{"Both", "other"}, {"Own", "o"}}}};
  std::vector<SectionData> shared = {
      {"General", {{"Both", "shared"}}},
      {"Fall", {{"X", "shared x"}}},
      {"SharedOnly", {{"S", "1"}}},
  };
  std::vector<std::unique_ptr<storetest::BuiltModel>> models;
  models.push_back(BuildModel("LABEL200", label));
  models.push_back(BuildModel("Other", other));
  models.push_back(BuildModel("SHARED", shared));
  return BuildTable(std::move(models));
}

TEST(OwnTables, EmptyDatabaseAndInstallDefines) {
  ASSERT_EQ(hDatModule, nullptr);
  const DATMODEL* const* table = nullptr;
  LONG count = -1;
  EXPECT_TRUE(GetCDatStructure(&table, &count));
  EXPECT_NE(table, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(localGetCDatStructure(&table, &count));
  EXPECT_EQ(count, 0);

  EXPECT_STREQ(GetInstallDefine(100), "THERMAL");
  EXPECT_STREQ(GetInstallDefine(101), "-1");
  EXPECT_STREQ(GetInstallDefine(102), "");
  const CHAR* value = nullptr;
  EXPECT_FALSE(InstallDefine(102, &value));

  // Without a compiled table every printer reads its file; model indexes pass through.
  const char* path = "Z:\\printers\\LABEL200.DAT";
  auto src = reinterpret_cast<DatSource>(path);
  EXPECT_EQ(GetMemDAT(src), src);
  EXPECT_EQ(GetMemDAT(3), DatSource{3});
  char buffer[8] = "keep";
  EXPECT_EQ(ReadDATString("General", "Both", buffer, sizeof(buffer), 1), 0u);
  EXPECT_STREQ(buffer, "keep");
}

TEST_F(DriverTest, CompiledLookup) {
  Load("libtest_store_driver.so");
  BuiltTable table = SampleTable();
  UseTable(table);
  struct Case {
    DatSource m;
    const char* section;
    const char* key;
    DWORD size;
    DWORD result;
    std::string value;  // "keep" when the buffer must be untouched
  } cases[] = {
      {1, "General", "Both", 64, 8, "shared"},  // the shared record wins
      {2, "General", "Both", 64, 8, "shared"},
      {1, "General", "OnlyModel", 64, 3, "m"},
      {1, "Fall", "Y", 64, 12, "from model"},  // section in the shared record, key only in the model
      {1, "Fall", "X", 64, 10, "shared x"},
      {1, "SharedOnly", "S", 64, 3, "1"},
      {2, "General", "Own", 64, 3, "o"},
      {2, "General", "OnlyModel", 64, 0, "keep"},
      {1, "General", "Empty", 64, 2, ""},          // an empty value is found
      {1, "General", "Long", 64, 42, kLong40},     // k characters whole: k + 2
      {1, "General", "Long", 32, 33, kLong40.substr(0, 31)},  // n bytes: n - 1 characters, n + 1
      {1, "General", "Long", 41, 42, kLong40},
      {1, "General", "Long", 1, 2, ""},
      {1, "General", "Case", 64, 7, "upper"},  // case-sensitive keys
      {1, "General", "case", 64, 7, "lower"},
      {1, "General", "CASE", 64, 0, "keep"},
      {1, "general", "Both", 64, 0, "keep"},
      {1, "Many", "\xC4high", 64, 13, "below ascii"},
      {1, "Many", "K5", 64, 5, "vK5"},
      {1, "Many", "K05", 64, 0, "keep"},
      {1, "Missing", "K5", 64, 0, "keep"},
      {0, "General", "Both", 64, 0, "keep"},   // model indexes run 1 to N-1
      {3, "General", "Both", 64, 0, "keep"},   // the shared record is never a model
      {400, "General", "Both", 64, 0, "keep"},
      {1, "General", "Both", 0x10000 + 3, 4, "sh"},  // the size is taken as 16 bits
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::strcpy(buffer, "keep");
    EXPECT_EQ(ReadDATString(c.section, c.key, buffer, c.size, c.m), c.result) << c.section << "/" << c.key;
    EXPECT_EQ(std::string(buffer), c.value) << c.section << "/" << c.key << "/" << c.size;
  }

  // Presence tests
  EXPECT_EQ(ReadDATString("General", "Empty", nullptr, 0, 1), 1u);
  EXPECT_EQ(ReadDATString("General", "Nope", nullptr, 0, 1), 0u);

  // Binary values are copied by length.
  char bin[8];
  std::memset(bin, '#', sizeof(bin));
  EXPECT_EQ(ReadDATString("General", "Bin_bin", bin, sizeof(bin), 1), 6u);
  EXPECT_EQ(std::string(bin, 6), std::string("a\0b\xFF\0#", 6));

  // Every key of a bisected section, and the names around them.
  for (int i = 0; i < 50; ++i) {
    char key[16], out[16];
    BuildKey(key, "K", i);
    ASSERT_EQ(ReadDATString("Many", key, out, sizeof(out), 1), static_cast<DWORD>(std::strlen(key) + 3)) << key;
    EXPECT_EQ(std::string(out), std::string("v") + key);
  }
  for (const char* absent : {"", "A", "K", "K100", "K49x", "Z", "\x80"}) {
    EXPECT_EQ(ReadDATString("Many", absent, nullptr, 0, 1), 0u) << absent;
  }

  EXPECT_EQ(ReadDATInt("General", "Number", 7, 1), -42);
  EXPECT_EQ(ReadDATInt("General", "Empty", 7, 1), 0);
  EXPECT_EQ(ReadDATInt("General", "Missing", 7, 1), 7);
  EXPECT_EQ(ReadDATInt("General", "Long", 7, 1), MyAtoL(kLong40.substr(0, 31).c_str()));
}

TEST_F(DriverTest, SelectsModelsByTheDataFileBaseName) {
  Load("libtest_store_driver.so");
  BuiltTable table = SampleTable();
  UseTable(table);
  std::string longName = "Z:\\p\\LABEL200" + std::string(120, 'x');
  struct Case {
    const char* path;
    DatSource expected;  // 0: the path itself
  } cases[] = {
      {"Z:\\printers\\LABEL200.DAT", 1},
      {"Z:\\printers\\label200.x.dat", 1},  // cut at the first dot, case ignored
      {"LABEL200", 1},                      // no backslash: the whole path
      {"Z:\\a.b\\OTHER.DAT", 2},
      {"Z:\\printers\\SHARED.DAT", 0},  // the shared record is never selected
      {"Z:\\printers\\LABEL.DAT", 0},
      {"Z:\\printers\\", 0},
      {"", 0},
      {longName.c_str(), 0},
  };
  for (const auto& c : cases) {
    auto src = reinterpret_cast<DatSource>(c.path);
    EXPECT_EQ(GetMemDAT(src), c.expected ? c.expected : src) << c.path;
  }
  EXPECT_EQ(GetMemDAT(2), DatSource{2});

  // With fewer than two records no model can be selected.
  const char* path = "Z:\\printers\\SHARED.DAT";
  auto src = reinterpret_cast<DatSource>(path);
  UseTable(table.data() + 2, 1);
  EXPECT_EQ(GetMemDAT(src), src);
  EXPECT_EQ(ReadDATString("General", "Both", nullptr, 0, 1), 0u);
  UseTable(nullptr, 0);
  EXPECT_EQ(ReadDATString("General", "Both", nullptr, 0, 1), 0u);
}

// Every read asks the driver for its table: a table swapped in, or a record replaced in the same
// table, is what the next read finds.
TEST_F(DriverTest, EveryReadFindsTheTableTheDriverGivesNow) {
  Load("libtest_store_driver.so");
  BuiltTable table = SampleTable();
  UseTable(table);
  char out[16];
  EXPECT_EQ(ReadDATString("General", "Own", out, sizeof out, 2), 3u);
  UseTable(table.data() + 2, 1);  // the driver now gives only the shared record
  EXPECT_EQ(ReadDATString("General", "Own", nullptr, 0, 2), 0u);
  UseTable(table);
  EXPECT_EQ(ReadDATString("General", "Own", nullptr, 0, 2), 1u);

  auto replacement = BuildModel("Other", {{"General", {{"Own", "new"}, {"Extra", "x"}}}});
  table.records[1] = &replacement->record;
  EXPECT_EQ(ReadDATString("General", "Own", out, sizeof out, 2), 5u);
  EXPECT_STREQ(out, "new");
  EXPECT_EQ(ReadDATString("General", "Extra", nullptr, 0, 2), 1u);
  EXPECT_EQ(ReadDATString("General", "Both", out, sizeof out, 2), 8u);  // the shared record still wins
  EXPECT_STREQ(out, "shared");
}

// A record whose keys are out of order is bisected as it stands: what the bisection cannot reach
// is not found, though the key is in the record.
TEST_F(DriverTest, ARecordOutOfOrderIsBisectedAsItStands) {
  Load("libtest_store_driver.so");
  BuiltTable table = SampleTable();
  auto reversed = BuildModel("Other", {{"General", {{"K0", "a"}, {"K1", "b"}, {"K2", "c"}}}});
  std::reverse(reversed->keys.begin(), reversed->keys.begin() + 3);
  table.records[1] = &reversed->record;
  UseTable(table);
  EXPECT_EQ(ReadDATString("General", "K0", nullptr, 0, 2), 0u);
  EXPECT_EQ(ReadDATString("General", "K1", nullptr, 0, 2), 1u);
  EXPECT_EQ(ReadDATString("General", "K2", nullptr, 0, 2), 0u);
  EXPECT_EQ(ReadDATString("General", "Both", nullptr, 0, 2), 1u);  // from the shared record
}

TEST_F(DriverTest, DriverInstallDefines) {
  Load("libtest_store_driver.so");
  EXPECT_STREQ(GetInstallDefine(100), "LABELHELP");
  EXPECT_STREQ(GetInstallDefine(102), "0");
  EXPECT_STREQ(GetInstallDefine(101), "");  // not defined by this driver
}

TEST_F(DriverTest, DriverWithoutExportsCountsAsEmpty) {
  Load("libtest_store_nodriver.so");
  const DATMODEL* const* table = reinterpret_cast<const DATMODEL* const*>(this);
  LONG count = 5;
  EXPECT_FALSE(localGetCDatStructure(&table, &count));
  EXPECT_EQ(count, 0);
  EXPECT_STREQ(GetInstallDefine(100), "");
  const char* path = "Z:\\printers\\LABEL200.DAT";
  EXPECT_EQ(GetMemDAT(reinterpret_cast<DatSource>(path)), reinterpret_cast<DatSource>(path));
  EXPECT_EQ(ReadDATString("General", "Both", nullptr, 0, 1), 0u);
}

TEST(FileBackEnd, ReadsThroughTheIniReader) {
  storetest::TempDir dir;
  std::string file = dir.Write("LABEL.DAT", "[General]\nWidth=1040\nEmpty=\nLong=" + kLong40 + "\n");
  auto src = reinterpret_cast<DatSource>(file.c_str());
  char buffer[64];
  EXPECT_EQ(ReadDATString("General", "Width", buffer, sizeof(buffer), src), 4u);
  EXPECT_STREQ(buffer, "1040");
  EXPECT_EQ(ReadDATString("General", "Width", nullptr, 0, src), 4u);  // presence test: the length
  EXPECT_EQ(ReadDATString("General", "Empty", nullptr, 0, src), 0u);
  std::strcpy(buffer, "keep");
  EXPECT_EQ(ReadDATString("General", "Missing", buffer, sizeof(buffer), src), 0u);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(ReadDATString("General", "Long", buffer, 32, src), 30u);  // size - 2 characters
  EXPECT_EQ(std::string(buffer), kLong40.substr(0, 30));
  EXPECT_EQ(ReadDATInt("General", "Width", 0, src), 1040);
  EXPECT_EQ(ReadDATInt("General", "Empty", 7, src), 7);
  EXPECT_EQ(ReadDATInt("General", "Long", 7, src), MyAtoL(kLong40.substr(0, 30).c_str()));
  EXPECT_EQ(ReadDATString("General", "Width", buffer, 1, src), 0u);
  ClearIniBuffer();
}

// A record compiled by the database compiler, held as a BuiltModel.
std::unique_ptr<storetest::BuiltModel> Adopt(const datc::CompiledModel& compiled) {
  auto m = std::make_unique<storetest::BuiltModel>();
  m->name = compiled.name;
  m->pool = compiled.pool;
  for (const auto& s : compiled.sections) m->sections.push_back({s.nameOffset, s.firstKey, s.endKey});
  m->keys = compiled.keys;
  m->record = {m->name.c_str(), m->pool.data(), m->sections.data(), static_cast<LONG>(m->sections.size()),
               m->keys.data()};
  return m;
}

// The same model through both back ends: the same answers, apart from empty values (found only
// by the compiled table), truncation lengths and key case. The table comes from the database
// compiler's own parser and layout.
TEST_F(DriverTest, BothBackEndsAgreeOnAFixtureModel) {
  std::string posix = std::string(THERMALUI_FIXTURES_DIR) + "/db/LABEL200.DAT";
  std::ifstream in(posix, std::ios::binary);
  ASSERT_TRUE(in) << posix;
  std::stringstream text;
  text << in.rdbuf();
  datc::Database db, shared;
  datc::CompiledModel model, sharedModel;
  std::string error;
  ASSERT_TRUE(datc::ParseIni(posix, text.str(), db, error)) << error;
  ASSERT_TRUE(datc::ParseIni("SHARED.DAT", "", shared, error)) << error;
  ASSERT_TRUE(datc::CompileModel(db, model, error)) << error;
  ASSERT_TRUE(datc::CompileModel(shared, sharedModel, error)) << error;
  // The keys to read, as the module's reader sees the file.
  std::vector<SectionData> sections = storetest::ParseIniText(text.str());
  ASSERT_GE(sections.size(), 4u);

  Load("libtest_store_driver.so");
  std::vector<std::unique_ptr<storetest::BuiltModel>> models;
  models.push_back(Adopt(model));
  models.push_back(Adopt(sharedModel));
  BuiltTable table = BuildTable(std::move(models));
  UseTable(table);

  std::string path = storetest::WinPath(posix);
  DatSource compiled = GetMemDAT(reinterpret_cast<DatSource>(path.c_str()));
  ASSERT_EQ(compiled, DatSource{1});
  auto file = reinterpret_cast<DatSource>(path.c_str());

  int keys = 0, empties = 0;
  for (const auto& s : sections) {
    for (const auto& kv : s.keys) {
      ++keys;
      SCOPED_TRACE(s.name + "/" + kv.key);
      char a[256], b[256];
      DWORD fromTable = ReadDATString(s.name.c_str(), kv.key.c_str(), a, sizeof(a), compiled);
      DWORD fromFile = ReadDATString(s.name.c_str(), kv.key.c_str(), b, sizeof(b), file);
      EXPECT_STREQ(a, b);
      if (kv.value.empty()) {
        ++empties;
        EXPECT_EQ(fromTable, 2u);
        EXPECT_EQ(fromFile, 0u);
        EXPECT_EQ(ReadDATInt(s.name.c_str(), kv.key.c_str(), 99, compiled), 0);
        EXPECT_EQ(ReadDATInt(s.name.c_str(), kv.key.c_str(), 99, file), 99);
      } else {
        EXPECT_EQ(fromTable, fromFile + 2);
        // ReadDATInt's 32 bytes hold 31 characters from the table and 30 from the file.
        EXPECT_EQ(ReadDATInt(s.name.c_str(), kv.key.c_str(), 99, compiled), MyAtoL(kv.value.substr(0, 31).c_str()));
        EXPECT_EQ(ReadDATInt(s.name.c_str(), kv.key.c_str(), 99, file), MyAtoL(kv.value.substr(0, 30).c_str()));
      }
      // Truncation: n bytes hold n-1 characters from the table and n-2 from the file.
      char t[8], f[8];
      ReadDATString(s.name.c_str(), kv.key.c_str(), t, sizeof(t), compiled);
      ReadDATString(s.name.c_str(), kv.key.c_str(), f, sizeof(f), file);
      EXPECT_EQ(std::string(t), kv.value.substr(0, 7));
      EXPECT_EQ(std::string(f), kv.value.substr(0, 6));
      // Key case: the file ignores it, the table does not.
      std::string upper = kv.key;
      for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      if (upper != kv.key) {
        EXPECT_EQ(ReadDATString(s.name.c_str(), upper.c_str(), nullptr, 0, compiled), 0u);
        EXPECT_EQ(ReadDATString(s.name.c_str(), upper.c_str(), b, sizeof(b), file), fromFile);
      }
    }
  }
  EXPECT_GE(keys, 15);
  EXPECT_GE(empties, 2);
}

}  // namespace

#include <thread>

#include "platform/spooler_admin.h"

namespace {

class DataFileName : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  }
  HANDLE Open(const std::string& dataFile) {
    SpoolerPrinterConfig config;
    config.name = "Label " + std::to_string(++printers_);
    config.driverName = "Label Driver";
    config.driverPath = "Z:\\drivers\\render.so";
    config.dataFile = dataFile;
    config.configFile = "Z:\\drivers\\ui.so";
    std::string error;
    EXPECT_TRUE(SpoolerAddPrinter(config, &error)) << error;
    std::u16string wide(config.name.begin(), config.name.end());
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(reinterpret_cast<LPWSTR>(wide.data()), &printer, nullptr));
    return printer;
  }
  int printers_ = 0;
};

TEST_F(DataFileName, ComesFromTheDriverInformation) {
  struct {
    HANDLE printer;
  } record{Open("Z:\\printers\\LABEL200.DAT")};
  EXPECT_STREQ(GetDATFileName(&record), "Z:\\printers\\LABEL200.DAT");

  // Each thread has its own buffer.
  std::string other;
  LPSTR mine = GetDATFileName(&record);
  std::thread([&] {
    struct {
      HANDLE printer;
    } bad{nullptr};
    other = GetDATFileName(&bad);
  }).join();
  EXPECT_EQ(other, "");
  EXPECT_STREQ(mine, "Z:\\printers\\LABEL200.DAT");
  ClosePrinter(record.printer);
}

TEST_F(DataFileName, FailuresGiveTheEmptyString) {
  struct {
    HANDLE printer;
  } record{Open("Z:\\p\\" + std::string(300, 'x') + ".DAT")};
  EXPECT_STREQ(GetDATFileName(&record), "");  // does not fit the path buffer: refused, not cut
  ClosePrinter(record.printer);
  record.printer = nullptr;
  EXPECT_STREQ(GetDATFileName(&record), "");
  EXPECT_STREQ(GetDATFileName(nullptr), "");
  // The empty path selects no model and reads nothing.
  DatSource src = GetMemDAT(reinterpret_cast<DatSource>(GetDATFileName(&record)));
  EXPECT_EQ(ReadDATInt("General", "Width", 5, src), 5);
}

}  // namespace
