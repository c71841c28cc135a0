// The module-wide state every layer may use: this module's instance, the one module lock, and the
// two spooler queries (driver information, printer information) and the per-printer number that
// every entry point and dialog makes.
//
// The values are set by the frame's process attach (DllInitialize); nothing here loads a printer's
// data.
#pragma once

#include <atomic>

#include "platform/platform.h"

// The level of the spooler queries the module makes: DRIVER_INFO_2 and PRINTER_INFO_2.
#define FRAME_INFO_LEVEL 2

// This module's instance: every resource lookup and every default device mode passes it.
extern HINSTANCE hModule;
// The module lock. Held in LoadDataFile around loading the rendering driver, building the
// printer data record and reading the language, in DrvConvertDevMode around the same first two
// steps, and by DrvUpgradePrinter around the reload of the printer's forms. Never taken twice.
// Set up and deleted by DllInitialize.
extern CRITICAL_SECTION psuiSemaphore;
// Whether the device property sheet offers the About page (1 at start).
extern std::atomic<BOOL> bAboutPropertyPage;

// Holds the module lock for a scope.
class ModuleLock {
 public:
  ModuleLock() {
    TU_ASSERT(!PlatformCriticalSectionHeld(&psuiSemaphore));  // never taken twice
    EnterCriticalSection(&psuiSemaphore);
  }
  ~ModuleLock() { LeaveCriticalSection(&psuiSemaphore); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

// GetPrinterDriverW / GetPrinterW at `level` into a block from the global heap that the caller
// frees with GlobalFree; null on any failure (nothing left allocated).
LPBYTE MyGetPrinterDriver(HANDLE hPrinter, DWORD level);
LPBYTE MyGetPrinter(HANDLE hPrinter, DWORD level);

// A per-printer value that counts only as a REG_DWORD of exactly 4 bytes: its value, else `missing`.
LONG ReadPrinterDword(HANDLE hPrinter, LPCWSTR name, LONG missing);
