// thermalui serve as a person's browser and a stranger meet it: the access token, the printers
// pages' interface, data files only from the allowed folders, bad requests answered without
// changing anything, and many clients at once.
#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";

// A running `thermalui serve` on a free loopback port; stopped at the end of the scope.
class Served {
 public:
  explicit Served(const std::string& args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]), close(err[0]);
      execl("/bin/sh", "sh", "-c", ("exec " + std::string(HOST_BIN) + " " + args).c_str(), nullptr);
      _exit(127);
    }
    close(out[1]), close(err[1]);
    err_ = fdopen(err[0], "r");
    FILE* in = fdopen(out[0], "r");
    char line[512] = {};
    if (fgets(line, sizeof line, in) != nullptr) firstLine_ = line;
    fclose(in);
    const std::string marker = "http://";
    const size_t at = firstLine_.find(marker), q = firstLine_.find("/?token=");
    if (at != std::string::npos && q != std::string::npos) {
      const std::string hostPort = firstLine_.substr(at + marker.size(), q - at - marker.size());
      host_ = hostPort.substr(0, hostPort.rfind(':'));
      port_ = std::stoi(hostPort.substr(hostPort.rfind(':') + 1));
      token_ = firstLine_.substr(q + 8);
      while (!token_.empty() && (token_.back() == '\n' || token_.back() == '\r')) token_.pop_back();
    }
  }
  ~Served() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (err_ != nullptr) fclose(err_);
  }
  std::string StderrLine() {
    char line[512] = {};
    return err_ != nullptr && fgets(line, sizeof line, err_) != nullptr ? line : "";
  }
  httplib::Client Client() const { return httplib::Client(host_, port_); }
  // A client holding the cookie a first visit with the token gave.
  httplib::Headers Cookie() const { return {{"Cookie", "thermalui_token=" + token_}}; }
  const std::string& token() const { return token_; }
  const std::string& firstLine() const { return firstLine_; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
  std::string firstLine_, host_, token_;
  int port_ = 0;
};

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("thermalui-serve-" + std::to_string(getpid()));
    fs::create_directories(dir_ / "allowed");
    fs::create_directories(dir_ / "elsewhere");
    for (const char* ext : {".DAT", ".PP0", ".BA0"}) {
      fs::copy_file(kSamples / (std::string("TKB300") + ext), dir_ / "allowed" / (std::string("TKB300") + ext));
      fs::copy_file(kSamples / (std::string("TKB300") + ext), dir_ / "elsewhere" / (std::string("TKB300") + ext));
    }
    fs::create_symlink(dir_ / "elsewhere" / "TKB300.DAT", dir_ / "allowed" / "LINK.DAT");
    store_ = (dir_ / "spooler.db").string();
    ASSERT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer add LBX203 --data " +
                         (kSamples / "LBX203.DAT").string())
                  .status,
              0);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Args(const std::string& listen = "127.0.0.1:0") const {
    return "--store " + store_ + " serve --listen " + listen + " --allow " + (dir_ / "allowed").string();
  }
  fs::path dir_;
  std::string store_;
};

TEST_F(ServeTest, TokenIsRequiredAndTheFirstVisitKeepsItInACookie) {
  Served s(Args());
  ASSERT_GT(s.port(), 0) << s.firstLine();
  EXPECT_EQ(s.token().size(), 32u);
  auto c = s.Client();
  for (const char* path : {"/", "/app.js", "/api/printers", "/api/printers/LBX203/caps", "/nowhere"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 403) << path;
    EXPECT_EQ(r->body.find("LBX203"), std::string::npos) << path;
  }
  auto wrong = c.Get("/?token=" + std::string(32, '0'));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 403);
  EXPECT_EQ(c.Delete("/api/printers/LBX203")->status, 403);
  EXPECT_EQ(c.Get("/api/printers", {{"Cookie", "thermalui_token=" + std::string(32, 'a')}})->status, 403);

  auto first = c.Get("/?token=" + s.token());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_NE(first->body.find("<title>"), std::string::npos);
  const std::string cookie = first->get_header_value("Set-Cookie");
  EXPECT_NE(cookie.find("thermalui_token=" + s.token()), std::string::npos);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  auto script = c.Get("/app.js", s.Cookie());
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_NE(script->get_header_value("Content-Type").find("javascript"), std::string::npos);
}

