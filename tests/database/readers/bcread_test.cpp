// Barcode symbologies through both back ends, and barcode fonts files.
#include "database/readers/bcread.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "compiled_db.h"
#include "database/readers/papers.h"
#include "database/store/ini.h"
#include "database/store/store_test_util.h"

namespace {

const std::string kFixtures = std::string(THERMALUI_FIXTURES_DIR) + "/readers/barcodes/";

std::string Fixture(const std::string& name) { return storetest::WinPath(kFixtures + name); }

// ---------------------------------------------------------------------------------------------
// Symbologies

void CheckSymbologies(DatSource src) {
  ASSERT_EQ(ReadBarInfo(src, "Barcodes", nullptr), 6);
  std::vector<BarcodeInfo> b(6);
  ASSERT_EQ(ReadBarInfo(src, "Barcodes", b.data()), 6);

  EXPECT_EQ(b[0].kind, BARKIND_LINEAR);
  EXPECT_EQ(b[0].type, 1);
  EXPECT_EQ(b[0].number, 30);
  EXPECT_STREQ(b[0].name, "EAN13");
  EXPECT_EQ(b[0].options, 0b1000011110110u);

  // Type 22: six 32-bit parameters in value order; the mask 101 is 5.
  EXPECT_EQ(b[1].kind, BARKIND_PDF417);
  EXPECT_EQ(std::vector<LONG>(b[1].params, b[1].params + 6), (std::vector<LONG>{1, 10, 1, 30, 30, 90}));
  EXPECT_EQ(b[1].options, 5u);

  // Type 23 is linear: p1, p6 and p7 keep 16 bits; the name keeps 9 characters.
  EXPECT_EQ(b[2].kind, BARKIND_LINEAR);
  EXPECT_STREQ(b[2].name, "BC412 lon");
  const BarcodeLinear& l = b[2].linear;
  EXPECT_EQ(l.p1, 70000 & 0xFFFF);
  EXPECT_EQ(l.p2, -1);
  EXPECT_EQ(l.p3, 2);
  EXPECT_EQ(l.p4, 3);
  EXPECT_EQ(l.p5, 4);
  EXPECT_EQ(l.p6, 70001 & 0xFFFF);
  EXPECT_EQ(l.p7, 0);
  EXPECT_EQ(b[2].options, 3u);

  EXPECT_EQ(b[3].kind, BARKIND_DATAMATRIX);
  EXPECT_EQ(b[3].params[5], 144);
  EXPECT_EQ(b[4].kind, BARKIND_MAXICODE);
  EXPECT_EQ(b[4].params[4], 2);
  EXPECT_EQ(b[4].options, 16u);

  // A quoted name with a comma; missing fields are 0.
  EXPECT_STREQ(b[5].name, "Q,R");
  EXPECT_EQ(b[5].linear.p6, 6);
  EXPECT_EQ(b[5].linear.p7, 0);
  EXPECT_EQ(b[5].options, 0u);
}

TEST(ReadBarInfo, EveryKindOnBothBackEnds) {
  const std::string path = Fixture("BARS.DAT");
  {
    SCOPED_TRACE("file");
    CheckSymbologies(reinterpret_cast<DatSource>(path.c_str()));
  }
  ClearIniBuffer();
  readerstest::CompiledDb db("BARS", readerstest::FileText(kFixtures + "BARS.DAT"));
  ASSERT_TRUE(db.ok());
  SCOPED_TRACE("compiled");
  CheckSymbologies(db.source());
}

// BarcodeNum is the count, bounded as every series is; a symbology it takes in that the section
// lacks reads as an empty one.
TEST(ReadBarInfo, CountsFollowBarcodeNum) {
  const std::string path = Fixture("BARS.DAT");
  const auto src = reinterpret_cast<DatSource>(path.c_str());
  const struct {
    const char* section;
    LONG count;
    const char* names;  // the first letter of each name read, '-' for an empty symbology
  } cases[] = {
      {"Short", 9, "ABC------"},  // BarcodeNum 9, three present
      {"Gapped", 4, "AB-D"},      // Barcode2 missing is empty; Barcode3 is read
      {"Negative", 0, ""},        // a negative count is none
      {"Huge", SERIES_MAX, "A"},  // bounded: no allocation of 2^31 records
      {"Missing", 0, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadBarInfo(src, c.section, nullptr), c.count) << c.section;
    std::vector<BarcodeInfo> records(static_cast<size_t>(c.count) + 1);
    std::memset(&records.back(), 0x5A, sizeof(BarcodeInfo));
    EXPECT_EQ(ReadBarInfo(src, c.section, records.data()), c.count) << c.section;
    EXPECT_EQ(records.back().kind, 0x5A5A5A5A) << c.section;  // nothing written past the count
    for (size_t i = 0; c.names[i] != 0; ++i) {
      const BarcodeInfo& b = records[i];
      if (c.names[i] != '-') {
        EXPECT_EQ(b.name[0], c.names[i]) << c.section << " " << i;
        continue;
      }
      const bool empty = b.kind == BARKIND_LINEAR && b.type == 0 && b.number == 0 && b.name[0] == 0 &&
                         b.linear.p1 == 0 && b.linear.p2 == 0 && b.linear.p5 == 0 && b.linear.p7 == 0 &&
                         b.options == 0;
      EXPECT_TRUE(empty) << c.section << " " << i;
    }
  }
  // The caller's room bounds the records filled.
  std::array<BarcodeInfo, 3> room{};
  std::memset(&room[2], 0x5A, sizeof(BarcodeInfo));
  EXPECT_EQ(ReadBarInfo(src, "Barcodes", room.data(), 2), 2);
  EXPECT_STREQ(room[1].name, "PDF417");
  EXPECT_EQ(room[2].kind, 0x5A5A5A5A);
  ClearIniBuffer();
}

TEST(ReadBarInfo, SeriesEndsWhereKeysCanNoLongerBeNamed) {
  // Keys are named with the last four digits of their number: Barcode10000 would be Barcode0.
  std::vector<readerstest::RawValue> raw = {{"Many", "BarcodeNum", "20000"}};
  for (int i = 0; i < SERIES_MAX + 5; ++i) raw.push_back({"Many", "Barcode" + std::to_string(i), "1,2,X"});
  readerstest::CompiledDb db("MANY", "", raw);
  ASSERT_TRUE(db.ok());
  EXPECT_EQ(ReadBarInfo(db.source(), "Many", nullptr), SERIES_MAX);
}

// ---------------------------------------------------------------------------------------------
// Barcode fonts

struct BarFontRecords {
  explicit BarFontRecords(size_t n) : fonts(n), bars(n), dialog(n) {}
  std::vector<FontInfo> fonts;
  std::vector<BarFontInfo> bars;
  std::vector<BarFontDialog> dialog;
};

LONG ReadAll(const std::string& dataFile, BarFontRecords* r, LONG capacity = -1) {
  LONG n = ReadBarFonts(dataFile.c_str(), r->fonts.data(), r->bars.data(), r->dialog.data(), capacity);
  ClearIniBuffer();
  return n;
}

TEST(ReadBarFonts, EveryKind) {
  const std::string file = Fixture("FONTS1.DAT");
  EXPECT_EQ(ReadBarFonts(file.c_str(), nullptr, nullptr, nullptr), 6);  // BARFONT6 ends the list
  BarFontRecords r(6);
  ASSERT_EQ(ReadAll(file, &r), 6);

  // The placeholder font of barcode font 3.
  const FontInfo& f = r.fonts[3];
  EXPECT_EQ(f.index, 3);
  EXPECT_EQ(f.slot, FONT_NO_SLOT);
  EXPECT_EQ(f.spare, 3);
  EXPECT_STREQ(f.family, "Matrix");
  EXPECT_STREQ(f.origFaceName, "Arial");
  EXPECT_STREQ(f.esc, "");
  EXPECT_EQ(f.width, 16);
  EXPECT_EQ(f.height, 20);
  EXPECT_EQ(f.minWidth, 16);
  EXPECT_EQ(f.minHeight, 20);
  EXPECT_EQ(f.xExpansions[0], 1);
  EXPECT_EQ(f.xExpansions[1], EXPANSION_END);
  EXPECT_EQ(f.yExpansions[0], 1);
  EXPECT_EQ(f.yExpansions[14], EXPANSION_END);
  EXPECT_EQ(f.yExpansionCount, 1);
  EXPECT_EQ(f.fontFamily, 32);
  EXPECT_EQ(f.format, 0);
  EXPECT_EQ(f.codepage, 0);
  EXPECT_STREQ(r.fonts[0].family, "Linear barcode font with a name longer");  // 38 from a file

  EXPECT_EQ(r.bars[0].kind, BARKIND_LINEAR);
  EXPECT_EQ(r.bars[0].id, 1);
  EXPECT_EQ(r.bars[0].linear.height, 200);
  EXPECT_EQ(r.bars[0].linear.ratio, 16908546);
  EXPECT_EQ(r.bars[0].linear.expansion, 2);
  EXPECT_EQ(r.bars[0].linear.flags, 4116u);

  const BarFontPdf417& p = r.bars[1].pdf417;
  EXPECT_EQ(r.bars[1].kind, BARKIND_PDF417);
  EXPECT_EQ((std::array<int, 5>{p.height, p.width, p.security, p.columns, p.rows}),
            (std::array<int, 5>{3, 2, 5, 6, 7}));
  EXPECT_EQ(p.flags, 16u);

  EXPECT_EQ(r.bars[2].kind, BARKIND_MAXICODE);
  EXPECT_EQ(r.bars[2].maxicode.mode, 4);
  EXPECT_EQ(r.bars[2].maxicode.flags, 32u);

  const BarFontDataMatrix& d = r.bars[3].datamatrix;
  EXPECT_EQ((std::array<int, 10>{d.width, d.height, d.columns, d.rows, d.formatId, d.ecc, d.border, d.mirror,
                                  d.inverse, d.quietZone}),
            (std::array<int, 10>{6, 7, 16, 18, 1, 200, 2, 1, 1, 3}));
  EXPECT_EQ(d.flags, 64u);

  // Kind 7 and a missing kind are read as linear.
  EXPECT_EQ(r.bars[4].kind, BARKIND_LINEAR);
  EXPECT_EQ(r.bars[4].linear.height, 96);
  EXPECT_EQ(r.bars[4].linear.flags, 8u);
  EXPECT_EQ(r.bars[5].kind, BARKIND_LINEAR);
  EXPECT_EQ(r.bars[5].linear.height, 50);
}

TEST(ReadBarFonts, DialogFormPlacesEachKind) {
  BarFontRecords r(6);
  ASSERT_EQ(ReadAll(Fixture("FONTS1.DAT"), &r), 6);
  const struct {
    size_t font;
    size_t offset;
    size_t bytes;
  } places[] = {{0, 8, 16}, {1, 24, 16}, {2, 64, 8}, {3, 40, 24}};
  for (const auto& c : places) {
    std::array<BYTE, sizeof(BarFontDialog)> expected{};
    std::memcpy(expected.data(), &r.bars[c.font], 8);                       // kind, id, spare
    std::memcpy(expected.data() + c.offset, r.bars[c.font].data, c.bytes);  // the kind's part
    std::array<BYTE, sizeof(BarFontDialog)> actual;
    std::memcpy(actual.data(), &r.dialog[c.font], sizeof actual);
    EXPECT_EQ(actual, expected) << c.font;
  }
}

TEST(ReadBarFonts, ChoiceOfTheFileAndRoom) {
  BarFontRecords r(2);
  // [NULL] ID in the edited file: it is used, and it has no barcode fonts.
  EXPECT_EQ(ReadAll(Fixture("EMPTIED.DAT"), &r), 0);
  // Neither [BARFONT0] ID nor [NULL] ID: the defaults.
  ASSERT_EQ(ReadAll(Fixture("FALLBACK.DAT"), &r), 1);
  EXPECT_EQ(r.bars[0].kind, BARKIND_MAXICODE);
  EXPECT_EQ(r.bars[0].maxicode.mode, 3);
  // No file at all.
  EXPECT_EQ(ReadAll(Fixture("MISSING.DAT"), &r), 0);
  // The caller's room bounds the fonts read.
  EXPECT_EQ(ReadAll(Fixture("FONTS1.DAT"), &r, 2), 2);
  EXPECT_EQ(r.bars[1].kind, BARKIND_PDF417);
}

}  // namespace
