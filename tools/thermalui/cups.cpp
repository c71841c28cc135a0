// thermalui cups: makes or updates a CUPS queue for a printer of the store with libcups' IPP calls.
#include "cups.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>

#include "platform/spooler_admin.h"
#include "ppd.h"

namespace host {
namespace {

// libcups, loaded when a CUPS call is first made: libcups and the libraries it needs (TLS,
// Kerberos, Avahi, D-Bus...) cost a process more to load than a capability query costs, and
// every command but the CUPS ones runs without them.
#define THERMALUI_CUPS_CALLS(X)                                                                      \
  X(ippPort) X(httpConnect2) X(httpClose) X(cupsEncryption) X(cupsDoRequest) X(ippNewRequest) X(ippDelete) \
  X(cupsServer) X(httpAssembleURI) X(ippAddString) X(ippAddInteger) X(ippAddBoolean) X(cupsUser)       \
  X(cupsDoFileRequest) X(cupsLastError) X(cupsLastErrorString) X(cupsSetPasswordCB2)

// Each pointer has the type of libcups' own declaration of that name, so calls through it are
// checked against the header at compile time. All stay null when dlopen fails. Callers test
// `error` before calling through any of them.
struct CupsCalls {
#define THERMALUI_CUPS_POINTER(name) decltype(&::name) name = nullptr;
  THERMALUI_CUPS_CALLS(THERMALUI_CUPS_POINTER)
#undef THERMALUI_CUPS_POINTER
  std::string error;  // why libcups could not be loaded; empty when it was
};

// Loads libcups once per process, and the function-local static makes that first load thread-safe.
// A failure is cached as well, so a later call never retries dlopen.
const CupsCalls& Cups() {
  static const CupsCalls calls = [] {
    CupsCalls c;
    // RTLD_NOW resolves everything at once, so a missing dependency fails here rather than at a
    // later call. RTLD_LOCAL keeps libcups' symbols out of the global namespace.
    void* library = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = dlerror();
      // dlerror can return null, so the library name stands in as the reason.
      c.error = std::string("libcups cannot be loaded: ") + (why != nullptr ? why : "libcups.so.2");
      return c;
    }
// Loading goes on past a missing symbol, but `error` keeps only the first missing name.
#define THERMALUI_CUPS_LOAD(name)                                                  \
    c.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));         \
    if (c.name == nullptr && c.error.empty()) c.error = "libcups has no " #name;
    THERMALUI_CUPS_CALLS(THERMALUI_CUPS_LOAD)
#undef THERMALUI_CUPS_LOAD
    return c;  // kept loaded for the life of the process
  }();
  return calls;
}


// HOST and PORT of "HOST:PORT", "[v6]:PORT", "HOST" or a domain socket path.
void SplitServer(const std::string& server, std::string& host, int& port) {
  host = server;
  // Takes libcups' default port, then a port after the last colon. "printhost:8631" gives host
  // "printhost" and port 8631. "[::1]:631" gives "::1" and 631, because the bracket sits before
  // the colon. "[::1]" keeps its brackets and the default port, because its last colon is inside
  // them. A port that is not a number becomes 0 through atoi.
  port = Cups().ippPort();
  // A domain socket path, or an empty name, goes to httpConnect2 whole as the host.
  if (server.empty() || server[0] == '/') return;
  const size_t colon = server.rfind(':');
  const size_t bracket = server.rfind(']');
  // A colon before the last ']' is part of an IPv6 address, not a port separator.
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
    // When libcups is unusable, no connection is tried and http_ stays null, so Answers is false.
    if (!Cups().error.empty()) return;
    // Arguments: any address family, libcups' configured encryption, a blocking connection and a
    // 5000 ms connect timeout. A failed connect leaves http_ null.
    http_ = Cups().httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, Cups().cupsEncryption(), 1, 5000, nullptr);
  }
  ~Scheduler() {
    if (http_ != nullptr) Cups().httpClose(http_);
  }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  http_t* get() const { return http_; }
  // Whether the peer answers IPP as a CUPS scheduler does.
  bool Answers() const {
    if (http_ == nullptr) return false;
    // CUPS-Get-Default is an operation only CUPS defines. Any response counts as answering, even
    // an error status, since only a null response is tested. cupsDoRequest consumes the request.
    ipp_t* response = Cups().cupsDoRequest(http_, Cups().ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    const bool answered = response != nullptr;
    Cups().ippDelete(response);
    return answered;
  }

 private:
  http_t* http_ = nullptr;
};

// Refuses the same bytes that CupsQueueName replaces, plus empty names and names over 127 bytes.
// Bytes from 0x80 upward, such as UTF-8, pass.
bool ValidQueueName(const std::string& name) {
  if (name.empty() || name.size() > 127) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F || c == '/' || c == '\\' || c == '?' || c == '\'' || c == '"' || c == '#') return false;
  }
  return true;
}

}  // namespace

