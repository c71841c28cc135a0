// Escape access, the "|" alternatives and the packed position formatter.
#include "database/readers/escapes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "database/store/ini.h"
#include "readers_test_util.h"

namespace {

using readerstest::PrnRecord;

// FindSubStr returns how many "|"-separated parts the text has and copies part k, counted from 1.
// A k of 0 or past the last part gives "". "a|b|" has three parts, the last one empty. An empty
// text counts as one part.
TEST(FindSubStr, Parts) {
  const struct {
    const char* text;
    LONG k;
    LONG parts;
    const char* part;
  } cases[] = {
      {"a|b|c", 2, 3, "b"}, {"a|b|c", 4, 3, ""}, {"a|b|c", 0, 3, ""}, {"a|b|", 3, 3, ""},
      {"", 1, 1, ""},       {"one", 1, 1, "one"}, {"|x", 2, 2, "x"},
  };
  for (const auto& c : cases) {
    char out[16] = "garbage";
    EXPECT_EQ(FindSubStr(c.text, out, c.k, sizeof out), c.parts) << c.text << " " << c.k;
    EXPECT_STREQ(out, c.part) << c.text << " " << c.k;
    EXPECT_EQ(FindSubStr(c.text, nullptr, c.k, 0), c.parts);
  }
  // A 4-byte buffer keeps 3 characters and the terminator, so "abcdefgh" comes back as "abc".
  char small[4];
  FindSubStr("x|abcdefgh", small, 2, sizeof small);
  EXPECT_STREQ(small, "abc");
}

// A record whose pool holds String1 = "a|b|c" and String10 = "last".
struct EscapeRecord : PrnRecord {
  EscapeRecord() {
    // Offset 0 points at the leading terminator, "a|b|c" starts at 1 and "last" at 7. Index 36 is
    // String1 and 45 is String10, so String n sits at index 35 + n.
    static char pool[] = "\0a|b|c\0last";
    prn.resolution.escPool = pool;
    prn.resolution.escOffsets[36] = 1;
    prn.resolution.escOffsets[45] = 7;
  }
  // Detaches the function-static pool so the record no longer points at it once the test ends.
  ~EscapeRecord() { prn.resolution.escPool = nullptr; }
};

TEST(EscStr, PartsOfTheFreeStrings) {
  EscapeRecord r;
  EXPECT_STREQ(GetEscape(&r.prn, 36), "a|b|c");
  EXPECT_STREQ(GetEscape(&r.prn, 35), "");
  EXPECT_STREQ(GetEscape(nullptr, 36), "");
  EXPECT_STREQ(EscStr(&r.prn, 1, 3), "c");
  EXPECT_STREQ(EscStr(&r.prn, 10, 1), "last");
  EXPECT_STREQ(EscStr(&r.prn, 11, 1), "");
  EXPECT_STREQ(EscStr(&r.prn, 0, 1), "");
  EXPECT_STREQ(EscStr(nullptr, 1, 1), "");
}

// The result lives in a per-thread buffer: another thread gets a different pointer, so its call
// leaves this thread's "a" intact.
TEST(EscStr, EachThreadHasItsOwnBuffer) {
  EscapeRecord r;
  LPCSTR mine = EscStr(&r.prn, 1, 1);
  std::string other;
  std::thread([&] {
    LPCSTR theirs = EscStr(&r.prn, 1, 2);
    EXPECT_NE(theirs, mine);
    other = theirs;
  }).join();
  EXPECT_STREQ(mine, "a");
  EXPECT_EQ(other, "b");
  // On one thread each call overwrites the last result.
  LPCSTR again = EscStr(&r.prn, 1, 3);
  EXPECT_EQ(again, mine);
  EXPECT_STREQ(mine, "c");
}

TEST(TCPDataToStr, Formats) {
  auto dm = readerstest::MakeDevMode();  // 203 dpi
  const DWORD x = 203, y = 406;
  const struct {
    DWORD a;
    char digit;
  } modes[] = {{0, '0'}, {1, '1'}, {2, '0'}, {3, '2'}};
  for (const auto& m : modes) {
    // The mode sits in bits 30-31, x in bits 15-29 and y in bits 0-14. Modes 0 and 2 both print
    // '0'.
    const DWORD value = (m.a << 30) | (x << 15) | y;
    EXPECT_EQ(std::string(TCPDataToStr(dm.get(), value, TRUE)), std::string("\x1b" "2S") + m.digit + "V0203Y0406");
  }
  // 203 dots at 203 dpi are 254 tenths of a millimetre.
  EXPECT_STREQ(TCPDataToStr(dm.get(), (x << 15) | y, FALSE), ": 0254, 0508");
  // 0x7FFFFFFF sets mode 1 and every bit of x and y, so both read as 32767.
  EXPECT_STREQ(TCPDataToStr(dm.get(), 0x7FFFFFFF, TRUE), "\x1b" "2S1V32767Y32767");
  EXPECT_STREQ(TCPDataToStr(dm.get(), 0, TRUE), "");
  EXPECT_STREQ(TCPDataToStr(dm.get(), 0, FALSE), "");
}

}  // namespace
