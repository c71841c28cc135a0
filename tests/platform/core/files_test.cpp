/*
 * Exercises the emulated file calls against a temporary folder that each test starts from. Tests
 * create files through the fixture's WriteText, then make the call under test: CreateFileA,
 * CopyFileA, a find or mapping call, or PlatformWriteFileWhole. Each then checks the return value,
 * GetLastError and what is on disk. Win gives the path the emulated calls take, and Posix gives
 * the host path used for direct checks with stat, chmod and std::filesystem. GetLastError is read
 * right after each call, so any call inserted between the two may change the code that is seen.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

// Fixture over the temporary folder that adds a shorthand for opening a file by its name in that
// folder.
class Files : public TempDirTest {
 protected:
  // Passes share mode 0, no security attributes and normal attributes, so callers choose only
  // access and disposition. It returns INVALID_HANDLE_VALUE on failure, as CreateFileA does.
  HANDLE Open(const std::string& name, DWORD access, DWORD disposition) {
    return CreateFileA(Win(name).c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
};

}  // namespace

// Runs each of the five dispositions once with the file absent and once with it present holding
// "old". Each case checks whether it opens, the error left behind and the content afterwards.
TEST_F(Files, DispositionsAndTheirErrors) {
  constexpr DWORD RW = GENERIC_READ | GENERIC_WRITE;
  struct Case {
    bool exists;
    DWORD disposition;
    bool opens;
    // Cases expecting 0 show that the call cleared the seeded code, not merely left it alone.
    DWORD error;  // last error after the call
    // "-" means no file exists afterwards; "" means an empty file.
    std::string after;  // content afterwards
  } cases[] = {
      {false, CREATE_NEW, true, 0, ""},
      {true, CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
      {false, CREATE_ALWAYS, true, 0, ""},
      {true, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
      {false, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {true, OPEN_EXISTING, true, 0, "old"},
      {false, OPEN_ALWAYS, true, 0, ""},
      {true, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
      {false, TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, "-"},
      {true, TRUNCATE_EXISTING, true, 0, ""},
  };
  // Each case gets its own file, f0 to f9, so a file created by one case is never the "existing"
  // file of the next.
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = std::string("f") + std::to_string(i++);
    if (c.exists) WriteText(name, "old");
    // Seeds a code that no call sets, so a success that leaves the old code fails the check
    // against 0.
    SetLastError(12345);
    HANDLE h = Open(name, RW, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << name;
    EXPECT_EQ(GetLastError(), c.error) << name;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    // Reads back through the host path only when the file exists, and otherwise compares "-".
    EXPECT_EQ(std::filesystem::exists(Posix(name)) ? ReadText(name) : "-", c.after) << name;
  }
  // A missing folder in the path gives ERROR_PATH_NOT_FOUND, where a missing file alone gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(Open("nofolder\\x", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));  // asked twice, same answer
  // Asking for attributes through the same missing folder reports the same code as opening.
  EXPECT_EQ(GetFileAttributesA(Win("nofolder\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // A code set after a failed open is the one reported, not the open's.
  EXPECT_EQ(Open("nofolder\\x", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // A code set by the caller after a failure replaces the failure's code.
  SetLastError(ERROR_MORE_DATA);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MORE_DATA));
  EXPECT_EQ(Open("missing", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // f0 was made empty by CREATE_NEW in the table above, so the refusal comes from the access, not
  // from a missing file.
  EXPECT_EQ(Open("f0", GENERIC_READ, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);  // needs write access
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // An empty name yields the temporary folder itself, which a plain open refuses.
  EXPECT_EQ(CreateFileA(Win("").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));  // a folder
}

// Makes a file read-only with chmod and checks that it reads back as FILE_ATTRIBUTE_READONLY
// alone. Writing, replacing by copy and deleting must all be refused with ERROR_ACCESS_DENIED.
// After write permission returns, the file reads back as FILE_ATTRIBUTE_NORMAL and can be deleted.
TEST_F(Files, ReadOnlyFilesRefuseWritingAndDeleting) {
  WriteText("ro", "x");
  chmod(Posix("ro").c_str(), 0444);
  EXPECT_EQ(GetFileAttributesA(Win("ro").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // refused whatever the rights of the process (tests may run as root)
  for (DWORD disposition : {OPEN_EXISTING, TRUNCATE_EXISTING, CREATE_ALWAYS}) {
    EXPECT_EQ(Open("ro", GENERIC_WRITE, disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  WriteText("w", "y");
  EXPECT_FALSE(CopyFileA(Win("w").c_str(), Win("ro").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadText("ro"), "x");
  EXPECT_FALSE(DeleteFileA(Win("ro").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // Restoring the owner write bit is enough for the attributes to drop FILE_ATTRIBUTE_READONLY.
  chmod(Posix("ro").c_str(), 0644);
  EXPECT_EQ(GetFileAttributesA(Win("ro").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  // The temporary folder itself reports exactly FILE_ATTRIBUTE_DIRECTORY.
  EXPECT_EQ(GetFileAttributesW(Wide(Win("")).c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(DeleteFileW(Wide(Win("ro")).c_str()));
  // A second delete of the same name finds nothing, so it reports ERROR_FILE_NOT_FOUND rather than
  // access denied.
  EXPECT_FALSE(DeleteFileA(Win("ro").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetFileAttributesA(Win("ro").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Walks one handle through write, size, seek, read, truncate and time. The pointer moves from 11
// to 6, reading moves it to the end, and moving back 6 from the end gives 5. SetEndOfFile then
// cuts the file at 5, leaving "hello".
TEST_F(Files, ReadWriteSeekSizeTruncateAndTime) {
  HANDLE h = Open("data", GENERIC_READ | GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Seeded with 99 so the check shows the high half of the size is written as 0.
  DWORD high = 99;
  EXPECT_EQ(GetFileSize(h, &high), 11u);
  EXPECT_EQ(high, 0u);
  // SetFilePointer returns the new position counted from the start.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 5u);  // stops at the end of the file
  EXPECT_STREQ(buf, "world");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  // Reading at the end of the file succeeds with 0 bytes rather than failing.
  EXPECT_EQ(n, 0u);
  // From the end of the 11-byte file, -6 lands at 11 - 6 = 5.
  EXPECT_EQ(SetFilePointer(h, -6, nullptr, FILE_END), 5u);
  // 5 - 100 would be before the start, so the move is refused.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 5u);  // unchanged by the refused move
  // Truncates at the current pointer, 5.
  EXPECT_TRUE(SetEndOfFile(h));
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 5u);

  struct stat st;
  ASSERT_EQ(stat(Posix("data").c_str(), &st), 0);
  FILETIME ft;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &ft));
  // FILETIME splits one 64-bit count into two 32-bit halves; high << 32 | low rejoins them.
  const uint64_t t = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // The count is in 100-nanosecond units plus a fixed offset. For example, 3 s and 250 ns gives 3
  // * 10000000 + 250 / 100 = 30000002 units above the offset, with the sub-unit remainder dropped.
  EXPECT_EQ(t, 116444736000000000ULL + static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000ULL +
                   static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(ReadText("data"), "hello");
}

// Checks that handles are validated: an invalid handle and a closed handle are refused, and so is
// using a handle for something it was not opened for.
TEST_F(Files, HandlesAreCheckedForKindAndAccess) {
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  WriteText("r", "abc");
  HANDLE h = Open("r", GENERIC_READ, OPEN_EXISTING);
  DWORD n;
  // The handle was opened for reading only, so writing is refused.
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(FindClose(h));  // not a find handle
  EXPECT_TRUE(CloseHandle(h));
  // Closing twice fails, and a closed handle is then refused by other calls with
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// Checks that a copy keeps content and modification time, and that the fail-if-exists flag is
// honoured. It also checks that failed copies create nothing.
TEST_F(Files, CopyKeepsContentTimeAndHonoursFailIfExists) {
  WriteText("src", "payload");
  // Sets both access and modification time to 1000000000 s so the copy's time can be compared
  // exactly.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, Posix("src").c_str(), times, 0);
  // With fail-if-exists TRUE the copy still succeeds while dst does not exist yet.
  ASSERT_TRUE(CopyFileA(Win("src").c_str(), Win("dst").c_str(), TRUE));
  EXPECT_EQ(ReadText("dst"), "payload");
  struct stat st;
  stat(Posix("dst").c_str(), &st);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  WriteText("src", "second");
  EXPECT_FALSE(CopyFileA(Win("src").c_str(), Win("dst").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  EXPECT_EQ(ReadText("dst"), "payload");
  // With the flag FALSE the existing dst is overwritten.
  EXPECT_TRUE(CopyFileW(Wide(Win("src")).c_str(), Wide(Win("dst")).c_str(), FALSE));
  EXPECT_EQ(ReadText("dst"), "second");
  // A missing source fails without creating dst2, so only src and dst remain.
  EXPECT_FALSE(CopyFileA(Win("missing").c_str(), Win("dst2").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // nothing left behind but the two files
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// Checks PlatformWriteFileWhole: a successful write replaces the content and keeps the old
// permission bits. A refused write leaves the target as it was and leaves no temporary file.
TEST_F(Files, WholeFileWriteReplacesOrKeepsTheOldFile) {
  WriteText("papers.ppr", "old");
  chmod(Posix("papers.ppr").c_str(), 0640);
  ASSERT_TRUE(PlatformWriteFileWholeA(Win("papers.ppr").c_str(), "new text", 8));
  EXPECT_EQ(ReadText("papers.ppr"), "new text");
  struct stat st;
  stat(Posix("papers.ppr").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // permissions carried over
  // A zero-length write through the wide variant creates an empty file.
  ASSERT_TRUE(PlatformWriteFileWholeW(Wide(Win("fresh.bar")).c_str(), "", 0));
  EXPECT_EQ(ReadText("fresh.bar"), "");
  // a read-only target, a missing folder and a folder in the way all keep what was there
  chmod(Posix("papers.ppr").c_str(), 0440);
  EXPECT_FALSE(PlatformWriteFileWholeA(Win("papers.ppr").c_str(), "x", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadText("papers.ppr"), "new text");
  // A target inside a missing folder gives ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(PlatformWriteFileWholeA(Win("nowhere/a.ppr").c_str(), "x", 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // An empty name is the temporary folder itself, which cannot be written over.
  EXPECT_FALSE(PlatformWriteFileWholeA(Win("").c_str(), "x", 1));
  // Null data with a non-zero length is refused before any file is touched.
  EXPECT_FALSE(PlatformWriteFileWholeA(Win("fresh.bar").c_str(), nullptr, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  chmod(Posix("papers.ppr").c_str(), 0640);
  // no temporary file is left behind
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// The temporary files of saves that were killed (no writer holds their lock any more) go with the
// next save of the same target, whatever process made them; those of other targets, and one whose
// writer is still at work (its lock is held), stay. A rename that fails keeps the old file and
// leaves no temporary file.
TEST_F(Files, WholeFileWriteRemovesStaleTemporaryFilesAndSurvivesAFailedRename) {
  // Sets up one target, four leftover temporary files of it (with and without a process id,
  // including this process's own), one of another target, and one locked as if its writer were
  // still running.
  WriteText("papers.ppr", "old");
  const std::string pid = std::to_string(getpid());
  for (const std::string& stale : std::vector<std::string>{"papers.ppr.tu-0123456789abcdef", "papers.ppr.tu" + pid + "-0",
                                                           "papers.ppr.tu" + pid + "-1", "papers.ppr.tu999999-7"})
    WriteText(stale, "half");
  WriteText("other.ppr.tu-0123456789abcdef", "someone else's");
  WriteText("papers.ppr.tu-live", "at work");
  const int live = ::open(Posix("papers.ppr.tu-live").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  // One save must remove the four unlocked leftovers of papers.ppr, but not the locked one or
  // other.ppr's.
  ASSERT_TRUE(PlatformWriteFileWholeA(Win("papers.ppr").c_str(), "new", 3));
  EXPECT_EQ(ReadText("papers.ppr"), "new");
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"other.ppr.tu-0123456789abcdef", "papers.ppr", "papers.ppr.tu-live"}));
  ::close(live);

  // The lock on the live file was released by close, so the first of these saves removes it. From
  // then on only papers.ppr and other.ppr remain.
  for (const int error : {EBUSY, EXDEV, ENOSPC}) {
    SCOPED_TRACE(error);
    // Makes the next rename fail with the given errno, so the save fails after its temporary file
    // is written.
    PlatformFailNextRename(error);
    EXPECT_FALSE(PlatformWriteFileWholeW(Wide(Win("papers.ppr")).c_str(), "newer", 5));
    // Only a non-zero code is required; which code each errno maps to is not checked here.
    EXPECT_NE(GetLastError(), 0u);
    EXPECT_EQ(ReadText("papers.ppr"), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);  // the live one has gone
  }
  // A copy goes through the same write.
  PlatformFailNextRename(EBUSY);
  // The failed rename also makes the copy fail, leaving neither copy.ppr nor a temporary file.
  EXPECT_FALSE(CopyFileA(Win("papers.ppr").c_str(), Win("copy.ppr").c_str(), FALSE));
  EXPECT_FALSE(std::filesystem::exists(Posix("copy.ppr")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 2);
}

// Checks that * and ? masks match names without regard to case and include folders. Searches that
// match nothing, and searches in a missing folder, fail with different codes.
TEST_F(Files, FindFirstNextWithWildcardsIgnoresCase) {
  for (const char* n : {"LABEL1.MMF", "label2.mmf", "Card.Mmf", "notes.txt", "a.mm"}) WriteText(n, "1234");
  std::filesystem::create_directory(Posix("Sub.MMF"));
  // Collects every name a mask finds. It returns an empty set when FindFirstFileA fails, and
  // checks that the search ended with ERROR_NO_MORE_FILES.
  auto list = [&](const std::string& mask) {
    std::set<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(Win(mask).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.insert(fd.cFileName);
    while (FindNextFileA(h, &fd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    return names;
  };
  // Sub.MMF is a folder and is listed too; a.mm and notes.txt are not matched.
  EXPECT_EQ(list("*.mmf"), (std::set<std::string>{"Card.Mmf", "LABEL1.MMF", "Sub.MMF", "label2.mmf"}));
  EXPECT_EQ(list("label?.MMF"), (std::set<std::string>{"LABEL1.MMF", "label2.mmf"}));
  // The five files plus Sub.MMF, ".", and "..": 5 + 1 + 2 = 8.
  EXPECT_EQ(list("*.*").size(), 8u);  // with "." and ".."
  EXPECT_EQ(list("NOTES.TXT"), (std::set<std::string>{"notes.txt"}));
  EXPECT_TRUE(list("*.xyz").empty());
  WIN32_FIND_DATAA fd;
  EXPECT_EQ(FindFirstFileA(Win("*.xyz").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirstFileA(Win("nodir\\*").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

  WIN32_FIND_DATAW fw;
  // A lowercase mask finds the name with its stored case, along with its size (4 bytes of "1234")
  // and attributes.
  HANDLE h = FindFirstFileW(Wide(Win("card.*")).c_str(), &fw);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(std::u16string(fw.cFileName), u"Card.Mmf");
  EXPECT_EQ(fw.nFileSizeLow, 4u);
  EXPECT_EQ(fw.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(CloseHandle(h));  // CloseHandle also ends a search
}

// Both the mapping and the file handle are closed before the view is used. The view must stay
// readable and writable, and its change must reach the file after unmapping.
TEST_F(Files, MappingOutlivesItsHandles) {
  WriteText("m", "mapped text");
  HANDLE f = Open("m", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  HANDLE map = CreateFileMappingW(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 1, 0), nullptr);  // not on the allocation granularity
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MAPPED_ALIGNMENT));
  // Offset 0 with length 0 maps the whole 11-byte file.
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE | FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(CloseHandle(map));
  EXPECT_TRUE(CloseHandle(f));
  EXPECT_EQ(std::string(view, 11), "mapped text");
  view[0] = 'M';
  EXPECT_TRUE(UnmapViewOfFile(view));
  // Unmapping an address that is no longer a view fails with ERROR_INVALID_ADDRESS.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_EQ(ReadText("m"), "Mapped text");
}

// Checks the refusals when creating mappings and views: an empty file, a mapping with more rights
// than the handle, a view with more rights than the mapping, and a view past the mapping's end.
TEST_F(Files, MappingRefusals) {
  WriteText("empty", "");
  WriteText("m", "abc");
  HANDLE e = Open("empty", GENERIC_READ, OPEN_EXISTING);
  EXPECT_EQ(CreateFileMappingW(e, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);  // an empty file
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_INVALID));
  CloseHandle(e);
  HANDLE r = Open("m", GENERIC_READ, OPEN_EXISTING);
  EXPECT_EQ(CreateFileMappingW(r, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);  // read-only file
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The read-only handle does allow a read-only mapping.
  HANDLE map = CreateFileMappingW(r, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  // A write view of a read-only mapping is refused.
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 4), nullptr);  // past the end of the mapping
  // Exactly the file's 3 bytes can be mapped.
  const void* v = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 3);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::memcmp(v, "abc", 3), 0);
  UnmapViewOfFile(v);
  CloseHandle(map);
  CloseHandle(r);
}

// With no file, the mapping is 4096 bytes of memory, and two views of it see each other's writes.
TEST_F(Files, MemoryMappingWithoutAFileIsSharedBetweenViews) {
  HANDLE map = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, nullptr);
  ASSERT_NE(map, nullptr);
  auto* a = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
  auto* b = static_cast<char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  // Written through the write view a, then read through the read view b.
  std::strcpy(a, "shared");
  EXPECT_STREQ(b, "shared");
  UnmapViewOfFile(a);
  UnmapViewOfFile(b);
  CloseHandle(map);
}

// Only regular files are opened or copied: a named pipe (held open here at both ends, so that an
// open of it would not block but succeed), a device or a folder is refused at once with
// ERROR_ACCESS_DENIED, for reading and for writing.
TEST_F(Files, OnlyRegularFilesAreOpened) {
  // The pipe is held open for reading and writing by this process, so an open of it would return
  // at once instead of waiting.
  ASSERT_EQ(::mkfifo(Posix("pipe").c_str(), 0600), 0);
  const int held = ::open(Posix("pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  std::filesystem::create_directories(Posix("folder"));
  WriteText("plain", "x");
  const struct {
    std::string name;  // a Windows path
    bool opens;
  } cases[] = {{Win("pipe"), false}, {"Z:\\dev\\null", false}, {Win("folder"), false}, {Win("plain"), true}};
  for (const auto& c : cases) {
    // Each case is tried for reading and for writing; both must agree with `opens`.
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
      // FILE_SHARE_READ differs from the fixture's Open, which passes share mode 0.
      HANDLE h = CreateFileA(c.name.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
      EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name;
      if (h != INVALID_HANDLE_VALUE) {
        // what was opened reads and writes as it always did: no longer non-blocking
        DWORD done = 0;
        char byte = 'x';
        // One byte read or written proves the handle does real input or output.
        EXPECT_TRUE(access == GENERIC_READ ? ReadFile(h, &byte, 1, &done, nullptr)
                                           : WriteFile(h, &byte, 1, &done, nullptr));
        CloseHandle(h);
      } else {
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.name;
      }
    }
  }
  EXPECT_FALSE(CopyFileA(Win("pipe").c_str(), Win("copy").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(std::filesystem::exists(Posix("copy")));
  ::close(held);
}
