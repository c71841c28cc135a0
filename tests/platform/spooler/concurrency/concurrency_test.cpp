// Several threads and two processes sharing the spooler store.
#include <sys/wait.h>

#include <atomic>
#include <thread>

#include "platform/spooler/spooler_test_util.h"

using namespace spooler_test;

TEST(SpoolerConcurrency, ThreadsQueryAndWriteOnePrinter) {
  std::string error;
  // Starts from an empty in-memory store, so the sample printer is the only printer.
  ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  constexpr int kThreads = 6, kRounds = 60;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread opens its own handle; failures are counted and checked once, after every thread
    // has joined.
    threads.emplace_back([t, &failures] {
      std::u16string name = u"Label Printer";
      HANDLE h = nullptr;
      if (!OpenPrinterW(name.data(), &h, nullptr)) {
        ++failures;
        return;
      }
      // Each thread owns one value name, ValueA to ValueF, so a read of that name must return
      // exactly this thread's last store.
      std::u16string own = u"Value" + std::u16string(1, static_cast<char16_t>(u'A' + t));
      std::u16string shared = u"Shared";
      for (DWORD round = 0; round < kRounds; ++round) {
        DWORD needed = 0;
        GetPrinterW(h, 2, nullptr, 0, &needed);
        std::vector<BYTE> buffer(needed);
        if (!GetPrinterW(h, 2, buffer.data(), needed, &needed) ||
            std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pPrinterName) != u"Label Printer")
          ++failures;
        // The value holds both round and thread: round 3 of thread 2 gives 302, so value % 100
        // names the writer.
        DWORD value = round * 100 + static_cast<DWORD>(t);
        // Another thread may store the shared value between this handle's read of it and its
        // store: that store is refused as a save over a newer version, never a lost update.
        if (SetPrinterDataW(h, own.data(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) != ERROR_SUCCESS)
          ++failures;
        const DWORD sharedResult =
            SetPrinterDataW(h, shared.data(), REG_DWORD, reinterpret_cast<BYTE*>(&value), 4);
        if (sharedResult != ERROR_SUCCESS && sharedResult != ERROR_CHANGED_SINCE_READ) ++failures;
        DWORD type = 0, back = 0;
        if (GetPrinterDataW(h, own.data(), &type, reinterpret_cast<BYTE*>(&back), 4, &needed) != ERROR_SUCCESS ||
            back != value || type != REG_DWORD)
          ++failures;
        // The shared value may come from any thread, so only its writer part, which must be below
        // kThreads, is checked.
        if (GetPrinterDataW(h, shared.data(), &type, reinterpret_cast<BYTE*>(&back), 4, &needed) != ERROR_SUCCESS ||
            back % 100 >= kThreads)
          ++failures;
      }
      ClosePrinter(h);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(SpoolerConcurrency, TwoProcessesShareOneStoreFile) {
  ScratchDir dir;
  const std::string path = dir.file("spooler.db");
  std::string error;
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  ASSERT_TRUE(SpoolerAddPrinter(SamplePrinter(), &error)) << error;
  // The child must not inherit an open connection: close it before forking.
  SpoolerCloseStore();
  constexpr int kPrinters = 40;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child adds 40 printers and reports through its exit code: 2 if the store will not open, 3
  // if an add fails.
  if (child == 0) {
    std::string childError;
    if (!SpoolerOpenStore(path, &childError)) _exit(2);
    for (int i = 0; i < kPrinters; ++i)
      if (!SpoolerAddPrinter(SamplePrinter("Child " + std::to_string(i)), &childError)) _exit(3);
    SpoolerCloseStore();
    _exit(0);
  }
  // Meanwhile this process reads and writes the same store.
  ASSERT_TRUE(SpoolerOpenStore(path, &error)) << error;
  std::u16string name = u"Label Printer", value = u"Counter";
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW(name.data(), &h, nullptr));
  int status = 0;
  DWORD round = 0;
  size_t seen = 0;
  // Reads and writes go on until waitpid has seen the child finish and at least 20 rounds have
  // run; WNOHANG keeps the loop from blocking.
  while (waitpid(child, &status, WNOHANG) == 0 || round < 20) {
    DWORD needed = 0;
    GetPrinterW(h, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(GetPrinterW(h, 2, buffer.data(), needed, &needed)) << SpoolerLastFailureMessage();
    ASSERT_EQ(SetPrinterDataW(h, value.data(), REG_DWORD, reinterpret_cast<BYTE*>(&round), 4), 0u)
        << SpoolerLastFailureMessage();
    std::vector<std::string> names;
    ASSERT_TRUE(SpoolerListPrinters(&names, &error)) << error;
    // The count of printers may rise while the child adds them, but it must never fall.
    EXPECT_GE(names.size(), seen);  // printers only ever appear
    seen = names.size();
    ++round;
  }
  // Blocks for the child if the status taken so far does not show a normal exit.
  if (!WIFEXITED(status)) waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> names;
  ASSERT_TRUE(SpoolerListPrinters(&names, &error)) << error;
  // 41 printers: the sample printer plus the 40 from the child.
  EXPECT_EQ(names.size(), static_cast<size_t>(kPrinters + 1));
  SpoolerPrinterConfig p;
  // The child's last printer is visible to this process.
  EXPECT_TRUE(SpoolerGetPrinterSummary("Child 39", &p, &error)) << error;
  ClosePrinter(h);
  SpoolerCloseStore();
}
