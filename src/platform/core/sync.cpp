// Critical sections: recursive mutexes, as on Windows the owning thread may enter again.
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core_internal.h"

namespace {
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->impl) {
    std::fputs("thermalui: critical section used before InitializeCriticalSection\n", stderr);
    std::abort();
  }
  return *static_cast<std::recursive_mutex*>(cs->impl);
}
}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->impl = new std::recursive_mutex;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).lock(); }
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) { MutexOf(cs).unlock(); }
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) { return MutexOf(cs).try_lock() ? TRUE : FALSE; }

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

}  // extern "C"
