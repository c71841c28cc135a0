#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "database/store/ini.h"
#include "database/store/text.h"
#include "store_test_util.h"

namespace {

using storetest::TempDir;

std::string Read(const std::string& file, const char* section, const char* key, LONG size = 256,
                 LONG* length = nullptr) {
  std::string out(static_cast<size_t>(size > 0 ? size : 1), '#');
  LONG n = MyGetProfileString(section, key, out.data(), size, file.c_str());
  if (length != nullptr) *length = n;
  return out.c_str();
}

// A buffer loaded from `file` with LoadFile, released at the end of the scope.
struct LoadedBuffer {
  IniBuffer buffer{};
  explicit LoadedBuffer(const std::string& file) {
    lstrcpynA(buffer.fileName, file.c_str(), INI_FILENAME_SIZE);
    buffer.heap = HeapCreate(0, 8192, 0);
    EXPECT_TRUE(ArrayInit(buffer.heap, &buffer.lines, 500, 100));
    LoadFile(&buffer);
  }
  ~LoadedBuffer() {
    ArrayDestroy(&buffer.lines);
    HeapDestroy(buffer.heap);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (LONG i = 0; i < buffer.lines.count; ++i) lines.emplace_back(static_cast<LPCSTR>(ArrayGetItem(&buffer.lines, i)));
    return lines;
  }
};

class IniReader : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearIniBuffer();
    DropKeptIniFiles();
  }
  // The file's last write time moved back by `age`: a file not written for a while.
  void Age(const std::string& name, std::chrono::seconds age) {
    const auto path = dir_.path() / name;
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - age);
  }
  TempDir dir_;
};

// The reader's rules on one file made of the cases that matter.
TEST_F(IniReader, LineKeyAndValueRules) {
  std::string file = dir_.Write("rules.dat",
                                "Before=1\n"
                                "[Rules]\n"
                                "  ; an indented comment\n"
                                "\tTabbed=1\n"
                                "Plain=abc\n"
                                " Spaced  =  x y   \n"
                                "Quoted=\"ends in space \"\n"
                                "Lone=\"\n"
                                "Pair=\"\"\n"
                                "Empty=\n"
                                "Blank=    \n"
                                "OneChar=z\n"
                                "Dup=first\n"
                                "dup=second\n"
                                "Prefixed=1\n"
                                "=emptykey\n"
                                "Semi=a;b\n"
                                "Eq=a=b\n"
                                "NoEquals\n"
                                "[rules2]\n"
                                "K=v\n"
                                " [Lead]\n"
                                "K=lead\n"
                                "[Trail] \n"
                                "K=trail\n"
                                "[After]x\n"
                                "K=after\n");
  struct Case {
    const char* section;
    const char* key;
    LONG size;
    const char* value;
  } cases[] = {
      {"Rules", "Plain", 256, "abc"},
      {"Rules", "PLAIN", 256, "abc"},  // keys ignore ASCII case
      {"Rules", "Spaced", 256, "x y"},
      {"Rules", "Spaced", 7, "x y   "},  // the copy hit the limit: spaces kept
      {"Rules", "Spaced", 8, "x y"},
      {"Rules", "Spaced", 3, "x "},
      {"Rules", "Quoted", 256, "ends in space "},
      {"Rules", "Lone", 256, ""},
      {"Rules", "Pair", 256, ""},
      {"Rules", "Empty", 256, ""},
      {"Rules", "Blank", 256, ""},
      {"Rules", "OneChar", 2, "z"},
      {"Rules", "OneChar", 1, ""},
      {"Rules", "Dup", 256, "first"},
      {"Rules", "Prefix", 256, ""},
      {"Rules", "", 256, "emptykey"},
      {"Rules", "Semi", 256, "a;b"},
      {"Rules", "Eq", 256, "a=b"},
      {"Rules", "NoEquals", 256, ""},
      {"Rules", "Tabbed", 256, ""},
      {"Rules", "K", 256, ""},  // the next header ends the section
      {"Rules", "Before", 256, ""},
      {"Missing", "Before", 256, ""},
      {"RULES2", "k", 256, "v"},  // headers ignore ASCII case
      {"Lead", "K", 256, ""},     // a header must be the whole line
      {"Trail", "K", 256, ""},
      {"After", "K", 256, ""},
  };
  for (const auto& c : cases) {
    LONG length = -1;
    EXPECT_EQ(Read(file, c.section, c.key, c.size, &length), c.value) << c.section << "/" << c.key << "/" << c.size;
    EXPECT_EQ(length, static_cast<LONG>(std::string(c.value).size())) << c.section << "/" << c.key;
  }
}

