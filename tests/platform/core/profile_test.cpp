/*
 * Checks the profile (INI) functions of the platform layer against a copy of a sample file, placed
 * in a fresh temporary folder for each test. The Profiles fixture copies the fixture file through
 * its POSIX path and keeps its Z: Windows form in file_, which every profile call then receives,
 * so each test starts from the same text. Get wraps GetPrivateProfileStringA in a '#'-filled
 * buffer and builds its result from the returned count, so the terminators inside section and key
 * lists are kept. The tests cover case-blind reads, truncation, lists, writes that keep the rest
 * of the file, wide writes through the ANSI code page, concurrent writers and the user profile
 * path.
 */
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace {

class Profiles : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // copy_file throws if the target exists; the folder is new for each test, so here it never
    // does.
    std::filesystem::copy_file(THERMALUI_FIXTURES_DIR "/platform/core/sample.ini", Posix("p.ini"));
    file_ = Win("p.ini");
  }
  std::string Get(LPCSTR section, LPCSTR key, LPCSTR def = "dflt", DWORD size = 64) {
    // The vector is one byte longer than the size passed to the call, so the call cannot run past
    // it.
    std::vector<char> out(size + 1, '#');
    const DWORD n = GetPrivateProfileStringA(section, key, def, out.data(), size, file_.c_str());
    // n counts characters without the final terminator, so a list such as "A\0B\0" comes back with
    // every separator it holds but without the closing one.
    return std::string(out.data(), n);
  }
  std::string file_;
};

}  // namespace

TEST_F(Profiles, ReadsIgnoreCaseTrimAndUnquote) {
  EXPECT_EQ(Get("stocks", "COUNT"), "2");
  EXPECT_EQ(Get("Stocks", "stock0"), " 50 x 30 ");  // quotes keep the inner blanks
  EXPECT_EQ(Get("STOCKS", "Stock1"), "100 x 150");
  EXPECT_EQ(Get("Stocks", "Missing"), "dflt");
  EXPECT_EQ(Get("Nowhere", "Count", "x  "), "x");  // trailing blanks of the default go
  // A null default gives an empty string, not a failure.
  EXPECT_EQ(Get("Stocks", "Missing", nullptr), "");
  EXPECT_EQ(GetPrivateProfileIntA("Units", "mm", 7, file_.c_str()), 1u);
  EXPECT_EQ(GetPrivateProfileIntA("Units", "none", 7, file_.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("Stocks", "Stock1", 7, file_.c_str()), 100u);  // digits up to the first other
  const std::string missing = Win("missing.ini");
  char out[8];
  // A missing file is not an error: the default is copied and its length, 3, is returned.
  EXPECT_EQ(GetPrivateProfileStringA("a", "b", "def", out, sizeof out, missing.c_str()), 3u);
  EXPECT_STREQ(out, "def");
}

TEST_F(Profiles, TruncationAndLists) {
  EXPECT_EQ(Get("Stocks", "Stock1", "", 5), "100 ");  // size - 1 characters
  const std::string sections = Get(nullptr, nullptr, "", 64);
  // Section names come in file order, each followed by '\0': 6 + 1 + 5 + 1 + 5 + 1 = 19
  // characters.
  EXPECT_EQ(sections, std::string("Stocks\0Units\0Empty\0", 19));
  // Key names keep the spelling in the file ("stock1" stays lower case) even though the section
  // matched without case: 5 + 1 + 6 + 1 + 6 + 1 = 20.
  EXPECT_EQ(Get("stocks", nullptr), std::string("Count\0Stock0\0stock1\0", 20));
  EXPECT_EQ(Get("Empty", nullptr), "");
  // a list that does not fit: size - 2, ending with two terminators
  std::vector<char> out(12, '#');
  // With size 11, "Stocks\0Un" is 9 characters, and the two terminators fill indices 9 and 10, so
  // index 11 keeps its '#'.
  EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "", out.data(), 11, file_.c_str()), 9u);
  EXPECT_EQ(std::string(out.data(), 12), std::string("Stocks\0Un\0\0#", 12));
}

