// Kills a child process in the middle of its work, many times over, so a test can check what the
// work leaves behind (a file written whole: the old one or the new one, never a mix).
//
// The child is this same test binary, started again with a filter that runs one test of it and an
// environment variable that tells that test to work: without the variable the test skips itself.
// The child's test loops forever; once its work is under way it creates the ready file, and the
// parent kills it with SIGKILL at a random moment after that.
//
//   TEST(Saving, ChildLoop) {
//     const std::string dir = tu_test::ChildRole("MY_SAVE_CHILD");
//     if (dir.empty()) GTEST_SKIP() << "run by Saving.SurvivesKill";
//     for (int i = 0;; ++i) { Save(i % 2); tu_test::MarkReady(dir + "/ready"); }
//   }
//   TEST(Saving, SurvivesKill) {
//     tu_test::KillLoop loop{"Saving.ChildLoop", "MY_SAVE_CHILD", dir, dir + "/ready"};
//     EXPECT_EQ(tu_test::RunKillLoop(loop, [&](int round) { ...check the file... }), "");
//   }
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace tu_test {

// The value of `variable` in the environment; empty in an ordinary test run.
inline std::string ChildRole(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

// Creates `path` (once is enough; later calls are cheap).
inline void MarkReady(const std::string& path) {
  static thread_local std::string marked;
  if (marked == path) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  marked = path;
}

struct KillLoop {
  std::string childTest;  // "Suite.Name" of the test that works when the variable is set
  std::string variable;   // the environment variable that tells it to
  std::string value;      // the variable's value (a folder to work in, say)
  std::string readyFile;  // the file the child creates once its work is under way
  int rounds = 40;
  int maxDelayMicros = 20000;  // the kill comes 0 .. this long after the child is ready
  unsigned seed = 20261213;
  int readyTimeoutSeconds = 60;
};

// Starts the child `rounds` times, kills each with SIGKILL at a random moment of its work and
// calls check(round) after each kill. "" when every round ran, else what went wrong (check
// reports through the test's own assertions).
inline std::string RunKillLoop(const KillLoop& loop, const std::function<void(int)>& check) {
  std::mt19937 random(loop.seed);
  std::uniform_int_distribution<int> delay(0, loop.maxDelayMicros);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.push_back(loop.variable + "=" + loop.value);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + loop.childTest;
  char* argv[] = {exe.data(), filter.data(), nullptr};

  for (int round = 0; round < loop.rounds; ++round) {
    ::unlink(loop.readyFile.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "cannot start the child: error " + std::to_string(spawned);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(loop.readyTimeoutSeconds);
    struct stat st;
    bool ready = false;
    while (!(ready = ::stat(loop.readyFile.c_str(), &st) == 0) && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(child, &status, WNOHANG) == child) {
        return "the child ended before it was ready (" +
               (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                  : "signal " + std::to_string(WTERMSIG(status))) +
               ")";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (ready) std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ready) return "the child was not ready in time";
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return "the child ended before it was killed";
    check(round);
  }
  return "";
}

}  // namespace tu_test