// A callback that returns null makes libcups give up on authentication instead of prompting. This
// does nothing when libcups could not be loaded.
void CupsRefusePasswords() {
  if (!Cups().error.empty()) return;
  Cups().cupsSetPasswordCB2(
      [](const char*, http_t*, const char*, const char*, void*) -> const char* { return nullptr; }, nullptr);
}

// An explicit server is returned untouched. Otherwise libcups' choice gets the IPP port appended,
// for example "localhost" with port 631 becomes "localhost:631". A socket path or an empty name is
// returned as is.
std::string CupsServerName(const std::string& server) {
  if (!server.empty() || !Cups().error.empty()) return server;
  const std::string name = Cups().cupsServer();
  if (name.empty() || name[0] == '/') return name;
  return name + ":" + std::to_string(Cups().ippPort());
}

// The temporary Scheduler closes its connection at the end of this expression.
bool CupsSchedulerAnswers(const std::string& server) { return Scheduler(CupsServerName(server)).Answers(); }

// Each refused byte becomes one '_', so the length stays the same before the cut to 127. For
// example "Label #2" becomes "Label__2". An empty printer name yields an empty queue name, which
// ValidQueueName rejects.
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
  // Fields are filled as the steps pass, so after a failure `result` can still hold the queue
  // name, device URI and stock count reached so far.
  result = {};
  result.queue = queueName.empty() ? CupsQueueName(printer) : queueName;
  if (!ValidQueueName(result.queue)) {
    error = "queue name '" + result.queue +
            "': CUPS takes up to 127 bytes without spaces, control characters, / \\ ? # or quotes";
    return false;
  }
  SpoolerPrinterConfig config;
  // The store and PPD steps come before the libcups check, so their errors show even without
  // libcups.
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

  if (!Cups().error.empty()) {
    error = Cups().error;
    return false;
  }
  const std::string where = CupsServerName(server);
  // This one connection serves both the liveness check and the add request.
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
  // A short write counts as failure, with no retry.
  const bool written = write(fd, ppd.data(), ppd.size()) == static_cast<ssize_t>(ppd.size());
  close(fd);
  // Remove is declared only once the file exists. Its destructor unlinks the file on every later
  // return, including the write failure just below.
  struct Remove {
    std::string path;
    ~Remove() { unlink(path.c_str()); }
  } remove{file};
  if (!written) {
    error = "cannot write the PPD to " + file;
    return false;
  }

  char uri[HTTP_MAX_URI];
  const CupsCalls& cups = Cups();
  // The queue is named by its resource path /printers/QUEUE. The host part is always "localhost",
  // whatever `where` is.
  cups.httpAssembleURI(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                       ("/printers/" + result.queue).c_str());
  ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.cupsUser());
  cups.ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, result.deviceUri.c_str());
  cups.ippAddString(request, IPP_TAG_PRINTER, IPP_TAG_TEXT, "printer-info", nullptr, printer.c_str());
  cups.ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "copies-default", description.copies);
  // ready and accepting jobs, as a new queue is meant to be
  cups.ippAddInteger(request, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
  cups.ippAddBoolean(request, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
  // The PPD file is sent as the request body. The request is consumed, and the response is dropped
  // at once because only the status is read, through cupsLastError.
  cups.ippDelete(cups.cupsDoFileRequest(scheduler.get(), request, "/admin/", file.c_str()));
  // Statuses up to IPP_STATUS_OK_CONFLICTING are the successful range, so success with ignored or
  // substituted attributes still counts as success.
  if (cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
    error = "the CUPS scheduler at " + where + " refused queue " + result.queue + ": " + cups.cupsLastErrorString();
    if (result.deviceUri.rfind("file:", 0) == 0)
      error += " (a file: device needs \"FileDevice Yes\" in the scheduler's cups-files.conf)";
    return false;
  }
  const size_t colon = where.rfind(':');
  result.uri = "ipp://" + (where.empty() || where[0] == '/' || colon == std::string::npos ? "localhost:631" : where) +
               "/printers/" + result.queue;
  return true;
}

// Loads the module with Load rather than OpenModuleDatabase, so a module without a diagnostic
// table still serves this command.
int CupsCommand(const std::string& modulePath, const std::string& printer, const std::string& queue,
                const std::string& server) {
  DriverModule module;
  std::string error;
  CupsQueueResult result;
  if (!module.Load(modulePath, error) || !AddCupsQueue(module, printer, queue, server, result, error))
    return Fail(error);
  std::cout << "queue " << result.queue << " at " << result.uri << ": " << result.stocks
            << " page sizes, device " << result.deviceUri << "\n";
  return 0;
}

}  // namespace host
