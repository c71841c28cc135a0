// Edit sessions of a thread (platform/edits.h) and the file versions a session remembers.
#include "platform/edits.h"

#include <sys/stat.h>

#include <unordered_map>
#include <utility>

#include "core_internal.h"

namespace tu::core {
namespace {

// What tells one version of a file from another: every save renames a new file over the old one,
// so the file number changes with each; size and times tell a file rewritten in place.
struct FileVersion {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {}, changed = {};
  bool operator==(const FileVersion& o) const {
    if (present != o.present) return false;
    return !present || (device == o.device && inode == o.inode && size == o.size &&
                        modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
                        changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec);
  }
};

FileVersion VersionOf(const struct stat* st) {
  FileVersion v;
  if (st == nullptr) return v;
  v.present = true;
  v.device = st->st_dev;
  v.inode = st->st_ino;
  v.size = st->st_size;
  v.modified = st->st_mtim;
  v.changed = st->st_ctim;
  return v;
}

FileVersion VersionOnDisk(const std::string& path) {
  struct stat st;
  return VersionOf(::stat(path.c_str(), &st) == 0 ? &st : nullptr);
}

struct ThreadEdits {
  int sessions = 0;
  std::unordered_map<std::string, FileVersion> seen;  // by POSIX path: the version this session is based on
  std::vector<PlatformNotStored> notStored;
};
thread_local ThreadEdits t_edits;

}  // namespace

void NoteFileRead(const std::string& path, const struct stat* st) {
  ThreadEdits& t = t_edits;
  if (t.sessions > 0) t.seen.emplace(path, VersionOf(st));  // the first read is what the session is based on
}

bool FileUnchangedSinceRead(const std::string& path) {
  ThreadEdits& t = t_edits;
  if (t.sessions == 0) return true;
  const auto it = t.seen.find(path);
  if (it == t.seen.end() || it->second == VersionOnDisk(path)) return true;
  PlatformNoteNotStored(path + ": not stored, because someone else changed this file after it was read here; "
                               "close and open again to see their changes, then make yours once more",
                        true);
  SetLastError(ERROR_CHANGED_SINCE_READ);
  return false;
}

void NoteFileWritten(const std::string& path) {
  ThreadEdits& t = t_edits;
  if (t.sessions > 0) t.seen[path] = VersionOnDisk(path);
}

}  // namespace tu::core

using tu::core::t_edits;

void PlatformBeginEditSession() {
  if (t_edits.sessions++ == 0) t_edits.seen.clear();
}

void PlatformEndEditSession() {
  if (t_edits.sessions > 0 && --t_edits.sessions == 0) t_edits.seen.clear();
}

bool PlatformInEditSession() { return t_edits.sessions > 0; }

void PlatformNoteNotStored(std::string message, bool changedMeanwhile) {
  t_edits.notStored.push_back({std::move(message), changedMeanwhile});
}

std::vector<PlatformNotStored> PlatformTakeNotStored() { return std::exchange(t_edits.notStored, {}); }
