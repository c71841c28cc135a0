/*
 * Checks conversion between Windows paths and host paths. Z: and rooted paths without a drive map
 * onto the host root, other letters map only onto roots set with PlatformSetDriveRoot, and
 * relative paths stay relative. A result too long for its buffer is refused, not cut.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core.h"

TEST(Paths, WindowsToPosix) {
  // The trailing slash of the root is dropped, so "D:" gives "/srv/data".
  ASSERT_TRUE(PlatformSetDriveRoot('d', "/srv/data/"));
  struct Case {
    const char* win;
    const char* posix;
  } cases[] = {
      {"Z:\\home\\me\\demo.dat", "/home/me/demo.dat"},
      {"z:\\", "/"},
      {"Z:", "/"},
      {"\\etc\\x.ini", "/etc/x.ini"},           // rooted without a drive: drive Z:
      {"D:\\labels\\a.ppr", "/srv/data/labels/a.ppr"},
      {"D:", "/srv/data"},
      {"sub\\file.txt", "sub/file.txt"},        // relative stays relative
      {"/already/posix", "/already/posix"},
  };
  for (const Case& c : cases) {
    char out[64];
    ASSERT_TRUE(PlatformPathToPosix(c.win, out, sizeof out)) << c.win;
    EXPECT_STREQ(out, c.posix) << c.win;
  }
  char out[64];
  SetLastError(0);
  EXPECT_FALSE(PlatformPathToPosix("C:\\Windows", out, sizeof out));  // no root for C:
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(PlatformPathToPosix("\\\\server\\share\\x", out, sizeof out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
  // Only letters name drives, and roots must be absolute.
  EXPECT_FALSE(PlatformSetDriveRoot('1', "/x"));
  EXPECT_FALSE(PlatformSetDriveRoot('d', "relative"));
  ASSERT_TRUE(PlatformSetDriveRoot('d', nullptr));
  EXPECT_FALSE(PlatformPathToPosix("D:\\labels", out, sizeof out));
}

TEST(Paths, PosixToWindows) {
  char out[64];
  ASSERT_TRUE(PlatformPathFromPosix("/home/me/x.dat", out, sizeof out));
  EXPECT_STREQ(out, "Z:\\home\\me\\x.dat");
  ASSERT_TRUE(PlatformPathFromPosix("/", out, sizeof out));
  EXPECT_STREQ(out, "Z:\\");
  ASSERT_TRUE(PlatformPathFromPosix("rel/a", out, sizeof out));
  EXPECT_STREQ(out, "rel\\a");
}

TEST(Paths, TooLongIsRefusedNotCut) {
  char out[12];
  std::fill(std::begin(out), std::end(out), '#');
  SetLastError(0);
  // "/abcdefghijk" is 12 characters, plus the terminator makes 13, one more than out holds.
  EXPECT_FALSE(PlatformPathToPosix("Z:\\abcdefghijk", out, sizeof out));  // needs 13 with the terminator
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
  // The refused call left the buffer untouched.
  EXPECT_EQ(out[0], '#');
  EXPECT_TRUE(PlatformPathToPosix("Z:\\abcdefghij", out, sizeof out));  // exactly fits
  EXPECT_STREQ(out, "/abcdefghij");
  // "Z:\abcdefghij" plus its terminator needs 14 bytes, and out has 12.
  EXPECT_FALSE(PlatformPathFromPosix("/abcdefghij", out, sizeof out));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}