TEST_F(ServeTest, PrintersAreListedAddedCheckedAndRemoved) {
  Served s(Args());
  auto c = s.Client();
  auto list = c.Get("/api/printers", s.Cookie());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->status, 200);
  EXPECT_EQ(json::parse(list->body)[0]["name"], "LBX203");

  auto folders = json::parse(c.Get("/api/folders", s.Cookie())->body);
  EXPECT_EQ(folders[0]["files"], json::array({"LINK.DAT", "TKB300.DAT"}));

  const std::string data = (dir_ / "allowed" / "TKB300.DAT").string();
  auto added = c.Post("/api/printers", s.Cookie(),
                      json{{"name", "Labels"}, {"data", data}, {"port", "file:" + (dir_ / "l.prn").string()}}.dump(),
                      "application/json");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 201) << added->body;

  // the capability answers are the command line's
  auto caps = json::parse(c.Get("/api/printers/Labels/caps", s.Cookie())->body);
  const HostRun papers = RunCommand(std::string(HOST_BIN) + " --store " + store_ + " caps Labels papernames --json");
  ASSERT_EQ(papers.status, 0) << papers.err;
  const json expected = json::parse(papers.out);
  EXPECT_EQ(caps["papernames"]["result"], expected["result"]);
  EXPECT_EQ(caps["papernames"]["entries"], expected["output"]);
  auto check = json::parse(c.Get("/api/printers/Labels/check", s.Cookie())->body);
  EXPECT_EQ(check["ok"], true) << check.dump();

  auto removed = c.Delete("/api/printers/Labels", s.Cookie());
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->status, 200);
  EXPECT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer list").out, "LBX203\n");
}

TEST_F(ServeTest, BadRequestsChangeNothingAndTheServerKeepsServing) {
  Served s(Args());
  auto c = s.Client();
  const auto post = [&](const std::string& body) { return c.Post("/api/printers", s.Cookie(), body, "application/json"); };
  const struct {
    std::string body;
    int status;
    std::string says;
  } cases[] = {
      {"{not json", 400, "not a JSON object"},
      {"[1,2]", 400, "not a JSON object"},
      {json{{"name", "X"}}.dump(), 400, "data\\\" must be a non-empty string"},
      {json{{"name", 5}, {"data", "x"}}.dump(), 400, "name\\\" must be a non-empty string"},
      {json{{"name", "X"}, {"data", (dir_ / "elsewhere" / "TKB300.DAT").string()}}.dump(), 403, "allowed folders"},
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / ".." / "elsewhere" / "TKB300.DAT").string()}}.dump(), 403,
       "allowed folders"},
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / "LINK.DAT").string()}}.dump(), 403, "allowed folders"},
      {json{{"name", "X"}, {"data", "/etc/passwd"}}.dump(), 403, "allowed folders"},
      {json{{"name", "X"}, {"data", (dir_ / "allowed" / "TKB300.DAT").string()}, {"port", "ftp://x"}}.dump(), 400,
       "ftp://x"},
      {json{{"name", "LBX203"}, {"data", (dir_ / "allowed" / "TKB300.DAT").string()}}.dump(), 400, "LBX203"},
      {std::string(70 * 1024, ' '), 413, ""},
  };
  for (const auto& k : cases) {
    auto r = post(k.body);
    ASSERT_TRUE(r) << k.body.substr(0, 80);
    EXPECT_EQ(r->status, k.status) << k.body.substr(0, 80) << ": " << r->body;
    EXPECT_NE(r->body.find(k.says), std::string::npos) << r->body;
  }
  EXPECT_EQ(c.Get("/api/printers/NOPE/caps", s.Cookie())->status, 404);
  EXPECT_EQ(c.Get("/api/printers/NOPE/check", s.Cookie())->status, 404);
  EXPECT_EQ(c.Delete("/api/printers/NOPE", s.Cookie())->status, 404);
  EXPECT_EQ(RunCommand(std::string(HOST_BIN) + " --store " + store_ + " printer list").out, "LBX203\n");
  EXPECT_EQ(c.Get("/api/printers", s.Cookie())->status, 200);
}

TEST_F(ServeTest, FiftyClientsAtOnce) {
  Served s(Args());
  std::atomic<int> ok{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 50; ++i) {
    clients.emplace_back([&, i] {
      auto c = s.Client();
      c.set_read_timeout(60, 0);
      for (int n = 0; n < 4; ++n) {
        const char* path = (i + n) % 3 == 0 ? "/api/printers/LBX203/check" : (i + n) % 3 == 1 ? "/api/printers" : "/";
        auto r = c.Get(path, s.Cookie());
        if (r && r->status == 200) ++ok;
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_EQ(ok.load(), 200);
}

TEST_F(ServeTest, ListeningBeyondLoopbackWarnsAndBadAddressesAreRefused) {
  {
    Served s(Args("0.0.0.0:0"));
    ASSERT_GT(s.port(), 0) << s.firstLine();
    EXPECT_NE(s.StderrLine().find("anyone who can reach"), std::string::npos);
  }
  for (const char* listen : {"127.0.0.1", "127.0.0.1:70000", "127.0.0.1:x"}) {
    const HostRun r = RunCommand(std::string(HOST_BIN) + " " + Args(listen));
    EXPECT_EQ(r.status, 1) << listen;
    EXPECT_NE(r.err.find("--listen"), std::string::npos) << r.err;
  }
  const HostRun r = RunCommand(std::string(HOST_BIN) + " --store " + store_ + " serve --listen 127.0.0.1:0 --allow " +
                               (dir_ / "missing").string());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("--allow"), std::string::npos) << r.err;
}

}  // namespace
