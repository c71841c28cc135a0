// Raw jobs: StartDocPrinterA opens the printer's port (a file the bytes are appended to, or a
// TCP connection to a network printer), WritePrinter sends, EndDocPrinter closes. Each job is
// recorded in the store with its outcome; its row id is the job id.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <strings.h>

#include "spooler_internal.h"
#include "platform/core.h"
#include "platform/spooler_admin.h"

namespace thermalui::spooler {
namespace {

// Timeout in milliseconds for connecting to a network port and for each later send on that socket.
// It is atomic because SpoolerSetConnectTimeoutMs may change it while jobs start on other threads.
std::atomic<int> g_timeoutMs{5000};

std::string Errno(int e) { return std::strerror(e); }

// Turns an errno from opening, connecting, writing or closing into the Win32 error the spooler
// reports. Any errno not listed becomes ERROR_WRITE_FAULT. EAGAIN counts as a timeout because a
// blocking send whose SO_SNDTIMEO expires fails with EAGAIN.
DWORD CodeForErrno(int e) {
  switch (e) {
    case ECONNREFUSED: return ERROR_CONNECTION_REFUSED;
    case ETIMEDOUT:
    case EAGAIN: return ERROR_TIMEOUT;
    case ENOENT: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOSPC: return ERROR_DISK_FULL;
    case EPIPE:
    case ECONNRESET: return ERROR_BROKEN_PIPE;
    default: return ERROR_WRITE_FAULT;
  }
}

// Connects to host:port within the timeout; returns the socket or -1 with errno set.
int Connect(const PortSpec& port, int timeoutMs, std::string* detail) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // The port number is passed as the service string. AF_UNSPEC lets the name resolve to IPv4 and
  // IPv6 addresses alike.
  const int gai = getaddrinfo(port.host.c_str(), std::to_string(port.port).c_str(), &hints, &found);
  if (gai != 0) {
    *detail = gai_strerror(gai);
    // A resolution failure has no errno of its own, so EHOSTUNREACH is set. CodeForErrno maps it
    // to ERROR_WRITE_FAULT, which StartDocPrinterA then reports as ERROR_CONNECTION_REFUSED.
    errno = EHOSTUNREACH;
    return -1;
  }
  int fd = -1;
  // Reported if resolution yields no address at all.
  int lastErrno = ECONNREFUSED;
  // Addresses are tried in resolver order, and the loop stops at the first one that connects.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    // Non-blocking, so the connect below can be bounded by poll instead of the system's own
    // connect timeout.
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) {
      lastErrno = errno;
      continue;
    }
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    // While the connect is in progress, this waits for writability up to the timeout, then reads
    // SO_ERROR for the outcome. A poll failure leaves rc at -1 with poll's errno.
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      rc = poll(&p, 1, timeoutMs);
      if (rc == 0) {
        errno = ETIMEDOUT;
        rc = -1;
      } else if (rc > 0) {
        int soError = 0;
        socklen_t len = sizeof soError;
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
        errno = soError;
        rc = soError ? -1 : 0;
      }
    }
    // A failed address has its socket closed before the next address is tried, so at most one
    // socket stays open.
    if (rc != 0) {
      lastErrno = errno;
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    *detail = Errno(lastErrno);
    errno = lastErrno;
    return -1;
  }
  // Back to blocking writes, each bounded by the timeout.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Splits milliseconds into seconds and microseconds; for example, 1500 becomes {1, 500000}.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

