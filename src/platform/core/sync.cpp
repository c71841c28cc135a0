// Critical sections: recursive mutexes, as on Windows the owning thread may enter again. Each
// knows its owner, so that debug-build checks can ask whether the calling thread holds it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core_internal.h"
#include "platform/debug.h"

namespace {

struct Section {
  std::recursive_mutex mutex;
  std::atomic<std::thread::id> owner{};
  unsigned depth = 0;  // entries of the owner; touched by the owner only
};

Section& SectionOf(LPCRITICAL_SECTION cs) {
  if (!cs || !cs->impl) {
    std::fputs("thermalui: critical section used before InitializeCriticalSection\n", stderr);
    std::abort();
  }
  return *static_cast<Section*>(cs->impl);
}

void Entered(Section& s) {
  if (s.depth++ == 0) s.owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->impl = new Section;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  Section& s = SectionOf(cs);
  s.mutex.lock();
  Entered(s);
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  Section& s = SectionOf(cs);
  TU_ASSERT(s.owner.load(std::memory_order_relaxed) == std::this_thread::get_id());
  if (--s.depth == 0) s.owner.store(std::thread::id(), std::memory_order_relaxed);
  s.mutex.unlock();
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  Section& s = SectionOf(cs);
  if (!s.mutex.try_lock()) return FALSE;
  Entered(s);
  return TRUE;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete static_cast<Section*>(cs->impl);
  cs->impl = nullptr;
}

BOOL PlatformCriticalSectionHeld(LPCRITICAL_SECTION cs) {
  return cs != nullptr && cs->impl != nullptr &&
         static_cast<Section*>(cs->impl)->owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

}  // extern "C"