// The searches go through an index of headers and keys; these are the cases where a key can match
// a line in more than one way (the value is still all after the line's first "="), or a header or
// key stands more than once.
TEST_F(IniReader, IndexedSearchesMatchLineByLine) {
  std::string file = dir_.Write("index.dat",
                                "[S]\n"
                                "D  =4\n"
                                "E=x=y\n"
                                "F==z\n"
                                "B C=3\n"
                                "A = 1\n"
                                "a=2\n"
                                "  [ends the section\n"
                                "G=5\n"
                                "[s]\n"
                                "H=6\n"
                                "[T]\n"
                                "=7\n"
                                "K=8\n"
                                "[U]\n"
                                "K=9\n"
                                "[A Section Name Of Many Words]\n"
                                "abcdefghijklmnopqrstuvwxyz@[`{\xE1=10\n");
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "A", "1"},    {"S", "a", "1"},     // the first of two equal keys
      {"S", "B C", "3"},  {"S", "D", "4"},     {"S", "D ", "4"},  {"S", "D  ", "4"}, {"S", "D   ", ""},
      {"S", "E", "x=y"},  {"S", "E=x", "x=y"},   {"S", "F", "=z"},  {"S", "F=", "=z"},  {"S", "E=", ""},
      {"S", "G", ""},     {"S", "H", ""},      // the indented "[" ends [S]; the second [s] is never found
      {"T", "", "7"},     {"T", "K", "8"},     {"T", "k ", ""},  {"U", "K", "9"},   {"T", "A", ""},
      {"S", "K", ""},     {"U", "", ""},
      // Case is ignored in every letter of long names; the neighbours of the letters and bytes
      // above 127 are not letters.
      {"a section name of MANY WORDS", "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{\xE1", "10"},
      {"A SECTION NAME OF MANY WORDS", "abcdefghijklmnopqrstuvwxyz@[`{\xE1", "10"},
      {"A Section Name Of Many Words", "ABCDEFGHIJKLMNOPQRSTUVWXYZ`{@[\xE1", ""},
      {"A Section Name Of Many Words", "abcdefghijklmnopqrstuvwxyz@[`{\xC1", ""},
  };
  // Twice in each order, so that each answer is given both before and after its section is indexed.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) EXPECT_EQ(Read(file, c.section, c.key), c.value) << c.section << "/[" << c.key << "]";
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c)
      EXPECT_EQ(Read(file, c->section, c->key), c->value) << c->section << "/[" << c->key << "]";
    ClearIniBuffer();
  }
}

// Lines added to a loaded buffer after a search are found: the index follows the lines.
TEST_F(IniReader, IndexFollowsAddedLines) {
  LoadedBuffer loaded(dir_.Write("grow.dat", "[S]\nA=1\n"));
  IniBuffer& buffer = loaded.buffer;
  char out[16];
  EXPECT_FALSE(GetIniString(&buffer, "S", "B", out, sizeof out));
  const std::string lines = "B=2[T]C=3";
  AddLine(&buffer, lines.data(), lines.data() + 3);
  AddLine(&buffer, lines.data() + 3, lines.data() + 6);
  AddLine(&buffer, lines.data() + 6, lines.data() + 9);
  ASSERT_TRUE(GetIniString(&buffer, "S", "B", out, sizeof out));
  EXPECT_STREQ(out, "2");
  ASSERT_TRUE(GetIniString(&buffer, "T", "C", out, sizeof out));
  EXPECT_STREQ(out, "3");
}

TEST_F(IniReader, LineEndingsSplitAlikeAndBlankLinesAreNotStored) {
  for (const char* eol : {"\r\r\n", "\n\n", "\r", "\r\n"}) {
    std::string e = eol;
    LoadedBuffer loaded(
        dir_.Write("eol.dat", e + "[S]" + e + e + "A=1" + e + "  ;c" + e + "   " + e + "B=2" + e + "C=3"));
    IniBuffer& buffer = loaded.buffer;
    ASSERT_EQ(buffer.lines.count, 5) << "line end " << testing::PrintToString(e);
    EXPECT_STREQ(static_cast<LPCSTR>(ArrayGetItem(&buffer.lines, 3)), "B=2");
    EXPECT_STREQ(static_cast<LPCSTR>(ArrayGetItem(&buffer.lines, 2)), "   ");
    char out[16];
    EXPECT_TRUE(GetIniString(&buffer, "S", "C", out, sizeof(out)));
    EXPECT_STREQ(out, "3");
  }
}

