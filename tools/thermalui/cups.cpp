// thermalui cups: makes or updates a CUPS queue for a printer of the store with libcups' IPP calls.
#include "cups.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/spooler_admin.h"
#include "ppd.h"

namespace host {
namespace {

int ErrorLine(const std::string& message) {
  std::cerr << "thermalui: " << message << "\n";
  return 1;
}

// HOST and PORT of "HOST:PORT", "[v6]:PORT", "HOST" or a domain socket path.
void SplitServer(const std::string& server, std::string& host, int& port) {
  host = server;
  port = ippPort();
  if (server.empty() || server[0] == '/') return;
  const size_t colon = server.rfind(':');
  const size_t bracket = server.rfind(']');
  if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) return;
  host = server.substr(0, colon);
  port = std::atoi(server.c_str() + colon + 1);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
}

// A connection to the scheduler, closed with the object.
class Scheduler {
 public:
  explicit Scheduler(const std::string& server) {
    std::string host;
    int port = 0;
    SplitServer(server, host, port);
    http_ = httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
  }
  ~Scheduler() {
    if (http_ != nullptr) httpClose(http_);
  }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  http_t* get() const { return http_; }
  // Whether the peer answers IPP as a CUPS scheduler does.
  bool Answers() const {
    if (http_ == nullptr) return false;
    ipp_t* response = cupsDoRequest(http_, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    ippDelete(response);
    return answered;
  }

 private:
  http_t* http_ = nullptr;
};

bool ValidQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  }
  return true;
}

}  // namespace

std::string CupsServerName(const std::string& server) {
  if (!server.empty()) return server;
  const std::string name = cupsServer();
  if (name.empty() || name[0] == '/') return name;
  return name + ":" + std::to_string(ippPort());
}

bool CupsSchedulerAnswers(const std::string& server) { return Scheduler(CupsServerName(server)).Answers(); }

std::string CupsQueueName(const std::string& printer) {
  std::string name;
  for (char c : printer) {
    const auto u = static_cast<unsigned char>(c);
    const bool refused = u <= ' ' || u == 0x7F || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#';
    name += refused ? '_' : c;
  }
  if (name.size() > 127) name.resize(127);
  return name;
}

bool AddCupsQueue(DriverModule& module, const std::string& printer, const std::string& queueName,
                  const std::string& server, CupsQueueResult& result, std::string& error) {
  result = {};
  result.queue = queueName.empty() ? CupsQueueName(printer) : queueName;
  if (!ValidQueueName(result.queue)) {
    error = "queue name '" + result.queue +
            "': CUPS takes up to 127 bytes without spaces, control characters, / \\ ? # or quotes";
    return false;
  }
  SpoolerPrinterConfig config;
  if (!SpoolerGetPrinterSummary(printer, &config, &error)) return false;
  result.deviceUri = config.port;
  if (result.deviceUri.empty()) {
    error = "printer " + printer + " has no port: a queue needs one (file:/PATH or socket://HOST:PORT, given with "
            "thermalui printer add --port)";
    return false;
  }
  PrinterDescription description;
  if (!DescribePrinter(module, printer, description, error)) return false;
  result.stocks = description.stocks.size();
  const std::string ppd = PpdText(description);

  const std::string where = CupsServerName(server);
  Scheduler scheduler(where);
  if (!scheduler.Answers()) {
    error = "no CUPS scheduler answers at " + (where.empty() ? std::string("the default server") : where) +
            " (is cupsd running? --server HOST:PORT names another)";
    return false;
  }

  // The PPD goes with the request as a file, removed afterwards.
  std::string file = (std::filesystem::temp_directory_path() / "thermalui-ppd-XXXXXX").string();
  const int fd = mkstemp(file.data());
  if (fd < 0) {
    error = "cannot make a temporary file for the PPD";
    return false;
  }
  const bool written = write(fd, ppd.data(), ppd.size()) == static_cast<ssize_t>(ppd.size());
  close(fd);
  struct Remove {
    std::string path;
    ~Remove() { unlink(path.c_str()); }
  } remove{file};
  if (!written) {
    error = "cannot write the PPD to " + file;
    return false;
  }

  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   result.queue.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, result.deviceUri.c_str());
  ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, printer.c_str());
  ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "copies-default", description.copies);
  // ready and accepting jobs, as a new queue is meant to be
  ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  ippDelete(cupsDoFileRequest(scheduler.get(), request, "/admin/", file.c_str()));
  if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    error = "the CUPS scheduler at " + where + " refused queue " + result.queue + ": " + cupsLastErrorString();
    if (result.deviceUri.rfind("file:", 0) == 0)
      error += " (a file: device needs \"FileDevice Yes\" in the scheduler's cups-files.conf)";
    return false;
  }
  const size_t colon = where.rfind(':');
  result.uri = "ipp://" + (where.empty() || where[0] == '/' || colon == std::string::npos ? "localhost:631" : where) +
               "/printers/" + result.queue;
  return true;
}

int CupsCommand(const std::string& modulePath, const std::string& printer, const std::string& queue,
                const std::string& server) {
  DriverModule module;
  std::string error;
  CupsQueueResult result;
  if (!module.Load(modulePath, error) || !AddCupsQueue(module, printer, queue, server, result, error))
    return ErrorLine(error);
  std::cout << "queue " << result.queue << " at " << result.uri << ": " << result.stocks
            << " page sizes, device " << result.deviceUri << "\n";
  return 0;
}

}  // namespace host
