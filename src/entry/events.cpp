// The installation of a printer and the upgrade of its driver.
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "forms/forms.h"

namespace {

// Opens the printer for administration, as the spooler's events allow.
bool OpenForAdministration(LPWSTR name, HANDLE& hPrinter) {
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  hPrinter = nullptr;
  return name != nullptr && OpenPrinterW(name, &hPrinter, &defaults);
}

}  // namespace

BOOL UpgradePrinterProperties(HANDLE /*hPrinter*/, PrnData* /*record*/) { return TRUE; }

TU_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD /*flags*/, LPARAM /*param*/) {
  try {
    if (event != PRINTER_EVENT_INITIALIZE) return TRUE;
    HANDLE hPrinter = nullptr;
    if (!OpenForAdministration(printerName, hPrinter)) return TRUE;
    // Loading the data once loads the rendering driver and reads the language.
    PrnData* record = LoadDataFile(hPrinter, 0);
    UpgradePrinterProperties(hPrinter, record);
    UnmapPrinter(record);
    ClosePrinter(hPrinter);
  } catch (...) {
  }
  return TRUE;
}

TU_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info) {
  try {
    HANDLE hPrinter = nullptr;
    const auto upgrade = reinterpret_cast<const DRIVER_UPGRADE_INFO_1*>(info);
    if (level != 1 || upgrade == nullptr || !OpenForAdministration(upgrade->pPrinterName, hPrinter)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    PrnData* record = LoadDataFile(hPrinter, 0);
    if (record == nullptr) {
      ClosePrinter(hPrinter);
      return FALSE;
    }
    BOOL answer = FALSE;
    {
      ModuleLock lock;
      ReloadPrinterForms(hPrinter, &record->forms);
      answer = UpgradePrinterProperties(hPrinter, record);
    }
    UnmapPrinter(record);
    ClosePrinter(hPrinter);
    return answer;
  } catch (...) {
    return FALSE;
  }
}
