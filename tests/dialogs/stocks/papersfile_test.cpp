// The papers file: written whole from the forms table and read back the same; refusals that keep
// the old file; a save killed at any moment; and the round trip of the stocks through the dialogs,
// the papers file, the forms database and the capability answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/stocks/stocks_test_util.h"
#include "entry/entrypoints.h"
#include "support/kill_loop.h"

namespace stocks_test {
namespace {

using tu::ui::Script;

using PapersFile = StocksFixture;

void ExpectSamePapers(const FormTable& a, const FormTable& b) {
  ASSERT_EQ(a.kindCount, b.kindCount);
  for (LONG i = 0; i < a.kindCount; ++i) {
    EXPECT_STREQ(a.kinds[i].name, b.kinds[i].name) << i;
    EXPECT_STREQ(a.kinds[i].text, b.kinds[i].text) << i;
    EXPECT_EQ(a.kinds[i].value, b.kinds[i].value) << i;
  }
  ASSERT_EQ(a.paperCount, b.paperCount);
  for (LONG i = 0; i < a.paperCount; ++i) {
    PaperInfo x = a.papers[i], y = b.papers[i];
    EXPECT_STREQ(x.name, y.name) << i;
    x.id = y.id = 0;  // the file numbers them
    EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << i << " " << x.name;
  }
}

// Every field goes out and comes back; names and kind texts with double quotes survive; papers
// are numbered from PAPER0 with ID from 1.
TEST_F(PapersFile, WritesEveryFieldAndReadsBackTheSame) {
  Open("TKB300");  // negative darkness values
  FormTable& papers = data_.papers;
  ASSERT_GT(papers.paperCount, 2);
  auto name = [](PaperInfo& paper, const char* text) {
    std::memset(paper.name, 0, sizeof paper.name);
    std::strcpy(paper.name, text);
  };
  name(papers.papers[0], "\"Quoted\" stock");
  name(papers.papers[1], "Ends in \"");
  papers.papers[1].flags = 0x80000001u;
  papers.papers[1].areaCount = 1;
  papers.papers[1].areas[0] = PaperArea{{1, 0xFFFF, 3, 4}, 0xFFFFFFFEu};
  std::strcpy(papers.kinds[0].name, "Die-cut \"premium\"");

  EXPECT_EQ(SavePapers(&papers, dataFile_.c_str()), papers.paperCount);
  const std::string text = ReadText("TKB300.PPR");
  EXPECT_EQ(text.rfind("[PaperKinds]\r\nKIND0=\"\"Die-cut \\\"premium\\\"\",\"", 0), 0u) << text.substr(0, 80);
  EXPECT_NE(text.find("[PAPER0]\r\nName=\"\"Quoted\" stock\"\r\nID=1\r\nKind="), std::string::npos);
  EXPECT_NE(text.find("[PAPER1]\r\nName=Ends in \"\r\nID=2\r\n"), std::string::npos);
  EXPECT_NE(text.find("Flags=-2147483647\r\nAREA0=1,-1,3,4,-2\r\n"), std::string::npos) << text.substr(0, 900);

  FormTable back{};
  ReadPapers(&back, dataFile_.c_str());
  ExpectSamePapers(papers, back);
  FormDestroy(&back);
}

// Every value the reader takes from a papers file is written so that it reads back the same, and
// the file so written is written again byte for byte: bare where the reader allows, quoted where a
// comma, a double quote or a blank at either end needs it, and short enough for the reader's 98
// characters of a kind.
TEST_F(PapersFile, EveryValueTheReaderTakesReadsBackTheSame) {
  Open("LBX203");
  const std::string kind97 = std::string(40, 'k') + "," + std::string(53, 't') + ",12";
  ASSERT_EQ(kind97.size(), 97u);
  struct Case {
    std::string kind, name;  // as the file holds them
    std::string kindName, kindText, paperName;  // as the reader takes them
    LONG kindValue;
  } cases[] = {
      {kind97, "Plain", std::string(40, 'k'), std::string(53, 't'), "Plain", 12},
      {kind97 + "3", "Plain", std::string(40, 'k'), std::string(53, 't'), "Plain", 123},
      {"\"\"a\",\"b \",1\"", "Plain", "a", "b ", "Plain", 1},
      // cut by the reader just after a blank: written bare it fills the reader's 98 characters and
      // keeps the blank, where a quote would push it past the limit and lose it
      {std::string(59, 'k') + "," + std::string(37, 't') + " and more,1", "Plain", std::string(59, 'k'),
       std::string(37, 't') + " ", "Plain", 0},
      {"_\"\\\" \\", "Plain", "\" \\", "", "Plain", 0},  // a name with a quote, ending in a backslash
      {"C:\\,labels,5", "Label 50x30", "C:\\", "labels", "Label 50x30", 5},
      {"\"\"Die-cut\",\"A \\\"B\\\"\",7\"", "\"Label 50x30 \"", "Die-cut", "A \"B\"", "Label 50x30 ", 7},
      {"\"\"a,b\",\"c\\\\\",-3\"", "\" lead\"", "a,b", "c\\\\", " lead", -3},
      {"x\\y,\"q,r\",4", "\"\"Quoted\" stock\"", "x\\y", "q,r", "\"Quoted\" stock", 4},
      {" sp,t\tab,9", "tab\there;x=y", "sp", "t\tab", "tab\there;x=y", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " | " + c.name);
    WriteText("LBX203.PPR", "[PaperKinds]\r\nKIND0=" + c.kind + "\r\n[PAPER0]\r\nName=" + c.name +
                                "\r\nID=1\r\nWidth=500\r\nHeight=300\r\n");
    Reopen();
    ASSERT_EQ(data_.papers.kindCount, 1);
    ASSERT_EQ(data_.papers.paperCount, 1);
    EXPECT_EQ(std::string(data_.papers.kinds[0].name), c.kindName);
    EXPECT_EQ(std::string(data_.papers.kinds[0].text), c.kindText);
    EXPECT_EQ(static_cast<LONG>(data_.papers.kinds[0].value), c.kindValue);
    EXPECT_EQ(std::string(data_.papers.papers[0].name), c.paperName);

    FormTable first{};
    ReadPapers(&first, dataFile_.c_str());
    ASSERT_EQ(SavePapers(&first, dataFile_.c_str()), 1);
    const std::string written = ReadText("LBX203.PPR");
    FormTable back{};
    ReadPapers(&back, dataFile_.c_str());
    ExpectSamePapers(first, back);
    ASSERT_EQ(SavePapers(&back, dataFile_.c_str()), 1);
    EXPECT_EQ(ReadText("LBX203.PPR"), written);
    FormDestroy(&first);
    FormDestroy(&back);
  }
}

// Deleting every stock is kept: the file says the list is empty, and the printer's default papers
// do not come back, also when the default file has no kinds to mark the user's file.
TEST_F(PapersFile, AnEmptyListStaysEmpty) {
  Open("LBX203");
  std::string defaults = ReadText("LBX203.PP0");
  const size_t kinds = defaults.find("[PaperKinds]");
  ASSERT_NE(kinds, std::string::npos);
  defaults.erase(kinds, defaults.find("[PAPER0]") - kinds);
  WriteText("LBX203.PP0", defaults);
  Reopen();
  ASSERT_GT(data_.papers.paperCount, 0);
  ASSERT_EQ(data_.papers.kindCount, 0);
  Script script;
  script.On(IDD_STOCKS);
  for (LONG i = 0; i < data_.papers.paperCount; ++i) script.Click(IDC_STOCK_DELETE);
  script.Click(IDOK);
  EXPECT_EQ(RunStocks(script), IDOK);
  ASSERT_EQ(data_.papers.paperCount, 0);
  ASSERT_EQ(SavePapers(&data_.papers, dataFile_.c_str()), 0);
  EXPECT_NE(ReadText("LBX203.PPR").find("[NULL]\r\nID=1\r\n"), std::string::npos);
  Reopen();
  EXPECT_EQ(data_.papers.paperCount, 0);
  // A stock added again replaces the mark.
  Script again;
  again.On(IDD_STOCKS).Click(IDC_STOCK_NEW).On(IDD_STOCK_DEFINE).Type(IDC_STOCK_NAME, "Again").Click(IDOK)
      .On(IDD_STOCKS).Click(IDOK);
  EXPECT_EQ(RunStocks(again), IDOK);
  ASSERT_EQ(SavePapers(&data_.papers, dataFile_.c_str()), 1);
  EXPECT_EQ(ReadText("LBX203.PPR").find("[NULL]"), std::string::npos);
  Reopen();
  EXPECT_EQ(StockNames(), std::vector<std::string>{"Again"});
}

// A save that cannot be made leaves the old file as it was and tells the user which file.
TEST_F(PapersFile, RefusalsKeepTheOldFile) {
  Open("LBX203");
  ASSERT_EQ(SavePapers(&data_.papers, dataFile_.c_str()), data_.papers.paperCount);
  const std::string old = ReadText("LBX203.PPR");
  const std::string dat = ReadText("LBX203.DAT");

  // A table whose papers are missing would write an empty list.
  FormTable broken = data_.papers;
  broken.papers = nullptr;
  Script invalid;
  invalid.AnswerMessageBox(IDOK);
  EXPECT_EQ(Run(invalid, [&] { return static_cast<INT_PTR>(SavePapers(&broken, dataFile_.c_str())); }), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(invalid.MessageBoxes().size(), 1u);
  EXPECT_EQ(ReadText("LBX203.PPR"), old);

  // A data file without an extension has no papers file: the data file itself is never written.
  std::filesystem::copy_file(Posix("LBX203.DAT"), Posix("NOEXT"));
  Script noExtension;
  noExtension.AnswerMessageBox(IDOK);
  const std::string noExt = Win("NOEXT");
  EXPECT_EQ(Run(noExtension, [&] { return static_cast<INT_PTR>(SavePapers(&data_.papers, noExt.c_str())); }), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  EXPECT_EQ(ReadText("NOEXT"), dat);

  // The papers file's place is taken by a folder: the write fails and says so.
  std::filesystem::create_directory(Posix("BUSY.PPR"));
  Script busy;
  busy.AnswerMessageBox(IDOK);
  const std::string busyDat = Win("BUSY.DAT");
  EXPECT_EQ(Run(busy, [&] { return static_cast<INT_PTR>(SavePapers(&data_.papers, busyDat.c_str())); }), -1);
  ASSERT_EQ(busy.MessageBoxes().size(), 1u);
  EXPECT_NE(busy.MessageBoxes()[0].text.find(Win("BUSY.PPR")), std::string::npos) << busy.MessageBoxes()[0].text;
  EXPECT_NE(busy.MessageBoxes()[0].text.find("could not be written"), std::string::npos);
  EXPECT_EQ(busy.MessageBoxes()[0].caption, "Error");
  EXPECT_TRUE(std::filesystem::is_directory(Posix("BUSY.PPR")));
}

// A papers file cut off in the middle of a paper, and one with more areas than a paper keeps: the
// papers that are whole are listed, and saving writes a whole file of what was read.
TEST_F(PapersFile, ATruncatedOrOverfullFileIsSavedWhole) {
  Open("LBX203");
  std::string text = ReadText("LBX203.PP0");
  const size_t paper0 = text.find("AREA0=", text.find("[PAPER0]"));
  ASSERT_NE(paper0, std::string::npos);
  std::string areas;
  for (int j = 0; j < 12; ++j) areas += "AREA" + std::to_string(j) + "=" + std::to_string(j) + ",0,10,10,0\r\n";
  text.insert(paper0, areas);  // AREA0.. AREA11 before the file's own AREA keys
  const size_t cut = text.find("Name=", text.find("[PAPER3]")) + 7;  // inside the name, before ID
  WriteText("LBX203.PPR", text.substr(0, cut));
  Reopen();
  ASSERT_EQ(data_.papers.paperCount, 3);
  EXPECT_EQ(data_.papers.papers[0].areaCount, PAPER_AREAS);

  ASSERT_EQ(SavePapers(&data_.papers, dataFile_.c_str()), 3);
  const std::string saved = ReadText("LBX203.PPR");
  EXPECT_EQ(saved.find("[PAPER3]"), std::string::npos);
  EXPECT_NE(saved.find("AREA9=9,0,10,10,0\r\n"), std::string::npos);
  EXPECT_EQ(saved.find("AREA10="), std::string::npos);
  EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
  FormTable back{};
  ReadPapers(&back, dataFile_.c_str());
  ExpectSamePapers(data_.papers, back);
  FormDestroy(&back);
}

// ---- A save killed at any moment leaves the old file or the new one, whole ----


// Two tables that differ in size, from the default papers copied to BASE.PP0 in `dir`: the child
// saves them by turns until it is killed.
void MakeTables(const std::string& dir, FormTable* small, FormTable* large) {
  CHAR base[MAX_PATH];
  ASSERT_TRUE(PlatformPathFromPosix((dir + "/BASE.DAT").c_str(), base, sizeof base));
  ReadPapers(small, base);
  ReadPapers(large, base);
  const LONG count = large->paperCount;
  ASSERT_TRUE(FormRealloc(large, count * 40));
  for (LONG i = count; i < count * 40; ++i) {
    large->papers[i] = large->papers[i % count];
    SPRINTF(large->papers[i].name, "Copy %d", static_cast<int>(i));
  }
}

TU_KILL_CHILD(PapersFileKill, ChildSavesByTurns) {
  const std::string& dir = argument;
  CHAR data[MAX_PATH];
  ASSERT_TRUE(PlatformPathFromPosix((dir + "/LBX203.DAT").c_str(), data, sizeof data));
  FormTable tables[2]{};
  MakeTables(dir, &tables[0], &tables[1]);
  for (int i = 0;; ++i) {
    ASSERT_GT(SavePapers(&tables[i % 2], data), 0);
    if (i == 1) tu::test::KillChildReady();  // both versions are on disk from here on
  }
}

TEST_F(PapersFile, KilledSaveLeavesAWholeFile) {
  Open("LBX203");
  std::filesystem::copy_file(Posix("LBX203.PP0"), Posix("BASE.PP0"));
  FormTable tables[2]{};
  MakeTables(dir_, &tables[0], &tables[1]);
  std::string texts[2];
  for (int t = 0; t < 2; ++t) {
    ASSERT_GT(SavePapers(&tables[t], dataFile_.c_str()), 0);
    texts[t] = ReadText("LBX203.PPR");
    FormDestroy(&tables[t]);
  }
  ASSERT_NE(texts[0].size(), texts[1].size());

  constexpr int kRounds = 25;
  int seen[2] = {0, 0};
  const int killed = tu::test::KillDuringWrites("PapersFileKill.ChildSavesByTurns", dir_, kRounds, [&](int round) {
    const std::string now = ReadText("LBX203.PPR");
    const bool whole = now == texts[0] || now == texts[1];
    EXPECT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes";
    if (whole) ++seen[now == texts[1]];
  });
  EXPECT_EQ(killed, kRounds);
  EXPECT_EQ(seen[0] + seen[1], kRounds);
  // And the reader takes what is there.
  FormTable back{};
  ReadPapers(&back, dataFile_.c_str());
  EXPECT_TRUE(back.paperCount == 13 || back.paperCount == 13 * 40) << back.paperCount;
  FormDestroy(&back);
}

// ---- The round trip ----

std::vector<std::string> CapsNames(HANDLE printer, const std::string& device) {
  std::u16string name = std::u16string(device.begin(), device.end());
  const LONG count = DrvDeviceCapabilities(printer, name.data(), DC_PAPERNAMES, nullptr, nullptr);
  std::vector<WCHAR> buffer(static_cast<size_t>(count > 0 ? count : 0) * DC_PAPERNAME_CHARS + 1);
  EXPECT_EQ(DrvDeviceCapabilities(printer, name.data(), DC_PAPERNAMES, buffer.data(), nullptr), count);
  std::vector<std::string> names;
  for (LONG i = 0; i < count; ++i) {
    const WCHAR* slot = buffer.data() + i * DC_PAPERNAME_CHARS;
    size_t n = 0;
    while (n < DC_PAPERNAME_CHARS && slot[n] != 0) ++n;
    names.push_back(tu::ui::ToUtf8(std::u16string(slot, n)));
  }
  return names;
}

// Define, change and delete stocks, close the dialog as the sheet does (reload the forms, save on
// release), then open the printer again: the papers file, the forms database and the capability
// answers agree on the stocks.
TEST_F(PapersFile, RoundTripThroughFileFormsAndCapabilities) {
  Open("LBX203");
  Script script;
  script.On(IDD_STOCKS)
      .Click(IDC_STOCK_NEW)
      .On(IDD_STOCK_DEFINE)
      .Type(IDC_STOCK_NAME, "Fragile 60 x 40")
      .Type(IDC_STOCK_WIDTH, "6,00")
      .Type(IDC_STOCK_HEIGHT, "4,00")
      .Click(IDOK)
      .On(IDD_STOCKS)
      .SelectText(IDC_STOCK_LIST, "Barcode 50 x 25")
      .Click(IDC_STOCK_CHANGE)
      .On(IDD_STOCK_DEFINE)
      .Type(IDC_STOCK_NAME, "Barcode 50 x 30")
      .Type(IDC_STOCK_HEIGHT, "3,00")
      .Click(IDOK)
      .On(IDD_STOCKS)
      .SelectText(IDC_STOCK_LIST, "Tag 57 x 76")
      .Click(IDC_STOCK_DELETE)
      .Click(IDOK);
  EXPECT_EQ(RunStocks(script), IDOK);
  // What the sheet does after the dialog, and when its data is released.
  ReloadPrinterForms(printer_, &data_.papers);
  const std::vector<std::string> names = StockNames();
  ASSERT_EQ(names.size(), 13u);
  ASSERT_EQ(SavePapers(&data_.papers, dataFile_.c_str()), 13);

  // The papers file, numbered again from 0 with ID from 1, in the table's order.
  const std::string text = ReadText("LBX203.PPR");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string section = "[PAPER" + std::to_string(i) + "]\r\nName=" + names[i] + "\r\nID=" +
                                std::to_string(i + 1) + "\r\n";
    EXPECT_NE(text.find(section), std::string::npos) << section;
  }
  EXPECT_EQ(text.find("[PAPER13]"), std::string::npos);

  Reopen();
  EXPECT_EQ(StockNames(), names);
  ASSERT_NE(FindStock("Fragile 60 x 40"), nullptr);
  EXPECT_EQ(FindStock("Fragile 60 x 40")->width, 600);
  EXPECT_EQ(FindStock("Barcode 50 x 30")->height, 300);
  EXPECT_EQ(FindStock("Tag 57 x 76"), nullptr);

  // The forms database holds every stock under its name and size.
  const std::vector<std::string> forms = AddedForms();
  for (const std::string& n : names) EXPECT_NE(std::find(forms.begin(), forms.end(), n), forms.end()) << n;

  // The capability answers: "User defined", then the stocks in order, with their sizes and codes.
  std::vector<std::string> expected{"User defined"};
  expected.insert(expected.end(), names.begin(), names.end());
  EXPECT_EQ(CapsNames(printer_, model_), expected);
  std::u16string device = Wide(model_);
  const LONG count = DrvDeviceCapabilities(printer_, device.data(), DC_PAPERS, nullptr, nullptr);
  ASSERT_EQ(count, 14);
  std::vector<WORD> codes(static_cast<size_t>(count));
  std::vector<POINT> sizes(static_cast<size_t>(count));
  EXPECT_EQ(DrvDeviceCapabilities(printer_, device.data(), DC_PAPERS, codes.data(), nullptr), count);
  EXPECT_EQ(DrvDeviceCapabilities(printer_, device.data(), DC_PAPERSIZE, sizes.data(), nullptr), count);
  for (LONG i = 1; i < count; ++i) {
    EXPECT_EQ(codes[static_cast<size_t>(i)], 256 + i);
    const PaperInfo& p = data_.papers.papers[i - 1];
    EXPECT_EQ(sizes[static_cast<size_t>(i)].x, static_cast<SHORT>(p.width)) << p.name;
    EXPECT_EQ(sizes[static_cast<size_t>(i)].y, static_cast<SHORT>(p.height)) << p.name;
  }
}

}  // namespace
}  // namespace stocks_test