// Writes all `count` bytes; *sent (may be null) tells how many went out, also on failure.
bool WriteAll(int fd, const BYTE* data, size_t count, bool socket, size_t* sent = nullptr) {
  size_t done = 0;
  while (done < count) {
    // MSG_NOSIGNAL makes a peer that has closed the connection produce EPIPE instead of a SIGPIPE
    // that would end the process. Short writes simply loop for the rest.
    const ssize_t n = socket ? send(fd, data + done, count - done, MSG_NOSIGNAL) : write(fd, data + done, count - done);
    if (n < 0) {
      // An interrupted call is retried without losing the bytes already counted in done.
      if (errno == EINTR) continue;
      if (sent) *sent = done;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  if (sent) *sent = done;
  return true;
}

}  // namespace

bool ParsePort(const std::string& port, PortSpec* out, std::string* error) {
  *out = PortSpec{};
  // An empty port string is not an error here: the reset spec is returned, and StartDocPrinterA
  // rejects a printer without a port.
  if (port.empty()) return true;
  if (port.rfind("file:", 0) == 0) {
    out->kind = PortSpec::File;
    // Takes everything after the five-character prefix. For example, "file:/dev/usb/lp0" gives
    // "/dev/usb/lp0", while "file:lp0" is refused.
    out->path = port.substr(5);
    if (out->path.empty() || out->path[0] != '/') {
      *error = "port \"" + port + "\": a file port needs an absolute path (file:/path)";
      return false;
    }
    return true;
  }
  if (port.rfind("socket://", 0) == 0) {
    const std::string rest = port.substr(9);
    std::string host;
    std::string number;
    if (!rest.empty() && rest[0] == '[') {  // [IPv6]:port
      const size_t close = rest.find(']');
      if (close != std::string::npos && close + 1 < rest.size() && rest[close + 1] == ':') {
        host = rest.substr(1, close - 1);
        number = rest.substr(close + 2);
      }
    } else if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
      host = rest.substr(0, colon);
      number = rest.substr(colon + 1);
    }
    long value = 0;
    // At most five digits, so value cannot overflow; the range test below still refuses "99999".
    // Leading zeros pass, so "09100" means 9100.
    bool digits = !number.empty() && number.size() <= 5;
    for (char c : number) {
      // Once a non-digit is seen, digits stays false and value stops growing.
      digits = digits && c >= '0' && c <= '9';
      if (digits) value = value * 10 + (c - '0');
    }
    if (host.empty() || !digits || value < 1 || value > 65535) {
      *error = "port \"" + port + "\": a network port is written socket://HOST:PORT (port 1 to 65535)";
      return false;
    }
    out->kind = PortSpec::Socket;
    out->host = host;
    out->port = static_cast<int>(value);
    return true;
  }
  *error = "port \"" + port + "\" is neither file:/path nor socket://HOST:PORT";
  return false;
}

// Closes the job's port and records its byte count and outcome in the job row. The caller must
// hold the handle's jobMutex, as EndDocPrinter and ClosePrinter do.
bool FinishJob(PrinterHandle& handle) {
  Job& job = handle.job;
  bool ok = true;
  // EINTR from close is not counted as a failure of the job.
  if (job.fd >= 0 && close(job.fd) != 0 && errno != EINTR)
    ok = Fail(CodeForErrno(errno), "printer \"" + handle.name + "\": closing the port failed: " + Errno(errno));
  // Cleared whatever close did, so the handle no longer has an open document.
  job.fd = -1;
  StoreLock store;
  // The row is updated only in the store the handle was opened in. After the store changed
  // generation, the row is left as it was.
  if (store && store.generation() == handle.generation) {
    Stmt q(store.db(), "UPDATE jobs SET bytes = ?, state = ? WHERE id = ?");
    // A job is recorded as "done" only if no write failed and the close succeeded.
    q.bind(1, static_cast<int64_t>(job.bytes)).bind(2, std::string_view(ok && !job.failed ? "done" : "failed")).bind(3, job.id);
    q.step();
  }
  // Resets id, byte count and the failed flag, so the next document on this handle starts clean.
  job = Job{};
  return ok;
}

}  // namespace thermalui::spooler

using namespace thermalui::spooler;

// Values of zero or less become 1 ms. A zero SO_SNDTIMEO means no send timeout, and a negative
// poll timeout waits forever.
void SpoolerSetConnectTimeoutMs(int milliseconds) { g_timeoutMs = milliseconds > 0 ? milliseconds : 1; }

