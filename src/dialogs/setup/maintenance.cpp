// The maintenance entry points of the immediate commands.
#include "dialogs/setup/maintenance.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/readers/language.h"
#include "devmode/defaults.h"
#include "dialogs/setup/immediate.h"
#include "entry/frame.h"
#include "devmode/stored.h"

namespace {

// Copies at most size - 1 characters and always writes a terminator after them, so "printer" into
// a 5-byte buffer becomes "prin" and a zero; a null buffer or a size of 0 writes nothing.
void CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return;
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// A printer opened with its data record and a dialog data block over its current device mode.
class PrinterBlock {
 public:
  // Folds three layers, in order, into the dialog block's device mode: the default record, then
  // the device mode stored with the printer, then the caller's dm, each passed through
  // ValidateSetDEVMODE over the result so far. Returns false when the name is null or the printer
  // or its data record cannot be opened; the destructor releases whatever was opened in either
  // case.
  bool Open(LPCWSTR printerName, const DEVMODEW* dm) {
    if (printerName == nullptr || !OpenPrinterW(const_cast<LPWSTR>(printerName), &printer_, nullptr)) return false;
    record_ = LoadDataFile(printer_, 0);
    if (record_ == nullptr) return false;
    block_ = std::make_unique<DlgData>();
    std::memset(block_.get(), 0, sizeof(DlgData));
    block_->signature = DLGDATA_SIGNATURE;
    block_->record = record_;
    block_->hPrinter = printer_;
    SetDefaultTHDEVMODE(&block_->dm, printerName, record_, printer_, hModule);
    if (auto info = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(printer_, FRAME_INFO_LEVEL))) {
      ValidateSetDEVMODE(&block_->dm, StoredDevMode(info), printer_, record_, hModule);
      GlobalFree(info);
    }
    if (dm != nullptr) {
      ValidateSetDEVMODE(&block_->dm, dm, printer_, record_, hModule);
      setParamLanguage(reinterpret_cast<const THDEVMODE*>(dm));
    }
    return true;
  }
  ~PrinterBlock() {
    UnmapPrinter(record_);
    if (printer_ != nullptr) ClosePrinter(printer_);
  }
  DlgData* block() { return block_.get(); }

 private:
  HANDLE printer_ = nullptr;
  PrnData* record_ = nullptr;
  std::unique_ptr<DlgData> block_;
};

}  // namespace

TU_EXPORT LONG WINAPI DrvImmediateCommand(LPCWSTR printerName, LPCSTR name, DWORD argc, const LPCSTR* argv,
                                          const DEVMODEW* dm, LPSTR message, DWORD messageSize) {
  try {
    // Cleared first so the message is empty whenever the command itself writes no text.
    CopyOut("", message, messageSize);
    PrinterBlock printer;
    if (!printer.Open(printerName, dm)) {
      CopyOut("the printer or its printer data cannot be opened", message, messageSize);
      return IMM_NO_PRINTER;
    }
    std::vector<std::string> arguments;
    // A null argv or a null entry becomes an empty argument, so the command always receives argc
    // arguments.
    for (DWORD i = 0; i < argc; ++i) arguments.emplace_back(argv != nullptr && argv[i] != nullptr ? argv[i] : "");
    std::string text;
    const LONG result = RunImmediateCommand(printer.block(), name != nullptr ? name : "", arguments, text);
    CopyOut(text, message, messageSize);
    return result;
  } catch (...) {
    CopyOut("out of memory", message, messageSize);
    return IMM_BAD_REQUEST;
  }
}

TU_EXPORT DWORD WINAPI DrvImmediateCommandList(LPCWSTR printerName, LPSTR buffer, DWORD size) {
  try {
    PrinterBlock printer;
    if (!printer.Open(printerName, nullptr)) return 0;
    std::string text;
    for (const ImmediateCommandInfo& info : ImmediateCommands(printer.block()))
      text += std::string(info.name) + "\t" + info.arguments + "\t" + info.description + "\n";
    CopyOut(text, buffer, size);
    // The result counts the whole text plus its terminator even when the buffer was smaller, so a
    // caller can size a second call from it: 40 characters of text return 41.
    return static_cast<DWORD>(text.size() + 1);
  } catch (...) {
    return 0;
  }
}
