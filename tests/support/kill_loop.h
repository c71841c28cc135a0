// Crash tests of saves: a child process writes a file over and over through the real save path,
// and the parent kills it with SIGKILL at random moments, then checks that the file is the old
// one or a new one, whole.
//
// The child is this test program run again with only the child test selected. The child test is
// registered only in that run (the parent names it in THERMALUI_KILL_CHILD), so that an ordinary
// run neither runs nor lists it. Write the pair as:
//
//   TU_KILL_CHILD(CardCopyKill, Child) {      // `argument`: what the parent passed
//     ... set up in the folder `argument`, then:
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

// What the parent passed to the child.
inline std::string KillChildArgument() {
  const char* arg = std::getenv(kKillArgVar);
  return arg != nullptr ? arg : "";
}

// Registers the child test `Body` (a test of `Fixture`) as suite.name when this process is the
// child started for it; otherwise the test does not exist. The value only serves the static
// initialisation that calls it.
template <typename Fixture, typename Body>
bool RegisterKillChild(const char* suite, const char* name, const char* file, int line) {
  const char* child = std::getenv(kKillChildVar);
  if (child == nullptr || std::string(suite) + "." + name != child) return false;
  ::testing::RegisterTest(suite, name, nullptr, nullptr, file, line, []() -> Fixture* { return new Body; });
  return true;
}

// The child test `Suite.Name` on the fixture `Fixture` (TU_KILL_CHILD: on no fixture). Its body
// follows the macro and sees the parent's argument as `argument`.
#define TU_KILL_CHILD_ON(Fixture, Suite, Name)                                                       \
  class Suite##_##Name##_KillChild final : public Fixture {                                          \
   public:                                                                                           \
    void TestBody() override { ChildBody(::tu::test::KillChildArgument()); }                             \
                                                                                                     \
   private:                                                                                          \
    void ChildBody(const std::string& argument);                                                     \
  };                                                                                                 \
  [[maybe_unused]] static const bool Suite##_##Name##_kill_child_registered =                        \
      ::tu::test::RegisterKillChild<Fixture, Suite##_##Name##_KillChild>(#Suite, #Name, __FILE__, __LINE__); \
  void Suite##_##Name##_KillChild::ChildBody(const std::string& argument)
#define TU_KILL_CHILD(Suite, Name) TU_KILL_CHILD_ON(::testing::Test, Suite, Name)
#define TU_KILL_CHILD_F(Fixture, Name) TU_KILL_CHILD_ON(Fixture, Fixture, Name)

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
