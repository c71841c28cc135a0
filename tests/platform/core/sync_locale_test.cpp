/*
 * Checks the critical section emulation for re-entry by its owner, exclusion between threads and
 * cleanup on delete, then checks that the user language is a setting and that GetTickCount
 * advances across Sleep.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/core.h"

TEST(CriticalSection, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner may enter again
  BOOL otherGotIt = TRUE;
  // While this thread holds the section, another thread cannot get it, not even with TryEnter.
  std::thread([&] { otherGotIt = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(otherGotIt);
  LeaveCriticalSection(&cs);
  // It is entered twice, so it is left twice before other threads can take it.
  LeaveCriticalSection(&cs);
  int counter = 0;
  std::thread a([&] {
    for (int i = 0; i < 10000; ++i) {
      EnterCriticalSection(&cs);
      ++counter;
      LeaveCriticalSection(&cs);
    }
  });
  for (int i = 0; i < 10000; ++i) {
    EnterCriticalSection(&cs);
    ++counter;
    LeaveCriticalSection(&cs);
  }
  a.join();
  EXPECT_EQ(counter, 20000);
  DeleteCriticalSection(&cs);
  // Deleting the section frees its implementation and sets impl to null.
  EXPECT_EQ(cs.impl, nullptr);
}

TEST(Locale, LanguageIsASetting) {
  PlatformSetUserDefaultLangID(0x0407);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0407);
  EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);
  PlatformSetUserDefaultLangID(0x0409);
  EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
}

TEST(Locale, TickCountAdvancesWithSleep) {
  const DWORD before = GetTickCount();
  Sleep(20);
  // Only 15 ms are required for a 20 ms sleep, which leaves room for a coarse tick.
  EXPECT_GE(GetTickCount() - before, 15u);
}
