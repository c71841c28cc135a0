// thermalui serve as a browser meets it: a request for the printers on a kept-alive connection, and
// a request on a fresh connection while 40 other clients hold connections whose requests never
// finish. The server is the real one (bin/thermalui serve) over a store of its own.
// With THERMALUI_BENCH_STORE set to a postgresql:// URI (scripts/with-postgres.sh starts a server),
// also 1, 2 and 4 servers on that one database under the same load, and how soon a printer added
// through one server is listed by another.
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
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string kHost = THERMALUI_BINARY_DIR "/bin/thermalui";

const char* DatabaseStore() { return std::getenv("THERMALUI_BENCH_STORE"); }

class Server {
 public:
  // A server over a store file of its own, or over the database `database` (with LBX203 added
  // when `add`, and printers added through it taken from the samples folder).
  explicit Server(const std::string& database = "", bool add = true) {
    static int count = 0;
    dir_ = fs::temp_directory_path() / ("thermalui-serve-bench-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    fs::create_directories(dir_);
    const std::string store = database.empty() ? (dir_ / "spooler.db").string() : database;
    const std::string printer = kHost + " --store '" + store + "' printer add LBX203 --data " THERMALUI_SOURCE_DIR
                                "/samples/printers/LBX203.DAT >/dev/null";
    // (on a database the printer may be there from an earlier case)
    if (add && std::system((printer + (database.empty() ? "" : " 2>/dev/null")).c_str()) != 0 && database.empty()) return;
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(kHost.c_str(), kHost.c_str(), "--store", store.c_str(), "serve", "--listen", "127.0.0.1:0", "--allow",
            THERMALUI_SOURCE_DIR "/samples/printers", nullptr);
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
  // A request with a JSON body, from a page of this server.
  std::string Send(const std::string& method, const std::string& path, const std::string& body) const {
    const std::string origin = "http://127.0.0.1:" + std::to_string(port_);
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\nOrigin: " + origin +
           "\r\nCookie: thermalui_token_" + std::to_string(port_) + "=" + token_ +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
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

// Reads one whole answer (by its Content-Length) into *got; false on any failure or a status
// other than `status`.
bool Answer(int fd, std::string* got, const char* status = "200");

// Sends a request and reads its whole answer; false on any failure.
bool Exchange(int fd, const std::string& request, std::string* answer = nullptr, const char* status = "200") {
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
  std::string got;
  return Answer(fd, answer != nullptr ? answer : &got, status);
}

bool Answer(int fd, std::string* out, const char* status) {
  std::string& got = *out;
  got.clear();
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
    if (got.size() >= head + 4 + std::stoul(got.substr(length + 16)))
      return got.compare(0, 12, std::string("HTTP/1.1 ") + status) == 0;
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

// 1, 2 or 4 servers on one database, each with a client on a kept-alive connection asking for the
// printers (each answer reads the database): every iteration sends one request to every server and
// waits for all the answers; items_per_second is the requests all servers answered.
void BM_ServersOnOneDatabase(benchmark::State& state) {
  if (DatabaseStore() == nullptr) return state.SkipWithError("THERMALUI_BENCH_STORE names no database");
  std::vector<std::unique_ptr<Server>> servers;
  std::vector<int> fds;
  std::vector<std::string> requests;
  for (int i = 0; i < state.range(0); ++i) {
    servers.push_back(std::make_unique<Server>(DatabaseStore(), i == 0));
    fds.push_back(Connect(servers.back()->port()));
    requests.push_back(servers.back()->Request("/api/printers"));
    if (fds.back() < 0 || !Exchange(fds.back(), requests.back())) return state.SkipWithError("a server did not answer");
  }
  std::string got;
  for (auto _ : state) {
    for (size_t i = 0; i < fds.size(); ++i)
      ::send(fds[i], requests[i].data(), requests[i].size(), MSG_NOSIGNAL);
    for (const int fd : fds)
      if (!Answer(fd, &got)) return state.SkipWithError("a server did not answer");
  }
  for (const int fd : fds) ::close(fd);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ServersOnOneDatabase)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);

// A printer added through one server, then asked of another until it answers: the time from the
// first server's answer to the second's first answer with the printer (the printer is removed again
// outside the timing).
void BM_ChangeSeenByAnotherServer(benchmark::State& state) {
  if (DatabaseStore() == nullptr) return state.SkipWithError("THERMALUI_BENCH_STORE names no database");
  Server a(DatabaseStore(), true), b(DatabaseStore(), false);
  const int fa = Connect(a.port()), fb = Connect(b.port());
  const std::string add = a.Send("POST", "/api/printers",
                                 R"({"name":"Seen","data":")" THERMALUI_SOURCE_DIR "/samples/printers/LBX203.DAT\"}");
  const std::string remove = a.Send("DELETE", "/api/printers/Seen", "{}");
  const std::string ask = b.Request("/api/printers/Seen/caps");
  std::string got;
  Exchange(fa, remove, &got, "");
  double worst = 0;
  for (auto _ : state) {
    if (!Exchange(fa, add, &got, "201")) return state.SkipWithError(("the printer was not added: " + got.substr(0, 200)).c_str());
    const auto added = std::chrono::steady_clock::now();
    int asked = 0;
    while (!Exchange(fb, ask, &got, "200")) {
      if (got.empty() || ++asked > 10000) return state.SkipWithError("the other server did not answer");
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - added).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
    if (!Exchange(fa, remove, &got)) return state.SkipWithError("the printer was not removed");
  }
  state.counters["worst_ms"] = worst * 1000;
  ::close(fa);
  ::close(fb);
}
BENCHMARK(BM_ChangeSeenByAnotherServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace
