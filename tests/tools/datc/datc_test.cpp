// The database compiler: INI reading as the module's reader sees it, the compiled layout (checked
// by a bisection lookup like the module's), the binary width tables and the refusal of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "datc.h"

namespace fs = std::filesystem;
using namespace datc;

namespace {

// Folder of the compiler's INI fixtures, including models/TL200.DAT used by the width-table test.
const std::string kFixtures = std::string(THERMALUI_FIXTURES_DIR) + "/datc";

// The module's compiled lookup on one record: bisect the sections, then the section's keys.
// Returns the value's bytes (without its terminator) or nullopt.
std::optional<std::string> Lookup(const CompiledModel& m, std::string_view section, std::string_view key) {
  // Pool offsets point at NUL-terminated strings, so the view runs from the offset up to the first
  // terminator.
  auto str = [&](uint32_t off) { return std::string_view(reinterpret_cast<const char*>(m.pool.data()) + off); };
  // Half-open bisection [lo, hi) over the sections, which the compiler keeps sorted by StrCmp.
  size_t lo = 0, hi = m.sections.size();
  const CompiledSection* s = nullptr;
  while (hi > lo) {
    size_t mid = (lo + hi) / 2;
    int c = StrCmp(str(m.sections[mid].nameOffset), section);
    if (c == 0) {
      s = &m.sections[mid];
      break;
    }
    if (c < 0) lo = mid + 1; else hi = mid;
  }
  if (s == nullptr) return std::nullopt;
  // A section's keys are the slice [firstKey, endKey) of the shared key table.
  lo = s->firstKey;
  hi = s->endKey;
  while (hi > lo) {
    size_t mid = (lo + hi) / 2;
    int c = StrCmp(str(m.keys[mid]), key);
    if (c == 0) {
      // A pool entry is the key, its terminator, then the value and its terminator. Example: key
      // "a" at offset 10 with value "1" puts the value at 12, and the next offset, 14, gives len
      // 2.
      size_t start = m.keys[mid] + key.size() + 1;
      // The value's length comes from the next key's offset (or the end record), not from a
      // terminator, so values containing NUL bytes keep their length.
      size_t len = m.keys[mid + 1] - start;  // including the terminator
      EXPECT_GE(len, 1u);
      EXPECT_EQ(m.pool[start + len - 1], 0);
      // Drop only the final terminator; inner NUL bytes stay in the returned string.
      return std::string(reinterpret_cast<const char*>(m.pool.data()) + start, len - 1);
    }
    if (c < 0) lo = mid + 1; else hi = mid;
  }
  return std::nullopt;
}

// A parse failure is recorded as a non-fatal failure, and the test goes on with whatever `db`
// holds.
Database Parse(std::string_view text, std::string_view path = "/db/TEST.DAT") {
  Database db;
  std::string error;
  EXPECT_TRUE(ParseIni(path, text, db, error)) << error;
  return db;
}

CompiledModel Compile(const Database& db) {
  CompiledModel m;
  std::string error;
  EXPECT_TRUE(CompileModel(db, m, error)) << error;
  return m;
}

// A folder per process and per test, removed before use so a leftover from an earlier run cannot
// affect the file counts.
class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("datc_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, std::string_view text) {
    std::string p = (dir_ / name).string();
    // Written in binary so line endings reach the compiler unchanged.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  fs::path dir_;
};

}  // namespace

