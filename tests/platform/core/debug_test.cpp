// The debug output, the critical section's owner as the debug checks see it, the checks
// themselves, and the trace of a call this platform does not implement.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core.h"
#include "platform/debug.h"
#include "temp_dir.h"

namespace {

// Collects what reaches the debug output while it lives.
class DebugCapture {
 public:
  // The previous sink is kept so that the destructor can put it back, which means captures must
  // end in reverse order of creation.
  DebugCapture() { previous_ = PlatformSetDebugOutput(&DebugCapture::Sink, this); }
  ~DebugCapture() { PlatformSetDebugOutput(previous_, nullptr); }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  // Each call to the debug output adds one entry, already converted to UTF-8.
  static void Sink(const char* utf8, void* context) { static_cast<DebugCapture*>(context)->lines_.push_back(utf8); }
  PFN_DEBUGOUTPUT previous_ = nullptr;
  std::vector<std::string> lines_;
};

TEST(DebugOutput, TextsReachTheSinkAsUtf8) {
  DebugCapture capture;
  // The A text is converted from the ANSI page, so 0xE9 arrives as C3 A9. The null text reaches no
  // sink, which leaves two lines.
  OutputDebugStringA("caf\xE9 one\n");  // the ANSI code page: 1252
  OutputDebugStringW(u"\u010Cesky two\n");
  OutputDebugStringA(nullptr);
  ASSERT_EQ(capture.lines().size(), 2u);
  EXPECT_EQ(capture.lines()[0], "caf\xC3\xA9 one\n");
  EXPECT_EQ(capture.lines()[1], "\xC4\x8C" "esky two\n");
}

TEST_F(TempDirTest, CallsNotImplementedSaySoOnTheDebugOutput) {
  DebugCapture capture;
  const std::u16string folder = Wide(Win(""));
  // Passing TRUE asks for a subtree watch.
  EXPECT_EQ(FindFirstChangeNotificationW(reinterpret_cast<LPCWSTR>(folder.c_str()), TRUE, FILE_NOTIFY_CHANGE_LAST_WRITE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_NE(capture.lines()[0].find("FindFirstChangeNotificationW: watching a subtree is not implemented"),
            std::string::npos)
      << capture.lines()[0];
}

TEST(CriticalSection, KnowsWhetherTheCallingThreadHoldsIt) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EXPECT_FALSE(PlatformCriticalSectionHeld(&cs));
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // Nested entries count, so the section stays held until each Enter has its Leave. Another thread
  // never sees it as held.
  EXPECT_TRUE(PlatformCriticalSectionHeld(&cs));
  bool heldByOther = true;
  std::thread([&] { heldByOther = PlatformCriticalSectionHeld(&cs); }).join();
  EXPECT_FALSE(heldByOther);
  LeaveCriticalSection(&cs);
  EXPECT_TRUE(PlatformCriticalSectionHeld(&cs));  // entered twice
  LeaveCriticalSection(&cs);
  EXPECT_FALSE(PlatformCriticalSectionHeld(&cs));
  ASSERT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_TRUE(PlatformCriticalSectionHeld(&cs));
  LeaveCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  // A deleted section reports not held.
  EXPECT_FALSE(PlatformCriticalSectionHeld(&cs));
}

#ifdef NDEBUG
TEST(DebugChecks, AreNotEvaluatedInOptimisedBuilds) {
  int evaluated = 0;
  // The condition is false, but it is never evaluated, so the increment does not happen.
  TU_ASSERT(++evaluated == 5);
  EXPECT_EQ(evaluated, 0);
}
#else
TEST(DebugChecks, AFailedCheckNamesItselfAndEndsTheProcess) {
  // The threadsafe style re-runs the test binary for the dying child, which keeps it apart from
  // threads other tests start.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int evaluated = 0;
  TU_ASSERT(++evaluated == 1);
  EXPECT_EQ(evaluated, 1);
  // The message gives the condition's text, then the file and line in parentheses.
  EXPECT_DEATH(TU_ASSERT(evaluated == 2), "check failed: evaluated == 2 \\(.*debug_test.cpp:[0-9]+\\)");
}
#endif

}  // namespace
