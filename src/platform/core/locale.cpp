// The user's language, the tick count and Sleep.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core_internal.h"

namespace {

constexpr LANGID kDefaultLangID = 0x0409;
std::atomic<int> g_langID{-1};  // -1: not set by the host
thread_local LANGID t_langID = 0;  // 0: the thread follows the process

// THERMALUI_LANGID (hex, as 0x0407) replaces the default when it holds a valid language id.
LANGID DefaultLangID() {
  static const LANGID fromEnvironment = [] {
    const char* v = std::getenv("THERMALUI_LANGID");
    if (!v || !*v) return kDefaultLangID;
    char* end = nullptr;
    const unsigned long id = std::strtoul(v, &end, 16);
    return (*end == '\0' && id > 0 && id <= 0xFFFF) ? static_cast<LANGID>(id) : kDefaultLangID;
  }();
  return fromEnvironment;
}

}  // namespace

extern "C" {

void PlatformSetUserDefaultLangID(LANGID lang) { g_langID.store(lang); }

void PlatformSetThreadLangID(LANGID lang) { t_langID = lang; }
LANGID PlatformThreadLangID(void) { return t_langID; }

LANGID WINAPI GetUserDefaultLangID(void) {
  if (t_langID != 0) return t_langID;
  const int set = g_langID.load();
  return set >= 0 ? static_cast<LANGID>(set) : DefaultLangID();
}

LCID WINAPI GetUserDefaultLCID(void) { return GetUserDefaultLangID(); }  // default sort order

DWORD WINAPI GetTickCount(void) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<DWORD>(ms.count());  // wraps after 49.7 days, as on Windows
}

void WINAPI Sleep(DWORD ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // extern "C"
