// The module-wide values and the spooler queries every layer makes.
#include "records/modstate.h"

#include "records/langoffset.h"

HINSTANCE hModule = nullptr;
CRITICAL_SECTION psuiSemaphore = {nullptr};
std::atomic<BOOL> bAboutPropertyPage{TRUE};
std::atomic<LONG> iDrvLanguageOffset{0};

namespace {

// The two-call pattern of the spooler's information queries.
template <typename Query>
LPBYTE QueryBlock(Query query) {
  // The first call, with no buffer, must fail with ERROR_INSUFFICIENT_BUFFER and report a nonzero
  // size; a first call that succeeds also yields null. If the information grows between the two
  // calls, the second fails and the block is freed rather than retried.
  DWORD needed = 0;
  if (query(nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed == 0) return nullptr;
  auto block = static_cast<LPBYTE>(GlobalAlloc(GMEM_FIXED, needed));
  if (block == nullptr) return nullptr;
  if (!query(block, needed, &needed)) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

}  // namespace

LPBYTE MyGetPrinterDriver(HANDLE hPrinter, DWORD level) {
  // A null environment asks for the driver of the current environment.
  return QueryBlock([&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(hPrinter, nullptr, level, buffer, size, needed);
  });
}

LPBYTE MyGetPrinter(HANDLE hPrinter, DWORD level) {
  return QueryBlock(
      [&](LPBYTE buffer, DWORD size, LPDWORD needed) { return GetPrinterW(hPrinter, level, buffer, size, needed); });
}

LONG ReadPrinterDword(HANDLE hPrinter, LPCWSTR name, LONG missing) {
  WCHAR valueName[32];
  // The name is copied into 32 characters, so a longer name is looked up cut to 31.
  lstrcpynW(valueName, name, static_cast<int>(sizeof valueName / sizeof valueName[0]));
  DWORD type = REG_NONE, needed = 0, value = 0;
  const DWORD status =
      GetPrinterDataW(hPrinter, valueName, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  // A value of another type or size, or one too large for four bytes, gives `missing`. The stored
  // bits are reinterpreted, so 0xFFFFFFFF reads as -1.
  if (status != ERROR_SUCCESS || type != REG_DWORD || needed != sizeof value) return missing;
  return static_cast<LONG>(value);
}