// Bytes compare as signed chars: 0xC4 and 0x80 are negative and sort before ASCII, and 0xFF (-1)
// sorts below 0x7F. Uppercase precedes lowercase, a prefix comes first, and results are exactly
// -1, 0 or 1.
TEST(DatcCompare, SignedBytesCaseSensitive) {
  struct Case {
    std::string a, b;
    int want;
  } cases[] = {
      {"abc", "abc", 0}, {"abc", "abd", -1}, {"B", "a", -1},      {"ab", "abc", -1},
      {"abc", "ab", 1},  {"", "", 0},        {"\xC4", "A", -1},   {"A", "\x80", 1},
      {"\x7F", "\xFF", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrCmp(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(DatcModelName, BaseNameCutAtFirstDot) {
  EXPECT_EQ(ModelNameFromPath("/a/b/TL200.DAT"), "TL200");
  EXPECT_EQ(ModelNameFromPath("dir\\X.Y.DAT"), "X");
  EXPECT_EQ(ModelNameFromPath("NOEXT"), "NOEXT");
}

// Values come out as the module's INI reader returns them.
TEST(DatcParse, ValuesAsTheReaderSeesThem) {
  // Mixed line ends (\r\r\n, a lone \r), indented comments and keys, quotes around values and
  // inner '=' or ';' characters, each checked against the value the reader would return.
  Database db = Parse(
      "; comment\r\r\n"
      "  ;indented comment\n"
      "[Values]\r"
      "Plain=text\n"
      "Spaced  =   text with spaces   \n"
      "Quoted=\"ends in space \"\n"
      "LoneQuote=\"\n"
      "OpenQuote=\"abc  \n"
      "Semicolon=a;b\n"
      "Equals=a=b\n"
      "Empty=\n"
      "   Indented=yes\n"
      "Inner\"Quote=\"x\"y\"\n");
  ASSERT_EQ(db.sections.size(), 1u);
  std::map<std::string, std::string> got;
  for (const auto& e : db.sections[0].entries) got[e.key] = e.value;
  // Spaces around keys and values are trimmed, and a matching pair of quotes is removed with its
  // inner spaces kept. A lone or unmatched opening quote is dropped, and the rest of that value is
  // trimmed.
  std::map<std::string, std::string> want = {
      {"Plain", "text"},        {"Spaced", "text with spaces"}, {"Quoted", "ends in space "},
      {"LoneQuote", ""},        {"OpenQuote", "abc"},           {"Semicolon", "a;b"},
      {"Equals", "a=b"},        {"Empty", ""},                  {"Indented", "yes"},
      {"Inner\"Quote", "x\"y"},
  };
  EXPECT_EQ(got, want);
}

TEST(DatcLayout, SortedWithSignedBytesAndEveryKeyFound) {
  // Sections given in the order b, C, Är, _, A2, a1 must come out sorted by signed bytes.
  Database db = Parse(
      "[b]\nzeta=1\nAlpha=2\nalpha2=3\n\xE9t\xE9=4\n_u=5\n9=6\nempty=\n"
      "[C]\nk=c\n"
      "[\xC4r]\nk=high\n"
      "[_]\nk=underscore\n"
      "[A2]\n"
      "[a1]\nk=a1\n");
  CompiledModel m = Compile(db);
  ASSERT_EQ(m.sections.size(), 6u);
  auto name = [&](uint32_t off) { return std::string(reinterpret_cast<const char*>(m.pool.data()) + off); };
  std::vector<std::string> order;
  for (const auto& s : m.sections) order.push_back(name(s.nameOffset));
  // 0xC4 is negative and goes first, then 'A'(65), 'C'(67), '_'(95), 'a'(97), 'b'(98).
  EXPECT_EQ(order, (std::vector<std::string>{"\xC4r", "A2", "C", "_", "a1", "b"}));
  for (const auto& s : m.sections) {
    EXPECT_LE(s.firstKey, s.endKey);
    // Keys within each section strictly increase, which the key bisection in Lookup needs.
    for (uint32_t k = s.firstKey; k + 1 < s.endKey; ++k) EXPECT_LT(StrCmp(name(m.keys[k]), name(m.keys[k + 1])), 0);
  }
  // Sections follow each other in the key table, and the end record closes the pool.
  for (size_t i = 0; i + 1 < m.sections.size(); ++i) EXPECT_EQ(m.sections[i].endKey, m.sections[i + 1].firstKey);
  // [b] has 7 keys, [C], [Är], [_] and [a1] one each, [A2] none: 11, plus the end record.
  EXPECT_EQ(m.keys.size(), 12u);  // 11 keys and the end record
  // The end record's offset is the pool size, which bounds the last value's length in Lookup.
  EXPECT_EQ(m.keys.back(), m.pool.size());
  // Index 1 is [A2] by the sorted order, and its empty range must still be valid.
  EXPECT_EQ(m.sections[1].firstKey, m.sections[1].endKey);  // [A2] has no keys

  for (const auto& s : db.sections)
    for (const auto& e : s.entries) EXPECT_EQ(Lookup(m, s.name, e.key), e.value) << s.name << "/" << e.key;
  EXPECT_EQ(Lookup(m, "b", "empty"), "");  // found, just its terminator
  // Lookups are case-sensitive for both keys and sections.
  EXPECT_EQ(Lookup(m, "b", "ALPHA"), std::nullopt);
  EXPECT_EQ(Lookup(m, "B", "zeta"), std::nullopt);
  EXPECT_EQ(Lookup(m, "nope", "k"), std::nullopt);
}

TEST(DatcLayout, BinaryValueWithNulBytesKeepsItsLength) {
  Database db = Parse("[S]\na=1\nz=2\n");
  std::string bin("\0\x01\0\0\xFF", 5);
  // Added after parsing, so the compiler must sort "m_bin" between "a" and "z" itself.
  db.sections[0].entries.push_back(Entry{"m_bin", bin, 0});
  CompiledModel m = Compile(db);
  EXPECT_EQ(Lookup(m, "S", "m_bin"), bin);
  // Finding "z" shows that the offsets after a value with NUL bytes were not thrown off.
  EXPECT_EQ(Lookup(m, "S", "z"), "2");  // the key after it is still where it should be
}

TEST(DatcLayout, EmptyDatabaseHasOnlyTheEndRecord) {
  CompiledModel m = Compile(Parse("; nothing\n"));
  EXPECT_TRUE(m.sections.empty());
  // With no sections, the key table holds only the end record, at offset 0 of an empty pool.
  EXPECT_EQ(m.keys, (std::vector<uint32_t>{0}));
}

// The fixture's table: part k holds characters 32k..32k+31, each width 8 + (c % 17).
TEST(DatcWidthTables, HexPartsBecomeLittleEndianBinary) {
  Database db;
  std::string error;
  ASSERT_TRUE(LoadIni(kFixtures + "/models/TL200.DAT", db, error)) << error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(AddBinaryWidthTables(db, error, warnings)) << error;
  EXPECT_TRUE(warnings.empty());
  CompiledModel m = Compile(db);
  auto bin = Lookup(m, "ProportTables", "ProportTable1_bin");
  ASSERT_TRUE(bin.has_value());
  // 224 characters (32 to 255), two bytes each.
  ASSERT_EQ(bin->size(), 448u);
  for (int c = 32; c < 256; ++c) {
    // Low byte first.
    unsigned w = static_cast<unsigned char>((*bin)[(c - 32) * 2]) | static_cast<unsigned char>((*bin)[(c - 32) * 2 + 1]) << 8;
    EXPECT_EQ(w, 8u + c % 17) << "character " << c;
  }
  EXPECT_TRUE(Lookup(m, "ProportTables", "ProportTable1_4").has_value());  // the parts stay
}

// Parts 1 to 7 except 4, each 128 hex digits, so only the gap makes the table incomplete.
TEST(DatcWidthTables, IncompleteTableGetsNoBinaryValue) {
  std::string part = "[ProportTables]\n";
  for (int k = 1; k <= 7; ++k)
    if (k != 4) part += "ProportTable2_" + std::to_string(k) + "=" + std::string(128, 'a') + "\n";
  Database db = Parse(part);
  std::string error;
  std::vector<std::string> warnings;
  // An incomplete table is a warning, not an error; it just gets no binary value.
  ASSERT_TRUE(AddBinaryWidthTables(db, error, warnings)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("ProportTable2 lacks part(s) 4"), std::string::npos) << warnings[0];
  EXPECT_EQ(Lookup(Compile(db), "ProportTables", "ProportTable2_bin"), std::nullopt);
}

TEST(DatcInstallDefines, TakenOutOfTheSharedRecord) {
  // A negative id is accepted, and entries keep file order (the third is -5).
  Database db = Parse("[Printer]\nA=1\n[InstallDefines]\n100=THERMAL\n101=-1\n-5=neg\n");
  std::vector<InstallDefineEntry> defines;
  std::string error;
  ASSERT_TRUE(ExtractInstallDefines(db, defines, error)) << error;
  ASSERT_EQ(defines.size(), 3u);
  EXPECT_EQ(defines[0].id, 100);
  EXPECT_EQ(defines[0].value, "THERMAL");
  EXPECT_EQ(defines[2].id, -5);
  // The [InstallDefines] section is removed from the database once its entries are taken out.
  ASSERT_EQ(db.sections.size(), 1u);
  EXPECT_EQ(db.sections[0].name, "Printer");
}

using DatcBadInput = TempDir;

// Every bad input names the file and line, and leaves no output behind.
TEST_F(DatcBadInput, RefusedWithFileAndLineAndNoOutput) {
  const std::string hex(128, '0');
  struct Case {
    const char* what;
    std::string model;   // text of M.DAT
    std::string shared;  // text of SHARED.DAT
    std::string message;
  } cases[] = {
      {"duplicate key", "[S]\nKey=1\nkey=2\n", "", "M.DAT:3: duplicate key key in section [S] (first at line 2)"},
      {"duplicate section", "[S]\na=1\n\n[s]\n", "", "M.DAT:4: duplicate section [s] (first at line 1)"},
      {"section without a name", "[]\n", "", "M.DAT:1: section without a name"},
      {"key before any section", "; c\nKey=1\n[S]\n", "", "M.DAT:2: key before any section"},
      {"line without =", "[S]\njunk\n", "", "M.DAT:2: malformed line"},
      {"header with text after", "[S] x\n", "", "M.DAT:1: malformed section header"},
      {"indented header", "  [S]\n", "", "M.DAT:1: malformed section header"},
      {"tab indent", "[S]\n\tKey=1\n", "", "M.DAT:2: line starts with a tab"},
      {"empty key", "[S]\n =1\n", "", "M.DAT:2: key without a name"},
      {"NUL byte", std::string("[S]\nK=a\0b\n", 10), "", "M.DAT:2: NUL byte"},
      {"width part not hex", "[ProportTables]\nProportTable1_3=" + hex.substr(1) + "g\n", "",
       "M.DAT:2: ProportTable1_3: character 128 of the width table part is not a hexadecimal digit"},
      {"width part too short", "[ProportTables]\nProportTable1_1=" + hex.substr(4) + "\n", "",
       "M.DAT:2: ProportTable1_1: a width table part must be 128 hexadecimal digits"},
      {"install define id", "[S]\nk=1\n", "[InstallDefines]\n100=a\nabc=b\n",
       "SHARED.DAT:3: install define id abc is not a 32-bit decimal number"},
      {"install define twice", "[S]\nk=1\n", "[InstallDefines]\n100=a\n0100=b\n",
       "SHARED.DAT:3: install define 100 defined twice (first at line 2)"},
  };
  // Each case overwrites both files, so no case sees the previous case's text.
  for (const auto& c : cases) {
    std::string model = Write("M.DAT", c.model);
    std::string shared = Write("SHARED.DAT", c.shared);
    std::string out = (dir_ / "out.cpp").string();
    std::string error;
    std::vector<std::string> warnings;
    // Only the message needs to match; the full error may carry more context.
    EXPECT_FALSE(CompileDatabases({model}, shared, out, error, warnings)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    EXPECT_FALSE(fs::exists(out)) << c.what;
    // Only M.DAT and SHARED.DAT remain, so a failed run leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2) << c.what << ": a leftover";
  }
}

// "A.DAT" and "a.v2.dat" give the model names "A" and "a", which the compiler treats as one model.
TEST_F(DatcBadInput, MissingFileAndClashingModelNames) {
  std::string shared = Write("SHARED.DAT", "[S]\n");
  std::string a = Write("A.DAT", "[S]\n");
  std::string a2 = Write("a.v2.dat", "[S]\n");
  std::string out = (dir_ / "out.cpp").string();
  std::string error;
  std::vector<std::string> warnings;
  EXPECT_FALSE(CompileDatabases({a, (dir_ / "NOPE.DAT").string()}, shared, out, error, warnings));
  EXPECT_NE(error.find("NOPE.DAT: cannot open"), std::string::npos) << error;
  // The same error string is reused; the second failure must supply its own message.
  EXPECT_FALSE(CompileDatabases({a, a2}, shared, out, error, warnings));
  EXPECT_NE(error.find("model a is already given by"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(out));
}

// An existing output is replaced only by a complete new one.
TEST_F(DatcBadInput, FailedRunKeepsThePreviousOutput) {
  std::string shared = Write("SHARED.DAT", "[InstallDefines]\n100=THERMAL\n");
  std::string model = Write("M.DAT", "[S]\nk=v\n");
  std::string out = (dir_ / "out.cpp").string();
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(CompileDatabases({model}, shared, out, error, warnings)) << error;
  std::ifstream in(out);
  std::string first((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(first.find("GetCDatStructure"), std::string::npos);
  EXPECT_NE(first.find("{100, \"THERMAL\"}"), std::string::npos);
  // A duplicate key makes the second run fail after a complete output already exists.
  Write("M.DAT", "[S]\nk=v\nk=w\n");
  EXPECT_FALSE(CompileDatabases({model}, shared, out, error, warnings));
  std::ifstream again(out);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), first);
}

namespace {
// Runs the built tool through the shell with stderr merged into the captured output; returns the
// exit code, or -1 when popen fails or the tool did not exit normally.
int RunDatc(const std::string& args, std::string& output) {
  std::string cmd = std::string(DATC_BIN) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  size_t n;
  output.clear();
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(DatcCommand, HelpAndBadUse) {
  std::string out;
  EXPECT_EQ(RunDatc("--help", out), 0);
  EXPECT_NE(out.find("[InstallDefines]"), std::string::npos);
  // Without --shared the tool fails, and its usage text names the missing option.
  EXPECT_NE(RunDatc("-o /nonexistent/x.cpp", out), 0);
  EXPECT_NE(out.find("--shared"), std::string::npos) << out;
  // An unreadable shared file gives exit status 1 and a message with the tool's name and the path.
  EXPECT_EQ(RunDatc("-s /nonexistent/S.DAT -o /tmp/never_written.cpp", out), 1);
  EXPECT_NE(out.find("datc: /nonexistent/S.DAT: cannot open"), std::string::npos) << out;
}
