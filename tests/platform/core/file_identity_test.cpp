// File times compared, the identity of a file behind two names, change notifications of a folder,
// and whole-file writes that a process killed in the middle of them leaves whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>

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
  // Only the handle opened by the symbolic link's name says so, as GetFileAttributes does.
  EXPECT_EQ(Info(Win("soft.mmf")).dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  EXPECT_EQ(GetFileAttributesA(Win("soft.mmf").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  for (const std::string& name : {Win("card.mmf"), Win("hard.mmf"), spelled}) {
    EXPECT_EQ(Info(name).dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) << name;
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

// A file opened for reading that no one may write while the handle lives reports what it was when
// opened; one that others may write reports what it is now, as does a handle that writes.
TEST_F(FileIdentity, AFileNoOneMayWriteKeepsItsInformation) {
  WriteText("papers.ppr", "[PAPER0]\n");
  const std::string name = Win("papers.ppr");
  HANDLE fixed = Open(name);
  HANDLE shared = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE writer = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(fixed, INVALID_HANDLE_VALUE);
  ASSERT_NE(shared, INVALID_HANDLE_VALUE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  WriteText("papers.ppr", "[PAPER0]\nID=1\n");  // written in place, as this platform does not refuse it
  const struct {
    HANDLE handle;
    DWORD size;
  } cases[] = {{fixed, 9}, {shared, 14}, {writer, 14}};
  for (const auto& c : cases) {
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(c.handle, &info));
    EXPECT_EQ(info.nFileSizeLow, c.size);
    EXPECT_EQ(GetFileSize(c.handle, nullptr), c.size);
    FILETIME write;
    ASSERT_TRUE(GetFileTime(c.handle, nullptr, nullptr, &write));
    EXPECT_EQ(CompareFileTime(&write, &info.ftLastWriteTime), 0);
    CloseHandle(c.handle);
  }
}

// Two contents of clearly different sizes and bytes: any mix of them, or a cut copy, is neither.
std::string Content(char fill, size_t size) { return std::string(size, fill) + "\nend\n"; }

TU_KILL_CHILD(WholeFileWriteKill, Child) {
  const std::string& target = argument;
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

// Each way a file in the folder can change signals the handle, which stays signalled until it is
// re-armed; a change in a sub-folder does not.
TEST_F(FileIdentity, AChangeInTheFolderSignalsItsHandleUntilReArmed) {
  WriteText("a.dat", "one");
  std::filesystem::create_directory(Posix("sub"));
  const DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
  HANDLE change = FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(Wide(Win("")).c_str()), FALSE, filter);
  ASSERT_NE(change, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  WriteText("sub/inner.dat", "x");
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a sub-folder is not watched";

  // A handle for names only hears of names taken, given or moved, not of what is written.
  HANDLE names = FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(Wide(Win("")).c_str()), FALSE,
                                              FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(names, INVALID_HANDLE_VALUE);
  const std::tuple<const char*, bool, std::function<void()>> changes[] = {
      {"written in place", false, [&] { WriteText("a.dat", "two"); }},
      {"times set", false, [&] { std::filesystem::last_write_time(Posix("a.dat"), std::filesystem::file_time_type::clock::now() - std::chrono::hours(1)); }},
      {"created", true, [&] { WriteText("b.dat", "new"); }},
      {"renamed over", true, [&] { ASSERT_EQ(std::rename(Posix("b.dat").c_str(), Posix("a.dat").c_str()), 0); }},
      {"removed", true, [&] { std::filesystem::remove(Posix("a.dat")); }},
  };
  for (const auto& [what, name, make] : changes) {
    make();
    EXPECT_EQ(WaitForSingleObject(names, 0), static_cast<DWORD>(name ? WAIT_OBJECT_0 : WAIT_TIMEOUT)) << what;
    EXPECT_TRUE(FindNextChangeNotification(names)) << what;
    EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << what;
    EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << what << ": still signalled";
    EXPECT_TRUE(FindNextChangeNotification(change)) << what;
    EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << what << ": re-armed";
  }

  // A second handle of the folder, and one of the sub-folder: each is signalled on its own, the
  // first stays when the second is closed, and the process holds one notification instance for all.
  const auto instances = [] {
    int n = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      n += std::filesystem::read_symlink(fd.path(), ec).string() == "anon_inode:inotify";
    }
    return n;
  };
  HANDLE second = FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(Wide(Win("")).c_str()), FALSE, filter);
  HANDLE inner = FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(Wide(Win("sub")).c_str()), FALSE, filter);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  ASSERT_NE(inner, INVALID_HANDLE_VALUE);
  EXPECT_EQ(instances(), 1);
  WriteText("sub/inner.dat", "y");
  EXPECT_EQ(WaitForSingleObject(inner, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  WriteText("c.dat", "z");
  EXPECT_EQ(WaitForSingleObject(second, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_TRUE(FindNextChangeNotification(second));
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "re-arming one leaves the other";

  // Several handles in one wait: the first signalled one is told; all of them only once all are.
  EXPECT_TRUE(FindNextChangeNotification(change));
  EXPECT_TRUE(FindNextChangeNotification(inner));
  const HANDLE all[] = {change, inner, second};
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  WriteText("sub/inner.dat", "yy");
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  WriteText("c.dat", "zzz");
  EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 20), static_cast<DWORD>(WAIT_OBJECT_0));
  const HANDLE bad[] = {change, reinterpret_cast<HANDLE>(ULONG_PTR{0x7777})};  // not a handle of ours
  for (const auto& [count, handles] : {std::pair<DWORD, const HANDLE*>{0, all}, {2, bad}, {1, nullptr},
                                       {MAXIMUM_WAIT_OBJECTS + 1, all}}) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(count, handles, FALSE, 0), WAIT_FAILED) << count;
    EXPECT_NE(GetLastError(), 0u) << count;
  }
  EXPECT_TRUE(FindCloseChangeNotification(second));
  EXPECT_TRUE(FindCloseChangeNotification(inner));
  EXPECT_TRUE(FindCloseChangeNotification(names));
  EXPECT_TRUE(FindNextChangeNotification(change));
  WriteText("c.dat", "zz");
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "the folder is still watched";
  EXPECT_EQ(WaitForSingleObject(change, 1000), static_cast<DWORD>(WAIT_OBJECT_0));

  // The folder itself removed: signalled for good, and re-arming fails.
  std::filesystem::remove_all(Posix("sub"));
  ASSERT_TRUE(FindNextChangeNotification(change));
  const std::string moved = dir_ + "-moved";
  ASSERT_EQ(std::rename(dir_.c_str(), moved.c_str()), 0);
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_FALSE(FindNextChangeNotification(change));
  EXPECT_EQ(WaitForSingleObject(change, 0), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_EQ(std::rename(moved.c_str(), dir_.c_str()), 0);
  EXPECT_TRUE(FindCloseChangeNotification(change));
  EXPECT_EQ(WaitForSingleObject(change, 0), WAIT_FAILED) << "a closed handle";
}

// A thread's own watch tells which of its folders changed: a change in one leaves the other as it
// was; a name changed on the way to a folder, or a folder the thread does not watch, counts as a
// change. Other programs change names in the folders on the way (the temporary folder) at any
// time, which counts for both folders: the quiet parts are tried a few times.
TEST_F(FileIdentity, AThreadsWatchTellsWhichFolderChanged) {
  for (const char* sub : {"a", "b", "b/deep"}) std::filesystem::create_directory(Posix(sub));
  const std::u16string a = Wide(Win("a")), deep = Wide(Win("b\\deep")), unwatched = Wide(Win("b"));
  const auto watch = [](const std::u16string& folder) {
    return PlatformWatchFolderOnThread(reinterpret_cast<LPCWSTR>(folder.c_str())) != PLATFORM_WATCH_NONE;
  };
  const auto changedSince = [](const std::u16string& folder, ULONGLONG since) {
    return PlatformThreadFolderChangedSince(reinterpret_cast<LPCWSTR>(folder.c_str()), since) != FALSE;
  };
  bool quiet = false;
  for (int attempt = 0; attempt < 20 && !quiet; ++attempt) {
    ASSERT_TRUE(watch(a) && watch(deep));
    const ULONGLONG start = PlatformThreadChanges();
    EXPECT_TRUE(changedSince(unwatched, start)) << "watched for names only";
    WriteText("b/deep/x" + std::to_string(attempt), "one");
    const ULONGLONG written = PlatformThreadChanges();
    EXPECT_GT(written, start);
    EXPECT_TRUE(changedSince(deep, start));
    // A name changed on the way to deep: its path may name another folder now.
    std::filesystem::create_directory(Posix("b/other" + std::to_string(attempt)));
    const ULONGLONG renamed = PlatformThreadChanges();
    EXPECT_TRUE(changedSince(deep, written));
    ASSERT_TRUE(watch(deep));
    quiet = !changedSince(a, start) && !changedSince(deep, renamed);
  }
  EXPECT_TRUE(quiet) << "a change in one folder counted for another";
}

TEST_F(FileIdentity, ChangeNotificationsRefuseWhatTheyCannotWatch) {
  WriteText("a.dat", "one");
  const struct {
    std::string folder;
    BOOL subtree;
    DWORD filter, error;
  } cases[] = {
      {Win(""), TRUE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_NOT_SUPPORTED},
      {Win(""), FALSE, 0, ERROR_INVALID_PARAMETER},
      {Win(""), FALSE, 0x100000, ERROR_INVALID_PARAMETER},
      {Win("missing"), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_PATH_NOT_FOUND},
      {Win("a.dat"), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_DIRECTORY},
      // /proc reports none of its changes to a watch
      {"Z:\\proc\\self", FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(Wide(c.folder).c_str()), c.subtree, c.filter),
              INVALID_HANDLE_VALUE)
        << c.folder;
    EXPECT_EQ(GetLastError(), c.error) << c.folder;
  }
  HANDLE file = Open(Win("a.dat"));
  EXPECT_EQ(WaitForSingleObject(file, 0), WAIT_FAILED) << "a file is not waitable here";
  CloseHandle(file);
}

// A symbolic link says so in its attributes; its target's attributes come with it.
TEST_F(FileIdentity, ALinkIsAReparsePoint) {
  WriteText("a.dat", "one");
  ASSERT_EQ(::symlink(Posix("a.dat").c_str(), Posix("link.dat").c_str()), 0);
  EXPECT_EQ(GetFileAttributesA(Win("a.dat").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(Win("link.dat").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT));
  ASSERT_EQ(::chmod(Posix("a.dat").c_str(), 0444), 0);
  EXPECT_EQ(GetFileAttributesA(Win("link.dat").c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY));
}

}  // namespace
