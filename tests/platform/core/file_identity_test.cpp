// File times compared, the identity of a file behind two names, and whole-file writes that a
// process killed in the middle of them leaves whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/kill_loop.h"
#include "temp_dir.h"

namespace {

class FileIdentity : public TempDirTest {
 protected:
  HANDLE Open(const std::string& win) {
    return CreateFileA(win.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  BY_HANDLE_FILE_INFORMATION Info(const std::string& win) {
    BY_HANDLE_FILE_INFORMATION info{};
    HANDLE h = Open(win);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << win;
    EXPECT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    return info;
  }
};

TEST_F(FileIdentity, CompareFileTimeOrdersBothHalves) {
  const FILETIME early{5, 1}, late{4, 2}, lateToo{4, 2}, later{6, 2};
  EXPECT_EQ(CompareFileTime(&early, &late), -1);
  EXPECT_EQ(CompareFileTime(&late, &early), 1);
  EXPECT_EQ(CompareFileTime(&late, &lateToo), 0);
  EXPECT_EQ(CompareFileTime(&late, &later), -1);  // same high part: the low part decides
}

TEST_F(FileIdentity, TwoNamesOfOneFileShareTheirIdentity) {
  WriteText("card.mmf", "[CARD]\n");
  WriteText("other.mmf", "[CARD]\n");
  ASSERT_EQ(::link(Posix("card.mmf").c_str(), Posix("hard.mmf").c_str()), 0);
  ASSERT_EQ(::symlink(Posix("card.mmf").c_str(), Posix("soft.mmf").c_str()), 0);
  const BY_HANDLE_FILE_INFORMATION card = Info(Win("card.mmf"));
  // A second spelling of the path (forward slashes, a "." step) and both kinds of link.
  std::string spelled = "Z:" + dir_ + "/./card.mmf";
  for (const std::string& name : {spelled, Win("hard.mmf"), Win("soft.mmf")}) {
    const BY_HANDLE_FILE_INFORMATION same = Info(name);
    EXPECT_EQ(same.dwVolumeSerialNumber, card.dwVolumeSerialNumber) << name;
    EXPECT_EQ(same.nFileIndexHigh, card.nFileIndexHigh) << name;
    EXPECT_EQ(same.nFileIndexLow, card.nFileIndexLow) << name;
  }
  BY_HANDLE_FILE_INFORMATION other = Info(Win("other.mmf"));
  EXPECT_FALSE(other.nFileIndexLow == card.nFileIndexLow && other.nFileIndexHigh == card.nFileIndexHigh);
  EXPECT_EQ(card.nNumberOfLinks, 2u);
  EXPECT_EQ(card.nFileSizeLow, 7u);
  FILETIME write;
  HANDLE h = Open(Win("card.mmf"));
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
  EXPECT_EQ(CompareFileTime(&write, &card.ftLastWriteTime), 0);
  EXPECT_FALSE(GetFileInformationByHandle(h, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  CloseHandle(h);
  EXPECT_FALSE(GetFileInformationByHandle(INVALID_HANDLE_VALUE, &other));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Two contents of clearly different sizes and bytes: any mix of them, or a cut copy, is neither.
std::string Content(char fill, size_t size) { return std::string(size, fill) + "\nend\n"; }

TEST(WholeFileWriteKill, Child) {
  std::string target;
  if (!tu::test::IsKillChild(&target)) GTEST_SKIP() << "started by WholeFileWriteKill.Parent";
  const std::string a = Content('a', 300000), b = Content('b', 170000);
  tu::test::KillChildReady();
  for (unsigned n = 0;; ++n) {
    const std::string& text = n % 2 ? a : b;
    PlatformWriteFileWholeA(target.c_str(), text.data(), static_cast<DWORD>(text.size()));
  }
}

TEST_F(FileIdentity, WholeFileWriteKilledAnywhereLeavesAWholeFile) {
  const std::string a = Content('a', 300000), b = Content('b', 170000);
  WriteText("papers.ppr", a);
  const int killed = tu::test::KillDuringWrites("WholeFileWriteKill.Child", Win("papers.ppr"), 25, [&](int round) {
    const std::string now = ReadText("papers.ppr");
    EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
  });
  EXPECT_EQ(killed, 25);
}

}  // namespace
