// Module loading over dlopen/dlsym. A module handle is the dlopen handle. Names registered as
// built in ("compstui.dll") load the platform library itself, whose exports then serve them.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "internal.h"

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
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (!module || dlclose(reinterpret_cast<void*>(module)) != 0) {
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