extern "C" DWORD WINAPI StartDocPrinterA(HANDLE printer, DWORD level, LPBYTE docInfo) {
  if (level != 1) {
    Fail(ERROR_INVALID_LEVEL, "information level " + std::to_string(level) + " is not supported");
    return 0;
  }
  if (!docInfo) {
    Fail(ERROR_INVALID_PARAMETER, "no document information was given");
    return 0;
  }
  const auto* doc = reinterpret_cast<const DOC_INFO_1A*>(docInfo);
  auto handle = LookUpHandle(printer);
  if (!handle) return 0;
  // A null data type is taken as RAW; the comparison ignores case.
  if (doc->pDatatype && strcasecmp(doc->pDatatype, "RAW") != 0) {
    Fail(ERROR_INVALID_DATATYPE, "printer \"" + handle->name + "\": data type \"" + doc->pDatatype +
                                     "\" is not supported, only RAW");
    return 0;
  }
  if (doc->pOutputFile) {
    Fail(ERROR_NOT_SUPPORTED, "printer \"" + handle->name + "\": jobs go to the printer's port, not to an output file");
    return 0;
  }
  // Held to the end, so StartDocPrinterA, WritePrinter and EndDocPrinter on one handle run one at
  // a time. A slow connect therefore blocks the handle's other calls for up to the timeout.
  std::lock_guard jobLock(handle->jobMutex);
  if (handle->job.fd >= 0) {
    Fail(ERROR_INVALID_PRINTER_STATE, "printer \"" + handle->name + "\": a document is already open on this handle");
    return 0;
  }
  // The printer is copied out under a short store lock, so the store is not locked while the port
  // is opened or connected.
  PrinterRecord p;
  {
    StoreLock store;
    if (!store || !ResolvePrinter(store, *handle, &p)) return 0;
  }
  PortSpec port;
  std::string error;
  if (!ParsePort(p.port, &port, &error)) {
    Fail(ERROR_INVALID_PARAMETER, "printer \"" + p.name + "\": " + error);
    return 0;
  }
  int fd = -1;
  if (port.kind == PortSpec::None) {
    Fail(ERROR_INVALID_PARAMETER, "printer \"" + p.name + "\" has no port");
    return 0;
  }
  if (port.kind == PortSpec::File) {
    // Each job is appended to the file, which is created with mode 0644 if it does not exist yet.
    fd = open(port.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      Fail(CodeForErrno(errno), "printer \"" + p.name + "\": cannot open " + port.path + ": " + Errno(errno));
      return 0;
    }
  } else {
    std::string detail;
    fd = Connect(port, g_timeoutMs, &detail);
    if (fd < 0) {
      const DWORD code = CodeForErrno(errno);
      Fail(code == ERROR_WRITE_FAULT ? ERROR_CONNECTION_REFUSED : code,
           "printer \"" + p.name + "\": cannot connect to " + port.host + ":" + std::to_string(port.port) + ": " +
               detail);
      return 0;
    }
  }
  // The store is locked again and its generation re-checked, because it may have been closed or
  // reopened while the port was being opened. The port is closed on every failure from here on.
  StoreLock store;
  if (!store || store.generation() != handle->generation) {
    close(fd);
    if (store) Fail(ERROR_INVALID_HANDLE, "the handle of printer \"" + handle->name + "\" belongs to a closed store");
    return 0;
  }
  // The new row starts in state 'printing', and FinishJob later sets its final state. The returned
  // row id is the job id.
  Stmt q(store.db(), "INSERT INTO jobs(printer, document, port, state) VALUES(?, ?, ?, 'printing') RETURNING id");
  // A null document name is stored as an empty string; otherwise the ANSI name is stored as UTF-8.
  q.bind(1, p.name).bind(2, Utf8FromWide(WideFromAnsi(doc->pDocName ? doc->pDocName : ""))).bind(3, p.port);
  if (q.step() != SQLITE_ROW) {
    close(fd);
    StoreFail(store.db(), "recording a job of printer \"" + p.name + "\"");
    return 0;
  }
  handle->job.fd = fd;
  handle->job.id = q.integer(0);
  handle->job.bytes = 0;
  handle->job.socket = port.kind == PortSpec::Socket;
  return static_cast<DWORD>(handle->job.id);
}

extern "C" BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD count, LPDWORD written) {
  // A null buffer is accepted only with a zero count.
  if (!written || (!buffer && count > 0)) return Fail(ERROR_INVALID_PARAMETER, "no data or written count was given");
  *written = 0;
  auto handle = LookUpHandle(printer);
  if (!handle) return FALSE;
  std::lock_guard jobLock(handle->jobMutex);
  Job& job = handle->job;
  if (job.fd < 0) return Fail(ERROR_SPL_NO_STARTDOC, "printer \"" + handle->name + "\": no document is open");
  size_t sent = 0;
  // After a failed send, the job stays open but is marked failed, so EndDocPrinter records it as
  // "failed". For example, with 1000 bytes where 600 went out before EPIPE, written and bytes both
  // grow by 600 and ERROR_BROKEN_PIPE is reported.
  if (!WriteAll(job.fd, static_cast<const BYTE*>(buffer), count, job.socket, &sent)) {
    // errno is kept before building the message, which may change it.
    const int e = errno;
    job.failed = true;
    job.bytes += sent;
    *written = static_cast<DWORD>(sent);  // what went out before the failure
    return Fail(CodeForErrno(e), "printer \"" + handle->name + "\": sending to the port failed: " + Errno(e));
  }
  job.bytes += count;
  *written = count;
  return TRUE;
}

extern "C" BOOL WINAPI EndDocPrinter(HANDLE printer) {
  auto handle = LookUpHandle(printer);
  if (!handle) return FALSE;
  std::lock_guard jobLock(handle->jobMutex);
  // Only an open document can be ended; FinishJob then closes the port and records the outcome.
  if (handle->job.fd < 0) return Fail(ERROR_SPL_NO_STARTDOC, "printer \"" + handle->name + "\": no document is open");
  return FinishJob(*handle) ? TRUE : FALSE;
}
