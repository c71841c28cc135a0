// thermalui command and thermalui send: commands straight to a printer, as a maintenance person
// sends them from a terminal or a script. `command` goes through the driver module's immediate
// commands (the same builders and raw channel as the buttons of its set-up dialogs); `send` copies
// a file as one raw job to the printer's port.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "dialogs/setup/immediate.h"
#include "dialogs/setup/maintenance.h"
#include "driver.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"

namespace host {

namespace {


// The spooler's own words on the last failure, when it has any.
std::string SpoolerDetail() {
  // An empty message gives an empty suffix, so every caller can append this to its own text
  // without checking.
  const std::string detail = SpoolerLastFailureMessage();
  return detail.empty() ? "" : " (" + detail + ")";
}

// Looks up the export `name` in the loaded module and casts it to the caller's pointer type `Fn`,
// going through a plain function pointer type. When the export is missing, `fn` is null and
// `error` names the module's path and the export.
template <typename Fn>
bool Export(DriverModule& module, const char* name, Fn& fn, std::string& error) {
  fn = reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module.handle(), name)));
  if (fn == nullptr) error = module.path() + ": the module does not export " + name;
  return fn != nullptr;
}

}  // namespace

// Runs one named immediate command, or with `list` prints the printer's own command list. The
// device mode file is read before the module is loaded, so a bad file fails first. A name is
// required unless `list` is set.
int ImmediateCommand(const std::string& modulePath, const std::string& printerName, const std::string& name,
                     const std::vector<std::string>& arguments, const std::string& devmodeFile, bool list) {
  std::string error;
  std::vector<uint8_t> dm;
  if (!devmodeFile.empty() && !ReadDevModeFile(devmodeFile, dm, error)) return Fail(error);
  if (!list && name.empty()) return Fail("command: name a command, or ask for --list");
  DriverModule module;
  if (!module.Load(modulePath, error)) return Fail(error);
  OpenedPrinter printer;
  if (!printer.Open(printerName, error)) return Fail(error);
  const std::u16string wide = Wide(printerName);
  if (list) {
    decltype(&DrvImmediateCommandList) listFn = nullptr;
    if (!Export(module, "DrvImmediateCommandList", listFn, error)) return Fail(error);
    // This is a two-call query. The first call, with no buffer, returns the size the text needs.
    // Zero means the printer data could not be read.
    const DWORD needed = listFn(wide.c_str(), nullptr, 0);
    if (needed == 0) return Fail("printer " + printerName + ": its printer data cannot be read");
    std::string text(needed, '\0');
    listFn(wide.c_str(), text.data(), needed);
    // The last byte of `needed` is the terminator, so it is dropped. When `needed` is 1, the text
    // is empty and the printer has no commands.
    text.resize(needed - 1);
    if (text.empty()) return Fail("printer " + printerName + " has no commands of its own");
    std::cout << text;
    return 0;
  }
  decltype(&DrvImmediateCommand) run = nullptr;
  if (!Export(module, "DrvImmediateCommand", run, error)) return Fail(error);
  // The pointers point into `arguments`, which stays alive through the call.
  std::vector<LPCSTR> argv;
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  // The driver writes its explanation here. It starts empty, so a failure the driver does not
  // explain still yields a valid string.
  char message[512] = "";
  const LONG result = run(wide.c_str(), name.c_str(), static_cast<DWORD>(argv.size()), argv.data(),
                          dm.empty() ? nullptr : reinterpret_cast<const DEVMODEW*>(dm.data()), message, sizeof message);
  if (result == 0) return 0;
  std::string text = "printer " + printerName + ": " + message;
  // A bad request points to the list of commands. A port open or send failure adds the spooler's
  // detail.
  if (result == IMM_BAD_REQUEST) text += " (see thermalui command " + printerName + " --list)";
  else if (result == IMM_OPEN_FAILED || result == IMM_SEND_FAILED) text += SpoolerDetail();
  return Fail(text);
}

// Sends `bytes` as one raw document named `document`. It succeeds only when every byte was written
// and the document ended.
bool SendRawJob(const std::string& printerName, const std::string& document, const std::string& bytes,
                std::string& error) {
  OpenedPrinter printer;
  if (!printer.Open(printerName, error)) return false;
  // `DOC_INFO_1A` takes a non-const `LPSTR`, so a mutable copy of the name is passed.
  std::string name = document;
  DOC_INFO_1A doc = {name.data(), nullptr, const_cast<LPSTR>("RAW")};
  if (StartDocPrinterA(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc)) == 0) {
    error = "printer " + printerName + ": the port cannot be opened" + SpoolerDetail();
    return false;
  }
  DWORD written = 0;
  // A short write counts as a failure, the same as a failed call.
  const bool sent = WritePrinter(printer.get(), const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                 &written) != FALSE && written == bytes.size();
  if (!sent) error = "printer " + printerName + ": sending to the port failed" + SpoolerDetail();
  // The document is ended even after a failed write. A close failure is only reported when the
  // write succeeded, so the first error is the one kept.
  const bool closed = EndDocPrinter(printer.get()) != FALSE;
  if (sent && !closed) error = "printer " + printerName + ": the port could not be closed" + SpoolerDetail();
  return sent && closed;
}

int SendFileCommand(const std::string& printerName, const std::string& path) {
  // Streamed in pieces: a file of any size goes out whole without being held in memory.
  const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail(path + ": cannot read the file");
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } closeIn{in};
  struct stat st {};
  // Only regular files are treated as sized. Pipes and devices are read in order until end of
  // file, and no total is reported.
  const bool sized = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode);
  const uint64_t total = sized ? static_cast<uint64_t>(st.st_size) : 0;
  std::string error;
  OpenedPrinter printer;
  if (!printer.Open(printerName, error)) return Fail(error);
  // The document name is the file's base name. With no '/', `npos + 1` wraps to 0 and the whole
  // path is used.
  std::string document = path.substr(path.find_last_of('/') + 1);
  DOC_INFO_1A doc = {document.data(), nullptr, const_cast<LPSTR>("RAW")};
  if (StartDocPrinterA(printer.get(), 1, reinterpret_cast<LPBYTE>(&doc)) == 0)
    return Fail("printer " + printerName + ": the port cannot be opened" + SpoolerDetail());
  // The data goes out in pieces of 1 MiB, and `zeros` supplies the bytes of sparse holes.
  constexpr size_t kPiece = size_t{1} << 20;
  std::vector<char> piece(kPiece), zeros(kPiece, 0);
  uint64_t sent = 0;
  std::string failure;
  // `sent` adds up what the port accepted, even on a partial write, so the failure message can say
  // how far the file got.
  const auto send = [&](const char* bytes, size_t n) {
    DWORD written = 0;
    const bool ok = WritePrinter(printer.get(), const_cast<char*>(bytes), static_cast<DWORD>(n), &written) != FALSE;
    sent += written;
    if (!ok || written != n) failure = "sending to the port failed" + SpoolerDetail();
    return failure.empty();
  };
  for (;;) {
    // The holes of a sparse file are sent as the zeros they read as, without reading them.
    if (sized) {
      // `SEEK_DATA` finds the next data at or after `sent`. `ENXIO` means only a hole remains up
      // to `total`. Any other error gives a hole of 0 and falls back to plain reads. Example: with
      // a total of 3 MiB and data starting at 2 MiB, two 1 MiB pieces of zeros go out first.
      const off_t data = sent < total ? ::lseek(in, static_cast<off_t>(sent), SEEK_DATA) : -1;
      const uint64_t hole =
          sent >= total ? 0 : data < 0 ? (errno == ENXIO ? total - sent : 0) : static_cast<uint64_t>(data) - sent;
      if (hole > 0) {
        if (!send(zeros.data(), static_cast<size_t>(std::min<uint64_t>(hole, kPiece)))) break;
        continue;
      }
      ::lseek(in, static_cast<off_t>(sent), SEEK_SET);  // what follows is read where it stands
    }
    const ssize_t n = ::read(in, piece.data(), piece.size());
    // An interrupted read is retried without sending anything.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure = "reading " + path + " failed: " + std::strerror(errno);
    // A read of zero bytes is end of file and ends the loop normally. A read error also ends it,
    // with `failure` already set.
    if (n <= 0 || !send(piece.data(), static_cast<size_t>(n))) break;
  }
  // The document is ended before any failure is reported, so the spooler never keeps an open job.
  const bool closed = EndDocPrinter(printer.get()) != FALSE;
  if (!failure.empty())
    return Fail("printer " + printerName + ": " + path + " was not sent whole: " + std::to_string(sent) +
                (sized ? " of " + std::to_string(total) : std::string()) + " bytes went out; " + failure);
  if (!closed) return Fail("printer " + printerName + ": the port could not be closed" + SpoolerDetail());
  return 0;
}

}  // namespace host
