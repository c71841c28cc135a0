// The spooler's device mode conversion request.
#include "devmode/convert.h"

#include "devmode/defaults.h"
#include "entry/frame.h"
#include "devmode/stored.h"

namespace {

// The printer's default record folded with its stored device mode, built into dmOut (at least
// 881 bytes). `given` is the size the caller gave for dmOut: its old contents are looked at (for
// the application's mode and the cards it names) only when the record they claim lies inside it.
BOOL BuildDefaultDevmode(LPWSTR printerName, DEVMODEW* dmOut, LONG given) {
  HANDLE hPrinter = nullptr;
  if (!OpenPrinterW(printerName, &hPrinter, nullptr)) return FALSE;
  auto driver = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(hPrinter, FRAME_INFO_LEVEL));
  if (driver == nullptr) {
    ClosePrinter(hPrinter);
    return FALSE;
  }
  const DEVMODEW* previous = DevModeEnd(dmOut) <= static_cast<size_t>(given) ? dmOut : nullptr;
  PrnData* record = nullptr;
  {
    // The readers share the INI cache and their result buffers with LoadDataFile.
    ModuleLock lock;
    LoadDATDll(hPrinter, &hDatModule);
    record = LoadPrivateData(hPrinter, driver->pDataFile, previous, 0);
  }
  BOOL built = FALSE;
  if (record != nullptr) {
    auto dm = reinterpret_cast<THDEVMODE*>(dmOut);
    SetDefaultTHDEVMODE(dm, driver->pName, record, hPrinter, hModule);
    auto printer = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, FRAME_INFO_LEVEL));
    if (printer != nullptr) {
      ValidateSetDEVMODE(dm, StoredDevMode(printer), hPrinter, record, hModule);
      GlobalFree(printer);
    }
    built = TRUE;
    UnmapPrinter(record);
  }
  GlobalFree(driver);
  ClosePrinter(hPrinter);
  return built;
}

}  // namespace

TU_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW dmIn, PDEVMODEW dmOut, PLONG pcbNeeded,
                                        DWORD mode) {
  try {
    const LONG given = pcbNeeded != nullptr ? *pcbNeeded : 0;
    const LONG result = CommonDrvConvertDevmode(printerName, dmIn, dmOut, pcbNeeded, mode, &psDriverVersions);
    if (result != CDM_RESULT_BUILD_DEFAULT || mode != CDM_DRIVER_DEFAULT) return result == CDM_RESULT_DONE;
    return BuildDefaultDevmode(printerName, dmOut, given);
  } catch (...) {
    return FALSE;
  }
}
