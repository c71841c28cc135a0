// thermalui serve as a browser meets it: a request for the printers on a kept-alive connection, and
// a request on a fresh connection while 40 other clients hold connections whose requests never
// finish. The server is the real one (bin/thermalui serve) over a store of its own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string kHost = THERMALUI_BINARY_DIR "/bin/thermalui";

class Server {
 public:
  Server() {
    dir_ = fs::temp_directory_path() / ("thermalui-serve-bench-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const std::string store = (dir_ / "spooler.db").string();
    const std::string add = kHost + " --store " + store + " printer add LBX203 --data " THERMALUI_SOURCE_DIR
                            "/samples/printers/LBX203.DAT >/dev/null";
    if (std::system(add.c_str()) != 0) return;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(kHost.c_str(), kHost.c_str(), "--store", store.c_str(), "serve", "--listen", "127.0.0.1:0", nullptr);
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[512] = {};
    if (fgets(line, sizeof line, in) != nullptr) {
      int port = 0;
      char token[64] = {};
      if (const char* at = std::strstr(line, "127.0.0.1:"); at && std::sscanf(at, "127.0.0.1:%d/?token=%63[0-9a-f]", &port, token) == 2) {
        port_ = port;
        token_ = token;
      }
    }
    fclose(in);
  }
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(dir_);
  }
  int port() const { return port_; }
  std::string Request(const std::string& path) const {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nCookie: thermalui_token_" +
           std::to_string(port_) + "=" + token_ + "\r\n\r\n";
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends a request and reads its whole answer (by its Content-Length); false on any failure.
bool Exchange(int fd, const std::string& request) {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  std::string got;
  char buffer[16384];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return false;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    got.append(buffer, static_cast<size_t>(n));
    const size_t head = got.find("\r\n\r\n");
    if (head == std::string::npos) continue;
    const size_t length = got.find("Content-Length: ");
    if (length == std::string::npos || length > head) return false;
    if (got.size() >= head + 4 + std::stoul(got.substr(length + 16))) return got.compare(0, 12, "HTTP/1.1 200") == 0;
  }
}

void BM_ServePrintersKeptAlive(benchmark::State& state) {
  Server server;
  const int fd = Connect(server.port());
  const std::string request = server.Request("/api/printers");
  if (fd < 0 || !Exchange(fd, request)) return state.SkipWithError("the server did not answer");
  for (auto _ : state)
    if (!Exchange(fd, request)) return state.SkipWithError("the server did not answer");
  ::close(fd);
}
BENCHMARK(BM_ServePrintersKeptAlive)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
    ->Repetitions(5)->ReportAggregatesOnly(true);

// A new client's request for the printers while 40 clients hold unfinished requests (renewed before
// the server's deadline for a request's head ends them).
void BM_ServeBesideFortySlowClients(benchmark::State& state) {
  Server server;
  std::vector<int> slow;
  auto opened = std::chrono::steady_clock::now() - std::chrono::hours(1);
  const std::string request = server.Request("/api/printers");
  for (auto _ : state) {
    if (std::chrono::steady_clock::now() - opened > std::chrono::seconds(3)) {
      state.PauseTiming();
      for (int fd : slow) ::close(fd);
      slow.clear();
      for (int i = 0; i < 40; ++i) {
        slow.push_back(Connect(server.port()));
        const std::string part = request.substr(0, 40);
        ::send(slow.back(), part.data(), part.size(), MSG_NOSIGNAL);
      }
      opened = std::chrono::steady_clock::now();
      state.ResumeTiming();
    }
    const int fd = Connect(server.port());
    const bool ok = fd >= 0 && Exchange(fd, request);
    ::close(fd);
    if (!ok) return state.SkipWithError("the server did not answer");
  }
  for (int fd : slow) ::close(fd);
}
BENCHMARK(BM_ServeBesideFortySlowClients)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
    ->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
