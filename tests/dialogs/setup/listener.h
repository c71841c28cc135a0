// A listener on 127.0.0.1 for tests of raw jobs to network printers: it records what each
// connection sends, and can read slowly or cut a connection short.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace setup_test {

// A listener on 127.0.0.1 that accepts connections one after another and records the bytes each
// sends until it closes. `chunk` bytes are read at a time, with a pause between reads when slow.
class Listener {
 public:
  // cutAfter > 0: each connection is reset (RST) once that many bytes have arrived.
  explicit Listener(size_t chunk = 4096, bool slow = false, size_t cutAfter = 0);
  ~Listener();
  int port() const { return port_; }
  std::string Port() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // The connections received so far, each with all its bytes (waits for `count` closed ones).
  std::vector<std::string> Wait(size_t count);

 private:
  void Run();
  int fd_ = -1;
  int port_ = 0;
  size_t chunk_;
  bool slow_;
  size_t cutAfter_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> done_;
};

// A port on 127.0.0.1 where nobody listens.
std::string RefusingPort();

}  // namespace setup_test
