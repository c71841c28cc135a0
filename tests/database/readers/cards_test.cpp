// Memory card files: paths, totals and ReadCard on hand-made tables.
#include "database/readers/cards.h"

#include <gtest/gtest.h>

#include <string>

#include "database/readers/blocks.h"
#include "database/readers/prnread.h"
#include "database/store/ini.h"
#include "readers_test_util.h"

namespace {

using readerstest::Fixture;
using readerstest::MakeDevMode;
using readerstest::PrnRecord;

class Cards : public ::testing::Test {
 protected:
  void TearDown() override { ClearIniBuffer(); }
  const std::string file_ = Fixture("cards/PRN.DAT");
  const std::string folder_ = file_.substr(0, file_.rfind('\\') + 1);
};

TEST_F(Cards, FolderAndPath) {
  char out[MAX_PATH];
  EXPECT_EQ(datMCFolder(file_.c_str(), out, MAX_PATH), static_cast<LONG>(folder_.size()));
  EXPECT_EQ(out, folder_);
  EXPECT_EQ(datMCFolder("PRN.DAT", out, MAX_PATH), 0);
  EXPECT_STREQ(out, "");
  // Either separator ends the folder, whichever comes last.
  EXPECT_EQ(datMCFolder("Z:/data/printers/PRN.DAT", out, MAX_PATH), 17);
  EXPECT_STREQ(out, "Z:/data/printers/");
  EXPECT_EQ(datMCFolder("Z:\\data/printers\\PRN.DAT", out, MAX_PATH), 17);
  EXPECT_STREQ(out, "Z:\\data/printers\\");
  // The folder must fit size - 1 characters.
  EXPECT_EQ(datMCFolder(file_.c_str(), out, static_cast<LONG>(folder_.size())), 0);
  EXPECT_EQ(datMCFolder(file_.c_str(), out, static_cast<LONG>(folder_.size()) + 1),
            static_cast<LONG>(folder_.size()));

  const struct {
    const char* card;
    BOOL result;
    std::string path;
  } cases[] = {
      {"FULL", TRUE, folder_ + "FULL.MMF"},
      {"", TRUE, ""},                 // no card
      {"..\\cards\\FULL", TRUE, ""},  // names outside the folder give no card path
      {"sub/FULL", TRUE, ""},
      {"C:FULL", TRUE, ""},
      {"..", TRUE, ""},
      {".", TRUE, ""},
      {"Card..1", TRUE, folder_ + "Card..1.MMF"},  // dots inside a name are part of it
      {"..Card", TRUE, folder_ + "..Card.MMF"},
  };
  for (const auto& c : cases) {
    const char* cards[4] = {c.card, nullptr, nullptr, nullptr};
    auto dm = MakeDevMode(cards);
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(datMCPath(dm.get(), 0, file_.c_str(), out, MAX_PATH), c.result) << c.card;
    EXPECT_EQ(out, c.path) << c.card;
  }
  const char* full[4] = {"FULL", "FULL", "FULL", "FULL"};
  auto dm = MakeDevMode(full);
  EXPECT_FALSE(datMCPath(dm.get(), 4, file_.c_str(), out, MAX_PATH));
  EXPECT_FALSE(datMCPath(dm.get(), -1, file_.c_str(), out, MAX_PATH));
  EXPECT_FALSE(datMCPath(dm.get(), 0, "PRN.DAT", out, MAX_PATH));  // no folder
  EXPECT_FALSE(datMCPath(nullptr, 0, file_.c_str(), out, MAX_PATH));
  // folder + name + ".MMF" must stay shorter than size - 1.
  const LONG exact = static_cast<LONG>(folder_.size() + 8);
  EXPECT_FALSE(datMCPath(dm.get(), 0, file_.c_str(), out, exact + 1));
  EXPECT_STREQ(out, "");
  EXPECT_TRUE(datMCPath(dm.get(), 0, file_.c_str(), out, exact + 2));
  // A card name filling its 80 bytes without a terminator is read as 80 characters, no more.
  std::memset(dm->dmSlotFiles[1], 'A', THDM_SLOT_SIZE);
  EXPECT_TRUE(datMCPath(dm.get(), 1, file_.c_str(), out, MAX_PATH));
  EXPECT_EQ(std::string(out), folder_ + std::string(THDM_SLOT_SIZE, 'A') + ".MMF");
}

TEST_F(Cards, TotalsCountDownloadedEntriesOfCardsWithASize) {
  LONG formats = -1, fonts = -1, graphics = -1;
  const char* cards[4] = {"FULL", "NOSIZE", "", "..\\cards\\FULL"};
  auto dm = MakeDevMode(cards);
  EXPECT_TRUE(GetNumberOfMCElements(dm.get(), file_.c_str(), &formats, &fonts, &graphics));
  // FORMAT0 is never read; FONT1 is not downloaded and FONT4 lies after a gap; GRAPHIC2 holds 2.
  EXPECT_EQ(formats, 2);
  EXPECT_EQ(fonts, 2);
  EXPECT_EQ(graphics, 2);
  EXPECT_EQ(CountINIElements((folder_ + "FULL.MMF").c_str(), "FONT", "Downloaded", FALSE, 0), 3);
  EXPECT_TRUE(GetNumberOfMCElements(nullptr, file_.c_str(), &formats, &fonts, &graphics));
  EXPECT_EQ(formats + fonts + graphics, 0);
}

// A record with room for `formats` card formats, `tables` width tables, `fonts` fonts and
// `graphics` graphics, as the resolution reader would have allocated them.
struct CardTables {
  CardTables(LONG formats, LONG tables, LONG fonts, LONG graphics) {
    PrnData& prn = record.prn;
    prn.state = PRN_STATE_VALID;
    prn.resolutionCount = 1;
    prn.formatCount = static_cast<DWORD>(formats);
    prn.formatTables = AllocRecords<FormatTable>(&prn.formatOwner, prn.formatCount);
    prn.proportCount = static_cast<DWORD>(tables);
    prn.proportTables = AllocRecords<ProportTable>(&prn.proportOwner, prn.proportCount);
    prn.resolution.fonts = AllocRecords<FontInfo>(&prn.resolution.fontsOwner, static_cast<SIZE_T>(fonts));
    prn.resolution.cardEntries =
        AllocRecords<CardGraphic>(&prn.resolution.cardEntriesOwner, static_cast<SIZE_T>(graphics));
    prn.resolution.cardEntryCount = graphics;
    std::strcpy(prn.resolution.strings[P_MCYExp - STR_FIRST], "1,2,3");
    prn.resolution.limits[P_MCFntMaxPitch - QUOR_FIRST] = 40;
    cursor = CardCursor{0, 0, 0, fonts, 0, graphics};
  }
  PrnRecord record;
  CardCursor cursor;
};

TEST_F(Cards, ReadCardFillsEveryTable) {
  const char* cards[4] = {nullptr, "FULL", nullptr, nullptr};
  auto dm = MakeDevMode(cards);
  CardTables t(2, 2, 2, 2);
  PrnData& prn = t.record.prn;
  LONG entries = -1;
  // FONT2 has a height of 0 and no width table: the card reads, but not cleanly.
  EXPECT_FALSE(ReadCard(&prn, dm.get(), file_.c_str(), 1, &t.cursor, &entries));
  EXPECT_EQ(entries, 6);  // no UseVector: three Y expansions per font
  EXPECT_EQ(t.cursor.format, 2);
  EXPECT_EQ(t.cursor.proport, 2);
  EXPECT_EQ(t.cursor.font, 2);
  EXPECT_EQ(t.cursor.graphic, 2);
  EXPECT_STREQ(prn.resolution.cardDescriptions[1], "A description longer than thir");  // 30 from a file

  EXPECT_EQ(prn.formatTables[0].id, 1100);
  EXPECT_STREQ(prn.formatTables[0].name, "Digits and mor");  // 14 from a file
  EXPECT_EQ(prn.formatTables[0].bitmap[6], 0xFF);  // 48 to 55
  EXPECT_EQ(prn.formatTables[0].bitmap[7], 0xC0);  // 56, 57
  EXPECT_EQ(prn.formatTables[0].bitmap[1], 0x24);  // 10 and 13 always
  EXPECT_EQ(prn.formatTables[1].id, 1101);

  const FontInfo& a = prn.resolution.fonts[0];
  EXPECT_EQ(a.index, 7);
  EXPECT_EQ(a.slot, 1);
  EXPECT_EQ(a.spare, 0xFFFF);
  EXPECT_STREQ(a.family, "Card Font A");
  EXPECT_EQ(a.width, 12);
  EXPECT_EQ(a.minHeight, 24);
  EXPECT_EQ(a.fontFamily, 0x30);
  EXPECT_EQ(a.codepage, 238);
  EXPECT_EQ(a.format, 1100);
  EXPECT_EQ(a.proportTable, 1);
  EXPECT_EQ(a.maxPitch, 40);
  EXPECT_EQ(a.yExpansionCount, 3);
  EXPECT_EQ(a.xExpansions[0], 255);  // no MCXExp
  EXPECT_EQ(prn.proportTables[0][1 + 31], 10);
  EXPECT_EQ(prn.proportTables[0][1 + 64], 16);
  const FontInfo& b = prn.resolution.fonts[1];
  EXPECT_STREQ(b.family, "Card Font B without a width table");  // the record stays
  EXPECT_EQ(b.proportTable, 2);

  const CardGraphic& g = prn.resolution.cardEntries[0];
  EXPECT_EQ(g.slot, 1);
  EXPECT_EQ(g.downloadId, 3);
  EXPECT_STREQ(g.name, "logo");
  EXPECT_EQ(g.width, -1);  // 16-bit, sign-extended
  EXPECT_EQ(g.height, 40);
  EXPECT_STREQ(prn.resolution.cardEntries[1].name, "second");
  EXPECT_EQ(prn.resolution.cardEntries[1].width, 1);
}

TEST_F(Cards, ReadCardNeverPassesItsTables) {
  const char* cards[4] = {"FULL", nullptr, nullptr, nullptr};
  auto dm = MakeDevMode(cards);
  // Tables counted when the card held one entry of each kind: the card now holds two.
  CardTables t(1, 1, 1, 1);
  LONG entries = 0;
  EXPECT_FALSE(ReadCard(&t.record.prn, dm.get(), file_.c_str(), 0, &t.cursor, &entries));
  EXPECT_EQ(t.cursor.format, 1);
  EXPECT_EQ(t.cursor.proport, 1);
  EXPECT_EQ(t.cursor.font, 1);
  EXPECT_EQ(t.cursor.graphic, 1);
  // No tables at all.
  CardTables none(0, 0, 0, 0);
  EXPECT_FALSE(ReadCard(&none.record.prn, dm.get(), file_.c_str(), 0, &none.cursor, &entries));
  EXPECT_EQ(none.cursor.font + none.cursor.format + none.cursor.graphic, 0);
}

TEST_F(Cards, ReadCardWithoutRecordCountsEntriesOnly) {
  const char* cards[4] = {"FULL", "NOSIZE", "", "../FULL"};
  auto dm = MakeDevMode(cards);
  const struct {
    LONG slot;
    BOOL result;
    LONG entries;
  } cases[] = {{0, TRUE, 2}, {1, TRUE, 0}, {2, TRUE, 0}, {3, TRUE, 0}};
  for (const auto& c : cases) {
    LONG entries = -1;
    EXPECT_EQ(ReadCard(nullptr, dm.get(), file_.c_str(), c.slot, nullptr, &entries), c.result) << c.slot;
    EXPECT_EQ(entries, c.entries) << c.slot;
  }
  LONG entries = -1;
  EXPECT_FALSE(ReadCard(nullptr, dm.get(), "PRN.DAT", 0, nullptr, &entries));  // no folder
  EXPECT_EQ(entries, 0);
  EXPECT_FALSE(ReadCard(nullptr, nullptr, file_.c_str(), 0, nullptr, &entries));
}

}  // namespace
