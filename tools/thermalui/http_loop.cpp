/*
 * One thread polls the listener, an eventfd and every waiting connection, gathers bytes until
 * FrameRequest finds a whole request, then moves the Connection out of `waiting_` into a thread
 * pool task. The worker answers it through an in-memory RequestStream and HttpRoutes, sends the
 * answer with a deadline, and pushes the Connection onto `back_` under `backMutex_` before writing
 * the eventfd. TakeBack, run by the loop thread, puts those connections back into `waiting_`, or
 * releases their counts if the worker closed them. Only the loop thread touches `waiting_`,
 * `perClient_` and `open_`. A connection is therefore in exactly one place at a time: waiting, on
 * a worker, or given back.
 */
#include "http_loop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

// ---- where a request ends ----

enum class Frame { More, Whole, Bad };
struct Framed {
  Frame frame = Frame::More;
  // Zero while the head is incomplete; Consider uses a non-zero value to start the body's clock.
  size_t head = 0;    // the head's length with its blank line, once it is all there
  size_t length = 0;  // the whole request's, once it is all there
  bool expects = false;  // the client waits for "100 Continue" before its body
  int status = 0;
  const char* why = "";
};

// Builds the refusal that Consider turns into a plain error answer before it closes the
// connection.
Framed Bad(int status, const char* why) {
  Framed f;
  f.frame = Frame::Bad;
  f.status = status;
  f.why = why;
  return f;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// How much of `in` is the first request, from its head's framing fields: a body of Content-Length
// bytes, or chunks up to the last one and its trailers. Anything that cannot be framed surely
// (both fields, an unknown encoding, a malformed length) is refused rather than guessed at.
Framed FrameRequest(std::string_view in, const HttpLimits& limits) {
  const size_t end = in.find("\r\n\r\n");
  // Without a blank line yet, a head already past the limit is refused and a shorter one waits for
  // more bytes.
  if (end == std::string_view::npos)
    return in.size() > limits.longestHead ? Bad(431, "the request's head is too large") : Framed{};
  // Counts the blank line too: with a 16384-byte limit, a head whose CRLFCRLF starts at 16381
  // measures 16385 and is refused.
  if (end + 4 > limits.longestHead) return Bad(431, "the request's head is too large");
  Framed f;
  f.head = end + 4;
  bool hasLength = false, chunked = false;
  size_t length = 0;
  // Starts after the request line and runs through the last field line, since `end + 2` is where
  // that line's CRLF ends.
  for (size_t at = in.find("\r\n") + 2; at < end + 2;) {
    const size_t eol = in.find("\r\n", at);
    const std::string_view line = in.substr(at, eol - at);
    at = eol + 2;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = Lower(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (name == "content-length") {
      // At most 18 digits keeps the value below 10^18, so stoull cannot overflow.
      if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos)
        return Bad(400, "Content-Length is not a number");
      const size_t n = std::stoull(std::string(value));
      // A repeated Content-Length with the same value is accepted; differing values are refused.
      if (hasLength && n != length) return Bad(400, "two different Content-Length fields");
      hasLength = true;
      length = n;
    } else if (name == "transfer-encoding") {
      // The whole value must be "chunked", so a list such as "gzip, chunked" gets 501.
      if (Lower(value) != "chunked") return Bad(501, "only the chunked transfer encoding is understood");
      chunked = true;
    } else if (name == "expect") {
      // When Expect appears more than once, the last one decides.
      f.expects = Lower(value) == "100-continue";
    }
  }
  if (chunked && hasLength) return Bad(400, "both Content-Length and Transfer-Encoding");
  if (!chunked) {
    // No Content-Length means an empty body; a 100-byte head with Content-Length 20 is whole once
    // 120 bytes are in, and `length` is 120.
    if (length > limits.longestBody) return Bad(413, "request too large");
    if (in.size() < f.head + length) return f;
    f.frame = Frame::Whole;
    f.length = f.head + length;
    return f;
  }
  // chunks: hex size[;extension] CRLF data CRLF ... 0 CRLF trailers CRLF
  if (in.size() > limits.longestHead + 2 * limits.longestBody) return Bad(413, "request too large");
  size_t data = 0;
  for (size_t at = f.head;;) {
    const size_t eol = in.find("\r\n", at);
    // An unfinished size line may wait for more bytes only while less than 1024 bytes follow the
    // chunk's start.
    if (eol == std::string_view::npos) return in.size() - at > 1024 ? Bad(400, "a chunk's size line is too long") : f;
    // Any extension after ';' is ignored; when the ';' is beyond this line, `min` keeps the size
    // to this line.
    const std::string_view size = Trim(in.substr(at, std::min(in.find(';', at), eol) - at));
    // At most 8 hex digits keeps the size within 32 bits, so stoul cannot overflow.
    if (size.empty() || size.size() > 8 || size.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos)
      return Bad(400, "a chunk's size is not a hexadecimal number");
    const size_t n = std::stoul(std::string(size), nullptr, 16);
    at = eol + 2;
    if (n == 0) {
      for (;;) {  // trailer fields up to a blank line
        const size_t t = in.find("\r\n", at);
        if (t == std::string_view::npos) return f;
        if (t == at) {
          f.frame = Frame::Whole;
          // For "5\r\nhello\r\n0\r\n\r\n" after a head of h bytes, the last chunk's line ends at
          // h+13, the blank line is found there, and the request is h+15 bytes; the chunks are
          // left encoded for httplib to decode.
          f.length = at + 2;
          return f;
        }
        at = t + 2;
      }
    }
    data += n;
    // The limit applies to the sum of all chunk sizes, not to each chunk.
    if (data > limits.longestBody) return Bad(413, "request too large");
    if (in.size() < at + n + 2) return f;
    // The data must be followed by CRLF exactly at the declared size; anything else is refused.
    if (in.compare(at + n, 2, "\r\n") != 0) return Bad(400, "a chunk does not end where its size says");
    at += n + 2;
  }
}

// ---- one request, read whole, as httplib reads it; the answer gathered and sent in one piece ----

class RequestStream : public httplib::Stream {
 public:
  // Serves httplib the request from memory and gathers the whole answer in `out_`, so httplib
  // never blocks on the socket.
  RequestStream(std::string_view request, int fd, const std::string& peer, int peerPort)
      : in_(request), fd_(fd), peer_(peer), peerPort_(peerPort) {}
  bool is_readable() const override { return at_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t n = std::min(size, in_.size() - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = peer_;
    port = peerPort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage a{};
    socklen_t size = sizeof a;
    char text[INET6_ADDRSTRLEN] = {};
    port = 0;
    // When the local address cannot be read, `ip` is left unchanged and the port is 0.
    if (getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0) return;
    if (a.ss_family == AF_INET6) {
      const auto* a6 = reinterpret_cast<const sockaddr_in6*>(&a);
      inet_ntop(AF_INET6, &a6->sin6_addr, text, sizeof text);
      port = ntohs(a6->sin6_port);
    } else {
      const auto* a4 = reinterpret_cast<const sockaddr_in*>(&a);
      inet_ntop(AF_INET, &a4->sin_addr, text, sizeof text);
      port = ntohs(a4->sin_port);
    }
    ip = text;
  }
  socket_t socket() const override { return fd_; }
  const std::string& out() const { return out_; }

 private:
  std::string_view in_;
  size_t at_ = 0;
  int fd_;
  std::string peer_;
  int peerPort_;
  std::string out_;
};

// Sends all of `data` before `deadline`; false when the reader took too long or went away.
bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a reader that went away into an error rather than SIGPIPE.
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, POLLOUT, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
  }
  return true;
}

