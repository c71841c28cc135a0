// Module loading over dlopen/dlsym. A module handle is the dlopen handle. Names registered as
// built in ("compstui.dll") load the platform library itself, whose exports then serve them.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core_internal.h"

namespace {

std::mutex g_builtinMutex;
std::set<std::string>& Builtins() {  // upper-cased names
  static auto* names = new std::set<std::string>{"COMPSTUI.DLL", "COMPSTUI"};
  return *names;
}

std::string Upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = static_cast<char>(tu::core::FoldAscii(static_cast<unsigned char>(c)));
  return r;
}

bool IsBuiltin(const std::u16string& name) {
  if (name.find_first_of(u"\\/:") != std::u16string::npos) return false;
  std::lock_guard lock(g_builtinMutex);
  return Builtins().count(Upper(tu::core::WideToUtf8(name))) > 0;
}

// The file of the shared object that holds this code: the platform library; empty when the
// program links the platform statically (dlopen(nullptr) then stands for it).
std::string PlatformFile() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&PlatformFile), &info) || !info.dli_fname || !*info.dli_fname) return {};
  char self[PATH_MAX], exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) exe[n] = 0;
  if (n > 0 && realpath(info.dli_fname, self) && std::strcmp(self, exe) == 0) return {};  // the program
  return info.dli_fname;
}

// Exports found by GetProcAddress, per module handle and name as asked for. A loaded module's
// exports do not change, so an export found once is found the same on every later call; dlsym
// (with its failed first try of a decorated name) is paid once per name. Only exports that were
// found are kept: a missing one is looked for afresh, as the program's own scope can grow.
// FreeLibrary drops the module's entries before and after unloading it, and each drop starts a new
// epoch: a lookup that began in an older epoch does not store its answer, so no entry outlives the
// module it came from, even when the handle value is reused by the next module loaded.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using ExportMap = std::unordered_map<std::string, void*, NameHash, std::equal_to<>>;

struct ExportCache {
  std::shared_mutex mutex;
  std::unordered_map<void*, ExportMap> modules;
};
// Changed under the cache's mutex, read also without it; set before any code runs.
std::atomic<uint64_t> g_epoch{0};

ExportCache& Exports() {
  static auto* cache = new ExportCache;  // lives as long as the process
  return *cache;
}

// The export when it is known; else null, with the epoch in which the caller looks it up.
void* CachedExport(void* handle, std::string_view name, uint64_t* epoch) {
  ExportCache& c = Exports();
  std::shared_lock lock(c.mutex);
  *epoch = g_epoch.load(std::memory_order_relaxed);
  const auto module = c.modules.find(handle);
  if (module == c.modules.end()) return nullptr;
  const auto symbol = module->second.find(name);
  return symbol == module->second.end() ? nullptr : symbol->second;
}

// False when a module was freed since the lookup began: the answer is then not kept.
bool RememberExport(void* handle, std::string_view name, void* symbol, uint64_t epoch) {
  ExportCache& c = Exports();
  std::unique_lock lock(c.mutex);
  if (g_epoch.load(std::memory_order_relaxed) != epoch) return false;
  c.modules[handle].emplace(std::string(name), symbol);
  return true;
}

void ForgetExports(void* handle) {
  ExportCache& c = Exports();
  std::unique_lock lock(c.mutex);
  c.modules.erase(handle);
  g_epoch.fetch_add(1, std::memory_order_release);
}

// The exports this thread asked for last, without lock or hashing: a caller that asks for the
// same export on every call (the database lookups do) finds it here. An entry holds while no
// module has been freed since it was made (same epoch).
struct RecentExport {
  void* handle = nullptr;
  uint64_t epoch = 0;
  void* symbol = nullptr;
  char name[48] = {};
};
constexpr size_t kRecentExports = 4;
thread_local RecentExport t_recent[kRecentExports];
thread_local size_t t_recentNext = 0;

void* RecentLookup(void* handle, const char* name) {
  const uint64_t epoch = g_epoch.load(std::memory_order_acquire);
  for (const RecentExport& r : t_recent) {
    if (r.symbol && r.handle == handle && r.epoch == epoch && std::strcmp(r.name, name) == 0) return r.symbol;
  }
  return nullptr;
}

