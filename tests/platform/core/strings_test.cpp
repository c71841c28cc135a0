/*
 * Checks the lstr string helpers and wsprintfA/W of the platform layer: how they treat null
 * pointers, bounded copies, comparison signs with ASCII-only case folding, the supported format
 * conversions and the cap of 1024 characters on output. Every test stands alone and uses only
 * stack buffers.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core.h"

TEST(Lstr, LengthCopyAndCatHandleNull) {
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"abc"), 3);
  char buf[16];
  EXPECT_EQ(lstrcpyA(buf, "ab"), buf);
  EXPECT_EQ(lstrcatA(buf, "cd"), buf);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
  WCHAR w[8];
  lstrcpyW(w, u"xy");
  lstrcatW(w, u"z");
  EXPECT_EQ(std::u16string(w), u"xyz");
}

TEST(Lstr, CopyNCopiesAtMostMaxMinusOneAndTerminates) {
  char buf[8] = "zzzzzzz";
  // A max of 4 copies three characters plus a terminator into buf[0..3], so buf[4] keeps its 'z'.
  lstrcpynA(buf, "abcdefgh", 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(buf[4], 'z');  // nothing written past max
  lstrcpynA(buf, "hello", 1);
  EXPECT_STREQ(buf, "");
  buf[0] = 'q';
  lstrcpynA(buf, "hello", 0);  // max 0: untouched
  EXPECT_EQ(buf[0], 'q');
  WCHAR w[4];
  lstrcpynW(w, u"abcdef", 4);
  EXPECT_EQ(std::u16string(w), u"abc");
}

TEST(Lstr, CompareSignsAndAsciiCaseFolding) {
  struct Case {
    const char* a;
    const char* b;
    int cmp, cmpi;
  } cases[] = {
      {"abc", "abc", 0, 0},   {"abc", "ABC", 1, 0},   {"ab", "abc", -1, -1},
      {"b", "A", 1, 1},       {"", "", 0, 0},         {"\xE9", "e", 1, 1},  // bytes compare unsigned
      {nullptr, "a", -1, -1}, {nullptr, nullptr, 0, 0},
  };
  // Only the sign of a comparison is fixed, so each result is reduced to -1, 0 or 1 before it is
  // checked.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    EXPECT_EQ(sign(lstrcmpA(c.a, c.b)), c.cmp) << (c.a ? c.a : "null") << " / " << c.b;
    EXPECT_EQ(sign(lstrcmpiA(c.a, c.b)), c.cmpi) << (c.a ? c.a : "null") << " / " << c.b;
  }
  EXPECT_EQ(lstrcmpiW(u"Hello", u"hELLO"), 0);
  // lstrcmpW keeps case: 'A' sorts before 'a'.
  EXPECT_LT(lstrcmpW(u"A", u"a"), 0);
}

TEST(Wsprintf, Conversions) {
  char out[1024];
  struct Case {
    std::string expected;
    int n;
  };
  // Keeps the output text and the returned count; expect then requires the count to equal the
  // length of the text.
  auto run = [&](auto... args) {
    const int n = wsprintfA(out, args...);
    return Case{out, n};
  };
  auto expect = [](Case got, const std::string& want) {
    EXPECT_EQ(got.expected, want);
    EXPECT_EQ(got.n, static_cast<int>(want.size()));
  };
  expect(run("%d|%i|%u", -5, 7, 4000000000u), "-5|7|4000000000");
  // %05d pads after the sign, so -42 gives "-0042"; a width smaller than the number, as with %03d
  // and 12345, cuts nothing.
  expect(run("%5d|%-5d|%05d|%03d", 42, 42, -42, 12345), "   42|42   |-0042|12345");
  expect(run("%x|%X|%08lX|%#x", 255, 255, 0xBEEFu, 16), "ff|FF|0000BEEF|0x10");
  expect(run("%ld|%lu|%lx", static_cast<LONG>(-7), static_cast<DWORD>(7), static_cast<DWORD>(0xab)), "-7|7|ab");
  expect(run("[%s][%6s][%-4s][%.2s]", "abc", "ab", "x", "hello"), "[abc][    ab][x   ][he]");
  expect(run("%c%c%%", 'o', 'k'), "ok%");
  expect(run("%s", static_cast<const char*>(nullptr)), "(null)");
  // In the A form, %S and %C take wide arguments.
  expect(run("%S|%C", u"wide", u'W'), "wide|W");
}

TEST(Wsprintf, WideFormatTakesWideStrings) {
  WCHAR out[1024];
  // In the W form, %s takes wide strings, %hs narrow ones and %c a wide character; 15 = 3 + 1 + 2
  // + 1 + 6 + 1 + 1.
  const int n = wsprintfW(out, u"%s=%d %hs %c", u"Key", 12, "narrow", u'\u0416');
  EXPECT_EQ(std::u16string(out), u"Key=12 narrow \u0416");
  EXPECT_EQ(n, 15);
}

TEST(Wsprintf, OutputStopsAt1024Characters) {
  std::string big(3000, 'x');
  char out[1100];
  std::fill(std::begin(out), std::end(out), '#');
  // From 3000 input characters, 1023 are written and a terminator goes at index 1023; out[1024]
  // keeps its '#'.
  EXPECT_EQ(wsprintfA(out, "%s", big.c_str()), 1023);
  EXPECT_EQ(out[1023], '\0');
  EXPECT_EQ(out[1024], '#');
}
