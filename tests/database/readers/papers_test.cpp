// Papers files, the forms table and the comma-separated value tokeniser.
#include "database/readers/papers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "database/readers/big_papers.h"
#include "database/store/datfile.h"
#include "database/store/ini.h"
#include "database/store/store_test_util.h"
#include "records/dlgdata.h"  // its layout checks compile here

namespace {

std::string Fixture(const std::string& name) {
  return storetest::WinPath(std::string(THERMALUI_FIXTURES_DIR) + "/readers/papers/" + name);
}

// The tokeniser's fields of a whole value; a FieldReader over the value must give the same ones.
std::vector<std::string> Fields(const char* value, LONG tokenSize = 64) {
  std::vector<std::string> fields;
  LONG pos = 0;
  const LONG length = static_cast<LONG>(std::strlen(value));
  std::vector<CHAR> token(static_cast<size_t>(tokenSize));
  std::vector<CHAR> read(static_cast<size_t>(tokenSize));
  FieldReader reader(value);
  do {
    fields.emplace_back(GetNextBufferString(value, token.data(), &pos, tokenSize));
    EXPECT_EQ(reader.String(read.data(), tokenSize), fields.back()) << value;
    EXPECT_LE(pos, length);
  } while (pos < length);
  EXPECT_STREQ(reader.String(read.data(), tokenSize), "") << value;  // past the last field
  return fields;
}

// A forms table read from a papers fixture, destroyed with the test.
struct Papers {
  explicit Papers(const std::string& dataFile) {
    EXPECT_TRUE(ReadPapers(&table, dataFile.c_str()));
    ClearIniBuffer();
  }
  ~Papers() { FormDestroy(&table); }
  FormTable table{};
};

std::vector<std::string> PaperNames(const FormTable& table) {
  std::vector<std::string> names;
  for (LONG i = 0; i < table.paperCount; ++i) names.emplace_back(table.papers[i].name);
  return names;
}

// ---------------------------------------------------------------------------------------------
// Tokeniser

TEST(Tokeniser, Fields) {
  const struct {
    const char* value;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,\"b,c\" ,7", {"a", "b,c", "7"}},
      {"", {""}},
      {",,x", {"", "", "x"}},
      {" 1 , 2", {" 1 ", " 2"}},                        // spaces are kept
      {"gone\"kept\",z", {"kept", "z"}},                // a quote drops what was gathered
      {"\"say \\\"hi\\\"\"", {"say \"hi\""}},           // backslash + quote
      {"\"c:\\dir\\x\",y", {"c:\\dir\\x", "y"}},        // any other backslash stays
      {"\"open, never closed", {"open, never closed"}},  // the end of the value ends the field
      {"\"tail\\", {"tail\\"}},                          // a backslash at the very end
      {"\"q\"skipped,next", {"q", "next"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Fields(c.value), c.fields) << c.value;
}

TEST(Tokeniser, LongFieldIsCutAndSkipped) {
  // A field longer than the token keeps its first characters and the next field starts right.
  EXPECT_EQ(Fields("abcdefghij,\"klmnopq,rs\",t", 4), (std::vector<std::string>{"abc", "klm", "t"}));
  CHAR token[8];
  LONG pos = 1000;  // a position past the value gives an empty field and stays inside it
  EXPECT_STREQ(GetNextBufferString("ab", token, &pos, sizeof token), "");
  EXPECT_EQ(pos, 2);
}

TEST(Tokeniser, Numbers) {
  const char* value = " 12,-5,,x7,\"42\",70000";
  LONG pos = 0;
  EXPECT_EQ(GetNextBufferLong(value, &pos), 12);
  EXPECT_EQ(GetNextBufferShort(value, &pos), -5);
  EXPECT_EQ(GetNextBufferLong(value, &pos), 0);
  EXPECT_EQ(GetNextBufferLong(value, &pos), 0);
  EXPECT_EQ(GetNextBufferLong(value, &pos), 42);
  EXPECT_EQ(GetNextBufferShort(value, &pos), 70000);  // callers keep the low 16 bits
  EXPECT_EQ(GetNextBufferLong(value, &pos), 0);       // past the last field

  FieldReader reader(value);
  for (LONG expected : {12, -5, 0, 0, 42, 70000, 0}) EXPECT_EQ(reader.Long(), expected);
  FieldReader none(nullptr);
  CHAR token[4] = "x";
  EXPECT_STREQ(none.String(token, sizeof token), "");
  EXPECT_EQ(none.Long(), 0);
}

// ---------------------------------------------------------------------------------------------
// Companion file names

TEST(CompanionName, Extensions) {
  const struct {
    const char* dataFile;
    LONG size;
    const char* expected;  // null: refused
  } cases[] = {
      {"Z:\\p\\LBX203.DAT", 64, "Z:\\p\\LBX203.PPR"},
      {"Z:\\p\\a.b.DAT", 64, "Z:\\p\\a.b.PPR"},          // the last dot
      {"Z:\\p\\NAME.", 64, "Z:\\p\\NAME.PPR"},
      {"Z:\\p.d\\NAME", 64, "Z:\\p.d\\NAME"},            // a folder's dot is no extension
      {"Z:\\p\\NAME", 64, "Z:\\p\\NAME"},
      {"A.DAT", 6, "A.PPR"},                               // exactly fits
      {"A.DAT", 5, nullptr},                               // would be cut: refused
      {"Z:\\LONGNAME", 11, nullptr},
  };
  for (const auto& c : cases) {
    CHAR out[64];
    std::memset(out, 'x', sizeof out);
    const BOOL ok = MakeCompanionName(out, c.size, c.dataFile, PAPERS_EXTENSION);
    EXPECT_EQ(ok, c.expected != nullptr) << c.dataFile;
    EXPECT_STREQ(out, c.expected != nullptr ? c.expected : "") << c.dataFile;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading papers

TEST(ReadPapers, KindsAndPapersEndAtTheFirstGap) {
  Papers p(Fixture("GAPPED.DAT"));
  const FormTable& t = p.table;
  EXPECT_EQ(t.paperLocks, 3u);
  EXPECT_EQ(t.paperProps, 6u);
  ASSERT_EQ(FormKindNum(&t), 2);
  ASSERT_TRUE(FormValid(&t));
  PaperKind* kind = FormKindData(&p.table, 0);
  EXPECT_EQ(kind->id, 1);
  EXPECT_STREQ(kind->name, "Die-cut");
  EXPECT_STREQ(kind->text, "gap, then label");
  EXPECT_EQ(FormKindData(&p.table, 1)->value, 1u);
  EXPECT_EQ(FormKindData(&p.table, 2), nullptr);

  ASSERT_EQ(t.paperCount, 1);  // [PAPER1] is missing: [PAPER2] is never read
  EXPECT_EQ(FormNum(&t), 2);
  const PaperInfo& paper = t.papers[0];
  EXPECT_EQ(std::string(paper.name), std::string("A name that is much longer than the sixty-three characters a paper name holds").substr(0, 62));  // 62 from a file
  EXPECT_EQ(paper.id, 9);
  EXPECT_EQ(paper.kind, 2);
  EXPECT_EQ(paper.darkness, 65533);  // -3 in 16 bits
  EXPECT_EQ(paper.speed, 70001 & 0xFFFF);
  EXPECT_EQ(paper.sensor, 1);
  EXPECT_EQ(paper.unit, 1);
  EXPECT_EQ(paper.width, 1016);
  EXPECT_EQ(paper.height, 1524);
  EXPECT_EQ(paper.gap, 30);
  EXPECT_EQ(paper.mark, 5);
  EXPECT_EQ(paper.leftMargin, 12);
  EXPECT_EQ(paper.topMargin, 13);
  EXPECT_EQ(paper.printWidth, 1000);
  EXPECT_EQ(paper.printHeight, 1500);
  EXPECT_EQ(paper.flags, 4100u);
  ASSERT_EQ(paper.areaCount, 1);  // AREA1 is missing
  EXPECT_EQ(paper.areas[0].values[0], 10);
  EXPECT_EQ(paper.areas[0].values[3], 400);
  EXPECT_EQ(paper.areas[0].value, 70000u);
}

TEST(ReadPapers, ChoiceOfTheFile) {
  {  // the edited file answers with KIND0 alone
    Papers p(Fixture("PPRKINDS.DAT"));
    EXPECT_EQ(p.table.kindCount, 1);
    EXPECT_EQ(p.table.paperCount, 0);
    EXPECT_TRUE(FormValid(&p.table));
  }
  {  // neither [PAPER0] ID nor [PaperKinds] KIND0: the default file
    Papers p(Fixture("FALLBACK.DAT"));
    EXPECT_EQ(p.table.kindCount, 0);
    EXPECT_EQ(PaperNames(p.table), (std::vector<std::string>{"Default one", "Default two", "Default three"}));
  }
  {  // a name without an extension, in a folder with a dot: the data file itself
    Papers p(Fixture("dotted.dir\\NOEXT"));
    EXPECT_EQ(PaperNames(p.table), (std::vector<std::string>{"Inside the data file"}));
  }
  {  // no file at all: only the user-defined paper
    Papers p(Fixture("MISSING.DAT"));
    EXPECT_EQ(FormNum(&p.table), 1);
    EXPECT_EQ(FormKindNum(&p.table), 0);
    EXPECT_TRUE(FormValid(&p.table));
    EXPECT_EQ(p.table.papers, nullptr);
  }
  {  // a data file name too long for a companion name is not cut into another path
    Papers p(std::string(300, 'x') + ".DAT");
    EXPECT_EQ(FormNum(&p.table), 1);
  }
}

// The user's papers file written while the papers are read (the stocks dialog saving on another
// thread): the counting and the filling pass read the same file, never two papers of one and
// their names from the other.
TEST(ReadPapers, AUsersFileThatAppearsBetweenThePassesIsNotMixedIn) {
  storetest::TempDir dir;
  const std::string dataFile = dir.Write("LATE.DAT", "[Version]\nVersion=8\n");
  dir.Write("LATE.PP0", "[PAPER0]\nName=Default one\nID=1\n[PAPER1]\nName=Default two\nID=2\n");
  struct Context {
    const storetest::TempDir* dir;
    int loads = 0;
  } context{&dir};
  const DatFileWatch previous = SetDatFileWatch(DatFileWatch{
      [](LPCWSTR name, const DatFileStamp*, void* c) {
        auto* context = static_cast<Context*>(c);
        const std::u16string path(reinterpret_cast<const char16_t*>(name));
        if (path.size() < 4 || path.substr(path.size() - 4) != u".PP0" || context->loads++ != 0) return;
        context->dir->Write("LATE.PPR", "[PAPER0]\nName=User one\nID=1\n[PAPER1]\nName=User two\nID=2\n"
                                        "[PAPER2]\nName=User three\nID=3\n");
      },
      &context});
  FormTable table{};
  EXPECT_TRUE(ReadPapers(&table, dataFile.c_str()));
  ClearIniBuffer();
  SetDatFileWatch(previous);
  EXPECT_EQ(context.loads, 1);  // the file is read once; the user's file was written by then
  EXPECT_EQ(PaperNames(table), (std::vector<std::string>{"Default one", "Default two"}));
  FormDestroy(&table);

  Papers later(dataFile);  // the next read takes the user's file
  EXPECT_EQ(PaperNames(later.table), (std::vector<std::string>{"User one", "User two", "User three"}));
}

TEST(ReadPapers, AtMostTenAreas) {
  Papers p(Fixture("AREAS.DAT"));
  ASSERT_EQ(p.table.paperCount, 1);
  EXPECT_EQ(p.table.papers[0].areaCount, PAPER_AREAS);
  EXPECT_EQ(p.table.papers[0].areas[9].values[0], 9);
}

// The largest papers file the reader takes (SERIES_MAX papers) reads whole, every paper right;
// one paper more is left out.
TEST(ReadPapers, TenThousandPapersReadWhole) {
  storetest::TempDir dir;
  dir.Write("BIG.PPR", bigpapers::Text(SERIES_MAX + 1));
  Papers p(storetest::WinPath(dir.path() / "BIG.DAT"));
  ASSERT_EQ(p.table.kindCount, 3);
  EXPECT_STREQ(p.table.kinds[2].name, "Kind 2");
  ASSERT_EQ(p.table.paperCount, SERIES_MAX);
  int wrong = 0;
  for (int i = 0; i < SERIES_MAX; ++i) {
    const PaperInfo& paper = p.table.papers[i];
    const bool right = paper.name == bigpapers::Name(i) && paper.id == i + 1 && paper.kind == bigpapers::Kind(i) &&
                       paper.width == bigpapers::Width(i) && paper.height == bigpapers::Height(i) &&
                       paper.gap == 20 && paper.areaCount == bigpapers::Areas(i) && paper.flags == DWORD(i % 2) &&
                       (paper.areaCount < 2 || paper.areas[1].values[1] == 1);
    if (!right && ++wrong <= 5) ADD_FAILURE() << "paper " << i << " (" << paper.name << ") read wrong";
  }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------------------------
// Handing out papers

TEST(FormTable, IndexesAndUserDefined) {
  Papers p(Fixture("FALLBACK.DAT"));
  FormTable* t = &p.table;
  const struct {
    LONG i;
    LONG code;
  } codes[] = {{0, 256}, {1, 257}, {3, 259}, {4, 256}, {-1, 256}};
  for (const auto& c : codes) EXPECT_EQ(FormIndex(t, c.i), c.code) << c.i;

  PaperInfo* second = FormData(t, nullptr, 2);
  EXPECT_EQ(second, &t->papers[1]);
  EXPECT_EQ(second->id, 258);
  EXPECT_STREQ(FormName(t, 3), "Default three");

  DEVMODEW dm{};
  dm.dmPaperWidth = 812;
  dm.dmPaperLength = 1200;
  for (LONG index : {0L, 4L}) {
    PaperInfo* user = FormData(t, &dm, index);
    EXPECT_STREQ(user->name, "User defined");
    EXPECT_EQ(user->id, 256);
    EXPECT_EQ(user->width, 812);
    EXPECT_EQ(user->printWidth, 812);
    EXPECT_EQ(user->height, 1200);
    EXPECT_EQ(user->printHeight, 1200);
    EXPECT_EQ(user->darkness, 0);
  }
  // Without a device mode the user-defined record is prepared afresh, sizes 0.
  EXPECT_EQ(FormData(t, nullptr, 0)->width, 0);
  EXPECT_STREQ(FormName(nullptr, 1), "User defined");
}

TEST(FormTable, UserDefinedRecordBelongsToItsThread) {
  DEVMODEW dm{};
  dm.dmPaperWidth = 100;
  PaperInfo* mine = FormData(nullptr, &dm, 0);
  PaperInfo* theirs = nullptr;
  std::thread([&] {
    DEVMODEW other{};
    other.dmPaperWidth = 999;
    theirs = FormData(nullptr, &other, 0);
    EXPECT_EQ(theirs->width, 999);
  }).join();
  EXPECT_NE(mine, theirs);
  EXPECT_EQ(mine->width, 100);
}

TEST(FormTable, DeleteAndRealloc) {
  Papers p(Fixture("FALLBACK.DAT"));
  FormTable* t = &p.table;
  EXPECT_FALSE(FormDelete(t, 3));
  EXPECT_FALSE(FormDelete(t, -1));
  EXPECT_EQ(t->paperCount, 3);

  ASSERT_TRUE(FormDelete(t, 1));
  EXPECT_EQ(PaperNames(*t), (std::vector<std::string>{"Default one", "Default three"}));

  EXPECT_FALSE(FormRealloc(t, 1));  // never fewer
  ASSERT_TRUE(FormRealloc(t, 4));
  EXPECT_EQ(t->paperCount, 4);
  EXPECT_STREQ(t->papers[1].name, "Default three");
  EXPECT_EQ(t->papers[1].width, 700);
  t->paperCount = 2;

  ASSERT_TRUE(FormDelete(t, 0));
  ASSERT_TRUE(FormDelete(t, 0));
  EXPECT_EQ(t->paperCount, 0);
  EXPECT_EQ(t->papers, nullptr);
  EXPECT_EQ(t->papersOwner, nullptr);
  EXPECT_TRUE(FormValid(t));
  EXPECT_EQ(FormNum(t), 1);
  EXPECT_FALSE(FormDelete(t, 0));

  FormDestroy(t);
  FormDestroy(t);  // harmless twice
  EXPECT_EQ(t->kinds, nullptr);
}

TEST(FormTable, KindsSurviveEdits) {
  Papers p(Fixture("GAPPED.DAT"));
  ASSERT_TRUE(FormRealloc(&p.table, 3));
  ASSERT_TRUE(FormDelete(&p.table, 2));
  ASSERT_EQ(p.table.kindCount, 2);
  EXPECT_STREQ(p.table.kinds[1].name, "Mark");
  EXPECT_EQ(p.table.papers[0].id, 9);
}

TEST(FormTable, InvalidWhenThePapersBlockIsMissing) {
  FormTable t;
  FormConstInit(&t);
  t.paperCount = 2;
  EXPECT_FALSE(FormValid(&t));
  EXPECT_FALSE(FormRealloc(&t, 3));
  EXPECT_FALSE(FormDelete(&t, 0));
  EXPECT_EQ(FormData(&t, nullptr, 1)->id, 256);  // no papers: the user-defined record
  t.paperCount = -1;
  EXPECT_FALSE(FormAlloc(&t));
}

}  // namespace
