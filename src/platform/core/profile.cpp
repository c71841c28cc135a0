// Profile (INI) files. Reads parse the file on every call; writes rewrite the whole file through a
// temporary file renamed over it, so a reader never sees half a file. Sections and keys compare
// without regard to ASCII case; lines the write does not touch (comments included) stay as they
// were. A file name without a folder lives beside the user profile, as win.ini's folder on
// Windows.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "core_internal.h"

namespace {

using tu::core::EqualsNoCase;

std::mutex g_profileMutex;  // one writer at a time; also guards the profile path
std::string g_userProfile;  // empty: the default

std::string DefaultUserProfile() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/thermalui/win.ini";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.config/thermalui/win.ini";
}

std::string UserProfilePath() {
  std::lock_guard lock(g_profileMutex);
  return g_userProfile.empty() ? DefaultUserProfile() : g_userProfile;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One line of the file, with what it means.
struct Line {
  std::string text;  // without the line end
  enum Kind { kOther, kSection, kEntry } kind = kOther;
  std::string name;   // section or key name
  std::string value;  // entry value, trimmed and unquoted
};

struct Profile {
  std::vector<Line> lines;
  std::string eol = "\r\n";  // what the file uses; new files get the Windows line end
  bool existed = false;
};

void Classify(Line& line) {
  const std::string_view t = Trim(line.text);
  line.kind = Line::kOther;
  if (t.empty() || t.front() == ';') return;
  if (t.front() == '[') {
    const size_t close = t.find(']');
    line.kind = Line::kSection;
    line.name = std::string(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    return;
  }
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return;
  line.kind = Line::kEntry;
  line.name = std::string(Trim(t.substr(0, eq)));
  std::string_view v = Trim(t.substr(eq + 1));
  if (v.size() >= 2 && ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
    v = v.substr(1, v.size() - 2);
  line.value = std::string(v);
}

bool Load(const std::string& path, Profile& p) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  p.existed = true;
  std::string all((std::istreambuf_iterator<char>(in)), {});
  if (all.size() >= 3 && all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);  // a UTF-8 mark
  const size_t firstEnd = all.find('\n');
  if (firstEnd != std::string::npos && (firstEnd == 0 || all[firstEnd - 1] != '\r')) p.eol.assign(1, '\n');
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos) end = all.size();
    std::string text = all.substr(start, end - start);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    p.lines.push_back(Line{std::move(text)});
    start = end + 1;
  }
  for (Line& l : p.lines) Classify(l);
  return true;
}

// Index of the first header of `section`, or -1.
long FindSection(const Profile& p, std::string_view section) {
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].kind == Line::kSection && EqualsNoCase(p.lines[i].name, section)) return static_cast<long>(i);
  return -1;
}

// One past the section's last line (the next header or the end).
size_t SectionEnd(const Profile& p, size_t header) {
  size_t i = header + 1;
  while (i < p.lines.size() && p.lines[i].kind != Line::kSection) ++i;
  return i;
}

// Copies a list of names into out, each with its terminator, and a final terminator. When the
// list does not fit it is cut, ends with two terminators and size - 2 is returned.
DWORD CopyList(const std::vector<std::string_view>& names, LPSTR out, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  DWORD n = 0;
  for (std::string_view name : names) {
    for (char c : name) {
      if (n + 2 >= size) {  // no room for this character and the two terminators
        out[size - 2] = 0;
        out[size - 1] = 0;
        return size - 2;
      }
      out[n++] = c;
    }
    if (n + 2 >= size) {
      out[size - 2] = 0;
      out[size - 1] = 0;
      return size - 2;
    }
    out[n++] = 0;
  }
  out[n] = 0;
  return n;
}

// Copies a value, cut to size - 1 characters when it does not fit.
DWORD CopyValue(std::string_view value, LPSTR out, DWORD size) {
  if (size == 0) return 0;
  const DWORD n = static_cast<DWORD>(std::min<size_t>(value.size(), size - 1));
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  return n;
}

DWORD ReadString(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Profile p;
  const bool found = Load(path, p);
  if (!found) SetLastError(ERROR_FILE_NOT_FOUND);
  if (!section) {
    std::vector<std::string_view> names;
    for (const Line& l : p.lines)
      if (l.kind == Line::kSection) names.push_back(l.name);
    return CopyList(names, out, size);
  }
  const long header = FindSection(p, section);
  if (!key) {
    std::vector<std::string_view> names;
    if (header >= 0)
      for (size_t i = header + 1; i < SectionEnd(p, header); ++i)
        if (p.lines[i].kind == Line::kEntry) names.push_back(p.lines[i].name);
    return CopyList(names, out, size);
  }
  if (header >= 0)
    for (size_t i = header + 1; i < SectionEnd(p, header); ++i)
      if (p.lines[i].kind == Line::kEntry && EqualsNoCase(p.lines[i].name, key))
        return CopyValue(p.lines[i].value, out, size);
  std::string_view d = def ? def : "";
  while (!d.empty() && d.back() == ' ') d.remove_suffix(1);  // Windows drops the default's trailing blanks
  return CopyValue(d, out, size);
}

