// Files, directory search and file mapping over POSIX descriptors, directory streams and mmap.
// Handles are kept in one table, so a stale or foreign handle is refused with
// ERROR_INVALID_HANDLE, and a handle closed by one thread while another uses it stays valid until
// that use ends. Share modes are not enforced: Linux has no mandatory file locks.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core_internal.h"
#include "platform/debug.h"

namespace {

using tu::core::ErrnoToWin;

struct Object {
  virtual ~Object() = default;
};

struct FileObject : Object {
  int fd = -1;
  bool canRead = false, canWrite = false;
  bool throughLink = false;  // opened by a name that is a symbolic link
  // Opened for reading without letting anyone write: the file keeps the size and times it had
  // when opened for as long as the handle lives, so they are taken then, once.
  bool fixed = false;
  struct stat atOpen = {};
  ~FileObject() override {
    if (fd >= 0) ::close(fd);
  }
};

// The file's information as the handle reports it: what it was when opened for a file no one may
// write, else what it is now. False with errno set when it cannot be had.
bool StatOf(const FileObject& f, struct stat* st) {
  if (f.fixed) {
    *st = f.atOpen;
    return true;
  }
  return ::fstat(f.fd, st) == 0;
}

struct MappingObject : Object {
  int fd = -1;  // the file, or anonymous memory for a mapping without one
  uint64_t size = 0;
  bool writable = false;
  ~MappingObject() override {
    if (fd >= 0) ::close(fd);
  }
};

// Change handles. One inotify instance serves every change handle of the process (a user may have
// few instances, 128 by default, against many watches); each handle holds a watch of its folder.
// Handles of one folder share the instance's one watch of it, whose mask is the union of theirs,
// so a handle may be signalled by a change only another handle's filter asks for.
struct ChangeObject;
struct ChangeHub {
  std::mutex mutex;
  int fd = -1;  // the instance, made on first use; -1 when none can be had
  std::unordered_map<int, std::vector<ChangeObject*>> watchers;  // by watch descriptor
};

ChangeHub& Hub() {
  static auto* hub = new ChangeHub;  // lives as long as the process
  return *hub;
}

// `signalled` from a reported change until re-armed; `gone` once the folder's watch ended (the
// folder was removed or moved away): the handle is then signalled for good. Both under the hub's
// lock.
struct ChangeObject : Object {
  int watch = -1;
  uint32_t mask = 0;  // the events its filter asks for (others of the same folder's watch are not its)
  bool signalled = false;
  bool gone = false;
  ~ChangeObject() override {
    ChangeHub& hub = Hub();
    std::lock_guard lock(hub.mutex);
    const auto it = hub.watchers.find(watch);
    if (it == hub.watchers.end()) return;
    std::erase(it->second, this);
    if (it->second.empty()) {
      ::inotify_rm_watch(hub.fd, watch);
      hub.watchers.erase(it);
    }
  }
};

// Takes every event the instance holds and signals the handles they concern (hub locked).
void TakeChanges(ChangeHub& hub) {
  alignas(struct inotify_event) char events[4096];
  for (;;) {
    const ssize_t n = ::read(hub.fd, events, sizeof events);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more (EAGAIN)
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {  // events were lost: every handle may have missed one
        for (auto& [watch, handles] : hub.watchers)
          for (ChangeObject* handle : handles) handle->signalled = true;
        continue;
      }
      const auto it = hub.watchers.find(event->wd);
      if (it == hub.watchers.end()) continue;
      const bool ended = (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0;
      for (ChangeObject* handle : it->second) {
        handle->signalled = handle->signalled || ended || (event->mask & handle->mask) != 0;
        handle->gone = handle->gone || ended;
      }
      if (event->mask & IN_IGNORED) {  // the watch is gone: its descriptor may be given out again
        for (ChangeObject* handle : it->second) handle->watch = -1;
        hub.watchers.erase(it);
      }
    }
    // A read that left room for the longest event took everything that was there.
    if (static_cast<size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof events) return;
  }
}

struct FindEntry {
  std::string name;  // UTF-8
  struct stat st;
};

struct FindObject : Object {
  std::vector<FindEntry> entries;
  size_t next = 0;
};

std::mutex g_handlesMutex;
std::unordered_map<HANDLE, std::shared_ptr<Object>>& Handles() {
  static auto* h = new std::unordered_map<HANDLE, std::shared_ptr<Object>>;
  return *h;
}

HANDLE AddHandle(std::shared_ptr<Object> object) {
  HANDLE h = object.get();
  std::lock_guard lock(g_handlesMutex);
  Handles()[h] = std::move(object);
  return h;
}

// The object behind a handle when it is of kind T; otherwise null with ERROR_INVALID_HANDLE.
template <typename T>
std::shared_ptr<T> Get(HANDLE h) {
  std::shared_ptr<Object> object;
  {
    std::lock_guard lock(g_handlesMutex);
    auto it = Handles().find(h);
    if (it != Handles().end()) object = it->second;
  }
  auto typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}

template <typename T>
bool Remove(HANDLE h) {
  std::shared_ptr<Object> object;  // released outside the lock
  std::lock_guard lock(g_handlesMutex);
  auto it = Handles().find(h);
  if (it == Handles().end() || (std::is_same_v<T, Object> ? false : !dynamic_cast<T*>(it->second.get()))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  object = std::move(it->second);
  Handles().erase(it);
  return true;
}

FILETIME ToFileTime(const struct timespec& ts) {
  constexpr uint64_t kEpochDifference = 116444736000000000ULL;  // 1601-01-01 to 1970-01-01 in 100 ns
  const uint64_t t = kEpochDifference + static_cast<uint64_t>(ts.tv_sec) * 10000000ULL +
                     static_cast<uint64_t>(ts.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

DWORD Attributes(const struct stat& st) {
  DWORD a = 0;
  if (S_ISDIR(st.st_mode)) a |= FILE_ATTRIBUTE_DIRECTORY;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// The attributes of a name that is a symbolic link: its target's, with FILE_ATTRIBUTE_REPARSE_POINT.
DWORD ThroughLink(DWORD target) {
  return (target == FILE_ATTRIBUTE_NORMAL ? 0 : target) | FILE_ATTRIBUTE_REPARSE_POINT;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// ---- CreateFile ----
HANDLE OpenPosix(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  const bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  int mode = write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  // Non-blocking while opening: a pipe or a device named like a file would otherwise hold the
  // caller until someone writes to it. Only regular files are kept (below).
  mode |= O_CLOEXEC | O_NONBLOCK;
  const mode_t perms = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  // A read-only file is not opened for writing, whatever rights the process has: its
  // FILE_ATTRIBUTE_READONLY holds for everyone, as on Windows.
  struct stat before;
  if (write && disposition != CREATE_NEW && ::stat(path.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
      !(before.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  bool existed = false;
  bool throughLink = false;
  int fd = -1;
  switch (disposition) {
    case CREATE_NEW:
      fd = ::open(path.c_str(), mode | O_CREAT | O_EXCL, perms);
      break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
      fd = ::open(path.c_str(), mode | O_CREAT | O_EXCL, perms);
      if (fd < 0 && errno == EEXIST) {
        existed = true;
        fd = ::open(path.c_str(), mode | (disposition == CREATE_ALWAYS ? O_TRUNC : 0));
        if (fd < 0 && errno == ENOENT) {  // removed in between: create it after all
          existed = false;
          fd = ::open(path.c_str(), mode | O_CREAT, perms);
        }
      }
      break;
    case OPEN_EXISTING:
      // Whether the name is a symbolic link comes with the open: a link refuses O_NOFOLLOW.
      fd = ::open(path.c_str(), mode | O_NOFOLLOW);
      if (fd < 0 && errno == ELOOP) {
        fd = ::open(path.c_str(), mode);
        throughLink = fd >= 0;
      }
      break;
    case TRUNCATE_EXISTING:
      if (!write) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
      }
      fd = ::open(path.c_str(), mode | O_TRUNC);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (fd < 0) {
    const int err = errno;
    if (!write && err == ENOENT) tu::core::NoteFileRead(path, nullptr);
    tu::core::SetLastErrorFromErrno(err, path);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st;
  const bool statted = ::fstat(fd, &st) == 0;
  if (!write && statted && S_ISREG(st.st_mode)) tu::core::NoteFileRead(path, &st);
  if (!statted || !S_ISREG(st.st_mode)) {  // a folder, pipe, socket or device is not a file to open
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  // Blocking again, in one call: of the flags F_SETFL sets, the file was opened with O_NONBLOCK only.
  ::fcntl(fd, F_SETFL, 0);
  auto file = std::make_shared<FileObject>();
  file->fd = fd;
  file->canRead = read || !write;
  file->canWrite = write;
  file->throughLink = throughLink;
  file->fixed = !write && !(share & FILE_SHARE_WRITE) && statted;
  if (file->fixed) file->atOpen = st;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : NO_ERROR);
  return AddHandle(std::move(file));
}

DWORD AttributesOf(const std::string& path) {
  // The name itself first: only a link needs a second look, at its target.
  struct stat st;
  bool isLink = false;
  if (::lstat(path.c_str(), &st) != 0 || ((isLink = S_ISLNK(st.st_mode)) && ::stat(path.c_str(), &st) != 0)) {
    tu::core::SetLastErrorFromErrno(errno, path);
    return INVALID_FILE_ATTRIBUTES;
  }
  const DWORD a = Attributes(st);
  return isLink ? ThroughLink(a) : a;
}

// File systems whose every change Linux reports to a watch, however it was made: local ones. A
// network share changed from another machine, or a user-space file system, may change unseen.
bool ReportsEveryChange(const std::string& folder) {
  struct statfs fs;
  if (::statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0x858458F6UL:  // ramfs
    case 0x794C7630UL:  // overlayfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
    case 0x3153464AUL:  // jfs
    case 0x52654973UL:  // reiserfs
      return true;
    default:
      return false;
  }
}

uint32_t InotifyMask(DWORD filter) {
  uint32_t mask = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  if (filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME))
    mask |= IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  if (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) mask |= IN_ATTRIB;
  if (filter & FILE_NOTIFY_CHANGE_SIZE) mask |= IN_MODIFY;
  // A write time also changes by setting it (touch, a copy that keeps times): an attribute event.
  if (filter & FILE_NOTIFY_CHANGE_LAST_WRITE) mask |= IN_MODIFY | IN_ATTRIB;
  return mask;
}

constexpr DWORD kChangeFilters = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                 FILE_NOTIFY_CHANGE_LAST_WRITE;

bool DeletePosix(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
    SetLastError(ERROR_ACCESS_DENIED);  // a read-only file is not deleted
    return false;
  }
  if (::unlink(path.c_str()) == 0) return true;
  SetLastError(ErrnoToWin(errno, path));
  return false;
}

// ---- Whole-file writes ----
int WriteAll(int fd, const char* data, size_t size) {
  for (size_t done = 0; done < size;) {
    const ssize_t w = ::write(fd, data + done, size - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    done += static_cast<size_t>(w);
  }
  return 0;
}

// The fault switch of the whole-file writes: the next rename (or link) of this thread fails with
// this error after the temporary file was written whole. 0: none.
thread_local int tFailNextRename = 0;

// Temporary files beside `to` are named after it: its name, ".tu-" and a random part.
constexpr const char kTempMark[] = ".tu";

std::string TempName(const std::string& to) {
  uint64_t random = 0;
  if (::getrandom(&random, sizeof random, GRND_NONBLOCK) != sizeof random) {
    static std::atomic<uint64_t> counter{0};  // no entropy yet: the clock, the process and a count
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    random = (static_cast<uint64_t>(now.tv_nsec) << 20) ^ static_cast<uint64_t>(now.tv_sec) ^
             (static_cast<uint64_t>(::getpid()) << 40) ^ counter++;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(random));
  return to + kTempMark + "-" + hex;
}

// Creates the temporary file of `to` exclusively and locks it; the lock, held until the file is
// closed, tells a later save that the file's writer is still at work. -1 with errno on failure.
int CreateTemp(const std::string& to, std::string& temp) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = TempName(to);
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0 && errno == EEXIST) continue;  // a name taken by chance: draw another
    if (out < 0) return -1;
    ::flock(out, LOCK_EX);
    return out;
  }
  errno = EEXIST;
  return -1;
}

// Removes the temporary files that earlier saves of `to` left behind when they were killed: those
// whose lock nobody holds. A save at work holds its lock, so its file stays.
void RemoveStaleTemps(const std::string& to) {
  const std::string folder = ParentOf(to);
  const size_t slash = to.find_last_of('/');
  const std::string prefix = (slash == std::string::npos ? to : to.substr(slash + 1)) + kTempMark;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const struct dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat opened, named;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
      ::unlink(path.c_str());  // still the file that was locked: no writer is left to rename it
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// Writes a temporary file beside `to` with `fill`, flushes it to disk, then renames it over `to`
// (or links it in when the name must not exist yet) and flushes the folder. A reader, or the
// next start after a crash, sees the old file or the new one, whole; a failure removes the
// temporary file, keeps the old one and sets the last error. Temporary files of earlier saves that
// were killed are removed first.
template <class Fill>
bool WriteWholePosix(const std::string& to, bool failIfExists, mode_t mode, const struct timespec* times, Fill fill) {
  RemoveStaleTemps(to);
  std::string temp;
  const int out = CreateTemp(to, temp);
  if (out < 0) {
    SetLastError(ErrnoToWin(errno, to));
    return false;
  }
  int err = fill(out);
  if (!err && times) ::futimens(out, times);
  if (!err && ::fchmod(out, mode) != 0) err = errno;
  if (!err && ::fsync(out) != 0) err = errno;
  if (!err && tFailNextRename != 0) {
    err = tFailNextRename;
    tFailNextRename = 0;
  } else if (!err) {
    if (failIfExists) {
      // link refuses an existing name, so a file made meanwhile is not replaced
      if (::link(temp.c_str(), to.c_str()) != 0) err = errno;
      ::unlink(temp.c_str());
    } else if (::rename(temp.c_str(), to.c_str()) != 0) {
      err = errno;
    }
  }
  if (err) ::unlink(temp.c_str());
  if (::close(out) != 0 && !err) err = errno;  // the lock goes with the file
  if (err) {
    SetLastError(err == EEXIST ? ERROR_FILE_EXISTS : ErrnoToWin(err, to));
    return false;
  }
  const int dir = ::open(ParentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {  // the new name itself survives a power loss
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool WriteFileWholePosix(const std::string& to, const void* data, size_t size) {
  if (!data && size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  struct stat target;
  mode_t mode = 0644;
  if (::stat(to.c_str(), &target) == 0) {
    if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) {  // folders and read-only files stay
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    mode = target.st_mode & 07777;  // the new file keeps the old one's permissions
  }
  // The folder stays locked from the check to the rename: of two saves at once, the second sees
  // the first one's file. Where the folder cannot be locked the save goes on unlocked.
  const int folder = ::open(ParentOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    while (::flock(folder, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  bool ok = tu::core::FileUnchangedSinceRead(to) &&
            WriteWholePosix(to, false, mode, nullptr,
                            [&](int out) { return WriteAll(out, static_cast<const char*>(data), size); });
  if (ok) tu::core::NoteFileWritten(to);
  if (folder >= 0) ::close(folder);  // and with it the lock
  return ok;
}

// ---- CopyFile ----
bool CopyPosix(const std::string& from, const std::string& to, bool failIfExists) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a pipe does not hold the copy
  if (in < 0) {
    SetLastError(ErrnoToWin(errno, from));
    return false;
  }
  struct stat st;
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
  struct stat target;
  if (::stat(to.c_str(), &target) == 0) {
    if (failIfExists) {
      ::close(in);
      SetLastError(ERROR_FILE_EXISTS);
      return false;
    }
    if (S_ISDIR(target.st_mode) || !(target.st_mode & S_IWUSR)) {  // folders and read-only files stay
      ::close(in);
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
  }
  // The copy is written beside the target and renamed over it: the target is whole or untouched.
  const struct timespec times[2] = {st.st_atim, st.st_mtim};  // the copy keeps the last-write time
  const bool ok = WriteWholePosix(to, failIfExists, st.st_mode & 07777, times, [&](int out) -> int {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      const ssize_t n = ::read(in, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return errno;
      if (n == 0) return 0;
      if (const int err = WriteAll(out, buffer.data(), static_cast<size_t>(n))) return err;
    }
  });
  ::close(in);
  return ok;
}

// ---- FindFirstFile ----
bool MatchMask(std::u16string_view mask, std::u16string_view name) {
  size_t m = 0, n = 0, starM = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starM = m++;
      starN = n;
    } else if (m < mask.size() &&
               (mask[m] == u'?' || tu::core::FoldAscii(mask[m]) == tu::core::FoldAscii(name[n]))) {
      ++m, ++n;
    } else if (starM != std::u16string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

// Splits "folder\mask" (wide, Windows form) and lists the folder's matching entries.
HANDLE FindFirst(const std::u16string& pattern, FindEntry* first) {
  const size_t cut = pattern.find_last_of(u"\\/");
  std::u16string folder = cut == std::u16string::npos ? u"" : pattern.substr(0, cut + 1);
  std::u16string mask = cut == std::u16string::npos ? pattern : pattern.substr(cut + 1);
  if (folder.empty() && mask.size() >= 2 && mask[1] == u':') {  // "C:mask"
    folder = mask.substr(0, 2);
    mask = mask.substr(2);
  }
  if (mask == u"*.*") mask.assign(1, u'*');  // as on Windows, also names without a dot
  std::string dir = ".";
  if (!folder.empty() && !tu::core::WinPathToPosixW(folder.c_str(), dir)) return INVALID_HANDLE_VALUE;
  if (mask.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) {
    const int err = errno;
    SetLastError(err == ENOENT || err == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin(err, dir));
    return INVALID_HANDLE_VALUE;
  }
  auto find = std::make_shared<FindObject>();
  const bool isRoot = dir == "/";
  while (struct dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (isRoot && (name == "." || name == "..")) continue;
    if (!MatchMask(mask, tu::core::Utf8ToWide(name))) continue;
    FindEntry entry{name, {}};
    const std::string full = dir + (dir.back() == '/' ? "" : "/") + name;
    if (::stat(full.c_str(), &entry.st) != 0 && ::lstat(full.c_str(), &entry.st) != 0) continue;
    find->entries.push_back(std::move(entry));
  }
  ::closedir(d);
  if (find->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(find->entries.begin(), find->entries.end(), [](const FindEntry& a, const FindEntry& b) {
    return lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
  });
  *first = find->entries[0];
  find->next = 1;
  return AddHandle(std::move(find));
}

bool FindNext(HANDLE h, FindEntry* entry) {
  auto find = Get<FindObject>(h);
  if (!find) return false;
  std::lock_guard lock(g_handlesMutex);  // one handle may be advanced from two threads
  if (find->next >= find->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return false;
  }
  *entry = find->entries[find->next++];
  return true;
}

template <typename Data, typename C>
void FillFindData(const FindEntry& e, Data* data, std::basic_string<C> name) {
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = Attributes(e.st);
  data->ftCreationTime = ToFileTime(e.st.st_mtim);
  data->ftLastAccessTime = ToFileTime(e.st.st_atim);
  data->ftLastWriteTime = ToFileTime(e.st.st_mtim);
  const uint64_t size = S_ISDIR(e.st.st_mode) ? 0 : static_cast<uint64_t>(e.st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size);
  constexpr size_t kMax = sizeof data->cFileName / sizeof data->cFileName[0];
  if (name.size() >= kMax) name.resize(kMax - 1);  // Linux names (255 bytes) always fit
  std::copy(name.begin(), name.end(), data->cFileName);
}

// The name of an entry in the form of the find data: ANSI or wide.
void FillFindData(const FindEntry& e, WIN32_FIND_DATAA* data) {
  FillFindData(e, data, tu::core::WideToAcp(tu::core::Utf8ToWide(e.name)));
}
void FillFindData(const FindEntry& e, WIN32_FIND_DATAW* data) { FillFindData(e, data, tu::core::Utf8ToWide(e.name)); }

template <typename Data>
HANDLE FindFirstInto(const std::u16string& pattern, Data* data) {
  if (pattern.empty() || !data) {  // a null pattern comes with null data
    SetLastError(data ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  FindEntry e;
  HANDLE h = FindFirst(pattern, &e);
  if (h != INVALID_HANDLE_VALUE) FillFindData(e, data);
  return h;
}

template <typename Data>
BOOL FindNextInto(HANDLE find, Data* data) {
  FindEntry e;
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FindNext(find, &e)) return FALSE;
  FillFindData(e, data);
  return TRUE;
}

// ---- mapping views ----
std::mutex g_viewsMutex;
std::unordered_map<uintptr_t, size_t>& Views() {
  static auto* v = new std::unordered_map<uintptr_t, size_t>;
  return *v;
}

}  // namespace

namespace tu::core {

DWORD ErrnoToWin(int err, const std::string& path) {
  switch (err) {
    case ENOENT:
      if (!path.empty()) {
        struct stat st;
        if (::stat(ParentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
      }
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EPIPE: return ERROR_BROKEN_PIPE;
    default: return ERROR_ACCESS_DENIED;
  }
}

}  // namespace tu::core

extern "C" {

HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templateFile) {
  std::string path;
  if (!tu::core::WinPathToPosixA(name, path)) return INVALID_HANDLE_VALUE;
  return OpenPosix(path, access, share, disposition, flags);
}

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                          DWORD flags, HANDLE templateFile) {
  std::string path;
  if (!tu::core::WinPathToPosixW(name, path)) return INVALID_HANDLE_VALUE;
  return OpenPosix(path, access, share, disposition, flags);
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped) {
  if (read) *read = 0;
  auto f = Get<FileObject>(file);
  if (!f) return FALSE;
  if (!f->canRead) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toRead) {
    const ssize_t n = ::read(f->fd, static_cast<char*>(buffer) + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (read) *read = done;
      SetLastError(ErrnoToWin(errno));
      return FALSE;
    }
    if (n == 0) break;  // end of file: success with what was read
    done += static_cast<DWORD>(n);
  }
  if (read) *read = done;
  return TRUE;
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID overlapped) {
  if (written) *written = 0;
  auto f = Get<FileObject>(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  while (done < toWrite) {
    const ssize_t n = ::write(f->fd, static_cast<const char*>(buffer) + done, toWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (written) *written = done;
      SetLastError(ErrnoToWin(errno));
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  auto f = Get<FileObject>(file);
  struct stat st;
  if (!f || !StatOf(*f, &st)) {
    if (f) SetLastError(ErrnoToWin(errno));
    return INVALID_FILE_SIZE;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (sizeHigh) *sizeHigh = static_cast<DWORD>(size >> 32);
  if (static_cast<DWORD>(size) == INVALID_FILE_SIZE) SetLastError(NO_ERROR);  // tells a real size from failure
  return static_cast<DWORD>(size);
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  auto f = Get<FileObject>(file);
  if (!f) return INVALID_SET_FILE_POINTER;
  int64_t offset = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                       static_cast<uint32_t>(distance))
                                : distance;
  int whence;
  switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_SET_FILE_POINTER;
  }
  // Work out the target first: a negative position is refused and leaves the pointer where it was.
  int64_t base = 0;
  if (whence == SEEK_CUR) base = ::lseek(f->fd, 0, SEEK_CUR);
  if (whence == SEEK_END) {
    struct stat st;
    base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0 || base + offset < 0) {
    SetLastError(base < 0 ? ErrnoToWin(errno) : ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t pos = ::lseek(f->fd, static_cast<off_t>(base + offset), SEEK_SET);
  if (pos < 0) {
    SetLastError(ErrnoToWin(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
  if (static_cast<DWORD>(pos) == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR);
  return static_cast<DWORD>(pos);
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
  auto f = Get<FileObject>(file);
  if (!f) return FALSE;
  if (!f->canWrite) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const off_t pos = ::lseek(f->fd, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(f->fd, pos) != 0) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  auto f = Get<FileObject>(file);
  if (!f) return FALSE;
  if (::fsync(f->fd) != 0 && errno != EINVAL) {  // EINVAL: a special file with nothing to flush
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME access, LPFILETIME write) {
  auto f = Get<FileObject>(file);
  struct stat st;
  if (!f) return FALSE;
  if (!StatOf(*f, &st)) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  // Linux keeps no creation time in every file system; the last-write time stands in for it.
  if (creation) *creation = ToFileTime(st.st_mtim);
  if (access) *access = ToFileTime(st.st_atim);
  if (write) *write = ToFileTime(st.st_mtim);
  return TRUE;
}

LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  if (!a || !b) return 0;
  const uint64_t x = (static_cast<uint64_t>(a->dwHighDateTime) << 32) | a->dwLowDateTime;
  const uint64_t y = (static_cast<uint64_t>(b->dwHighDateTime) << 32) | b->dwLowDateTime;
  return x < y ? -1 : x > y ? 1 : 0;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME now) {
  if (!now) return;
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  *now = ToFileTime(ts);
}

BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  auto f = Get<FileObject>(file);
  if (!f) return FALSE;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (!StatOf(*f, &st)) {
    SetLastError(ErrnoToWin(errno));
    return FALSE;
  }
  std::memset(info, 0, sizeof *info);
  info->dwFileAttributes = Attributes(st);
  if (f->throughLink) info->dwFileAttributes = ThroughLink(info->dwFileAttributes);
  info->ftCreationTime = ToFileTime(st.st_mtim);
  info->ftLastAccessTime = ToFileTime(st.st_atim);
  info->ftLastWriteTime = ToFileTime(st.st_mtim);
  const uint64_t device = static_cast<uint64_t>(st.st_dev);
  info->dwVolumeSerialNumber = static_cast<DWORD>(device ^ (device >> 32));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  const uint64_t inode = static_cast<uint64_t>(st.st_ino);
  info->nFileIndexHigh = static_cast<DWORD>(inode >> 32);
  info->nFileIndexLow = static_cast<DWORD>(inode);
  return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE object) { return Remove<Object>(object) ? TRUE : FALSE; }

BOOL WINAPI DeleteFileA(LPCSTR name) {
  std::string path;
  return tu::core::WinPathToPosixA(name, path) && DeletePosix(path);
}

BOOL WINAPI DeleteFileW(LPCWSTR name) {
  std::string path;
  return tu::core::WinPathToPosixW(name, path) && DeletePosix(path);
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  std::string src, dst;
  if (!tu::core::WinPathToPosixA(from, src) || !tu::core::WinPathToPosixA(to, dst)) return FALSE;
  return CopyPosix(src, dst, failIfExists) ? TRUE : FALSE;
}

BOOL WINAPI CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  std::string src, dst;
  if (!tu::core::WinPathToPosixW(from, src) || !tu::core::WinPathToPosixW(to, dst)) return FALSE;
  return CopyPosix(src, dst, failIfExists) ? TRUE : FALSE;
}

void PlatformFailNextRename(int error) { tFailNextRename = error; }

BOOL PlatformWriteFileWholeA(LPCSTR name, LPCVOID data, DWORD size) {
  std::string path;
  return tu::core::WinPathToPosixA(name, path) && WriteFileWholePosix(path, data, size) ? TRUE : FALSE;
}

BOOL PlatformWriteFileWholeW(LPCWSTR name, LPCVOID data, DWORD size) {
  std::string path;
  return tu::core::WinPathToPosixW(name, path) && WriteFileWholePosix(path, data, size) ? TRUE : FALSE;
}

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
  std::string path;
  return tu::core::WinPathToPosixA(name, path) ? AttributesOf(path) : INVALID_FILE_ATTRIBUTES;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  std::string path;
  return tu::core::WinPathToPosixW(name, path) ? AttributesOf(path) : INVALID_FILE_ATTRIBUTES;
}

HANDLE WINAPI FindFirstChangeNotificationW(LPCWSTR folder, BOOL watchSubtree, DWORD filter) {
  if (folder == nullptr || filter == 0 || (filter & ~kChangeFilters) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (watchSubtree) {
    OutputDebugStringA("thermalui platform: FindFirstChangeNotificationW: watching a subtree is not implemented\n");
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  std::string path;
  if (!tu::core::WinPathToPosixW(folder, path)) return INVALID_HANDLE_VALUE;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrnoToWin(errno, path));
    return INVALID_HANDLE_VALUE;
  }
  if (!S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return INVALID_HANDLE_VALUE;
  }
  if (!ReportsEveryChange(path)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  ChangeHub& hub = Hub();
  auto change = std::make_shared<ChangeObject>();
  {
    std::lock_guard lock(hub.mutex);
    if (hub.fd < 0) hub.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const int watch = hub.fd < 0 ? -1 : ::inotify_add_watch(hub.fd, path.c_str(), InotifyMask(filter) | IN_MASK_ADD);
    if (watch < 0) {
      SetLastError(errno == ENOSPC || errno == EMFILE ? ERROR_TOO_MANY_OPEN_FILES : ErrnoToWin(errno, path));
      return INVALID_HANDLE_VALUE;
    }
    // Events of the folder already queued belong to the handles that were there before this one.
    TakeChanges(hub);
    change->watch = watch;
    change->mask = InotifyMask(filter);
    hub.watchers[watch].push_back(change.get());
  }
  return AddHandle(std::move(change));
}

BOOL WINAPI FindNextChangeNotification(HANDLE handle) {
  auto change = Get<ChangeObject>(handle);
  if (!change) return FALSE;
  ChangeHub& hub = Hub();
  std::lock_guard lock(hub.mutex);
  // Re-arming takes every change reported so far; the watch's end is remembered.
  TakeChanges(hub);
  if (change->gone) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  change->signalled = false;
  return TRUE;
}

BOOL WINAPI FindCloseChangeNotification(HANDLE change) { return Remove<ChangeObject>(change) ? TRUE : FALSE; }

DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || objects == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  ChangeHub& hub = Hub();
  // Other threads may take the instance's events for these handles: a wait looks again at least
  // every 50 ms rather than sleeping on the instance alone.
  constexpr DWORD kSlice = 50;
  DWORD waited = 0;
  for (;;) {
    int fd = -1;
    {
      // The hub's lock first: a change handle closed meanwhile is destroyed only once it has this
      // lock, so the objects found stay whole until the look is done.
      std::lock_guard lock(hub.mutex);
      ChangeObject* changes[MAXIMUM_WAIT_OBJECTS];
      {
        std::lock_guard handles(g_handlesMutex);
        for (DWORD i = 0; i < count; ++i) {
          const auto it = Handles().find(objects[i]);
          changes[i] = it == Handles().end() ? nullptr : dynamic_cast<ChangeObject*>(it->second.get());
          if (changes[i] == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
          }
        }
      }
      TakeChanges(hub);
      DWORD first = count, signalled = 0;
      for (DWORD i = 0; i < count; ++i) {
        if (!changes[i]->signalled && !changes[i]->gone) continue;
        ++signalled;
        if (first == count) first = i;
      }
      if (waitAll ? signalled == count : first < count) return WAIT_OBJECT_0 + (waitAll ? 0 : first);
      fd = hub.fd;
    }
    if (milliseconds != INFINITE && waited >= milliseconds) return WAIT_TIMEOUT;
    const DWORD slice = milliseconds == INFINITE ? kSlice : std::min(kSlice, milliseconds - waited);
    struct pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(slice)) < 0 && errno != EINTR) {
      SetLastError(ErrnoToWin(errno));
      return WAIT_FAILED;
    }
    waited += slice;
  }
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &object, FALSE, milliseconds);
}

namespace {

// A thread's own watch of folders: an inotify instance of the thread's, read by it alone, so a look
// takes no lock and never meets another thread (unlike the change handles, which share the
// process's instance). Made on the first folder a thread watches, closed when the thread ends.
struct ThreadWatch {
  int fd = -1;
  bool failed = false;  // no instance could be had: nothing is watched on this thread
  ULONGLONG changes = 0;
  // By watch descriptor: the count of the last look that found a change there (or at which the
  // watch was made).
  std::unordered_map<int, ULONGLONG> lastChange;
  // Watch descriptors by folder: every change of the folder itself, or only names (the folders on
  // the way up to it).
  std::unordered_map<std::string, int> every, names;
  ~ThreadWatch() {
    if (fd >= 0) ::close(fd);
  }
  // A watch follows its folder, not the folder's path: after a name changed on the way to a
  // folder (renamed, removed, a symbolic link pointed elsewhere), its path may name another folder.
  // The watches of the paths below the folder where a name changed (and of the folder itself when
  // it went away) are dropped, to be made anew for what the paths name when asked for again.
  void ForgetBelow(int watch, bool itself) {
    std::vector<std::string> tops;
    for (const auto* kept : {&every, &names})
      for (const auto& [path, w] : *kept)
        if (w == watch) tops.push_back(path);
    const auto below = [&](const std::string& path) {
      for (const std::string& top : tops) {
        if (path == top) return itself;
        if (top == "/" || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == '/'))
          return true;
      }
      return false;
    };
    std::vector<int> dropped;
    for (auto* kept : {&every, &names}) {
      std::erase_if(*kept, [&](const auto& entry) {
        if (!below(entry.first)) return false;
        dropped.push_back(entry.second);
        return true;
      });
    }
    for (const int w : dropped) {
      bool used = false;
      for (const auto* kept : {&every, &names})
        for (const auto& entry : *kept) used = used || entry.second == w;
      if (!used) {
        ::inotify_rm_watch(fd, w);
        lastChange.erase(w);
      }
    }
  }
  void Take() {
    if (fd < 0) return;
    constexpr size_t kRoom = 4096;
    alignas(struct inotify_event) char events[kRoom];
    for (;;) {
      const ssize_t n = ::read(fd, events, sizeof events);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;  // nothing more (EAGAIN)
      ++changes;
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        if (const auto last = lastChange.find(event->wd); last != lastChange.end()) last->second = changes;
        if (event->mask & IN_Q_OVERFLOW) {  // events were lost: every watch is made anew
          for (const auto* kept : {&every, &names})
            for (const auto& entry : *kept) ::inotify_rm_watch(fd, entry.second);
          every.clear();
          names.clear();
          lastChange.clear();
        } else if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          ForgetBelow(event->wd, true);
        } else if (event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) {
          ForgetBelow(event->wd, false);
        }
      }
      // A read that left room took everything that was there.
      if (static_cast<size_t>(n) + sizeof(struct inotify_event) + NAME_MAX + 1 <= kRoom) return;
    }
  }
  // Adds one folder's watch; false when it cannot be had.
  bool Add(const std::string& path, bool everyChange) {
    auto& kept = everyChange ? every : names;
    if (kept.count(path) != 0) return true;
    constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
    const DWORD filter = everyChange ? kChangeFilters : kNames;
    const int watch = ::inotify_add_watch(fd, path.c_str(), InotifyMask(filter) | IN_MASK_ADD);
    if (watch < 0) return false;
    kept.emplace(path, watch);
    lastChange[watch] = changes;
    return true;
  }
  // Whether the watch of `path` in `kept` saw a change after the look counted `since`, or is gone.
  bool ChangedSince(const std::unordered_map<std::string, int>& kept, const std::string& path, ULONGLONG since) const {
    const auto watch = kept.find(path);
    if (watch == kept.end()) return true;
    const auto last = lastChange.find(watch->second);
    return last == lastChange.end() || last->second > since;
  }
};

thread_local ThreadWatch t_watch;

}  // namespace

DWORD PlatformWatchFolderOnThread(LPCWSTR folder) {
  std::string path;
  if (folder == nullptr || !tu::core::WinPathToPosixW(folder, path)) return PLATFORM_WATCH_NONE;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  ThreadWatch& w = t_watch;
  if (w.every.count(path) != 0) return PLATFORM_WATCH_KEPT;
  struct stat st;
  if (w.failed || ::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !ReportsEveryChange(path))
    return PLATFORM_WATCH_NONE;
  if (w.fd < 0) {
    w.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (w.fd < 0) {
      w.failed = true;
      return PLATFORM_WATCH_NONE;
    }
  }
  // The folders on the way first, then the folder: its watch stands for the whole way.
  for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
    if (!w.Add(path.substr(0, slash), false)) return PLATFORM_WATCH_NONE;
  }
  if (path != "/" && !w.Add("/", false)) return PLATFORM_WATCH_NONE;
  return w.Add(path, true) ? PLATFORM_WATCH_MADE : PLATFORM_WATCH_NONE;
}

ULONGLONG PlatformThreadChanges(void) {
  ThreadWatch& w = t_watch;
  w.Take();
  return w.changes;
}

BOOL PlatformThreadFolderChangedSince(LPCWSTR folder, ULONGLONG since) {
  std::string path;
  if (folder == nullptr || !tu::core::WinPathToPosixW(folder, path)) return TRUE;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const ThreadWatch& w = t_watch;
  if (w.ChangedSince(w.every, path, since)) return TRUE;
  for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1))
    if (w.ChangedSince(w.names, path.substr(0, slash), since)) return TRUE;
  return path != "/" && w.ChangedSince(w.names, "/", since) ? TRUE : FALSE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
  return FindFirstInto(pattern ? tu::core::AcpToWide(pattern) : std::u16string(), pattern ? data : nullptr);
}

BOOL WINAPI FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) { return FindNextInto(find, data); }

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  return FindFirstInto(pattern ? std::u16string(pattern) : std::u16string(), pattern ? data : nullptr);
}

BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) { return FindNextInto(find, data); }

BOOL WINAPI FindClose(HANDLE find) { return Remove<FindObject>(find) ? TRUE : FALSE; }

HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect, DWORD sizeHigh,
                                 DWORD sizeLow, LPCWSTR name) {
  if (protect != PAGE_READONLY && protect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto mapping = std::make_shared<MappingObject>();
  mapping->writable = protect == PAGE_READWRITE;
  uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
  if (file == INVALID_HANDLE_VALUE) {  // memory not backed by a file: the size must be given
    if (size == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    mapping->fd = ::memfd_create("thermalui-mapping", MFD_CLOEXEC);
    if (mapping->fd < 0 || ::ftruncate(mapping->fd, static_cast<off_t>(size)) != 0) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    mapping->size = size;
    return AddHandle(std::move(mapping));
  }
  auto f = Get<FileObject>(file);
  if (!f) return nullptr;
  if (!f->canRead || (mapping->writable && !f->canWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  struct stat st;
  if (::fstat(f->fd, &st) != 0) {
    SetLastError(ErrnoToWin(errno));
    return nullptr;
  }
  const uint64_t fileSize = static_cast<uint64_t>(st.st_size);
  if (size == 0) {
    if (fileSize == 0) {  // an empty file cannot be mapped
      SetLastError(ERROR_FILE_INVALID);
      return nullptr;
    }
    size = fileSize;
  } else if (size > fileSize) {
    // A larger mapping grows a writable file, as on Windows; a read-only one cannot grow.
    if (!mapping->writable) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (::ftruncate(f->fd, static_cast<off_t>(size)) != 0) {
      SetLastError(ErrnoToWin(errno));
      return nullptr;
    }
  }
  mapping->fd = ::fcntl(f->fd, F_DUPFD_CLOEXEC, 0);  // the mapping outlives the file handle
  if (mapping->fd < 0) {
    SetLastError(ErrnoToWin(errno));
    return nullptr;
  }
  mapping->size = size;
  return AddHandle(std::move(mapping));
}

LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = Get<MappingObject>(mapping);
  if (!m) return nullptr;
  const bool write = access & FILE_MAP_WRITE;
  if (write && !m->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
  constexpr uint64_t kGranularity = 65536;  // the Windows allocation granularity
  if (offset % kGranularity) {
    SetLastError(ERROR_MAPPED_ALIGNMENT);
    return nullptr;
  }
  if (offset > m->size || bytes > m->size - offset || (bytes == 0 && offset == m->size)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const size_t length = bytes ? bytes : static_cast<size_t>(m->size - offset);
  const int prot = PROT_READ | (write ? PROT_WRITE : 0);
  void* view = ::mmap(nullptr, length, prot, MAP_SHARED, m->fd, static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ErrnoToWin(errno) == ERROR_ACCESS_DENIED ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lock(g_viewsMutex);
  Views()[reinterpret_cast<uintptr_t>(view)] = length;
  return view;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID view) {
  size_t length = 0;
  {
    std::lock_guard lock(g_viewsMutex);
    auto it = Views().find(reinterpret_cast<uintptr_t>(view));
    if (it == Views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    length = it->second;
    Views().erase(it);
  }
  ::munmap(const_cast<void*>(view), length);
  return TRUE;
}

}  // extern "C"
