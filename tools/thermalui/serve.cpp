// thermalui serve: an HTTP server over the spooler store and the driver module. Every request must
// carry the access token made at start: in the query (?token=..., which also sets a cookie) or in
// the cookie. Only loopback is listened on unless another address is asked for.
#include "serve.h"

#include <arpa/inet.h>
#include <strings.h>
#include <sys/socket.h>
#include <httplib.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

#include "commands.h"
#include "cups.h"
#include "http_loop.h"
#include "platform/spooler_admin.h"
#include "remote_sheet.h"
#include "spool.h"
#include "host.h"
#include "ui_command.h"
#include "web_assets.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

constexpr char kCookiePrefix[] = "thermalui_token_";  // and the port: two servers keep their own
constexpr size_t kLongestBody = 64 * 1024;
constexpr size_t kMostSheets = 16;  // sheets open at once, each with a thread of its own

// 32 hex digits from the kernel's random source: the access token and the sheets' ids.
std::string MakeToken() {
  std::random_device random;
  std::string token;
  static const char hex[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += hex[random() & 15];
  return token;
}

// Compares in time independent of where the texts differ.
bool SameToken(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string CookieToken(const httplib::Request& request, const std::string& cookie) {
  const std::string cookies = request.get_header_value("Cookie");
  const std::string key = cookie + "=";
  for (size_t at = 0; at < cookies.size();) {
    while (at < cookies.size() && (cookies[at] == ' ' || cookies[at] == ';')) ++at;
    const size_t end = std::min(cookies.find(';', at), cookies.size());
    if (cookies.compare(at, key.size(), key) == 0) return cookies.substr(at + key.size(), end - at - key.size());
    at = end;
  }
  return {};
}

bool Loopback(const std::string& address) {
  if (address == "localhost" || address == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, address.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// A host name or address as a Host header or an origin carries it, lower case, without the port.
std::string HostPart(const std::string& hostPort, std::string* port = nullptr) {
  std::string host = hostPort, rest;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return {};
    rest = host.substr(close + 1);
    host = host.substr(1, close - 1);
  } else if (const size_t colon = host.rfind(':'); colon != std::string::npos) {
    rest = host.substr(colon);
    host = host.substr(0, colon);
  }
  if (port != nullptr) *port = rest.empty() ? std::string() : rest.substr(1);
  std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host;
}

bool IpLiteral(const std::string& host) {
  in_addr a4{};
  in6_addr a6{};
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

bool ChangesState(const std::string& method) { return method != "GET" && method != "HEAD" && method != "OPTIONS"; }

void Reply(httplib::Response& response, int status, const ordered_json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}
void Fail(httplib::Response& response, int status, const std::string& message) {
  Reply(response, status, ordered_json{{"error", message}});
}

class Server {
 public:
  Server(DriverModule& module, std::vector<fs::path> allowed, std::vector<fs::path> portFolders, std::string store,
         std::chrono::seconds sessionTimeout, std::string cupsServer)
      : module_(module),
        allowed_(std::move(allowed)),
        portFolders_(std::move(portFolders)),
        store_(std::move(store)),
        sessionTimeout_(sessionTimeout),
        cupsServer_(std::move(cupsServer)),
        reaper_([this] { Reap(); }) {}
  ~Server() {
    {
      std::lock_guard lock(sheetsMutex_);
      stopping_ = true;
    }
    reap_.notify_all();
    reaper_.join();
    std::map<std::string, std::shared_ptr<SheetSession>> sheets;
    {
      std::lock_guard lock(sheetsMutex_);
      sheets.swap(sheets_);
    }
    sheets.clear();  // each cancels its sheet and waits for its thread
  }

  bool Run(const std::string& address, int port, std::string& error) {
    token_ = MakeToken();
    http_.set_payload_max_length(kLongestBody);
    http_.set_keep_alive_max_count(100000);  // the loop keeps a connection while its client sends
    // no page of another origin may frame these pages
    http_.set_default_headers({{"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
                               {"X-Frame-Options", "DENY"},
                               {"X-Content-Type-Options", "nosniff"}});
    http_.set_pre_routing_handler([this](const httplib::Request& q, httplib::Response& r) { return Gate(q, r); });
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& r, std::exception_ptr e) {
      std::string what = "internal error";
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        what = ex.what();
      } catch (...) {
      }
      Fail(r, 500, what);
    });
    http_.set_error_handler([](const httplib::Request&, httplib::Response& r) {
      if (r.body.empty())
        Fail(r, r.status, r.status == 413 ? "request too large" : r.status == 404 ? "no such page" : "request refused");
    });
    for (const auto& asset : WebAssets()) {
      const std::string path = asset.path == std::string("/index.html") ? "/" : asset.path;
      http_.Get(path, [&asset](const httplib::Request&, httplib::Response& r) {
        r.set_content(asset.data, asset.size, asset.type);
        r.set_header("Cache-Control", "no-store");
      });
    }
    http_.Get("/api/info", [this](const httplib::Request&, httplib::Response& r) {
      Reply(r, 200, ordered_json{{"store", store_}});
    });
    http_.Get("/api/folders", [this](const httplib::Request&, httplib::Response& r) { Folders(r); });
    http_.Get("/api/printers", [](const httplib::Request&, httplib::Response& r) { List(r); });
    http_.Post("/api/printers", [this](const httplib::Request& q, httplib::Response& r) { Add(q, r); });
    http_.Delete("/api/printers/(.+)", [](const httplib::Request& q, httplib::Response& r) { Remove(q, r); });
    http_.Get("/api/printers/(.+)/caps", [this](const httplib::Request& q, httplib::Response& r) { Caps(q, r); });
    http_.Get("/api/printers/(.+)/check", [this](const httplib::Request& q, httplib::Response& r) { Check(q, r); });
    http_.Get("/api/printers/(.+)/commands", [this](const httplib::Request& q, httplib::Response& r) { Commands(q, r); });
    http_.Post("/api/printers/(.+)/commands", [this](const httplib::Request& q, httplib::Response& r) { RunCommand(q, r); });
    http_.Get("/api/languages", [](const httplib::Request&, httplib::Response& r) { Languages(r); });
    http_.Get("/api/cups", [this](const httplib::Request&, httplib::Response& r) {
      Reply(r, 200, ordered_json{{"server", CupsServerName(cupsServer_)}, {"answers", CupsSchedulerAnswers(cupsServer_)}});
    });
    http_.Post("/api/printers/(.+)/cups", [this](const httplib::Request& q, httplib::Response& r) { AddToCups(q, r); });
    http_.Post("/api/printers/(.+)/sheets", [this](const httplib::Request& q, httplib::Response& r) { OpenSheet(q, r); });
    http_.Get("/api/sheets/([^/]+)", [this](const httplib::Request& q, httplib::Response& r) { SheetState(q, r); });
    http_.Get("/api/sheets/([^/]+)/picture.svg", [this](const httplib::Request& q, httplib::Response& r) { SheetPicture(q, r); });
    http_.Post("/api/sheets/([^/]+)/actions", [this](const httplib::Request& q, httplib::Response& r) { SheetAct(q, r); });
    // closing the tab: the page's last word is a POST (a beacon), the same as DELETE
    http_.Post("/api/sheets/([^/]+)/cancel", [this](const httplib::Request& q, httplib::Response& r) { SheetCancel(q, r); });
    http_.Delete("/api/sheets/([^/]+)", [this](const httplib::Request& q, httplib::Response& r) { SheetCancel(q, r); });

    int listener = -1;
    const int bound = BindListener(address, port, listener, error);
    if (bound < 0) return false;
    address_ = HostPart(address.find(':') != std::string::npos ? "[" + address + "]" : address);
    port_ = bound;
    const std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    std::cout << "thermalui serve: open http://" << host << ":" << bound << "/?token=" << token_ << std::endl;
    if (!Loopback(address))
      std::cerr << "thermalui serve: listening on " << address << ":" << bound
                << ": anyone who can reach this address and has the link can change the printers of this store"
                << std::endl;
    HttpLimits limits;
    limits.longestBody = kLongestBody;
    return ServeLoop(http_, listener, limits, error);
  }

 private:
  // Every request, in turn: a Host header naming this server (a page of another name that resolves
  // here reads nothing), the token in the query (then kept in a cookie) or in the cookie, and for a
  // request that changes something, an Origin (or Referer) of this server and a JSON body: a page
  // of another origin, even on another port of this address, cannot act for the person.
  httplib::Server::HandlerResponse Gate(const httplib::Request& q, httplib::Response& r) {
    const auto refuse = [&](const std::string& message) {
      Fail(r, 403, message);
      return httplib::Server::HandlerResponse::Handled;
    };
    const std::string hostHeader = q.get_header_value("Host");
    if (!OurHost(hostHeader)) return refuse("the Host header \"" + hostHeader + "\" does not name this server");
    const std::string cookie = kCookiePrefix + std::to_string(port_);
    const bool queryToken = q.has_param("token") && SameToken(q.get_param_value("token"), token_);
    if (!queryToken && !SameToken(CookieToken(q, cookie), token_))
      return refuse("access token missing or wrong: open the link thermalui serve printed");
    if (ChangesState(q.method)) {
      const std::string own = "http://" + hostHeader;
      const std::string origin = q.get_header_value("Origin"), referer = q.get_header_value("Referer");
      if (!origin.empty() ? origin != own : referer.compare(0, own.size() + 1, own + "/") != 0)
        return refuse("the request comes from another page (" + (!origin.empty() ? origin : referer.empty() ? std::string("no origin") : referer) +
                      "): only this server's own pages may change printers and sheets");
      std::string type = q.get_header_value("Content-Type");
      type = type.substr(0, type.find(';'));
      while (!type.empty() && type.back() == ' ') type.pop_back();
      // closing a tab cancels its sheet with a beacon, which has no body and no type
      const std::string length = q.get_header_value("Content-Length");
      const bool bodiless = (length.empty() || length == "0") && !q.has_header("Transfer-Encoding");
      const bool beacon = bodiless && q.path.size() > 7 && q.path.compare(q.path.size() - 7, 7, "/cancel") == 0;
      if (!beacon && q.method != "DELETE" && type != "application/json")
        return refuse("the request's body must be JSON (Content-Type: application/json), not \"" + type + "\"");
    }
    if (queryToken) r.set_header("Set-Cookie", cookie + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict");
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // Whether a Host header names this server: its port, and the address listened on or localhost
  // (or, listening on every address, any address written as numbers, never a name).
  bool OurHost(const std::string& header) const {
    std::string port;
    const std::string host = HostPart(header, &port);
    if (host.empty() || port != std::to_string(port_)) return false;
    if (host == "localhost" || host == address_) return true;
    return (address_ == "0.0.0.0" || address_ == "::") && IpLiteral(host);
  }

  // The printer a request names: the path segment after `prefix`, taken from the request's own
  // target and decoded once (so "100%25" is the printer "100%" and "a%2Fb" the printer "a/b").
  static std::string PrinterName(const httplib::Request& q) {
    static const std::string prefix = "/api/printers/";
    std::string target = q.target.substr(0, q.target.find('?'));
    if (target.compare(0, prefix.size(), prefix) != 0) return {};
    target = target.substr(prefix.size());
    return httplib::detail::decode_url(target.substr(0, target.find('/')), false);
  }

  // Whether a file lies in one of the folders, after every link is resolved.
  static bool Inside(const fs::path& file, const std::vector<fs::path>& folders) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(file, ec);
    if (ec) return false;
    for (const auto& folder : folders) {
      const auto rel = real.lexically_relative(folder);
      if (!rel.empty() && *rel.begin() != ".." && rel != ".") return true;
    }
    return false;
  }
  // Whether a data or device mode file lies in an allowed folder.
  bool Allowed(const fs::path& file) const { return Inside(file, allowed_); }

  // The printer databases Add takes, each with the model name it gives itself ([Printer] Name).
  void Folders(httplib::Response& r) const {
    ordered_json out = ordered_json::array();
    for (const auto& folder : allowed_) {
      std::vector<std::pair<std::string, std::string>> files;
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(folder, ec)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
        if (ext == ".DAT" && e.is_regular_file() && e.path().filename() != "QXLANG.DAT" && Allowed(e.path()))
          files.emplace_back(e.path().filename().string(), ModelName(e.path()));
      }
      std::sort(files.begin(), files.end());
      ordered_json list = ordered_json::array();
      for (const auto& [file, name] : files) list.push_back({{"file", file}, {"name", name}});
      out.push_back({{"folder", folder.string()}, {"files", list}});
    }
    Reply(r, 200, out);
  }

  // The Name of a printer database's [Printer] section; empty when it has none.
  static std::string ModelName(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool printer = false;
    for (int n = 0; n < 200 && std::getline(in, line); ++n) {
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (!line.empty() && line.front() == '[') {
        if (printer) break;
        std::string section = line;
        std::transform(section.begin(), section.end(), section.begin(), [](unsigned char c) { return std::tolower(c); });
        printer = section == "[printer]";
      } else if (printer && line.size() > 5 && strncasecmp(line.c_str(), "Name=", 5) == 0) {
        return AnsiToUtf8(line.substr(5));
      }
    }
    return {};
  }

  static void List(httplib::Response& r) {
    std::vector<std::string> names;
    std::string error;
    if (!SpoolerListPrinters(&names, &error)) return Fail(r, 500, error);
    ordered_json out = ordered_json::array();
    for (const auto& name : names) {
      SpoolerPrinterConfig c;
      if (!SpoolerGetPrinterSummary(name, &c, &error)) continue;  // removed meanwhile
      out.push_back({{"name", name}, {"port", c.port}, {"data", PosixPath(c.dataFile)}});
    }
    Reply(r, 200, out);
  }

  void Add(const httplib::Request& q, httplib::Response& r) {
    const ordered_json body = ordered_json::parse(q.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Fail(r, 400, "the body is not a JSON object");
    for (const char* key : {"name", "data"})
      if (!body.contains(key) || !body[key].is_string() || body[key].get<std::string>().empty())
        return Fail(r, 400, std::string("\"") + key + "\" must be a non-empty string");
    if (body.contains("port") && !body["port"].is_string()) return Fail(r, 400, "\"port\" must be a string");
    PrinterOptions options;
    options.name = body["name"];
    options.data = body["data"];
    options.port = body.value("port", "");
    if (!Allowed(options.data)) return Fail(r, 403, options.data + ": not in the allowed folders");
    // A file port is written by every job and set-up command: only into a folder given for ports.
    if (options.port.rfind("file:", 0) == 0 && !Inside(options.port.substr(5), portFolders_))
      return Fail(r, 403, "port " + options.port + ": not in a folder given for file ports (serve --port-folder)");
    std::string error;
    std::lock_guard lock(addMutex_);  // one installation at a time: names are checked and taken in turn
    if (!AddPrinter(module_, options, error)) return Fail(r, 400, error);
    Reply(r, 201, ordered_json{{"added", options.name}});
  }

  // "Add to CUPS": what thermalui cups does for the printer, with the scheduler's answer.
  void AddToCups(const httplib::Request& q, httplib::Response& r) {
    // a scheduler that asks for a password is refused here: nobody is at the server's terminal
    CupsRefusePasswords();
    CupsQueueResult result;
    std::string error;
    std::lock_guard lock(addMutex_);
    if (!AddCupsQueue(module_, PrinterName(q), "", cupsServer_, result, error)) return Fail(r, 400, error);
    Reply(r, 200, ordered_json{{"queue", result.queue}, {"uri", result.uri}, {"device", result.deviceUri},
                               {"stocks", result.stocks}});
  }

  static void Remove(const httplib::Request& q, httplib::Response& r) {
    const std::string name = PrinterName(q);
    SpoolerPrinterConfig c;
    std::string error;
    if (!SpoolerGetPrinterSummary(name, &c, &error)) return Fail(r, 404, error);
    if (!SpoolerRemovePrinter(name, &error)) return Fail(r, 400, error);
    Reply(r, 200, ordered_json{{"removed", name}});
  }

  static bool Exists(const std::string& name, httplib::Response& r) {
    SpoolerPrinterConfig c;
    std::string error;
    if (SpoolerGetPrinterSummary(name, &c, &error)) return true;
    Fail(r, 404, error);
    return false;
  }

  void Caps(const httplib::Request& q, httplib::Response& r) {
    const std::string name = PrinterName(q);
    if (!Exists(name, r)) return;
    ordered_json out = ordered_json::object();
    for (WORD id = DC_FIELDS; id <= DC_EMF_COMPLIANT; ++id) {
      std::string word = std::to_string(id), error;
      CapabilityName(id, word);
      CapsAnswer answer;
      QueryCapability(module_, name, id, nullptr, answer, error);
      out[word] = {{"result", answer.result}, {"entries", answer.entries}};
    }
    Reply(r, 200, out);
  }

  void Check(const httplib::Request& q, httplib::Response& r) {
    const std::string name = PrinterName(q);
    if (!Exists(name, r)) return;
    std::vector<uint8_t> dm;
    std::string error, refusal;
    // A printer removed meanwhile is not found (404), not a failure of the server.
    if (!DefaultDevMode(module_, name, dm, error) ||
        !CheckJob(module_, name, reinterpret_cast<DEVMODEW*>(dm.data()), refusal, error)) {
      if (Exists(name, r)) Fail(r, 500, error);
      return;
    }
    Reply(r, 200, ordered_json{{"ok", refusal.empty()}, {"reason", refusal}});
  }

  // The printer's own commands for its row: those of the status print and the test print that its
  // family has (the module's immediate commands), each with what it does.
  bool CommandList(const std::string& name, std::vector<std::pair<std::string, std::string>>& out, std::string& error) {
    using ListFn = DWORD(WINAPI*)(LPCWSTR, LPSTR, DWORD);
    const auto list = reinterpret_cast<ListFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_.handle(), "DrvImmediateCommandList")));
    if (list == nullptr) {
      error = module_.path() + " does not export DrvImmediateCommandList";
      return false;
    }
    const std::u16string wide = Wide(name);
    const DWORD needed = list(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, 0);
    if (needed == 0) {
      error = "printer " + name + ": its printer data cannot be read";
      return false;
    }
    std::string text(needed, '\0');
    list(reinterpret_cast<LPCWSTR>(wide.c_str()), text.data(), needed);
    text.resize(needed - 1);
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find('\n', at), text.size());
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      const size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
      const std::string word = line.substr(0, tab);
      // only what runs without arguments and changes nothing: the status and test prints
      if ((word == "status" || word == "test") && tab2 != std::string::npos && tab2 == tab + 1)
        out.emplace_back(word, AnsiToUtf8(line.substr(tab2 + 1)));
    }
    return true;
  }

  // A family without a test print of its own gets one as a raw job: the test print command of
  // its printer database. `offered` is false when the database has none.
  static bool TestJob(const std::string& name, std::string& job, bool& offered, std::string& error) {
    SpoolerPrinterConfig config;
    offered = false;
    if (!SpoolerGetPrinterSummary(name, &config, &error)) return false;
    return TestPrintJob(PosixPath(config.dataFile), job, offered, error);
  }
  static bool HasCommand(const std::vector<std::pair<std::string, std::string>>& commands, const std::string& word) {
    return std::any_of(commands.begin(), commands.end(), [&](const auto& c) { return c.first == word; });
  }

  void Commands(const httplib::Request& q, httplib::Response& r) {
    const std::string name = PrinterName(q);
    if (!Exists(name, r)) return;
    std::vector<std::pair<std::string, std::string>> commands;
    std::string error;
    if (!CommandList(name, commands, error)) return Fail(r, 500, error);
    ordered_json out = ordered_json::array();
    for (const auto& [word, what] : commands) out.push_back({{"command", word}, {"text", what}});
    if (!HasCommand(commands, "test")) {
      std::string job;
      bool offered = false;
      if (TestJob(name, job, offered, error))
        out.push_back({{"command", "test"}, {"text", "test print"}, {"job", true}});
      else
        out.push_back({{"command", "test"}, {"unavailable", error}});
    }
    Reply(r, 200, out);
  }

  void RunCommand(const httplib::Request& q, httplib::Response& r) {
    const std::string name = PrinterName(q);
    if (!Exists(name, r)) return;
    const ordered_json body = ordered_json::parse(q.body, nullptr, false);
    if (body.is_discarded() || !body.is_object() || !body.contains("command") || !body["command"].is_string())
      return Fail(r, 400, "the body must be a JSON object with a \"command\"");
    const std::string word = body["command"];
    std::vector<std::pair<std::string, std::string>> commands;
    std::string error;
    if (!CommandList(name, commands, error)) return Fail(r, 500, error);
    if (word == "test" && !HasCommand(commands, "test")) {
      // the family has no test print of its own: one raw job from its printer database
      std::string job;
      bool offered = false;
      if (!TestJob(name, job, offered, error)) return Fail(r, offered ? 500 : 400, "printer " + name + ": " + error);
      if (!SendRawJob(name, "Test print", job, error)) return Fail(r, 502, error);
      return Reply(r, 200, ordered_json{{"sent", word}});
    }
    if (!HasCommand(commands, word))
      return Fail(r, 400, "printer " + name + " has no \"" + word + "\" command (its family offers " +
                              (commands.empty() ? std::string("none") : commands.front().first +
                                                                            (commands.size() > 1 ? " and " + commands.back().first : "")) +
                              ")");
    using RunFn = LONG(WINAPI*)(LPCWSTR, LPCSTR, DWORD, const LPCSTR*, const DEVMODEW*, LPSTR, DWORD);
    const auto run = reinterpret_cast<RunFn>(reinterpret_cast<void (*)()>(GetProcAddress(module_.handle(), "DrvImmediateCommand")));
    if (run == nullptr) return Fail(r, 500, module_.path() + " does not export DrvImmediateCommand");
    const std::u16string wide = Wide(name);
    char message[512] = "";
    const LONG result = run(reinterpret_cast<LPCWSTR>(wide.c_str()), word.c_str(), 0, nullptr, nullptr, message, sizeof message);
    if (result != 0) {
      const std::string detail = SpoolerLastFailureMessage();
      return Fail(r, 502, "printer " + name + ": " + AnsiToUtf8(message) + (detail.empty() ? "" : " (" + detail + ")"));
    }
    Reply(r, 200, ordered_json{{"sent", word}});
  }

  static void Languages(httplib::Response& r) {
    ordered_json out = ordered_json::array();
    for (const SheetLanguage& l : SheetLanguages()) out.push_back({{"code", l.code}, {"name", l.name}});
    Reply(r, 200, out);
  }

  // The sheet of an id, or null after answering 404. A sheet is gone as soon as it has ended: the
  // answer that ended it was its last.
  std::shared_ptr<SheetSession> FindSheet(const httplib::Request& q, httplib::Response& r) {
    std::shared_ptr<SheetSession> found;
    {
      std::lock_guard lock(sheetsMutex_);
      if (auto it = sheets_.find(q.matches[1]); it != sheets_.end()) found = it->second;
    }
    if (!found) Fail(r, 404, "no such sheet: it was closed or cancelled after waiting too long; open it again");
    return found;
  }

  // Lets go of the sheets that have ended (their memory and finished threads), outside the lock.
  void Forget() {
    std::vector<std::shared_ptr<SheetSession>> ended;
    {
      std::lock_guard lock(sheetsMutex_);
      for (auto it = sheets_.begin(); it != sheets_.end();) {
        if (it->second->Ended()) {
          ended.push_back(std::move(it->second));
          it = sheets_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  // A sheet that ends by itself (left idle past its timeout, or failing) is let go of at once by
  // this thread: the sheet's own thread cannot join itself.
  void Reap() {
    std::unique_lock lock(sheetsMutex_);
    while (!stopping_) {
      reap_.wait(lock, [this] { return stopping_ || reapWanted_; });
      reapWanted_ = false;
      lock.unlock();
      Forget();
      lock.lock();
    }
  }

  void OpenSheet(const httplib::Request& q, httplib::Response& r) {
    const std::string name = PrinterName(q);
    SpoolerPrinterConfig config;
    std::string error;
    if (!SpoolerGetPrinterSummary(name, &config, &error)) return Fail(r, 404, error);
    const ordered_json body = ordered_json::parse(q.body.empty() ? "{}" : q.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Fail(r, 400, "the body is not a JSON object");
    for (const char* key : {"sheet", "lang", "devmode"})
      if (body.contains(key) && !body[key].is_string()) return Fail(r, 400, std::string("\"") + key + "\" must be a string");
    SheetRequest request;
    request.printer = name;
    const std::string sheet = body.value("sheet", "document");
    if (sheet != "document" && sheet != "device") return Fail(r, 400, "\"sheet\" is document or device, not \"" + sheet + "\"");
    request.document = sheet == "document";
    const std::string lang = body.value("lang", "en");
    const SheetLanguage* language = nullptr;
    for (const SheetLanguage& l : SheetLanguages())
      if (lang == l.code) language = &l;
    if (language == nullptr) return Fail(r, 400, "unknown language \"" + lang + "\"");
    request.language = language->id;
    if (const std::string devmode = body.value("devmode", ""); !devmode.empty()) {
      if (!request.document) return Fail(r, 400, "a device mode file belongs to the printing preferences");
      if (!Allowed(devmode)) return Fail(r, 403, devmode + ": not in the allowed folders");
      if (!ReadDevModeFile(devmode, request.devmode, error)) return Fail(r, 400, error);
    }
    request.idle = sessionTimeout_;
    request.dataFolder = fs::path(PosixPath(config.dataFile)).parent_path();
    request.ended = [this] {
      {
        std::lock_guard lock(sheetsMutex_);
        reapWanted_ = true;
      }
      reap_.notify_all();
    };
    auto session = std::make_shared<SheetSession>(module_, std::move(request));
    std::string id;
    {
      std::lock_guard lock(sheetsMutex_);
      size_t open = 0;
      for (const auto& [key, other] : sheets_)
        if (!other->Ended()) ++open;
      if (open >= kMostSheets) return Fail(r, 503, "too many sheets are open; close one first");
      id = MakeToken();
      sheets_[id] = session;
    }
    session->Start();
    if (session->Ended() && !Exists(name, r)) {  // removed before its sheet could open
      std::lock_guard lock(sheetsMutex_);
      sheets_.erase(id);
      return;
    }
    ordered_json out = session->State();
    out["id"] = id;
    Reply(r, 201, out);
  }

  void SheetState(const httplib::Request& q, httplib::Response& r) {
    // ?peek: the page looks whether its sheet has timed out, without keeping it alive
    if (auto session = FindSheet(q, r)) Reply(r, 200, session->State(q.has_param("peek")));
  }

  // What the dialog shown paints itself (pictures, samples, owner-drawn frames), for the page to
  // show in those controls' places.
  void SheetPicture(const httplib::Request& q, httplib::Response& r) {
    auto session = FindSheet(q, r);
    if (!session) return;
    const std::string svg = session->Picture();
    if (svg.empty()) return Fail(r, 404, "the sheet shows no dialog to draw");
    r.set_content(svg, "image/svg+xml");
    r.set_header("Cache-Control", "no-store");
  }

  void SheetAct(const httplib::Request& q, httplib::Response& r) {
    auto session = FindSheet(q, r);
    if (!session) return;
    const nlohmann::json body = nlohmann::json::parse(q.body, nullptr, false);
    if (body.is_discarded()) return Fail(r, 400, "the body is not JSON");
    ordered_json out;
    std::string error;
    const int status = session->Act(body, out, error);
    if (session->Ended()) Forget();  // this answer, with how it ended, is the sheet's last
    if (status != 200) return Fail(r, status, error);
    Reply(r, 200, out);
  }

  void SheetCancel(const httplib::Request& q, httplib::Response& r) {
    auto session = FindSheet(q, r);
    if (!session) return;
    session->Cancel();
    Forget();
    Reply(r, 200, session->State());
  }

  DriverModule& module_;
  std::vector<fs::path> allowed_;
  std::vector<fs::path> portFolders_;
  std::string store_;
  std::chrono::seconds sessionTimeout_;
  std::string address_;  // listened on, as a Host header names it
  int port_ = 0;
  std::mutex sheetsMutex_;
  std::map<std::string, std::shared_ptr<SheetSession>> sheets_;
  std::condition_variable reap_;  // a sheet ended by itself
  bool reapWanted_ = false, stopping_ = false;
  HttpRoutes http_;
  std::string token_;
  std::mutex addMutex_;
  std::string cupsServer_;
  std::thread reaper_;  // last: started once everything it uses is there
};

}  // namespace

int ServeCommand(const std::string& modulePath, const ServeOptions& options) {
  const auto ErrorLine = [](const std::string& message) { return Fail("serve: " + message); };
  const size_t colon = options.listen.rfind(':');
  if (colon == std::string::npos || colon == 0) return ErrorLine("--listen " + options.listen + ": not ADDR:PORT");
  std::string address = options.listen.substr(0, colon);
  if (address.size() > 2 && address.front() == '[' && address.back() == ']') address = address.substr(1, address.size() - 2);
  int port = -1;
  try {
    size_t used = 0;
    port = std::stoi(options.listen.substr(colon + 1), &used);
    if (used != options.listen.size() - colon - 1) port = -1;
  } catch (const std::exception&) {
  }
  if (port < 0 || port > 65535) return ErrorLine("--listen " + options.listen + ": the port must be 0 to 65535");

  std::vector<fs::path> allowed;
  const std::vector<std::string> folders =
      options.allow.empty() ? std::vector<std::string>{THERMALUI_DEMO_MODELS_DIR} : options.allow;
  for (const auto& folder : folders) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(real)) return ErrorLine("--allow " + folder + ": not a folder");
    allowed.push_back(real);
  }
  std::vector<fs::path> portFolders;
  for (const auto& folder : options.portFolders) {
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(real)) return ErrorLine("--port-folder " + folder + ": not a folder");
    portFolders.push_back(real);
  }

  DriverModule module;
  std::string error;
  if (!module.Load(modulePath, error)) return ErrorLine(error);
  if (options.sessionTimeout < 1) return ErrorLine("--session-timeout must be at least 1 second");
  std::error_code ec;
  // What the page shows of the store: a file's path, a database's server (never its password).
  const std::string store = options.store.empty()            ? SpoolerDefaultStorePath()
                            : SpoolerIsServerStore(options.store) ? SpoolerStoreShownName(options.store)
                                                                  : fs::absolute(options.store, ec).lexically_normal().string();
  Server server(module, allowed, portFolders, store, std::chrono::seconds(options.sessionTimeout), options.cupsServer);
  if (!server.Run(address, port, error)) return ErrorLine(error);
  return 0;
}

}  // namespace host

// What the host calls once it has loaded this library (ServeFromPlugin).
extern "C" __attribute__((visibility("default"))) int ThermaluiServe(const std::string* module,
                                                                     const host::ServeOptions* options) {
  return host::ServeCommand(*module, *options);
}
