// Raw jobs to file: and socket:// ports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "platform/spooler/spooler_test_util.h"
#include "support/files.h"

using namespace spooler_test;

namespace {

// Starts a document of the given data type and returns its job id, or 0 on failure.
DWORD Start(HANDLE printer, const char* datatype = "RAW") {
  char name[] = "Immediate command";
  // Only the data type matters to these tests; the output file field is null.
  DOC_INFO_1A doc{name, nullptr, const_cast<char*>(datatype)};
  return StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc));
}

BOOL Send(HANDLE printer, const std::string& bytes) {
  DWORD written = 0;
  const BOOL ok = WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
  // On success every byte must be reported as written; on failure, none.
  EXPECT_EQ(written, ok ? bytes.size() : 0u);
  return ok;
}

// A TCP listener on 127.0.0.1 that takes one connection and keeps all it receives.
class Listener {
 public:
  // Binds to port 0, so the system picks a free port, which getsockname then reads back.
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd_, 1), 0);
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    // The thread takes one peer and reads until it closes, so received_ is complete only after the
    // join.
    thread_ = std::thread([this] {
      const int c = accept(fd_, nullptr, nullptr);
      char chunk[4096];
      ssize_t n;
      while ((n = recv(c, chunk, sizeof chunk, 0)) > 0) received_.append(chunk, static_cast<size_t>(n));
      close(c);
    });
  }
  // The listening socket is shut down before the join, since the thread may still be waiting in
  // accept when received() was never called.
  ~Listener() {
    if (thread_.joinable()) {
      shutdown(fd_, SHUT_RDWR);
      thread_.join();
    }
    close(fd_);
  }
  int port() const { return port_; }
  // Waits for the peer to close and gives what arrived.
  std::string received() {
    // Call this at most once: after the join the thread is no longer joinable, and a second join
    // throws.
    thread_.join();
    return received_;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string received_;
};

// A loopback port with nobody listening on it.
int FreePort() {
  // Binding to port 0 and closing at once gives a loopback port with no listener, so a connect to
  // it is refused.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

TEST_F(SpoolerTest, FileJobsAppendTheirBytes) {
  ScratchDir dir;
  const std::string out = dir.file("label.prn");
  std::string error;
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "file:" + out, &error)) << error;
  // The first job holds NUL and 0xFF bytes, 9 in all, to show the file gets them unchanged.
  const std::string first("^XA\x00\x01\xff^XZ", 9), second = "~JR";
  const DWORD job1 = Start(printer);
  ASSERT_NE(job1, 0u) << SpoolerLastFailureMessage();
  EXPECT_TRUE(Send(printer, first));
  // An empty write succeeds and adds nothing.
  EXPECT_TRUE(Send(printer, ""));
  EXPECT_TRUE(EndDocPrinter(printer));
  const DWORD job2 = Start(printer);
  ASSERT_NE(job2, 0u);
  // Each new job gets a higher id than the one before.
  EXPECT_GT(job2, job1);
  EXPECT_TRUE(Send(printer, second));
  EXPECT_TRUE(EndDocPrinter(printer));
  // Both jobs are appended, in order, to the same file.
  EXPECT_EQ(tu::test::ReadFileBytes(out), first + second);

  // A port in a folder that does not exist fails at the start, naming the path.
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "file:" + dir.file("none/label.prn"), &error)) << error;
  EXPECT_EQ(Start(printer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_NE(SpoolerLastFailureMessage().find(dir.file("none/label.prn")), std::string::npos);
}

TEST_F(SpoolerTest, JobCallsInTheWrongStateOrShape) {
  ScratchDir dir;
  std::string error;
  // No port at all.
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "", &error));
  EXPECT_EQ(Start(printer), 0u);
  // With an empty port the start fails, and the message says "no port".
  EXPECT_NE(SpoolerLastFailureMessage().find("no port"), std::string::npos);

  ASSERT_TRUE(SpoolerSetPort("Label Printer", "file:" + dir.file("out.prn"), &error)) << error;
  // Only raw data is accepted; any other data type fails with ERROR_INVALID_DATATYPE.
  EXPECT_EQ(Start(printer, "EMF"), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATATYPE));
  char name[] = "doc";
  DOC_INFO_1A doc{name, nullptr, nullptr};  // no data type means raw
  EXPECT_EQ(StartDocPrinterA(printer, 2, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  EXPECT_EQ(StartDocPrinterA(nullptr, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  // With no document started, writing and ending both fail with ERROR_SPL_NO_STARTDOC.
  EXPECT_FALSE(Send(printer, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));
  EXPECT_FALSE(EndDocPrinter(printer));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

  ASSERT_NE(StartDocPrinterA(printer, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
  // A second start on a handle whose document is still open is refused; the first document stays
  // open and takes the next write.
  EXPECT_EQ(Start(printer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PRINTER_STATE));
  EXPECT_TRUE(Send(printer, "abc"));
  // Closing the printer ends the open document with what was sent.
  EXPECT_TRUE(ClosePrinter(printer));
  printer = nullptr;
  EXPECT_EQ(tu::test::ReadFileBytes(dir.file("out.prn")), "abc");
}

TEST_F(SpoolerTest, SocketJobDeliversExactBytes) {
  Listener listener;
  std::string error;
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "socket://127.0.0.1:" + std::to_string(listener.port()), &error));
  std::string payload;
  // 300000 bytes that run through every byte value, since 7 and 256 share no factor, so any lost,
  // reordered or changed byte shows.
  for (int i = 0; i < 300000; ++i) payload += static_cast<char>(i * 7 % 256);
  ASSERT_NE(Start(printer), 0u) << SpoolerLastFailureMessage();
  // The payload is sent in two writes to show they join into one stream.
  EXPECT_TRUE(Send(printer, payload.substr(0, 1000)));
  EXPECT_TRUE(Send(printer, payload.substr(1000)));
  EXPECT_TRUE(EndDocPrinter(printer));
  // received() joins the listener thread, which ends only when the spooler closes the connection
  // after EndDocPrinter.
  EXPECT_EQ(listener.received(), payload);
}

TEST_F(SpoolerTest, SocketJobToNobodyFailsClearly) {
  const int port = FreePort();
  std::string error;
  // Sets a connect timeout of 2 seconds for this test; it is set to 5000 ms again at the end.
  SpoolerSetConnectTimeoutMs(2000);
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "socket://127.0.0.1:" + std::to_string(port), &error));
  EXPECT_EQ(Start(printer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONNECTION_REFUSED));
  const std::string message = SpoolerLastFailureMessage();
  EXPECT_NE(message.find("Label Printer"), std::string::npos) << message;
  EXPECT_NE(message.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << message;
  // A failed start leaves no document open.
  EXPECT_FALSE(Send(printer, "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SPL_NO_STARTDOC));

  // An unknown host name fails with a message too.
  ASSERT_TRUE(SpoolerSetPort("Label Printer", "socket://no-such-host.invalid:9100", &error));
  EXPECT_EQ(Start(printer), 0u);
  EXPECT_NE(SpoolerLastFailureMessage().find("no-such-host.invalid"), std::string::npos);
  SpoolerSetConnectTimeoutMs(5000);
}
