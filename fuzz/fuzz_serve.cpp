// The web interface's request handling: thermalui serve runs in this process on a loopback port of
// its own, and each input is sent to it as the raw bytes of one HTTP connection. So that inputs get
// past the access check and reach the handlers, placeholders are filled in: "@TOKEN@" the server's
// token, "@COOKIE@" the name of its cookie, "@HOST@" its address and port, "@SHEET@" the id of the last sheet a response named, "@DIR@" the folder printers may be
// added from, "@LEN@" the length of what follows the headers. The server's printer is a copy of a
// sample printer in the scratch folder, put back when an input removed it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>

#include "fuzz_util.h"
#include "platform/spooler_admin.h"
#include "serve.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSamples = THERMALUI_SOURCE_DIR "/samples/printers";
int port = 0;
std::string token;
std::string lastSheet = "0";

fs::path PrinterDir() { return fuzz::ScratchDir() / "printers"; }

void AddPrinter() {
  std::string error;
  SpoolerAddPrinter(fuzz::SamplePrinter("LBX203", "LBX203", PrinterDir() / "LBX203.DAT"), &error);  // refused when it is still there
}

void Setup() {
  fuzz::KeepModulesLoaded();
  fs::create_directories(PrinterDir());
  for (const char* f : {"LBX203.DAT", "LBX203.PP0", "LBX203.BA0", "RETAIL.MMF", "TKB300.DAT", "TKB300.PP0"})
    fs::copy_file(kSamples / f, PrinterDir() / f, fs::copy_options::overwrite_existing);
  std::string error;
  if (!SpoolerResetMemoryStore(&error)) std::abort();
  AddPrinter();

  // The server and its sheets' threads run until the process ends: at the end of the run nothing is
  // torn down under them (what they hold is still in use, not leaked). Crashes and leaks found while
  // fuzzing end the process before this.
  std::atexit([] { std::_Exit(0); });

  // The server prints its link on standard output: read the port and token from it.
  static std::stringstream printed;
  std::cout.rdbuf(printed.rdbuf());
  std::thread([] {
    host::ServeOptions o;
    o.listen = "127.0.0.1:0";
    o.allow = {PrinterDir().string()};
    o.sessionTimeout = 2;
    host::ServeCommand(THERMALUI_BINARY_DIR "/lib/libthermalui.so", o);
    std::abort();  // it serves until the process ends
  }).detach();
  const std::regex link(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))");
  for (int i = 0; i < 3000 && port == 0; ++i) {
    std::smatch m;
    const std::string text = printed.str();
    if (std::regex_search(text, m, link)) {
      port = std::stoi(m[1]);
      token = m[2];
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  if (port == 0) std::abort();
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t at = 0; (at = s.find(what, at)) != std::string::npos; at += with.size()) s.replace(at, what.size(), with);
}

// Sends the request on a connection of its own and reads the answer until the server closes it.
std::string Exchange(const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return "";
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    for (size_t sent = 0; sent < request.size();) {
      const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char buffer[65536];
    for (;;) {
      pollfd wait{fd, POLLIN, 0};
      if (::poll(&wait, 1, 5000) <= 0) break;
      const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      if (answer.size() < (1u << 20)) answer.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (Setup(), true);
  (void)ready;
  if (size > 65536) return -1;
  std::string request(reinterpret_cast<const char*>(data), size);
  ReplaceAll(request, "@TOKEN@", token);
  ReplaceAll(request, "@COOKIE@", "thermalui_token_" + std::to_string(port));
  ReplaceAll(request, "@HOST@", "127.0.0.1:" + std::to_string(port));
  ReplaceAll(request, "@SHEET@", lastSheet);
  ReplaceAll(request, "@DIR@", PrinterDir().string());
  if (const size_t body = request.find("\r\n\r\n"); body != std::string::npos)
    ReplaceAll(request, "@LEN@", std::to_string(request.size() - body - 4));
  const std::string answer = Exchange(request);
  static const std::regex sheetId(R"re("id":\s*"([0-9a-f]{8,})")re");
  std::smatch m;
  if (std::regex_search(answer, m, sheetId)) lastSheet = m[1];
  if (!fs::exists(PrinterDir() / "LBX203.DAT")) fs::copy_file(kSamples / "LBX203.DAT", PrinterDir() / "LBX203.DAT");
  AddPrinter();
  return 0;
}