std::string PlainAnswer(int status, const std::string& why) {
  // Maps the statuses this file sends to reason phrases; any other status is given "Bad Request".
  const char* reason = status == 408 ? "Request Timeout" : status == 413 ? "Payload Too Large"
                       : status == 431 ? "Request Header Fields Too Large" : status == 501 ? "Not Implemented"
                       : status == 503 ? "Service Unavailable" : "Bad Request";
  // `why` goes into the JSON unescaped; every caller here passes a fixed message.
  const std::string body = "{\"error\":\"" + why + "\"}";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

struct Connection {
  int fd = -1;
  std::string peer;
  int peerPort = 0;
  std::string in;         // read and not yet answered
  Clock::time_point since;  // silent since, or the first byte of the request under way
  // When the head became whole; the body's deadline counts from it.
  Clock::time_point headAt;
  // Both are reset per request; `continued` keeps "100 Continue" to one per request.
  bool headDone = false, continued = false;
};

class Loop {
 public:
  Loop(HttpRoutes& routes, int listener, const HttpLimits& limits)
      : routes_(routes), listener_(listener), limits_(limits), pool_(limits.workers) {}
  ~Loop() {
    // The workers are shut down before the eventfd is closed, because they write to it.
    pool_.shutdown();
    if (wake_ >= 0) ::close(wake_);
  }

  bool Run(std::string& error) {
    wake_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // The listener is made non-blocking so Accept can take every pending connection and stop when
    // none is left.
    if (wake_ < 0 || fcntl(listener_, F_SETFL, fcntl(listener_, F_GETFL) | O_NONBLOCK) != 0) {
      error = std::string("cannot wait on the connections: ") + std::strerror(errno);
      return false;
    }
    std::vector<pollfd> fds;
    std::vector<int> order;
    for (;;) {
      // Connections that workers gave back are taken back first, so this pass also polls them.
      TakeBack();
      fds.assign({{listener_, POLLIN, 0}, {wake_, POLLIN, 0}});
      order.clear();
      // Waits at most one second, or less when a connection's deadline comes sooner.
      auto next = Clock::now() + std::chrono::seconds(1);
      for (auto& [fd, c] : waiting_) {
        fds.push_back({fd, POLLIN, 0});
        order.push_back(fd);
        next = std::min(next, Deadline(c));
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
      // The extra millisecond covers the truncation to whole milliseconds, so poll does not wake
      // just before the deadline and spin; EINTR only starts another pass.
      if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait) + 1)) < 0 && errno != EINTR) {
        error = std::string("waiting on the connections failed: ") + std::strerror(errno);
        return false;
      }
      if (fds[1].revents != 0) {
        // Reading clears the eventfd's counter, however many workers wrote to it.
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
      }
      for (size_t i = 2; i < fds.size(); ++i)
        if (fds[i].revents != 0) Read(order[i - 2]);
      if (fds[0].revents != 0) Accept();
      Expire();
    }
  }

 private:
  Clock::time_point Deadline(const Connection& c) const {
    // An idle connection gets `idleKept`; a head still arriving counts from its first byte, which
    // Read records in `since`.
    if (c.in.empty()) return c.since + limits_.idleKept;
    return c.headDone ? c.headAt + limits_.bodyDeadline : c.since + limits_.headDeadline;
  }

  void Accept() {
    for (;;) {
      sockaddr_storage from{};
      socklen_t size = sizeof from;
      const int fd = accept4(listener_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
      // Ends when no connection is pending (EAGAIN) or accept fails.
      if (fd < 0) return;
      const int yes = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
      Connection c;
      c.fd = fd;
      char text[INET6_ADDRSTRLEN] = {};
      if (from.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&from);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        c.peerPort = ntohs(a->sin6_port);
      } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(&from);
        inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
        c.peerPort = ntohs(a->sin_port);
      }
      c.peer = text;
      c.since = Clock::now();
      // Looking up `perClient_` adds a zero count for an address it has not seen.
      const auto full = [&] { return open_ >= limits_.connections || perClient_[c.peer] >= limits_.connectionsPerClient; };
      // the connections the workers closed since the loop last looked are no one's any more
      if (full()) TakeBack();
      // A refused client gets its 503 on a best-effort send before the socket closes.
      if (full()) {
        const std::string answer = PlainAnswer(503, "too many connections from this address; close some first");
        [[maybe_unused]] const ssize_t n = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(fd);
        continue;
      }
      ++open_;
      ++perClient_[c.peer];
      waiting_.emplace(fd, std::move(c));
    }
  }

  void Read(int fd) {
    Connection& c = waiting_.at(fd);
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n > 0) {
        // A request's head deadline starts at its first byte, not when the connection went quiet.
        if (c.in.empty()) c.since = Clock::now();
        c.in.append(buffer, static_cast<size_t>(n));
        if (c.in.size() > limits_.longestHead + 2 * limits_.longestBody) break;  // framing refuses it
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (n < 0 && errno == EINTR) continue;
      // Zero bytes means the client closed; Close also releases the address's count.
      return Close(fd);  // the client closed, or the connection failed
    }
    Consider(fd);
  }

  // Hands a whole request to a worker, answers one that cannot be served, or waits for more.
  void Consider(int fd) {
    Connection& c = waiting_.at(fd);
    size_t blank = 0;  // empty lines before a request are allowed
    while (c.in.compare(blank, 2, "\r\n") == 0) blank += 2;
    c.in.erase(0, blank);
    if (c.in.empty()) return;
    const Framed f = FrameRequest(c.in, limits_);
    if (f.frame == Frame::Bad) return Refuse(fd, f.status, f.why);
    // The body's clock starts only once, when the head is first seen whole.
    if (f.head != 0 && !c.headDone) {
      c.headDone = true;
      c.headAt = Clock::now();
    }
    if (f.frame == Frame::More) {
      // Sent only while the body is still missing, and only once per request.
      if (f.expects && !c.continued) {
        c.continued = true;
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t n = ::send(fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
      }
      return;
    }
    // Moved into a shared_ptr because the task must be copyable, then dropped from `waiting_` so
    // the loop stops polling this socket while a worker owns it; bytes after the request stay in
    // `in`.
    auto taken = std::make_shared<Connection>(std::move(c));
    waiting_.erase(fd);
    pool_.enqueue([this, taken, length = f.length] { Answer(*taken, length); });
  }

  // On a worker: the request answered, the connection given back to the loop (or closed).
  void Answer(Connection& c, size_t length) {
    // Only the first `length` bytes go to httplib; the rest belongs to the next request.
    RequestStream stream(std::string_view(c.in).substr(0, length), c.fd, c.peer, c.peerPort);
    bool closed = false;
    const bool answered = routes_.Answer(stream, closed);
    const bool sent = SendAll(c.fd, stream.out(), Clock::now() + limits_.sendDeadline);
    c.in.erase(0, length);
    c.headDone = c.continued = false;
    // Starts the idle clock for the connection given back.
    c.since = Clock::now();
    {
      std::lock_guard lock(backMutex_);
      // Closed under the lock: a client that connects again once it sees the close is accepted
      // after this connection can be seen given back (Accept looks before it refuses).
      if (!answered || closed || !sent) {
        ::close(c.fd);
        c.fd = -1;
      }
      back_.push_back(std::move(c));
    }
    const uint64_t one = 1;
    // Wakes the loop's poll, so it takes this connection back without waiting for a timeout.
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
  }

  void TakeBack() {
    std::vector<Connection> back;
    {
      std::lock_guard lock(backMutex_);
      // Swaps the list out so the lock is held only for the swap.
      back.swap(back_);
    }
    for (Connection& c : back) {
      if (c.fd < 0) {
        // A connection the worker closed only gives up its counts.
        Release(c.peer);
        continue;
      }
      const int fd = c.fd;
      waiting_.emplace(fd, std::move(c));
      Consider(fd);  // a request sent right behind the last one may be whole already
    }
  }

  void Expire() {
    const auto now = Clock::now();
    std::vector<int> late;
    for (const auto& [fd, c] : waiting_)
      if (now >= Deadline(c)) late.push_back(fd);
    for (int fd : late) {
      // An idle connection just closes; a half-sent request gets 408, naming the part that was
      // slow.
      if (waiting_.at(fd).in.empty()) Close(fd);
      else Refuse(fd, 408, waiting_.at(fd).headDone ? "the request's body came too slowly" : "the request's head came too slowly");
    }
  }

  void Refuse(int fd, int status, const char* why) {
    const std::string answer = PlainAnswer(status, why);
    [[maybe_unused]] const ssize_t n = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_WR);
    Close(fd);
  }

  void Close(int fd) {
    // The count is released before the entry goes, since the peer is read from it.
    Release(waiting_.at(fd).peer);
    waiting_.erase(fd);
    ::close(fd);
  }

  void Release(const std::string& peer) {
    --open_;
    // An address's entry is removed once its count falls to zero, so the map holds only addresses
    // with open connections.
    if (--perClient_[peer] == 0) perClient_.erase(peer);
  }

  HttpRoutes& routes_;
  int listener_;
  const HttpLimits limits_;
  httplib::ThreadPool pool_;
  int wake_ = -1;
  // the loop's own: connections waiting for bytes, and how many each address holds
  std::unordered_map<int, Connection> waiting_;
  std::unordered_map<std::string, size_t> perClient_;
  size_t open_ = 0;
  // given back by the workers
  std::mutex backMutex_;
  std::vector<Connection> back_;
};

}  // namespace

int BindListener(const std::string& address, int port, int& listener, std::string& error) {
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_PASSIVE with the given address; the port is always a number, so no service lookup happens.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  const std::string service = std::to_string(port);
  if (const int e = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); e != 0) {
    error = "cannot listen on " + address + ":" + service + ": " + gai_strerror(e);
    return -1;
  }
  listener = -1;
  std::string why = "no address";
  // Tries each resolved address until one binds and listens; `why` keeps the last error, and stays
  // "no address" if no socket could be made.
  for (addrinfo* a = found; a != nullptr && listener < 0; a = a->ai_next) {
    const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0) {
      listener = fd;
    } else {
      why = std::strerror(errno);
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listener < 0) {
    error = "cannot listen on " + address + ":" + service + ": " + why;
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  // Reads back the port actually bound, which matters when port 0 asked for any free port.
  getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &size);
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool ServeLoop(HttpRoutes& routes, int listener, const HttpLimits& limits, std::string& error) {
  // Run loops until it fails, so this returns only false with `error` set.
  Loop loop(routes, listener, limits);
  return loop.Run(error);
}

}  // namespace host