TEST_F(Profiles, WritesKeepTheRestOfTheFile) {
  ASSERT_TRUE(WritePrivateProfileStringA("STOCKS", "count", "3", file_.c_str()));  // replaces, keeps spelling
  ASSERT_TRUE(WritePrivateProfileStringA("Stocks", "Stock2", "10 x 10", file_.c_str()));  // new key in the section
  ASSERT_TRUE(WritePrivateProfileStringA("Units", "MM", nullptr, file_.c_str()));         // deletes a key
  ASSERT_TRUE(WritePrivateProfileStringA("New", "Key", "v", file_.c_str()));               // new section
  ASSERT_TRUE(WritePrivateProfileStringA("Empty", nullptr, nullptr, file_.c_str()));       // deletes a section
  ASSERT_TRUE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, file_.c_str()));       // flush
  // The expected text keeps the comments, the blank lines, the quotes of Stock0 and the spacing of
  // stock1, and uses CRLF line ends; Stock2 comes right after the last key of its section, and
  // Empty is gone together with its header.
  EXPECT_EQ(ReadText("p.ini"),
            "; label stocks of the demo printer\r\n[Stocks]\r\nCount=3\r\nStock0=\" 50 x 30 \"\r\n"
            "  stock1 =  100 x 150  \r\nStock2=10 x 10\r\n\r\n; units\r\n[Units]\r\n\r\n[New]\r\nKey=v\r\n");
  EXPECT_EQ(Get("Stocks", "stock2"), "10 x 10");
  // A write without a section name fails.
  EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", file_.c_str()));
  // nothing left behind but the file itself
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

TEST_F(Profiles, WideWritesCreateTheFileInTheAnsiCodePage) {
  // Code page 1251 is active only while the wide write turns the text into bytes; 1252 is back
  // before the file is read, so the bytes checked are the ones 1251 produced.
  PlatformSetACP(1251);
  const std::u16string f = Wide(Win("new.ini"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Lang", u"Name", u"\u0420\u0443\u0441", f.c_str()));
  PlatformSetACP(1252);
  EXPECT_EQ(ReadText("new.ini"), "[Lang]\r\nName=\xD0\xF3\xF1\r\n");
  // Unlike the user profile, a private profile's missing folder is not created; the call fails
  // with ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(WritePrivateProfileStringA("a", "b", "c", Win("nofolder\\x.ini").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Profiles, ConcurrentWritersLoseNothing) {
  auto keyName = [](int t, int i) {
    std::string k = "K";
    k += std::to_string(t);
    k += '_';
    k += std::to_string(i);
    return k;
  };
  std::vector<std::thread> threads;
  // Four threads each write 20 distinct keys into one section of the same file, and all 80 must be
  // readable afterwards, so no writer's rewrite of the file dropped another's key.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t, keyName] {
      for (int i = 0; i < 20; ++i) {
        const std::string key = keyName(t, i);
        WritePrivateProfileStringA("Many", key.c_str(), "1", file_.c_str());
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(Get("Many", keyName(t, i).c_str()), "1");
}

TEST_F(Profiles, UserProfileIsASetting) {
  const std::string path = Posix("cfg/thermalui/win.ini");
  // The user profile path is a setting that outlives this test, so it is reset to null at the end.
  PlatformSetUserProfilePath(path.c_str());
  char out[8];
  // The file does not exist yet, so the default "." comes back with length 1.
  EXPECT_EQ(GetProfileStringA("intl", "sDecimal", ".", out, sizeof out), 1u);
  EXPECT_STREQ(out, ".");
  ASSERT_TRUE(WriteProfileStringA("intl", "sDecimal", ","));  // makes the folders
  // After the write, section and key still match whatever their case.
  EXPECT_EQ(GetProfileStringA("Intl", "SDECIMAL", ".", out, sizeof out), 1u);
  EXPECT_STREQ(out, ",");
  // a profile name without a folder lives beside the user profile
  EXPECT_EQ(GetPrivateProfileStringA("intl", "sDecimal", "", out, sizeof out, "win.ini"), 1u);
  PlatformSetUserProfilePath(nullptr);
}
