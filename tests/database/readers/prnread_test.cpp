// The two reading stages and the release on INI databases made to show one fault each.
#include "database/readers/prnread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/readers/escapes.h"
#include "database/readers/resolution.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "readers_test_util.h"

namespace {

using readerstest::Fixture;
using readerstest::MakeDevMode;
using readerstest::PrnRecord;

class Stages : public ::testing::Test {
 protected:
  void SetUp() override { hDatModule = nullptr; }
  void TearDown() override { ClearIniBuffer(); }
  BOOL Read(PrnData* prn, const std::string& file, LONG useVector = -1, LONG numZeros = 0) {
    return datReadPrnData(prn, file.c_str(), nullptr, 0, useVector, -1, numZeros, -1);
  }
};

TEST_F(Stages, BadCountsAndLongValuesStayInBounds) {
  const std::string file = Fixture("stages/BAD.DAT");
  auto dm = MakeDevMode(nullptr, 0x1, 0);  // Western selected and the default
  PrnRecord r;
  PrnData& prn = r.prn;
  ASSERT_TRUE(Read(&prn, file, -1, 12));
  EXPECT_EQ(prn.state, PRN_STATE_VALID);
  EXPECT_EQ(prn.resolutionCount, 1);  // Resolutions=3 reads one
  // Strings from a file keep two characters fewer than their buffer.
  EXPECT_STREQ(prn.name, "A printer name longer than thi");
  EXPECT_EQ(datConstLong(&prn, P_NumZeros), 12);
  EXPECT_EQ(datConstLong(&prn, P_BiDir), 0);  // no install define 102
  char name[STR_SIZE];
  EXPECT_EQ(datConstString(&prn, name, STR_SIZE, P_DeviceName), 62);
  EXPECT_STREQ(prn.codepages[0].code, "850");
  EXPECT_STREQ(prn.codepages[5].code, "a code longer ");
  EXPECT_EQ(prn.codepages[2].charset, 204);
  EXPECT_EQ(prn.codepages[9].charset, -1);

  const SlotInfo& s = prn.slots[0];
  EXPECT_STREQ(s.name, "A slot name longer than thirty-");
  EXPECT_EQ(s.size, 64u * 1024u);
  EXPECT_EQ(s.type, 4);    // 65540 as 16 bits
  EXPECT_EQ(s.value, -2);
  EXPECT_STREQ(s.text1, "B:,x");
  EXPECT_STREQ(s.text2, "text");
  EXPECT_STREQ(prn.slots[2].name, "only a name");
  EXPECT_EQ(prn.slots[2].size, 0u);
  EXPECT_STREQ(prn.slots[1].name, "");

  ASSERT_TRUE(datCompletePrnData(&prn, file.c_str(), dm.get(), TRUE));
  EXPECT_EQ(prn.ansiToOemCount, 0);  // negative counts are 0
  EXPECT_EQ(prn.ansiToOem, nullptr);
  EXPECT_EQ(prn.proportCount, 0u);
  EXPECT_EQ(prn.datePictures.count, 0);  // 65535 is -1 as 16 bits
  ASSERT_EQ(prn.timePictures.count, 3);  // more than present: the missing ones are empty
  EXPECT_STREQ(prn.timePictures.items[0], "HH:mm");
  EXPECT_STREQ(prn.timePictures.items[1], "");
  EXPECT_STREQ(prn.timePictures.items[2], "a picture longer than thirty-o");
  ASSERT_EQ(prn.formatCount, 3u);
  EXPECT_EQ(prn.formatTables[1].id, 1001);
  EXPECT_STREQ(prn.formatTables[0].name, "a format name ");
  // "1": code 0, and LF and CR always; a missing text: only LF and CR. Codes beyond the text are
  // not allowed.
  const std::vector<BYTE> codeZero = {0x80, 0x24, 0, 0}, none = {0, 0x24, 0, 0};
  EXPECT_EQ(std::vector<BYTE>(prn.formatTables[0].bitmap, prn.formatTables[0].bitmap + 4), codeZero);
  EXPECT_EQ(std::vector<BYTE>(prn.formatTables[1].bitmap, prn.formatTables[1].bitmap + 4), none);
  const std::vector<BYTE> code19 = {0, 0x24, 0x10, 0};  // 20 characters: the last lands on code 19
  EXPECT_EQ(std::vector<BYTE>(prn.formatTables[2].bitmap, prn.formatTables[2].bitmap + 4), code19);
  EXPECT_EQ(prn.resolution.barcodeCount, 0);

  // Escapes: a text longer than the read buffer is cut, the others keep their places.
  EXPECT_EQ(std::strlen(GetEscape(&prn, 1)), 998u);
  EXPECT_STREQ(GetEscape(&prn, 46), "end");
  EXPECT_STREQ(GetEscape(&prn, 2), "");
  EXPECT_STREQ(GetEscape(&prn, 47), "");

  // Fonts: the Western font is listed plain (default code page) and as a variant; the font without a
  // code page once. Entries: no UseVector, so Y expansions.
  ASSERT_EQ(datConstLong(&prn, P_NumFonts), 3);
  EXPECT_STREQ(prn.resolution.fonts[0].family, "Mono");
  EXPECT_STREQ(prn.resolution.fonts[1].family, "Mono (Western)");
  EXPECT_STREQ(prn.resolution.fonts[2].family, "Symbols");
  EXPECT_EQ(prn.resolution.fontCount, 2 + 2 + 1);

  // Releasing twice is harmless and leaves no block.
  EXPECT_TRUE(datDestroyPrnData(&prn));
  EXPECT_TRUE(datDestroyPrnData(&prn));
  EXPECT_EQ(prn.state, PRN_STATE_EMPTY);
  EXPECT_EQ(prn.formatTables, nullptr);
  EXPECT_EQ(prn.resolution.fonts, nullptr);
  EXPECT_FALSE(datDestroyPrnData(nullptr));
}

TEST_F(Stages, CodePageSelectionDecidesTheVariants) {
  const std::string file = Fixture("stages/BAD.DAT");
  const struct {
    unsigned cpSel;
    LONG cpDefault;
    std::vector<std::string> families;
  } cases[] = {
      {0x0, 0, {"Mono", "Symbols"}},                     // nothing selected
      {0x2, 1, {"Symbols"}},                             // Central European default, Western not selected
      {0x1, 1, {"Mono (Western)", "Symbols"}},           // Western selected, not the default
      {0x1, 99, {"Mono", "Mono (Western)", "Symbols"}},  // a default outside the rows is Western
  };
  for (const auto& c : cases) {
    auto dm = MakeDevMode(nullptr, c.cpSel, c.cpDefault);
    PrnRecord r;
    ASSERT_TRUE(Read(&r.prn, file));
    ASSERT_TRUE(datCompletePrnData(&r.prn, file.c_str(), dm.get(), TRUE));
    std::vector<std::string> families;
    for (LONG i = 0; i < datConstLong(&r.prn, P_NumFonts); ++i) families.push_back(r.prn.resolution.fonts[i].family);
    EXPECT_EQ(families, c.families) << c.cpSel;
  }
}

TEST_F(Stages, OldDatabaseFailsButKeepsSlots) {
  PrnRecord r;
  EXPECT_FALSE(Read(&r.prn, Fixture("stages/OLD.DAT")));
  EXPECT_EQ(r.prn.state, PRN_STATE_EMPTY);
  EXPECT_EQ(r.prn.version, 7);
  EXPECT_STREQ(r.prn.slots[1].name, "Old slot");
  EXPECT_EQ(r.prn.slots[1].size, 2048u);
  EXPECT_EQ(r.prn.forms.papers, nullptr);
  EXPECT_EQ(r.prn.resolutionCount, 0);
}

TEST_F(Stages, SecondStageFailureReleasesTheRecord) {
  const std::string file = Fixture("stages/NOWIDTHS.DAT");
  PrnRecord r;
  ASSERT_TRUE(Read(&r.prn, file));
  // Width table 1 lacks six parts: the read fails and every block built so far is freed.
  EXPECT_FALSE(datCompletePrnData(&r.prn, file.c_str(), nullptr, TRUE));
  EXPECT_EQ(r.prn.state, PRN_STATE_EMPTY);
  EXPECT_EQ(r.prn.proportTables, nullptr);
  EXPECT_EQ(r.prn.ansiToOem, nullptr);
  EXPECT_EQ(r.prn.datePictures.items, nullptr);
  // Without the tables the same database completes.
  ASSERT_TRUE(Read(&r.prn, file));
  EXPECT_TRUE(datCompletePrnData(&r.prn, file.c_str(), nullptr, FALSE));
  EXPECT_EQ(r.prn.proportCount, 2u);
}

TEST_F(Stages, ReadingAgainReleasesFirst) {
  const std::string file = readerstest::Sample("LBX203");
  const char* cards[4] = {"RETAIL", nullptr, nullptr, nullptr};
  auto dm = MakeDevMode(cards, 0x7, 0);
  PrnRecord r;
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_TRUE(Read(&r.prn, file));
    ASSERT_TRUE(datCompletePrnData(&r.prn, file.c_str(), dm.get(), TRUE));
  }
  // The sanitizers report any block lost on the way.
}

TEST_F(Stages, NullArguments) {
  EXPECT_FALSE(datReadPrnData(nullptr, "x", nullptr, 0, -1, -1, 0, -1));
  EXPECT_FALSE(datCompletePrnData(nullptr, "x", nullptr, TRUE));
  EXPECT_FALSE(ReadSlot(4, nullptr, "MemoryCards", 1));
  SlotInfo slot;
  EXPECT_FALSE(ReadSlot(4, &slot, "MemoryCards", 1));
  PrnRecord r;
  EXPECT_TRUE(CleanResolutionData(&r.prn.resolution));
  EXPECT_FALSE(CleanResolutionData(nullptr));
}

}  // namespace
