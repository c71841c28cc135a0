// The module's frame: its start and stop, loading the rendering driver, opening and releasing a
// printer's data record, and the raw channel through which the printer dialogs send command bytes
// straight to the printer. The module-wide values, the one lock and the two spooler queries every
// entry point uses are in records/modstate.h.
//
// Every entry point opens the printer's data record with LoadDataFile and releases it with
// UnmapPrinter. DllInitialize (process attach) must have run before: it sets up the lock.
#pragma once

#include "database/store/datstore.h"
#include "entry/prncache.h"
#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/langoffset.h"
#include "records/modstate.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

// Process attach (1): stores the instance, sets up the lock and registers the module's resources
// with the platform. Process detach (0): unloads the rendering driver if it was loaded, empties the
// printer data cache and the calling thread's kept INI files, and deletes the lock. Other reasons
// do nothing. Always 1.
TU_EXPORT BOOL WINAPI DllInitialize(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads the printer's rendering driver into *pModule unless it already holds a module: 1 when it
// holds one afterwards, 0 when the driver information cannot be had or the module not loaded.
// Callers hold the module lock (hDatModule is shared).
BOOL LoadDATDll(HANDLE hPrinter, HMODULE* pModule);
// Frees *pModule when set and clears it. 1.
BOOL UnloadDATDll(HMODULE* pModule);

// Builds the printer data record from the data file dataFileName (a Windows path), with the
// per-printer overrides "UseVectorFonts", "SubstituteLines", "NumZeros" and "SpoolMode" (REG_DWORD
// of 4 bytes; anything else counts as unset). A device mode in the application's mode forces
// use-vector to 1. devMode may be null; flags is passed to the readers, and a non-zero value also
// loads the large tables (character maps, width tables, format tables): with 0, as every entry
// point passes, only their counts are taken, so a damaged table does not cost the capability
// answers. The record or null (also for a file name that does not fit a path). Callers hold the
// module lock.
PrnData* LoadPrivateData(HANDLE hPrinter, LPCWSTR dataFileName, const DEVMODEW* devMode, DWORD flags);
inline PrnData* LoadPrivateData(HANDLE hPrinter, LPCWSTR dataFileName, const THDEVMODE* devMode, DWORD flags) {
  return LoadPrivateData(hPrinter, dataFileName, reinterpret_cast<const DEVMODEW*>(devMode), flags);
}
inline PrnData* LoadPrivateData(HANDLE hPrinter, LPCWSTR dataFileName, std::nullptr_t, DWORD flags) {
  return LoadPrivateData(hPrinter, dataFileName, static_cast<const DEVMODEW*>(nullptr), flags);
}

// Releases a record made by LoadPrivateData (and its further block). 1, also for null.
BOOL UnmapPrinter(PrnData* record);

// The common opening step: under the module lock, loads the rendering driver once per process,
// builds the printer's data record and reads the user-interface language (iDrvLanguageOffset).
// The record, or null when the printer's driver information or data file cannot be had.
PrnData* LoadDataFile(HANDLE hPrinter, DWORD flags);
// LoadDataFile for a caller that only reads the record: the printer data cache's own record,
// shared rather than copied, when the cache holds it; `folders` (may be null) receives where its
// files live (nothing for a record built or copied for this call), `languageNumber` the number of
// the language file read with it (for datUseLanguage).
PrnShared LoadDataFileShared(HANDLE hPrinter, DWORD flags, PrnCacheFolders* folders, LONG* languageNumber);

// The raw channel to the printer of a dialog data block: a RAW document without pages.
// Spooler_Open returns the job id (0 on failure); the others the spooler's success flag.
DWORD Spooler_Open(const DlgData* dialogData, LPCSTR docName);
BOOL Spooler_Send(const DlgData* dialogData, const void* bytes, DWORD count);
BOOL Spooler_Close(const DlgData* dialogData);

// The spooler's conversion request: CDM_CONVERT, CDM_CONVERT351 or CDM_DRIVER_DEFAULT (the
// printer's default record folded with its stored device mode). *pcbNeeded gives the size of
// dmOut and receives the size needed or written. 1 on success; 0 with the last error 87 or 122
// (see CommonDrvConvertDevmode), or without one of ours when the printer or its data cannot be had.
TU_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW dmIn, PDEVMODEW dmOut, PLONG pcbNeeded,
                                        DWORD mode);