// Writes the whole profile beside `path` and renames it into place.
bool Save(const std::string& path, const Profile& p) {
  std::string target = path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) target = resolved;  // keeps a link a link
  struct stat st;
  const bool existed = ::stat(target.c_str(), &st) == 0;
  static std::atomic<unsigned> counter{0};
  const std::string temp = target + ".tu" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetLastError(tu::core::ErrnoToWin(errno, target));
    return false;
  }
  std::string all;
  for (const Line& l : p.lines) all += l.text + p.eol;
  bool ok = true;
  for (size_t done = 0; ok && done < all.size();) {
    const ssize_t n = ::write(fd, all.data() + done, all.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  int err = ok ? 0 : errno;
  if (ok && existed && ::fchmod(fd, st.st_mode & 07777) != 0) ok = false, err = errno;
  if (ok && ::fsync(fd) != 0) ok = false, err = errno;
  if (::close(fd) != 0 && ok) ok = false, err = errno;
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, err = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    SetLastError(tu::core::ErrnoToWin(err, target));
  }
  return ok;
}

BOOL WriteString(const std::string& path, LPCSTR section, LPCSTR key, LPCSTR value) {
  if (!section) {
    if (!key && !value) return TRUE;  // the flush: writes are already on disk
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(g_profileMutex);
  Profile p;
  Load(path, p);
  long header = FindSection(p, section);
  if (!key) {  // remove the section
    if (header < 0) return TRUE;
    p.lines.erase(p.lines.begin() + header, p.lines.begin() + static_cast<long>(SectionEnd(p, header)));
    return Save(path, p);
  }
  if (header >= 0) {
    const size_t end = SectionEnd(p, header);
    for (size_t i = header + 1; i < end; ++i) {
      Line& l = p.lines[i];
      if (l.kind != Line::kEntry || !EqualsNoCase(l.name, key)) continue;
      if (!value) {
        p.lines.erase(p.lines.begin() + static_cast<long>(i));
      } else {
        l.text = l.name + "=" + value;  // keeps the key's spelling
        Classify(l);
      }
      return Save(path, p);
    }
    if (!value) return TRUE;
    size_t at = end;  // after the section's last entry: blank lines and comments before the next section stay there
    while (at > static_cast<size_t>(header) + 1 && p.lines[at - 1].kind != Line::kEntry) --at;
    Line l{std::string(key) + "=" + value};
    Classify(l);
    p.lines.insert(p.lines.begin() + static_cast<long>(at), std::move(l));
    return Save(path, p);
  }
  if (!value) return TRUE;
  if (!p.lines.empty() && !Trim(p.lines.back().text).empty()) p.lines.push_back(Line{""});
  p.lines.push_back(Line{std::string("[").append(section).append("]")});
  p.lines.push_back(Line{std::string(key) + "=" + value});
  return Save(path, p);
}

bool ProfilePathA(LPCSTR file, std::string& path) {
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (!std::strpbrk(file, "\\/:")) {
    const std::string profile = UserProfilePath();
    path = profile.substr(0, profile.find_last_of('/') + 1) + tu::core::WideToUtf8(tu::core::AcpToWide(file));
    return true;
  }
  return tu::core::WinPathToPosixA(file, path);
}

void MakeFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0777);
}

}  // namespace

extern "C" {

void PlatformSetUserProfilePath(LPCSTR posixPath) {
  std::lock_guard lock(g_profileMutex);
  g_userProfile = posixPath ? posixPath : "";
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size, LPCSTR file) {
  std::string path;
  if (!ProfilePathA(file, path)) {
    if (out && size) out[0] = 0;
    return 0;
  }
  return ReadString(path, section, key, def, out, size);
}

UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  char buffer[64];
  if (!section || !key) return static_cast<UINT>(def);
  const char* marker = "\x01";  // tells a missing key from an empty one
  GetPrivateProfileStringA(section, key, marker, buffer, sizeof buffer, file);
  if (std::strcmp(buffer, marker) == 0 || buffer[0] == 0) return static_cast<UINT>(def);
  // A decimal number with an optional sign; digits stop at the first other character.
  const char* s = buffer;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = *s++ == '-';
  UINT value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<UINT>(*s - '0');
  return negative ? 0u - value : value;
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  std::string path;
  if (!ProfilePathA(file, path)) return FALSE;
  return WriteString(path, section, key, value);
}

BOOL WINAPI WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  // The file holds text in the ANSI code page: the wide strings are written in it.
  if (!file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path;
  const std::string fileA = tu::core::WideToAcp(file);
  if (!std::strpbrk(fileA.c_str(), "\\/:")) {
    if (!ProfilePathA(fileA.c_str(), path)) return FALSE;
  } else if (!tu::core::WinPathToPosixW(file, path)) {
    return FALSE;
  }
  std::string s, k, v;
  if (section) s = tu::core::WideToAcp(section);
  if (key) k = tu::core::WideToAcp(key);
  if (value) v = tu::core::WideToAcp(value);
  return WriteString(path, section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, value ? v.c_str() : nullptr);
}

DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, DWORD size) {
  return ReadString(UserProfilePath(), section, key, def, out, size);
}

BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
  const std::string path = UserProfilePath();
  MakeFolders(path);
  return WriteString(path, section, key, value);
}

}  // extern "C"
