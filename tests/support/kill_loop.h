// Crash tests of saves: a child process writes a file over and over through the real save path,
// and the parent kills it with SIGKILL at random moments, then checks that the file is the old
// one or a new one, whole.
//
// The child is this test program run again with only one test selected. Write the pair as:
//
//   TEST(CardCopyKill, Child) {               // skipped when ctest runs it
//     std::string folder;
//     if (!tu::test::IsKillChild(&folder)) GTEST_SKIP() << "started by CardCopyKill.Parent";
//     ... set up, then:
//     tu::test::KillChildReady();
//     for (;;) SaveTheFile(...);
//   }
//   TEST(CardCopyKill, Parent) {
//     ... make the folder and the first file
//     const int killed = tu::test::KillDuringWrites("CardCopyKill.Child", folder, 40, [&](int round) {
//       EXPECT_TRUE(content == old || content == new) << round;
//     });
//     EXPECT_GT(killed, 0);
//   }
//
// The parent waits until the child reports ready (its set-up can take a while under the
// sanitizers), then lets it run 0 to maxDelayUs microseconds before the kill. A child that ends
// on its own (a failed assertion in its set-up) fails the parent with its status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tu::test {

inline constexpr char kKillChildVar[] = "THERMALUI_KILL_CHILD";  // the child test's full name
inline constexpr char kKillArgVar[] = "THERMALUI_KILL_ARG";      // the parent's argument
inline constexpr char kKillFdVar[] = "THERMALUI_KILL_FD";        // where the child says it is ready

// True in a child started by KillDuringWrites for the test now running; *argument receives what
// the parent passed.
inline bool IsKillChild(std::string* argument = nullptr) {
  const char* child = std::getenv(kKillChildVar);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (child == nullptr || info == nullptr) return false;
  if (std::string(info->test_suite_name()) + "." + info->name() != child) return false;
  if (argument != nullptr) {
    const char* arg = std::getenv(kKillArgVar);
    *argument = arg != nullptr ? arg : "";
  }
  return true;
}

// Called by the child once, when its writing loop is about to start.
inline void KillChildReady() {
  const char* fd = std::getenv(kKillFdVar);
  if (fd == nullptr) return;
  const int out = std::atoi(fd);
  const char byte = 1;
  while (::write(out, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(out);
}

// Runs the child test `childTest` ("Suite.Name") `rounds` times, killing each run with SIGKILL
// at a random moment after it reported ready, and calls check(round) after each kill. Returns how
// many runs were killed (a run that ended by itself fails the test).
inline int KillDuringWrites(const std::string& childTest, const std::string& argument, int rounds,
                            const std::function<void(int)>& check, int maxDelayUs = 20000) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("kill loop seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, maxDelayUs);
  int killed = 0;
  for (int round = 0; round < rounds; ++round) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << errno;
      return killed;
    }
    const std::string filter = "--gtest_filter=" + childTest;
    const pid_t pid = ::fork();
    if (pid < 0) {
      ADD_FAILURE() << "fork: " << errno;
      ::close(ready[0]);
      ::close(ready[1]);
      return killed;
    }
    if (pid == 0) {
      // The child: the write end stays open across exec, everything else as it was.
      const int out = ::dup(ready[1]);
      ::setenv(kKillChildVar, childTest.c_str(), 1);
      ::setenv(kKillArgVar, argument.c_str(), 1);
      ::setenv(kKillFdVar, std::to_string(out).c_str(), 1);
      const int devnull = ::open("/dev/null", O_WRONLY);
      if (devnull >= 0) ::dup2(devnull, STDOUT_FILENO);  // gtest's progress lines; failures go to stderr too
      char self[] = "/proc/self/exe";
      std::vector<char*> argv{self, const_cast<char*>(filter.c_str()), nullptr};
      ::execv(self, argv.data());
      ::_exit(127);
    }
    ::close(ready[1]);
    struct pollfd wait{ready[0], POLLIN, 0};
    int polled;
    while ((polled = ::poll(&wait, 1, 120000)) < 0 && errno == EINTR) {
    }
    char byte = 0;
    const bool isReady = polled == 1 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (isReady) {
      const int us = delay(random);
      struct timespec pause{us / 1000000, (us % 1000000) * 1000L};
      while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
      }
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && isReady) {
      ++killed;
    } else {
      ADD_FAILURE() << childTest << " ended before it was killed (round " << round << ", status " << status
                    << ")";
      return killed;
    }
    check(round);
  }
  return killed;
}

}  // namespace tu::test