// A loaded file is split as GetNextIniLine splits it, wherever its line ends fall in the blocks
// that loading looks at together, and whatever runs of them stand between two lines.
TEST_F(IniReader, LoadingSplitsAsTheLineSplitterDoes) {
  for (const char* eol : {"\n", "\r", "\r\n", "\r\r\n\n"}) {
    for (size_t length = 0; length <= 40; ++length) {
      const std::string text = std::string(length, 'k') + eol + "a=1" + eol + eol + std::string(length % 7, ' ') +
                               "b" + eol + std::string(length, 'z') + (length % 2 != 0 ? eol : "");
      std::vector<std::string> expected;
      for (LPCSTR cursor = text.data(), end = cursor + text.size(); cursor < end;) {
        LPCSTR next = nullptr;
        LPCSTR lineEnd = GetNextIniLine(cursor, &next, end);
        if (lineEnd > cursor) expected.emplace_back(cursor, lineEnd);
        cursor = next;
      }
      LoadedBuffer loaded(dir_.Write("split.dat", text));
      EXPECT_EQ(loaded.Lines(), expected) << length << " " << testing::PrintToString(eol);
    }
  }
}

// A line end at every place in and around the blocks the splitter looks at together, of either
// kind, and a last line without one.
TEST(IniLines, EveryPositionOfALineEndIsFound) {
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    for (size_t length = 0; length <= 40; ++length) {
      const std::string text = std::string(length, 'k') + eol + "next" + eol + std::string(length, 'z');
      LPCSTR end = text.data() + text.size();
      LPCSTR next = nullptr;
      LPCSTR lineEnd = GetNextIniLine(text.data(), &next, end);
      ASSERT_EQ(lineEnd - text.data(), static_cast<long>(length)) << length << " " << testing::PrintToString(eol);
      ASSERT_EQ(next - text.data(), static_cast<long>(length + std::strlen(eol)));
      lineEnd = GetNextIniLine(next, &next, end);
      EXPECT_EQ(std::string(lineEnd - 4, lineEnd), "next");
      lineEnd = GetNextIniLine(next, &next, end);
      EXPECT_EQ(lineEnd, end);
      EXPECT_EQ(next, end);
    }
  }
}

TEST_F(IniReader, CachesOneFileAndReloadsOnSwitchOrClear) {
  std::string a = dir_.Write("a.dat", "[S]\nK=old\n");
  std::string b = dir_.Write("b.dat", "[S]\nK=bee\n");
  EXPECT_EQ(Read(a, "S", "K"), "old");
  dir_.Write("a.dat", "[S]\nK=new\n");
  EXPECT_EQ(Read(a, "S", "K"), "old");  // served from the cache
  EXPECT_EQ(Read(b, "S", "K"), "bee");
  EXPECT_EQ(Read(a, "S", "K"), "new");  // the switch reloaded it
  dir_.Write("a.dat", "[S]\nK=third\n");
  ClearIniBuffer();
  ClearIniBuffer();  // safe when nothing is cached
  EXPECT_EQ(Read(a, "S", "K"), "third");
}

// A dropped file that had not been written for a while is kept, and taken back while its stamp
// is the same, with its searches started afresh; written again (even to the same size), replaced
// or removed, it is read as it is now. (A file written within the last moments is never kept: the
// test above rewrites one to the same size within the same second.)
TEST_F(IniReader, ADroppedFileIsTakenBackOnlyAsItIsNow) {
  const std::string a = dir_.Write("a.dat", "[One]\nK=1\nL=2\n[Two]\nK=3\n");
  const std::string b = dir_.Write("b.dat", "[One]\nK=bee\n");
  Age("a.dat", std::chrono::hours(1));
  Age("b.dat", std::chrono::hours(1));
  EXPECT_EQ(Read(a, "Two", "K"), "3");
  EXPECT_EQ(Read(b, "One", "K"), "bee");  // a is kept
  EXPECT_EQ(Read(a, "One", "K"), "1");    // taken back: the section is looked up again
  EXPECT_EQ(Read(a, "One", "L"), "2");
  ClearIniBuffer();
  EXPECT_EQ(Read(a, "Two", "K"), "3");

  dir_.Write("a.dat", "[One]\nK=7\nL=2\n[Two]\nK=9\n");  // same size, written in place
  Age("a.dat", std::chrono::hours(2));
  ClearIniBuffer();
  EXPECT_EQ(Read(a, "Two", "K"), "9");

  const std::string replacement = dir_.Write("new.dat", "[One]\nK=5\nL=2\n[Two]\nK=6\n");
  std::filesystem::last_write_time(dir_.path() / "new.dat", std::filesystem::last_write_time(dir_.path() / "a.dat"));
  std::filesystem::rename(dir_.path() / "new.dat", dir_.path() / "a.dat");  // same size and time, another file
  EXPECT_EQ(Read(b, "One", "K"), "bee");
  EXPECT_EQ(Read(a, "Two", "K"), "6");

  std::filesystem::remove(dir_.path() / "a.dat");
  ClearIniBuffer();
  EXPECT_EQ(Read(a, "Two", "K"), "");

  DropKeptIniFiles();
  EXPECT_EQ(Read(b, "One", "K"), "bee");
}

