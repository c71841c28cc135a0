/*
 * Tests conversions between code-page bytes and UTF-16 in four single-byte ANSI pages and UTF-8.
 * It covers a per-thread ANSI page that only its own thread sees, the replacement of unmappable
 * characters, and the two-call size query and its errors. It also covers the Rtl counted
 * conversions, which follow the process ANSI page and stop before a character that would not fit.
 * Tests may change the process page; the fixture restores 1252 after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/core.h"

namespace {

// Restores the ANSI code page after each test.
class CodePage : public ::testing::Test {
 protected:
  // Later tests rely on 1252 as the process page; for example, the second thread in
  // ThreadCodePageRulesOnlyItsThread must read 1252.
  void TearDown() override { PlatformSetACP(1252); }
};

// In the two-call pattern, the first call with a null buffer and size 0 returns the needed count,
// and the second fills exactly that many units. The explicit length leaves out any terminator, so
// none is counted or written.
std::u16string ToWide(UINT cp, const std::string& s) {
  const int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string w(n, u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), w.data(), n), n);
  return w;
}

// This is the same two-call pattern in the other direction; usedDefault is passed to both calls,
// so it ends with the filling call's answer.
std::string ToMulti(UINT cp, const std::u16string& w, BOOL* usedDefault = nullptr) {
  const int n = WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, usedDefault);
  std::string s(n, '\0');
  EXPECT_EQ(WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, usedDefault), n);
  return s;
}

}  // namespace

TEST_F(CodePage, RoundTripsInEachCodePage) {
  struct Case {
    UINT cp;
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {1252, "Caf\xE9 \x80 \x93ok\x94", u"Caf\u00E9 \u20AC \u201Cok\u201D"},
      {1251, "\xCF\xF0\xE8\xED\xF2\xE5\xF0 \xA8\xB8", u"\u041F\u0440\u0438\u043D\u0442\u0435\u0440 \u0401\u0451"},  // Принтер Ёё
      {1250, "Dru\xBF" "arka \xA3\xF3\xB3\xEA", u"Dru\u017Carka \u0141\u00F3\u0142\u0119"},  // Drukarka with Polish letters
      {1257, "Spausdintuvas \xE0\xE8\xE6\xEB\xE1\xF0\xF8\xFB\xFE", u"Spausdintuvas \u0105\u010D\u0119\u0117\u012F\u0161\u0173\u016B\u017E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.text) << c.cp;
    EXPECT_EQ(ToMulti(c.cp, c.text), c.bytes) << c.cp;
    // After the explicit-page checks, switching the process page must make CP_ACP decode the same
    // bytes to the same text.
    PlatformSetACP(c.cp);  // CP_ACP follows the setting
    EXPECT_EQ(GetACP(), c.cp);
    EXPECT_EQ(ToWide(CP_ACP, c.bytes), c.text) << c.cp;
  }
}

// A thread's own ANSI code page: CP_ACP and GetACP on that thread follow it, other threads keep
// the process's; 0 gives the thread back to the process's, and a page we cannot convert is ignored.
TEST_F(CodePage, ThreadCodePageRulesOnlyItsThread) {
  const std::string polish = "\xA3\xF3\xB3\xEA";  // Łółę in 1250
  // The result is the thread's previous page, here 0 because it had none of its own; later calls
  // return 1250 as the page they replace.
  EXPECT_EQ(PlatformSetThreadACP(1250), 0u);
  EXPECT_EQ(GetACP(), 1250u);
  EXPECT_EQ(ToWide(CP_ACP, polish), u"\u0141\u00F3\u0142\u0119");
  EXPECT_EQ(ToMulti(CP_THREAD_ACP, u"\u0142"), "\xB3");
  std::u16string other;
  UINT otherAcp = 0;
  std::thread([&] {
    otherAcp = GetACP();
    other = ToWide(CP_ACP, polish);
  }).join();
  EXPECT_EQ(otherAcp, 1252u);
  // The other thread decodes with 1252, where these bytes are the Latin-1 characters of equal
  // value, e.g. 0xA3 to U+00A3.
  EXPECT_EQ(other, u"\u00A3\u00F3\u00B3\u00EA");
  EXPECT_EQ(PlatformSetThreadACP(1253), 1250u);  // not converted here: ignored
  EXPECT_EQ(GetACP(), 1250u);
  EXPECT_EQ(PlatformSetThreadACP(0), 1250u);
  EXPECT_EQ(GetACP(), 1252u);
}

TEST_F(CodePage, EveryByteRoundTripsAndUndefinedBytesAreC1Controls) {
  for (UINT cp : {1250u, 1251u, 1252u, 1257u}) {
    std::string all;
    // Byte 0 is left out. Each byte must give exactly one unit, so the sizes match.
    for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
    const std::u16string wide = ToWide(cp, all);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(ToMulti(cp, wide), all) << cp;
  }
  // Undefined bytes map to the C1 control of the same value instead of failing, which is what lets
  // all 255 bytes round-trip above.
  EXPECT_EQ(ToWide(1252, "\x81"), u"\u0081");
  EXPECT_EQ(ToWide(1251, "\x98"), u"\u0098");
}

TEST_F(CodePage, UnmappableCharactersBecomeQuestionMarks) {
  BOOL used = FALSE;
  // U+0416 has no 1252 byte, so it becomes '?' and used is set. Setting used to TRUE before the
  // next call shows that a clean conversion clears it.
  EXPECT_EQ(ToMulti(1252, u"a\u0416b", &used), "a?b");
  EXPECT_TRUE(used);
  used = TRUE;
  ToMulti(1252, u"plain", &used);
  EXPECT_FALSE(used);
  char out[4];
  const char dash = '-';
  // A caller-given default character replaces é, which 1251 lacks.
  EXPECT_EQ(WideCharToMultiByte(1251, 0, u"\u00E9x", 2, out, 4, &dash, nullptr), 2);
  EXPECT_EQ(std::string(out, 2), "-x");
}

TEST_F(CodePage, TwoCallPatternAndErrors) {
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // with the terminator
  WCHAR small[2];
  SetLastError(0);
  // The text needs 4 units and the buffer holds 2, so the call writes nothing and fails.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, small, 2), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", -1, nullptr, 0), 0);  // not a supported code page
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
  // Without MB_ERR_INVALID_CHARS, the stray 0xFF and the cut E2 82 sequence each become one
  // U+FFFD.
  EXPECT_EQ(ToWide(CP_UTF8, "a\xFF" "b\xE2\x82"), u"a\uFFFDb\uFFFD");
  BOOL used;
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"x", 1, nullptr, 0, nullptr, &used), 0);  // no default with UTF-8
}

TEST_F(CodePage, Utf8RoundTripWithSurrogatePairs) {
  const std::u16string text = u"\u00E9\u20AC\U0001F600z";
  const std::string utf8 = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  EXPECT_EQ(ToMulti(CP_UTF8, text), utf8);
  EXPECT_EQ(ToWide(CP_UTF8, utf8), text);
  char cut[4];
  // The first three units need 2 + 3 bytes for é and €, more than the 4 available.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text.data(), 3, cut, 4, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(CodePage, RtlConversionsFollowTheAnsiCodePage) {
  PlatformSetACP(1251);
  WCHAR w[8];
  ULONG bytes = 0;
  // outBytes for 3 characters: only 3 of the 5 input bytes are converted
  EXPECT_EQ(RtlMultiByteToUnicodeN(w, 6, &bytes, "\xC0\xC1\xC2\xC3\xC4", 5), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(std::u16string(w, 3), u"\u0410\u0411\u0412");
  char m[8];
  // Lengths are in bytes on both sides: 6 input bytes are 3 units, which give 3 one-byte
  // characters in 1251.
  EXPECT_EQ(RtlUnicodeToMultiByteN(m, 8, &bytes, u"\u0410\u0416z", 6), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 3u);
  EXPECT_EQ(std::string(m, 3), "\xC0\xC6z");
  EXPECT_EQ(RtlUnicodeToMultiByteN(m, 2, nullptr, u"abc", 6), STATUS_SUCCESS);  // no count asked for
  EXPECT_EQ(std::string(m, 2), "ab");
}

TEST_F(CodePage, RtlUtf8NeverCutsACharacter) {
  PlatformSetACP(CP_UTF8);
  char m[8] = {};
  ULONG bytes = 0;
  // "aé€": 1 + 2 + 3 bytes; 5 bytes of room take "aé" only
  EXPECT_EQ(RtlUnicodeToMultiByteN(m, 5, &bytes, u"a\u00E9\u20AC", 6), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 3u);
  EXPECT_EQ(std::string(m, 3), "a\xC3\xA9");
  // a surrogate pair needs two units: with room for one it is left out whole
  WCHAR w[2];
  // 4 bytes of room is 2 units: 'a' takes one, and the emoji needs two, so only 2 bytes are
  // written.
  EXPECT_EQ(RtlMultiByteToUnicodeN(w, 4, &bytes, "a\xF0\x9F\x98\x80", 5), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 2u);
  EXPECT_EQ(w[0], u'a');
  WCHAR full[4];
  // Ж is 2 input bytes and 1 unit; the emoji is 4 bytes and 2 units, so 3 units fill 6 of the 8
  // bytes.
  EXPECT_EQ(RtlMultiByteToUnicodeN(full, 8, &bytes, "\xD0\x96\xF0\x9F\x98\x80", 6), STATUS_SUCCESS);
  EXPECT_EQ(bytes, 6u);
  EXPECT_EQ(std::u16string(full, 3), u"\u0416\U0001F600");
}
