/*
 * Checks the emulated memory and error-state calls: the last error kept per thread, Global and
 * Local blocks with their lock counts, and private heaps with a size limit shared by several
 * threads. It also checks the allocation fault switch. Tests often seed the last error before a
 * call, to tell a code the call set from one left over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core.h"

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  DWORD seenByOther = 1;
  std::thread other([&] {
    seenByOther = GetLastError();  // a new thread starts clean
    SetLastError(ERROR_ACCESS_DENIED);
  });
  other.join();
  // The other thread's code is neither inherited from this thread nor passed back to it.
  EXPECT_EQ(seenByOther, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// GPTR gives zeroed fixed memory, and locking a fixed block returns the block itself. Growing 100
// bytes to 5000 keeps bytes 0 to 99 (0xAB) and zeroes bytes 100 to 4999.
TEST(GlobalMemory, ZeroInitSizeAndReAllocKeepContents) {
  auto* p = static_cast<unsigned char*>(GlobalAlloc(GPTR, 100));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(GlobalSize(p), 100u);
  EXPECT_EQ(GlobalLock(p), p);
  std::memset(p, 0xAB, 100);
  auto* q = static_cast<unsigned char*>(GlobalReAlloc(p, 5000, GMEM_MOVEABLE | GMEM_ZEROINIT));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(GlobalSize(q), 5000u);
  EXPECT_EQ(q[99], 0xAB);
  EXPECT_EQ(q[100], 0);  // the new part is zeroed
  EXPECT_EQ(q[4999], 0);
  // GlobalFree returns null on success.
  EXPECT_EQ(GlobalFree(q), nullptr);
}

TEST(GlobalMemory, ForeignOrFreedHandlesAreRefused) {
  int onStack = 0;
  SetLastError(0);
  EXPECT_EQ(GlobalFree(&onStack), &onStack);  // returned unchanged on failure
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A pointer that was never allocated reports size 0.
  EXPECT_EQ(GlobalSize(&onStack), 0u);
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
  HLOCAL l = LocalAlloc(LMEM_FIXED, 8);
  EXPECT_EQ(LocalFree(l), nullptr);
  EXPECT_EQ(LocalFree(l), l);  // a second free is caught, not passed to the allocator
}

// A moveable block counts its locks. Of two unlocks after two locks, the first returns TRUE, and
// the second returns FALSE with NO_ERROR because the count has reached zero. A third unlock
// reports ERROR_NOT_LOCKED.
TEST(GlobalMemory, MoveableLockCount) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(GlobalLock(h), nullptr);
  ASSERT_NE(GlobalLock(h), nullptr);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // Seeds a non-zero code so the check below shows it was reset to NO_ERROR.
  SetLastError(ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
  GlobalFree(h);
}

TEST(PrivateHeap, DestroyFreesEveryBlock) {
  // Left unfreed on purpose: the leak checker of the sanitizer build fails the test if
  // HeapDestroy does not release them.
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  // Fifty blocks of 100 to 149 bytes are left unfreed for HeapDestroy to release.
  for (int i = 0; i < 50; ++i) ASSERT_NE(HeapAlloc(heap, 0, 100 + i), nullptr);
  auto* z = static_cast<unsigned char*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, 64));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(z[i], 0);
  // HeapSize reports the size that was asked for.
  EXPECT_EQ(HeapSize(heap, 0, z), 64u);
  EXPECT_TRUE(HeapDestroy(heap));
  EXPECT_FALSE(HeapDestroy(heap));  // a destroyed heap is no longer a heap
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // An allocation from a destroyed heap returns null.
  EXPECT_EQ(HeapAlloc(heap, 0, 1), nullptr);
}

TEST(PrivateHeap, ReAllocFreeAndForeignBlocks) {
  HANDLE heap = HeapCreate(0, 0, 0);
  HANDLE other = HeapCreate(0, 0, 0);
  auto* p = static_cast<char*>(HeapAlloc(heap, 0, 4));
  std::memcpy(p, "abc", 4);
  // Grows 4 bytes to 4096 with zeroing, keeping "abc" and its terminator and zeroing the rest up
  // to byte 4095.
  p = static_cast<char*>(HeapReAlloc(heap, HEAP_ZERO_MEMORY, p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  EXPECT_EQ(p[4095], 0);
  // Growing to 8192 in place only is refused, and p stays valid for the frees below.
  EXPECT_EQ(HeapReAlloc(heap, HEAP_REALLOC_IN_PLACE_ONLY, p, 8192), nullptr);
  EXPECT_FALSE(HeapFree(other, 0, p));  // a block of another heap
  // A block of another heap gives size (SIZE_T)-1.
  EXPECT_EQ(HeapSize(other, 0, p), static_cast<SIZE_T>(-1));
  // Freeing null succeeds.
  EXPECT_TRUE(HeapFree(heap, 0, nullptr));
  EXPECT_TRUE(HeapFree(heap, 0, p));
  EXPECT_FALSE(HeapFree(heap, 0, p));
  // The process heap cannot be destroyed.
  EXPECT_FALSE(HeapDestroy(GetProcessHeap()));
  HeapDestroy(heap);
  HeapDestroy(other);
}

TEST(PrivateHeap, MaximumSizeIsEnforced) {
  // The heap is capped at 1000 bytes: one 600-byte block fits, but a second would make 1200. Once
  // the first is freed, a new one fits again.
  HANDLE heap = HeapCreate(0, 0, 1000);
  void* a = HeapAlloc(heap, 0, 600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(HeapAlloc(heap, 0, 600), nullptr);
  HeapFree(heap, 0, a);
  EXPECT_NE(HeapAlloc(heap, 0, 600), nullptr);
  HeapDestroy(heap);
}

TEST(PrivateHeap, ManyThreadsShareOneHeap) {
  HANDLE heap = HeapCreate(0, 0, 0);
  std::vector<std::thread> threads;
  // Four threads each allocate, grow and free 2000 times in one heap. They also use the global
  // allocator, so both are used from several threads at once.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([heap, t] {
      for (int i = 0; i < 2000; ++i) {
        auto* p = static_cast<int*>(HeapAlloc(heap, 0, sizeof(int) * 4));
        p[0] = t;
        p = static_cast<int*>(HeapReAlloc(heap, 0, p, sizeof(int) * 8));
        ASSERT_EQ(p[0], t);
        if (i % 2) HeapFree(heap, 0, p);  // the others go with the heap
        GlobalFree(GlobalAlloc(GPTR, 32));
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_TRUE(HeapDestroy(heap));
}

// The fault switch: exactly the nth allocation of the thread fails, whichever call asks; the ones
// around it and other threads' are granted; the count tells how many were asked for.
TEST(AllocationFault, FailsTheNthAllocationOfTheThreadOnly) {
  // `block` is a heap block that the HeapReAlloc case grows by 64 bytes on each call.
  HANDLE heap = HeapCreate(0, 0, 0);
  ASSERT_NE(heap, nullptr);
  void* block = HeapAlloc(heap, 0, 8);
  ASSERT_NE(block, nullptr);
  const struct {
    const char* what;
    std::function<void*()> allocate;
  } calls[] = {
      {"GlobalAlloc", [] { return static_cast<void*>(GlobalAlloc(GPTR, 16)); }},
      {"LocalAlloc", [] { return static_cast<void*>(LocalAlloc(LPTR, 16)); }},
      {"HeapAlloc", [&] { return HeapAlloc(heap, 0, 16); }},
      {"HeapReAlloc", [&] {
         void* grown = HeapReAlloc(heap, 0, block, HeapSize(heap, 0, block) + 64);
         // Only a successful grow replaces block, so after the failed call the old block is still
         // the live one.
         if (grown != nullptr) block = grown;
         return grown;
       }},
      {"HeapCreate", [] { return static_cast<void*>(HeapCreate(0, 0, 0)); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.what);
    // With 2 set, this thread's first allocation is granted, its second fails and its third is
    // granted again.
    PlatformFailAllocation(2);
    void* first = call.allocate();
    EXPECT_NE(first, nullptr);
    bool otherGranted = false;
    // An allocation on another thread is neither failed nor counted.
    std::thread([&] { otherGranted = GlobalFree(GlobalAlloc(GPTR, 4)) == nullptr; }).join();
    EXPECT_TRUE(otherGranted);
    SetLastError(0);
    EXPECT_EQ(call.allocate(), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    void* third = call.allocate();
    EXPECT_NE(third, nullptr);
    // Turning the switch off returns the count, 3 here: first, the failed one, and third.
    EXPECT_EQ(PlatformFailAllocation(0), 3u);
    const std::string what = call.what;
    for (void* p : {first, third}) {
      if (what == "HeapCreate") EXPECT_TRUE(HeapDestroy(p));
      else if (what == "GlobalAlloc" || what == "LocalAlloc") EXPECT_EQ(GlobalFree(p), nullptr);
      // blocks of `heap` go with it
    }
  }
  EXPECT_TRUE(HeapDestroy(heap));
  // Off: nothing fails, and the count starts again.
  void* p = GlobalAlloc(GPTR, 4);
  EXPECT_NE(p, nullptr);
  GlobalFree(p);
  // The count restarted when the switch was turned off, so the one GlobalAlloc since makes 1.
  EXPECT_EQ(PlatformFailAllocation(0), 1u);
}