TEST_F(IniReader, RemembersTheSectionAcrossReads) {
  std::string file = dir_.Write("s.dat", "[One]\nA=1\nB=2\n[Two]\nA=20\n");
  EXPECT_EQ(Read(file, "One", "A"), "1");
  EXPECT_EQ(Read(file, "One", "B"), "2");
  EXPECT_EQ(Read(file, "Two", "A"), "20");
  EXPECT_EQ(Read(file, "Three", "A"), "");
  EXPECT_EQ(Read(file, "Three", "A"), "");
  EXPECT_EQ(Read(file, "One", "A"), "1");
}

TEST_F(IniReader, BadFilesAndArgumentsFindNothing) {
  std::string missing = storetest::WinPath(dir_.path() / "missing.dat");
  std::string empty = dir_.Write("empty.dat", "");
  std::string binary = dir_.Write("binary.dat", std::string("\0\xFF\x01[S]\0junk\n[S]\nK=\xFE\xFF\0tail\n\xFF\xFE", 28));
  std::string longLine = dir_.Write("long.dat", "[S]\nK=" + std::string(1 << 20, 'v'));

  EXPECT_EQ(Read(missing, "S", "K"), "");
  EXPECT_EQ(Read(empty, "S", "K"), "");
  EXPECT_EQ(Read(binary, "S", "K"), "\xFE\xFF");  // bytes taken as they are, up to the NUL
  LONG length = 0;
  EXPECT_EQ(Read(longLine, "S", "K", 100, &length), std::string(99, 'v'));
  EXPECT_EQ(length, 99);
  EXPECT_EQ(Read(longLine, "S", "K", 1 << 21, &length).size(), size_t{1} << 20);

  // A model index is not a path; sizes below 1 are refused without touching the buffer.
  char out[4] = "abc";
  EXPECT_EQ(MyGetProfileString("S", "K", out, 4, reinterpret_cast<LPCSTR>(ULONG_PTR{0x1234})), 0);
  EXPECT_STREQ(out, "");
  out[0] = 'x';
  EXPECT_EQ(MyGetProfileString("S", "K", out, 0, longLine.c_str()), 0);
  EXPECT_EQ(out[0], 'x');
  // A null key only loads the file.
  EXPECT_EQ(MyGetProfileString("S", nullptr, out, 4, longLine.c_str()), 0);
}

TEST_F(IniReader, RefusesPathsAndSectionNamesLongerThanTheRecord) {
  // A 255-character path that exists, and a longer one whose first 255 characters are that path:
  // the longer one must not be cut into the existing file.
  std::string base = storetest::WinPath(dir_.path()) + "\\";
  std::string name = std::string(255 - base.size() - 4, 'p') + ".dat";
  ASSERT_LT(name.size(), 250u);
  std::string full = dir_.Write(name, "[S]\nK=found\n");
  ASSERT_EQ(full.size(), 255u);
  EXPECT_EQ(Read(full, "S", "K"), "found");
  EXPECT_EQ(Read(full + "x", "S", "K"), "");

  std::string s99(99, 'n'), s100(100, 'n');
  std::string file = dir_.Write("sect.dat", "[" + s99 + "]\nK=99\n[" + s100 + "]\nK=100\n");
  EXPECT_EQ(Read(file, s99.c_str(), "K"), "99");
  EXPECT_EQ(Read(file, s100.c_str(), "K"), "");
  EXPECT_EQ(Read(file, s100.c_str(), "K"), "");
  EXPECT_EQ(Read(file, s99.c_str(), "K"), "99");
}

