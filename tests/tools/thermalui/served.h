// A running `thermalui serve` for the tests that talk to it as a browser does.
#pragma once

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
  // A client holding the cookie a first visit with the token gave, on a page of this server.
  httplib::Headers Cookie() const { return {{"Cookie", CookieName() + "=" + token_}, {"Origin", Origin()}}; }
  std::string CookieName() const { return "thermalui_token_" + std::to_string(port_); }
  std::string Origin() const { return "http://" + host_ + ":" + std::to_string(port_); }
  const std::string& token() const { return token_; }
  const std::string& firstLine() const { return firstLine_; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  FILE* err_ = nullptr;
  std::string firstLine_, host_, token_;
  int port_ = 0;
};
