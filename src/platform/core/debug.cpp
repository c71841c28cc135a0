// The debug output: a sink set by the host or a test, else standard error when asked for by the
// environment, else nothing. Failed debug-build checks are reported there and end the process.
#include "platform/debug.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "core_internal.h"

namespace {

std::mutex& SinkMutex() {
  static auto* mutex = new std::mutex;  // used until the process ends
  return *mutex;
}
PFN_DEBUGOUTPUT g_sink = nullptr;
void* g_sinkContext = nullptr;

void Emit(const std::string& utf8) {
  std::lock_guard lock(SinkMutex());
  if (g_sink != nullptr) {
    g_sink(utf8.c_str(), g_sinkContext);
    return;
  }
  const char* wanted = std::getenv("THERMALUI_DEBUG_OUTPUT");
  if (wanted != nullptr && *wanted != '\0') {
    std::fputs(utf8.c_str(), stderr);
    if (utf8.empty() || utf8.back() != '\n') std::fputc('\n', stderr);
  }
}

}  // namespace

extern "C" {

void WINAPI OutputDebugStringA(LPCSTR text) {
  if (text == nullptr) return;
  Emit(tu::core::WideToUtf8(tu::core::AcpToWide(text)));
}

void WINAPI OutputDebugStringW(LPCWSTR text) {
  if (text == nullptr) return;
  Emit(tu::core::WideToUtf8(text));
}

PFN_DEBUGOUTPUT PlatformSetDebugOutput(PFN_DEBUGOUTPUT sink, void* context) {
  std::lock_guard lock(SinkMutex());
  const PFN_DEBUGOUTPUT previous = g_sink;
  g_sink = sink;
  g_sinkContext = context;
  return previous;
}

void PlatformAssertFailed(const char* condition, const char* file, int line) {
  const std::string report =
      std::string("thermalui: check failed: ") + condition + " (" + file + ":" + std::to_string(line) + ")\n";
  Emit(report);
  std::fputs(report.c_str(), stderr);
  std::abort();
}

}  // extern "C"
