/*
 * Binds a loopback socket on a port the kernel picks and serves it from one background thread,
 * which polls, accepts one connection at a time, reads it to its end and appends its bytes to
 * done_ under mutex_. Wait blocks on changed_ until enough connections are recorded; the
 * destructor stops and joins the thread before closing the socket.
 */
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "dialogs/setup/listener.h"

#include <gtest/gtest.h>

namespace setup_test {

namespace {
int Bound(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  a.sin_port = 0;
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  *port = ntohs(a.sin_port);
  return fd;
}
}  // namespace

Listener::Listener(size_t chunk, bool slow, size_t cutAfter) : chunk_(chunk), slow_(slow), cutAfter_(cutAfter) {
  fd_ = Bound(&port_);
  EXPECT_EQ(listen(fd_, 8), 0);
  thread_ = std::thread([this] { Run(); });
}

Listener::~Listener() {
  // stop_ is set before join, and fd_ is closed only after the thread ends, so poll and accept
  // never see a closed descriptor.
  stop_ = true;
  thread_.join();
  close(fd_);
}

void Listener::Run() {
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The 20 ms timeout makes the loop recheck stop_, so the destructor's join returns soon even
    // when no connection comes.
    if (poll(&p, 1, 20) <= 0) continue;
    const int c = accept(fd_, nullptr, nullptr);
    if (c < 0) continue;
    std::string bytes;
    std::vector<char> buffer(chunk_);
    for (;;) {
      const ssize_t n = read(c, buffer.data(), buffer.size());
      if (n <= 0) break;
      bytes.append(buffer.data(), static_cast<size_t>(n));
      // The cut is checked per read: with chunk 16 and cutAfter 20, the second read brings 32
      // bytes, so all 32 are recorded.
      if (cutAfter_ > 0 && bytes.size() >= cutAfter_) {
        linger reset{1, 0};  // close with a reset: the sender's next writes fail
        setsockopt(c, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        break;
      }
      if (slow_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    close(c);
    std::lock_guard lock(mutex_);
    done_.push_back(bytes);
    changed_.notify_all();
  }
}

std::vector<std::string> Listener::Wait(size_t count) {
  std::unique_lock lock(mutex_);
  // After 10 seconds this returns anyway, possibly with fewer than count connections, so callers
  // check the size.
  changed_.wait_for(lock, std::chrono::seconds(10), [&] { return done_.size() >= count; });
  return done_;
}

std::string RefusingPort() {
  int port = 0;
  const int fd = Bound(&port);  // bound but not listening: connections are refused
  close(fd);
  return "socket://127.0.0.1:" + std::to_string(port);
}

}  // namespace setup_test
