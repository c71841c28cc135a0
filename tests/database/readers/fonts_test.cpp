// Printer fonts in both forms and width tables, read through both back ends.
#include "database/readers/fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "compiled_db.h"
#include "database/store/ini.h"
#include "database/store/store_test_util.h"

namespace {

const std::string kFontsDb = std::string(THERMALUI_FIXTURES_DIR) + "/readers/fonts/FONTS.DAT";

// Runs `check` on the fixture database through the file back end and then through a compiled
// model of the same text (with the extra raw values).
void OnBothBackEnds(const std::function<void(DatSource, const char*)>& check,
                    const std::vector<readerstest::RawValue>& raw = {}) {
  const std::string path = storetest::WinPath(kFontsDb);
  check(reinterpret_cast<DatSource>(path.c_str()), "file");
  ClearIniBuffer();
  readerstest::CompiledDb db("FONTS", readerstest::FileText(kFontsDb), raw);
  ASSERT_TRUE(db.ok());
  check(db.source(), "compiled");
}

std::vector<int> Expansions(const BYTE* list) { return {list, list + EXPANSION_SIZE}; }

std::vector<int> List(std::initializer_list<int> factors) {
  std::vector<int> list(factors);
  list.resize(EXPANSION_SIZE, EXPANSION_END);
  return list;
}

// ---------------------------------------------------------------------------------------------
// Fonts

TEST(ReadFont, CompactForm) {
  OnBothBackEnds([](DatSource src, const char* backEnd) {
    SCOPED_TRACE(backEnd);
    FontInfo f;
    LONG entries = -1;
    ASSERT_TRUE(ReadFont(0, FALSE, &f, &entries, "Resolution0", src));
    EXPECT_EQ(f.index, 0);
    EXPECT_EQ(f.slot, FONT_NO_SLOT);
    EXPECT_EQ(f.spare, FONT_NO_SLOT);
    EXPECT_STREQ(f.family, "Compact family");
    EXPECT_STREQ(f.origFaceName, "Courier New");
    EXPECT_STREQ(f.esc, "E1");
    const std::array<int, 7> sizes = {f.width, f.height, f.minWidth, f.minHeight, f.extLeading, f.intLeading, f.descent};
    EXPECT_EQ(sizes, (std::array<int, 7>{8, 12, 7, 11, 1, 2, 3}));
    EXPECT_EQ(Expansions(f.xExpansions), List({1, 2, 4}));  // a quoted list with commas
    EXPECT_EQ(Expansions(f.yExpansions), List({1, 2, 3, 4, 5, 6, 7, 8}));
    const std::array<int, 10> rest = {f.italic,   f.bold,     f.vector, f.fontFamily, f.proportTable,
                                      f.ansiToOem, f.minPitch, f.maxPitch, f.format,  f.codepage};
    EXPECT_EQ(rest, (std::array<int, 10>{1, 0, 0, 49, 0, 2, 3, 20, 1001, 238}));
    EXPECT_EQ(f.yExpansionCount, 8);
    EXPECT_EQ(entries, 8);
  });
}

TEST(ReadFont, KeyedFormWithDefaults) {
  OnBothBackEnds([](DatSource src, const char* backEnd) {
    SCOPED_TRACE(backEnd);
    FontInfo f;
    LONG entries = -1;
    ASSERT_TRUE(ReadFont(1, FALSE, &f, &entries, "Resolution0", src));
    EXPECT_EQ(f.index, 1);
    // A file gives size - 2 characters, the compiled table size - 1.
    EXPECT_STREQ(f.family, std::string(backEnd) == "file" ? "A family name longer than thirty-nine "
                                                          : "A family name longer than thirty-nine c");
    EXPECT_STREQ(f.esc, "S1");
    EXPECT_EQ(f.width, 15);
    EXPECT_EQ(f.height, 28);
    EXPECT_EQ(f.descent, 5);
    EXPECT_EQ(Expansions(f.xExpansions), List({1, 2}));
    EXPECT_EQ(f.yExpansionCount, 4);
    EXPECT_EQ(f.italic, 1);
    EXPECT_EQ(f.fontFamily, 34);
    EXPECT_EQ(f.proportTable, 1);
    EXPECT_EQ(f.format, FONT_DEFAULT_FORMAT);
    EXPECT_EQ(f.codepage, FONT_NO_CODEPAGE);
    EXPECT_EQ(entries, 4);
    // With vector fonts a font is one entry whatever its expansions.
    ASSERT_TRUE(ReadFont(1, TRUE, &f, &entries, "Resolution0", src));
    EXPECT_EQ(entries, 1);
  });
}

TEST(ReadFont, CompactValueWinsAndFailures) {
  OnBothBackEnds([](DatSource src, const char* backEnd) {
    SCOPED_TRACE(backEnd);
    FontInfo f;
    LONG entries = -1;
    ASSERT_TRUE(ReadFont(2, FALSE, &f, &entries, "Resolution0", src));
    EXPECT_STREQ(f.family, "From compact");
    EXPECT_EQ(f.width, 5);
    EXPECT_EQ(f.height, 6);
    EXPECT_EQ(f.format, 0);  // missing fields of the compact value are 0
    EXPECT_EQ(f.yExpansionCount, 0);
    EXPECT_EQ(entries, 0);

    EXPECT_FALSE(ReadFont(3, FALSE, &f, &entries, "Resolution0", src));  // height 0
    EXPECT_FALSE(ReadFont(4, FALSE, &f, &entries, "Resolution0", src));  // no such section
    EXPECT_FALSE(ReadFont(9, FALSE, &f, &entries, "Resolution0", src));  // no such font

    // Without a record: the value's second field, or 1 with vector fonts.
    EXPECT_TRUE(ReadFont(3, FALSE, nullptr, &entries, "Resolution0", src));
    EXPECT_EQ(entries, 1);
    EXPECT_TRUE(ReadFont(0, FALSE, nullptr, &entries, "Resolution0", src));
    EXPECT_EQ(entries, 8);
    EXPECT_TRUE(ReadFont(0, TRUE, nullptr, &entries, "Resolution0", src));
    EXPECT_EQ(entries, 1);
  });
}

// ---------------------------------------------------------------------------------------------
// Width tables

// A table whose every value is a marker, so that value 0 can be seen untouched.
using Widths = std::array<WORD, PROPORT_TABLE_SIZE>;
Widths Marked() {
  Widths t;
  t.fill(0xEEEE);
  return t;
}

TEST(ReadProportTable, HexadecimalParts) {
  OnBothBackEnds([](DatSource src, const char* backEnd) {
    SCOPED_TRACE(backEnd);
    Widths t = Marked();
    ASSERT_TRUE(ReadProportTable("Full", t.data(), "ProportTables", src));
    EXPECT_EQ(t[0], 0xEEEE);
    for (int c = 0; c < 32; ++c) EXPECT_EQ(t[1 + c], PROPORT_DEFAULT_WIDTH) << c;
    for (int c = 32; c < 256; ++c) EXPECT_EQ(t[1 + c], 0x100 + c) << c;

    // Part 4 missing: characters 32 to 127 are read, the rest keep 10, and the read fails.
    t = Marked();
    EXPECT_FALSE(ReadProportTable("Gap", t.data(), "ProportTables", src));
    EXPECT_EQ(t[1 + 127], 0x200 + 127);
    EXPECT_EQ(t[1 + 128], PROPORT_DEFAULT_WIDTH);
    EXPECT_EQ(t[1 + 255], PROPORT_DEFAULT_WIDTH);

    // A short part gives its whole groups only; the others keep 10.
    t = Marked();
    EXPECT_TRUE(ReadProportTable("Short", t.data(), "ProportTables", src));
    EXPECT_EQ(t[1 + 32], 0x000A);
    EXPECT_EQ(t[1 + 33], 0x0014);
    EXPECT_EQ(t[1 + 34], PROPORT_DEFAULT_WIDTH);
    EXPECT_EQ(t[1 + 63], PROPORT_DEFAULT_WIDTH);
    EXPECT_EQ(t[1 + 64], 0x300 + 64);

    // An empty part fails like a missing one.
    t = Marked();
    EXPECT_FALSE(ReadProportTable("Empty", t.data(), "ProportTables", src));
    EXPECT_EQ(t[1 + 255], PROPORT_DEFAULT_WIDTH);
    EXPECT_FALSE(ReadProportTable(std::string(80, 'K').c_str(), t.data(), "ProportTables", src));
  });
}

std::string BinaryWidths(int count, WORD base, bool oddByte = false) {
  std::string bytes;
  for (int w = 0; w < count; ++w) {
    bytes.push_back(static_cast<char>((base + w) & 0xFF));
    bytes.push_back(static_cast<char>((base + w) >> 8));
  }
  if (oddByte) bytes.push_back('\x7F');
  return bytes;
}

TEST(ReadProportTable, CompiledBinaryValue) {
  // Widths with zero bytes in them: the value is copied by its length, not as a string.
  readerstest::CompiledDb db("FONTS", readerstest::FileText(kFontsDb),
                             {{"ProportTables", "Full_bin", BinaryWidths(PROPORT_BIN_WIDTHS, 0x0B00)},
                              {"ProportTables", "Few_bin", BinaryWidths(3, 0x0100, true)},
                              {"ProportTables", "None_bin", ""}});
  ASSERT_TRUE(db.ok());
  Widths t = Marked();
  ASSERT_TRUE(ReadProportTable("Full", t.data(), "ProportTables", db.source()));  // wins over the parts
  for (int c = 32; c < 256; ++c) EXPECT_EQ(t[1 + c], 0x0B00 + c - 32) << c;
  EXPECT_EQ(t[1 + 31], PROPORT_DEFAULT_WIDTH);

  // A value shorter than 224 widths gives the widths it holds; the rest keep 10.
  t = Marked();
  ASSERT_TRUE(ReadProportTable("Few", t.data(), "ProportTables", db.source()));
  EXPECT_EQ(t[1 + 32], 0x0100);
  EXPECT_EQ(t[1 + 34], 0x0102);
  for (int c = 35; c < 256; ++c) EXPECT_EQ(t[1 + c], PROPORT_DEFAULT_WIDTH) << c;
  t = Marked();
  ASSERT_TRUE(ReadProportTable("None", t.data(), "ProportTables", db.source()));
  EXPECT_EQ(t[1 + 32], PROPORT_DEFAULT_WIDTH);
  EXPECT_EQ(t[0], 0xEEEE);
}

}  // namespace
