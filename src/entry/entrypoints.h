// The entry points the spooler calls outside the property sheets: an application's capability
// queries, the check whether a queued job can print, the installation of a printer and the
// upgrade of its driver.
#pragma once

#include "platform/platform.h"
#include "records/prndata.h"

// Capabilities an application may ask about (DrvDeviceCapabilities).
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_BINADJUST 19
#define DC_EMF_COMPLIANT 20

#define DC_BINNAME_CHARS 24      // wide characters per bin name slot (DC_BINNAMES)
#define DC_PAPERNAME_CHARS 64    // wide characters per paper name slot (DC_PAPERNAMES)
#define DC_EXTENT_LIMIT 32767    // each half of the DC_MINEXTENT / DC_MAXEXTENT answer
#define DC_ERROR (-1)            // unknown capability, or the printer's data cannot be had

// Job check refusals: string ids of the reason, in the order the tests run.
#define IDS_DQP_BAD_SIZE 287         // "Invalid DEVMODE size."
#define IDS_DQP_BAD_ORIENTATION 288  // "Invalid orientation."
#define IDS_DQP_BAD_PAPER 289        // "Invalid Paper Size"
#define IDS_DQP_BAD_COPIES 284       // "Invalid number of copies."
#define IDS_DQP_COLOR 283            // "DEVMODE indicated trying to print color on b/w printer."
#define IDS_DQP_BAD_EXTRA 282        // "Invalid driver extra size."
#define IDS_DQP_BAD_RESOLUTION 281   // "Invalid resolution."

// Answers `capability` for the printer. The fixed answers (bins, duplex, sizes, versions, bin
// names, file dependencies, TrueType, EMF) need no printer; the others open the printer's data
// and answer from its current device mode: the default record folded with the printer's stored
// device mode and then with dmSource (may be null). output (may be null: the answer alone, for
// sizing) receives the entries. -1 for an unknown capability or when the data cannot be had.
TU_EXPORT LONG WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR deviceName, WORD capability, void* output,
                                            const DEVMODEW* dmSource);

// Whether the job's device mode can print on the printer: 1 yes, 0 no with the reason formatted
// into info's buffer (cut to its size, always terminated) and the characters it needs in
// cchNeeded. A null info or level 0 lets the job pass with the last error 87; a job without a
// device mode passes; a printer whose data cannot be had refuses it without a reason.
TU_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info);

// PRINTER_EVENT_INITIALIZE (a printer was just created) loads the printer's data once, which
// loads the rendering driver and reads the language; other events are ignored. Always 1.
TU_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT event, DWORD flags, LPARAM param);

// The driver of the printer named by a DRIVER_UPGRADE_INFO_1 (level 1) was upgraded: the printer's
// papers replace the forms it added earlier. 1 on success; 0 with the last error 87 for another
// level, no info or a printer that does not open, 0 when its data cannot be had.
TU_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE info);

// Where per-printer properties would be carried over on an upgrade: nothing to carry. 1.
BOOL UpgradePrinterProperties(HANDLE hPrinter, PrnData* record);