// Every spooler thread has its own cache: two threads reading two files in turn never see each
// other's file.
TEST_F(IniReader, ThreadsKeepTheirOwnCache) {
  std::string files[2] = {dir_.Write("t0.dat", "[S]\nK=zero\n[T]\nK=t0\n"), dir_.Write("t1.dat", "[S]\nK=one\n[T]\nK=t1\n")};
  std::vector<int> wrong(2, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      const char* expected[2][2] = {{"zero", "t0"}, {"one", "t1"}};
      for (int i = 0; i < 2000; ++i) {
        char out[16];
        const char* section = i % 2 ? "T" : "S";
        MyGetProfileString(section, "K", out, sizeof(out), files[t].c_str());
        if (std::string(out) != expected[t][i % 2]) ++wrong[t];
      }
      ClearIniBuffer();
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong[0], 0);
  EXPECT_EQ(wrong[1], 0);
}

TEST(MyStrnCmpi, ComparesIgnoringAsciiCase) {
  struct Case {
    const char* a;
    const char* b;
    int n;
    int result;
  } cases[] = {
      {"[General]", "[GENERAL]", -1, 0}, {"abc", "abcd", -1, 1}, {"abc", "abcd", 10, 0}, {"abc", "abd", 2, 0},
      {"abc", "abd", 3, 1},              {"", "", -1, 0},        {"\xE9", "\xC9", -1, 1},  // ASCII only
      {"a", "b", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(mystrncmpi(c.a, c.b, c.n), c.result) << c.a << " " << c.b << " " << c.n;
  EXPECT_EQ(mystrcmpi_("Key", "kEY"), 0);
}

class ArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { heap_ = HeapCreate(0, 8192, 0); }
  void TearDown() override { HeapDestroy(heap_); }
  LPVOID Item(int v) {
    auto p = static_cast<int*>(HeapAlloc(heap_, 0, sizeof(int)));
    *p = v;
    return p;
  }
  HANDLE heap_ = nullptr;
};

TEST_F(ArrayTest, GrowsByItsStepAndKeepsItems) {
  Array a{};
  ASSERT_TRUE(ArrayInit(heap_, &a, 500, 100));
  for (int i = 0; i < 500; ++i) ASSERT_TRUE(ArrayAddItem(&a, Item(i)));
  EXPECT_EQ(a.capacity, 500);
  ASSERT_TRUE(ArrayAddItem(&a, Item(500)));  // the 501st
  EXPECT_EQ(a.capacity, 600);
  EXPECT_EQ(a.count, 501);
  for (int i = 0; i < 501; ++i) ASSERT_EQ(*static_cast<int*>(ArrayGetItem(&a, i)), i);
  EXPECT_EQ(ArrayGetItem(&a, -1), nullptr);
  EXPECT_EQ(ArrayGetItem(&a, 501), nullptr);

  EXPECT_TRUE(ArrayDeleteItem(&a, 3));
  EXPECT_EQ(ArrayGetItem(&a, 3), nullptr);
  EXPECT_FALSE(ArrayDeleteItem(&a, 3));  // already empty
  EXPECT_FALSE(ArrayDeleteItem(&a, 501));
  EXPECT_EQ(a.count, 501);

  ASSERT_TRUE(ArrayDestroy(&a));
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.capacity, 0);
  EXPECT_EQ(a.growth, 100);
  EXPECT_FALSE(ArrayAddItem(&a, nullptr));  // destroyed: no vector
  EXPECT_EQ(ArrayGetItem(&a, 0), nullptr);
}

TEST_F(ArrayTest, EmptyAndShrink) {
  Array a{};
  ASSERT_TRUE(ArrayInit(heap_, &a, 2, 1));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ArrayAddItem(&a, Item(i)));
  EXPECT_EQ(a.capacity, 4);
  ASSERT_TRUE(ArrayRealloc(&a, 8));
  EXPECT_EQ(*static_cast<int*>(ArrayGetItem(&a, 3)), 3);
  ASSERT_TRUE(ArrayEmpty(&a));
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(ArrayGetItem(&a, 0), nullptr);
  ASSERT_TRUE(ArrayAddItem(&a, Item(9)));
  EXPECT_EQ(*static_cast<int*>(ArrayGetItem(&a, 0)), 9);
  ArrayDestroy(&a);
}

}  // namespace
