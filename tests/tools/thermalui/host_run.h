// Runs the built thermalui binary as a subprocess: its exit status, standard output and error.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
};

// `command` is the shell command line (binary and arguments); standard error goes to a file of its own.
inline HostRun RunCommand(const std::string& command) {
  char errName[] = "/tmp/host_test_err_XXXXXX";
  const int fd = mkstemp(errName);
  if (fd >= 0) close(fd);
  HostRun r;
  if (FILE* p = popen((command + " 2>" + errName).c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::ifstream err(errName);
  r.err.assign(std::istreambuf_iterator<char>(err), {});
  unlink(errName);
  return r;
}

// Byte offset of device parameter `id` (300 and up) in a device mode the module wrote:
// 556 + 4 x (id - 300).
constexpr size_t DeviceParamOffset(int id) { return 556 + 4 * static_cast<size_t>(id - 300); }
