/*
 * Table-driven checks of the store's text helpers: decimal parsing and formatting, binary and hex
 * reading, character classes, numbered key names, the module's own printf, and the wide and
 * code-page string copies. Each test feeds fixed inputs and compares them with literal
 * expectations, so each case row also states the rule it checks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "database/store/text.h"

namespace {

// MyAtoL skips leading spaces only, so a tab gives 0. It takes one leading minus but no plus and
// stops at the first non-digit. On overflow it keeps the low 32 bits, so 2147483648 wraps to
// INT_MIN and 4294967297 to 1.
TEST(MyAtoL, ParsesByItsOwnRules) {
  struct Case {
    const char* text;
    LONG value;
  } cases[] = {
      {"  -42", -42},       {"12x", 12},          {"-", 0},     {"x", 0},    {"", 0},
      {"+5", 0},            {"\t7", 0},           {"0x1F", 0},  {"007", 7},  {"- 3", 0},
      {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
      // Wrap-around modulo 2^32
      {"2147483648", INT_MIN}, {"4294967297", 1}, {"99999999999999999999", static_cast<LONG>(1661992959u)},
  };
  for (const auto& c : cases) EXPECT_EQ(MyAtoL(c.text), c.value) << '"' << c.text << '"';
}

// Width counts digits only, so -5 at width 4 becomes "-0005", five characters. Widths above 30 act
// as 30. The return value is the written length without the terminator.
TEST(MyLtoA, PadsSignsAndCapsWidth) {
  struct Case {
    LONG value;
    int width;
    const char* text;
  } cases[] = {
      {0, 0, "0"},     {123, 2, "123"},   {-5, 4, "-0005"},  {42, 5, "00042"},
      {INT_MAX, 0, "2147483647"},         {INT_MIN, 0, "-2147483648"},
      {7, 40, "000000000000000000000000000007"},  // width capped at 30
      {-7, 40, "-000000000000000000000000000007"},
  };
  for (const auto& c : cases) {
    // The widest case, a minus sign plus 30 digits plus the terminator, fills all 32 bytes.
    char out[32];
    int n = MyLtoA(c.value, out, c.width);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(n, static_cast<int>(std::string(c.text).size()));
  }
}

// BinToInt skips leading spaces and stops at the first character that is not 0 or 1. GetHex's
// second argument picks a four-character group, so group 1 of "00FF000a" is 0x000a = 10. ChToHex
// gives 0 for anything that is not a hex digit.
TEST(NumberHelpers, BinaryHexAndCharacterClasses) {
  EXPECT_EQ(BinToInt("101"), 5u);
  EXPECT_EQ(BinToInt("1012"), 5u);
  EXPECT_EQ(BinToInt("  11"), 3u);
  EXPECT_EQ(BinToInt("x1"), 0u);
  EXPECT_EQ(GetHex("00FF000a", 0), 0x00FF);
  EXPECT_EQ(GetHex("00FF000a", 1), 10);
  EXPECT_EQ(GetHex("zzzz", 0), 0);
  EXPECT_EQ(ChToHex('7'), 7);
  EXPECT_EQ(ChToHex('f'), 15);
  EXPECT_EQ(ChToHex('G'), 0);
  EXPECT_EQ(ChToHex(static_cast<CHAR>(0xC1)), 0);
  // The loop covers negative char values too. myisdigit also counts '-', and myisspace counts only
  // the space, not tabs or line ends.
  for (int ch = -128; ch < 256; ++ch) {
    EXPECT_EQ(myisdigit(ch), (ch >= '0' && ch <= '9') || ch == '-') << ch;
    EXPECT_EQ(myisspace(ch), ch == ' ') << ch;
  }
}

// BuildKey appends n modulo 10000 without leading zeros, so 12345 gives "2345" and 10007 gives
// "7".
TEST(BuildKey, PrefixAndLastFourDigits) {
  struct Case {
    int n;
    const char* key;
  } cases[] = {{0, "Resolution0"}, {7, "Resolution7"}, {9999, "Resolution9999"}, {12345, "Resolution2345"},
               {10007, "Resolution7"}};
  for (const auto& c : cases) {
    char key[32];
    BuildKey(key, "Resolution", c.n);
    EXPECT_STREQ(key, c.key);
  }
}

// Each row runs SPRINTF inside a comma expression and copies out into a string, because out is
// reused by the next row. %x pads to at least two digits, and %c keeps the low byte, so 0x142
// gives 'B'. %f prints the value divided by 256 to at most three decimals: 384 gives 1.5 and 1
// gives 0.004. An unknown conversion prints its letter, and a trailing % prints nothing.
TEST(SPRINTF, Conversions) {
  char out[128];
  struct Case {
    std::string text;
    const char* expected;
  } cases[] = {
      {(SPRINTF(out, "[%s]", "Printer"), out), "[Printer]"},
      {(SPRINTF(out, "%d|%l|%d", -12, 34, INT_MIN), out), "-12|34|-2147483648"},
      {(SPRINTF(out, "%u", 4294967295u), out), "4294967295"},
      {(SPRINTF(out, "%x %X %x %x", 5, 0, 0xABCu, 0xFFFFFFFFu), out), "05 00 ABC FFFFFFFF"},
      {(SPRINTF(out, "%c%c", 'A', 0x142), out), "AB"},
      {(SPRINTF(out, "%b %b", 0, 7), out), "false true"},
      {(SPRINTF(out, "%f %f %f %f", 384, 1, 512, -384), out), "1.5 0.004 2 -1.5"},
      {(SPRINTF(out, "%f %f", 255, 64), out), "0.996 0.25"},
      {(SPRINTF(out, "100%% %q"), out), "100% q"},
      {(SPRINTF(out, "end%"), out), "end"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected);
  // The return value is the length written: "Key=10" has 6 characters.
  EXPECT_EQ(SPRINTF(out, "%s=%d", "Key", 10), 6);
}

// CopyStringW writes at most count-1 characters and fills the rest of the field with zeros. It
// leaves the field untouched when count is 0.
TEST(CopyStringW, TruncatesAndZeroPadsTheField) {
  WCHAR field[8];
  for (auto& ch : field) ch = u'#';
  CopyStringW(field, u"abc", 8);
  EXPECT_EQ(std::u16string(field), u"abc");
  for (int i = 3; i < 8; ++i) EXPECT_EQ(field[i], 0) << i;

  CopyStringW(field, u"abcdefghijk", 8);
  EXPECT_EQ(std::u16string(field), u"abcdefg");

  field[0] = u'#';
  CopyStringW(field, u"abc", 0);  // count 0: untouched
  EXPECT_EQ(field[0], u'#');
}

// A count of 4 leaves 3 characters and a terminator in both directions. A count of 0 for
// CopyStr2Unicode, or -1 for CopyUnicode2Str, takes the length from the source.
TEST(CodePageCopies, ConvertAndAlwaysTerminate) {
  WCHAR wide[16];
  CopyStr2Unicode(wide, "Label\xE9", 16);  // e acute in code page 1252
  EXPECT_EQ(std::u16string(wide), u"Label\u00E9");
  CopyStr2Unicode(wide, "abcdefgh", 4);
  EXPECT_EQ(std::u16string(wide), u"abc");
  CopyStr2Unicode(wide, "xyz", 0);  // count from the source
  EXPECT_EQ(std::u16string(wide), u"xyz");

  char narrow[16];
  CopyUnicode2Str(narrow, u"Label\u00E9", 16);
  EXPECT_STREQ(narrow, "Label\xE9");
  CopyUnicode2Str(narrow, u"abcdefgh", 4);
  EXPECT_STREQ(narrow, "abc");
  CopyUnicode2Str(narrow, u"xyz", -1);
  EXPECT_STREQ(narrow, "xyz");
}

}  // namespace
