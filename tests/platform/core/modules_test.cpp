#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/core.h"

namespace {
template <typename F>
F As(FARPROC p) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(p));
}

std::u16string WinPath(const char* posix) {
  char win[1024];
  EXPECT_TRUE(PlatformPathFromPosix(posix, win, sizeof win));
  const std::string w(win);
  return std::u16string(w.begin(), w.end());
}
std::u16string ModulePath() { return WinPath(TU_TEST_MODULE_PATH); }
}  // namespace

TEST(Modules, LoadFindExportsAndFree) {
  HMODULE m = LoadLibraryExW(ModulePath().c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(m, nullptr);
  auto answer = As<int (*)()>(GetProcAddress(m, "GetAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // a stdcall-decorated name finds the plain export; "_Plain" itself is found as given
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "_GetAnswer@8")), reinterpret_cast<void*>(answer));
  auto plain = As<int (*)(int)>(GetProcAddress(m, "_Plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain(4), 8);
  for (const char* missing : {"Nothing", "_Nothing@4", "_GetAnswer@", "GetAnswer@8"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, missing), nullptr) << missing;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << missing;
  }
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCEA(1)), nullptr);  // ordinals are refused
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

  WCHAR name[1024];
  const DWORD n = GetModuleFileNameW(m, name, 1024);
  EXPECT_EQ(std::u16string(name, n), ModulePath());
  WCHAR small[5];
  EXPECT_EQ(GetModuleFileNameW(m, small, 5), 5u);  // cut and terminated
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::u16string(small), ModulePath().substr(0, 4));
  EXPECT_TRUE(FreeLibrary(m));
}

// The file of the module that holds `code`, or "" when no module does.
std::string FileOf(FARPROC code) {
  Dl_info info{};
  return dladdr(reinterpret_cast<void*>(code), &info) && info.dli_fname ? info.dli_fname : "";
}

// Exports are looked up once per module; a freed module's answers must not serve the next module,
// which often gets the same handle value.
TEST(Modules, FreeLibraryForgetsTheModulesExports) {
  for (int round = 0; round < 2; ++round) {
    HMODULE first = LoadLibraryW(ModulePath().c_str());
    ASSERT_NE(first, nullptr);
    FARPROC answer = GetProcAddress(first, "_GetAnswer@0");
    ASSERT_EQ(FileOf(answer), TU_TEST_MODULE_PATH);
    EXPECT_EQ(As<int (*)()>(answer)(), 42);
    EXPECT_TRUE(FreeLibrary(first));

    HMODULE other = LoadLibraryW(WinPath(TU_TEST_OTHER_MODULE_PATH).c_str());
    ASSERT_NE(other, nullptr);
    answer = GetProcAddress(other, "_GetAnswer@0");
    ASSERT_EQ(FileOf(answer), TU_TEST_OTHER_MODULE_PATH) << (other == first ? "same handle" : "new handle");
    EXPECT_EQ(As<int (*)()>(answer)(), 7);
    EXPECT_TRUE(FreeLibrary(other));
  }
}

TEST(Modules, MissingModuleAndBuiltins) {
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(u"Z:\\no\\such\\module.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(LoadLibraryW(u"Q:\\unmapped.so"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  // a built-in name loads the platform, whose exports answer
  HMODULE self = LoadLibraryW(u"CompStui.DLL");
  ASSERT_NE(self, nullptr);
  EXPECT_NE(GetProcAddress(self, "GetLastError"), nullptr);
  EXPECT_TRUE(FreeLibrary(self));
  WCHAR exe[1024];
  EXPECT_GT(GetModuleFileNameW(nullptr, exe, 1024), 2u);
  EXPECT_EQ(std::u16string(exe, 3), u"Z:\\");
}
