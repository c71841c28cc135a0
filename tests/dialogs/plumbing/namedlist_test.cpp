// The files of the list dialogs: the name of the file written beside the data file, and the INI
// text written whole and read back by the database reader.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "database/readers/papers.h"
#include "database/store/datstore.h"
#include "dialogs/plumbing/namedlist.h"
#include "platform/core/temp_dir.h"

namespace {

TEST(NamedListSaveName, ExtensionGoesOnTheFilesOwnName) {
  struct Case {
    const char* data;
    const char* expected;  // null: refused
  } cases[] = {
      {"Z:\\printers\\X.DAT", "Z:\\printers\\X.PPR"},
      {"Z:\\labels.v2\\X.DAT", "Z:\\labels.v2\\X.PPR"},
      {"Z:\\labels.v2\\X.old.DAT", "Z:\\labels.v2\\X.old.PPR"},
      {"Z:\\labels.v2\\X", nullptr},  // the data file itself: never written
      {"X", nullptr},
  };
  for (const Case& c : cases) {
    CHAR out[MAX_PATH] = "junk";
    SetLastError(0);
    const BOOL ok = MakeSaveName(out, sizeof out, c.data, "PPR");
    if (c.expected == nullptr) {
      EXPECT_FALSE(ok) << c.data;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << c.data;
      EXPECT_STREQ(out, "") << c.data;
    } else {
      EXPECT_TRUE(ok) << c.data;
      EXPECT_STREQ(out, c.expected) << c.data;
    }
  }
  CHAR small[8];
  EXPECT_FALSE(MakeSaveName(small, sizeof small, "Z:\\printers\\X.DAT", "PPR"));
}

using NamedListFile = TempDirTest;

TEST_F(NamedListFile, WrittenWholeAndReadBackThroughTheReaderCache) {
  const std::string file = Win("X.PPR");
  const auto src = reinterpret_cast<DatSource>(file.c_str());
  WriteText("X.PPR", "[PAPER0]\r\nName=old\r\n");
  CHAR value[64];
  ReadDATText("PAPER0", "Name", value, sizeof value, src);  // now cached by this thread's reader
  ASSERT_STREQ(value, "old");

  const char* names[] = {"\"Big\" labels", "Label \"A\"", "  spaced", "\"", "plain"};
  IniText text;
  for (int i = 0; i < 5; ++i) {
    text.Section(("PAPER" + std::to_string(i)).c_str());
    text.Quoted("Name", names[i]);
    text.Long("ID", -i);
  }
  ASSERT_TRUE(text.Save(file.c_str())) << GetLastError();
  EXPECT_EQ(ReadText("X.PPR").rfind("[PAPER0]\r\nName=\"\"Big\" labels\"\r\nID=0\r\n\r\n[PAPER1]", 0), 0u);
  for (int i = 0; i < 5; ++i) {
    const std::string section = "PAPER" + std::to_string(i);
    ReadDATText(section.c_str(), "Name", value, sizeof value, src);
    EXPECT_STREQ(value, names[i]);
    EXPECT_EQ(ReadDATInt(section.c_str(), "ID", 99, src), -i);
  }
}

TEST_F(NamedListFile, AFailedWriteLeavesNoFileBehindAndSaysWhy) {
  IniText text;
  text.Section("PAPER0");
  text.String("Name", "new");
  // The rename fails after the temporary file was written whole: the old file stays.
  WriteText("X.PPR", "old");
  PlatformFailNextRename(EBUSY);
  SetLastError(0);
  EXPECT_FALSE(text.Save(Win("X.PPR").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(ReadText("X.PPR"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // no temporary file left
  ASSERT_TRUE(text.Save(Win("X.PPR").c_str()));  // the switch held for one write only
  EXPECT_EQ(ReadText("X.PPR"), "[PAPER0]\r\nName=new\r\n");

  // A folder in the way is refused before any file is made.
  std::filesystem::create_directory(Posix("Y.PPR"));
  SetLastError(0);
  EXPECT_FALSE(text.Save(Win("Y.PPR").c_str()));
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(Posix("Y.PPR")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);

  EXPECT_FALSE(text.Save(Win("missing/X.PPR").c_str()));
  EXPECT_FALSE(std::filesystem::exists(Posix("missing")));
}

}  // namespace