void RecentRemember(void* handle, const char* name, void* symbol, uint64_t epoch) {
  const size_t length = std::strlen(name);
  RecentExport& r = t_recent[t_recentNext];
  if (length >= sizeof r.name) return;
  t_recentNext = (t_recentNext + 1) % kRecentExports;
  std::memcpy(r.name, name, length + 1);
  r.handle = handle;
  r.epoch = epoch;
  r.symbol = symbol;
}

}  // namespace

extern "C" {

BOOL PlatformRegisterBuiltinModule(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(g_builtinMutex);
  Builtins().insert(Upper(name));
  return TRUE;
}

ULONGLONG PlatformModuleEpoch(void) { return g_epoch.load(std::memory_order_acquire); }

HMODULE WINAPI LoadLibraryExW(LPCWSTR path, HANDLE reserved, DWORD flags) {
  // DONT_RESOLVE_DLL_REFERENCES asks for the exports only; dlopen has no such mode, and loading
  // the module whole gives the same exports.
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string file;
  const std::u16string name(path);
  if (IsBuiltin(name)) {
    file = PlatformFile();
  } else if (name.find_first_of(u"\\/:") == std::u16string::npos) {
    file = tu::core::WideToUtf8(name);  // a bare name: the loader's search path
  } else if (!tu::core::WinPathToPosixW(path, file)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  void* handle = file.empty() ? dlopen(nullptr, RTLD_NOW) : dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(handle);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  if (!name || IS_INTRESOURCE(name)) {  // export ordinals have no meaning for ELF objects
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  uint64_t epoch = 0;
  if (module) {
    if (void* recent = RecentLookup(reinterpret_cast<void*>(module), name)) return reinterpret_cast<FARPROC>(recent);
    if (void* cached = CachedExport(reinterpret_cast<void*>(module), name, &epoch)) {
      RecentRemember(reinterpret_cast<void*>(module), name, cached, epoch);
      return reinterpret_cast<FARPROC>(cached);
    }
  }
  void* handle = module ? reinterpret_cast<void*>(module) : dlopen(nullptr, RTLD_NOW);
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    // "_Name@8": the x86 stdcall decoration, which ELF symbols cannot carry; try "Name".
    const std::string_view n(name);
    const size_t at = n.rfind('@');
    if (n.size() > 2 && n[0] == '_' && at != std::string_view::npos && at > 1 && at + 1 < n.size() &&
        n.find_first_not_of("0123456789", at + 1) == std::string_view::npos) {
      symbol = dlsym(handle, std::string(n.substr(1, at - 1)).c_str());
    }
  }
  if (!module) dlclose(handle);
  if (!symbol) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  if (module && RememberExport(handle, name, symbol, epoch)) RecentRemember(handle, name, symbol, epoch);
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (!module) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ForgetExports(reinterpret_cast<void*>(module));
  const bool closed = dlclose(reinterpret_cast<void*>(module)) == 0;
  ForgetExports(reinterpret_cast<void*>(module));
  if (!closed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// The module's file as a Z: path. A buffer too small gets the path cut and terminated, the size
// is returned with ERROR_INSUFFICIENT_BUFFER, as on Windows.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR out, DWORD size) {
  std::string file;
  if (module) {
    struct link_map* map = nullptr;
    if (dlinfo(reinterpret_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    file = map->l_name ? map->l_name : "";
  }
  if (file.empty()) {  // the program itself
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    file.assign(exe, static_cast<size_t>(n));
  } else if (file[0] != '/') {
    char full[PATH_MAX];
    if (realpath(file.c_str(), full)) file = full;
  }
  const std::u16string win = tu::core::PosixPathToWinW(file);
  if (!out || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (win.size() + 1 > size) {
    std::memcpy(out, win.data(), (size - 1) * sizeof(WCHAR));
    out[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(out, win.c_str(), (win.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(win.size());
}

}  // extern "C"
