// The module's frame: start and stop, module-wide state, opening a printer's data record and the
// raw channel to the printer.
#include "entry/frame.h"

#include <memory>

#include "database/readers/language.h"
#include "database/readers/prnread.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "entry/prncache.h"

// The module's compiled resources (src/resources). Weak: a build without them (or a test that
// does not link them) runs on English ids with no resources registered.
extern "C" const TU_RESOURCES* ThermaluiResources(void) __attribute__((weak));

namespace {

// The data file name as an 8-bit path.
constexpr int kFileNameSize = MAX_PATH;

// Per-printer values that override the database; -1 when not set.
const WCHAR kUseVectorFonts[] = u"UseVectorFonts";
const WCHAR kSubstituteLines[] = u"SubstituteLines";
const WCHAR kNumZeros[] = u"NumZeros";
const WCHAR kSpoolMode[] = u"SpoolMode";
constexpr LONG kNotSet = -1;

char kRawDatatype[] = "RAW";

// Whether the lock was set up: attach may come more than once, detach without attach.
std::atomic<bool> g_attached{false};

LONG ReadOverride(HANDLE hPrinter, const WCHAR* name) { return ReadPrinterDword(hPrinter, name, kNotSet); }

}  // namespace

TU_EXPORT BOOL WINAPI DllInitialize(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  try {
    switch (reason) {
      case DLL_PROCESS_ATTACH:
        hModule = instance;
        if (!g_attached.exchange(true)) InitializeCriticalSection(&psuiSemaphore);
        if (ThermaluiResources != nullptr) PlatformRegisterResources(instance, ThermaluiResources());
        break;
      case DLL_PROCESS_DETACH:
        UnloadDATDll(&hDatModule);
        PrnCacheClear();
        ClearIniBuffer();  // the calling thread's kept files
        if (g_attached.exchange(false)) DeleteCriticalSection(&psuiSemaphore);
        break;
      default:
        break;
    }
  } catch (...) {
  }
  return TRUE;
}

BOOL LoadDATDll(HANDLE hPrinter, HMODULE* pModule) {
  TU_ASSERT(PlatformCriticalSectionHeld(&psuiSemaphore));
  if (pModule == nullptr) return FALSE;
  if (*pModule != nullptr) return TRUE;
  auto info = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(hPrinter, FRAME_INFO_LEVEL));
  if (info == nullptr) return FALSE;
  if (info->pDriverPath != nullptr) *pModule = LoadLibraryExW(info->pDriverPath, nullptr, DONT_RESOLVE_DLL_REFERENCES);
  GlobalFree(info);
  if (*pModule != nullptr) DatModuleChanged();
  return *pModule != nullptr;
}

BOOL UnloadDATDll(HMODULE* pModule) {
  if (pModule == nullptr) return TRUE;
  if (*pModule != nullptr) {
    FreeLibrary(*pModule);
    DatModuleChanged();
  }
  *pModule = nullptr;
  return TRUE;
}

namespace {

// The bytes of a device mode that can decide the record (it names the memory cards and may ask for
// the application's mode): its whole public and private parts, none for one that claims no bytes
// (a zeroed buffer: every read of it finds nothing). False for one larger than any record of ours
// could be.
bool DevModeKey(const DEVMODEW* devMode, PrnCacheKey* key) {
  key->devMode.clear();
  key->withDevMode = devMode != nullptr;
  if (devMode == nullptr) return true;
  const size_t end = DevModeEnd(devMode);
  if (end > sizeof(THDEVMODE)) return false;
  const auto* first = reinterpret_cast<const BYTE*>(devMode);
  key->devMode.assign(first, first + end);
  return true;
}

// The cache's key of a printer's record: the data file's name (false when it does not fit a path:
// cut, it would name another file) with the printer's overrides, the driver and the flags.
bool RecordKey(HANDLE hPrinter, LPCWSTR dataFileName, const DEVMODEW* devMode, DWORD flags, PrnCacheKey* key,
               CHAR (&fileName)[kFileNameSize]) {
  if (dataFileName == nullptr) return false;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, dataFileName, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0 || bytes > kFileNameSize) return false;
  CopyUnicode2Str(fileName, dataFileName, kFileNameSize);
  key->dataFile = fileName;
  key->module = hDatModule;
  key->moduleLoad = DatModuleGeneration();
  key->useVector = IsInputDMinQuorMode(devMode) ? 1 : ReadOverride(hPrinter, kUseVectorFonts);
  key->substLines = ReadOverride(hPrinter, kSubstituteLines);
  key->numZeros = ReadOverride(hPrinter, kNumZeros);
  key->spoolMode = ReadOverride(hPrinter, kSpoolMode);
  key->flags = flags;
  return true;
}

// LoadPrivateData, with the number of the language file beside the data file when asked for it
// (0 when there is none): both come from the printer data cache while their files are unchanged.
PrnData* LoadRecord(HANDLE hPrinter, LPCWSTR dataFileName, const DEVMODEW* devMode, DWORD flags,
                    LONG* languageNumber) {
  PrnCacheKey key;
  CHAR fileName[kFileNameSize];
  if (!RecordKey(hPrinter, dataFileName, devMode, flags, &key, fileName)) return nullptr;
  auto record = static_cast<PrnData*>(GlobalAlloc(GPTR, sizeof(PrnData)));
  if (record == nullptr) return nullptr;
  const bool cacheable = DevModeKey(devMode, &key);
  if (cacheable && PrnCacheFind(key, record, languageNumber)) return record;

  const auto* dm = reinterpret_cast<const THDEVMODE*>(devMode);
  PrnCacheBuild build;
  if (datReadPrnData(record, fileName, dm, flags, key.useVector, key.substLines, key.numZeros, key.spoolMode) &&
      datCompletePrnData(record, fileName, dm, flags != 0)) {
    record->extra = nullptr;
    const LONG language = datLanguageFileNumber(fileName);
    if (languageNumber != nullptr) *languageNumber = language;
    if (cacheable) build.Keep(key, record, language);
    return record;
  }
  datDestroyPrnData(record);
  GlobalFree(record);
  return nullptr;
}

}  // namespace

PrnData* LoadPrivateData(HANDLE hPrinter, LPCWSTR dataFileName, const DEVMODEW* devMode, DWORD flags) {
  TU_ASSERT(PlatformCriticalSectionHeld(&psuiSemaphore));
  return LoadRecord(hPrinter, dataFileName, devMode, flags, nullptr);
}

BOOL UnmapPrinter(PrnData* record) {
  if (record == nullptr) return TRUE;
  datDestroyPrnData(record);
  if (record->extra != nullptr) GlobalFree(record->extra);
  GlobalFree(record);
  return TRUE;
}

PrnShared LoadDataFileShared(HANDLE hPrinter, DWORD flags, PrnCacheFolders* folders, LONG* languageNumber) {
  if (folders != nullptr) {
    folders->folders.clear();
    folders->reported = false;
  }
  auto info = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(hPrinter, FRAME_INFO_LEVEL));
  if (info == nullptr) return nullptr;
  PrnShared shared;
  {
    ModuleLock lock;
    // A rendering driver named but not loaded may load at the next call: nothing is kept then.
    const bool driverSettled = LoadDATDll(hPrinter, &hDatModule) || info->pDriverPath == nullptr ||
                               info->pDriverPath[0] == u'\0';
    PrnCacheKey key;
    CHAR fileName[kFileNameSize];
    LONG language = 0;
    if (RecordKey(hPrinter, info->pDataFile, nullptr, flags, &key, fileName) && DevModeKey(nullptr, &key))
      shared = PrnCacheShare(key, &language, driverSettled ? folders : nullptr);
    if (shared == nullptr) {
      // Built (or copied) for this call: the next one finds it in the cache.
      if (PrnData* record = LoadRecord(hPrinter, info->pDataFile, nullptr, flags, &language))
        shared = PrnShared(record, [](PrnData* r) { UnmapPrinter(r); });
    }
    if (shared != nullptr) {
      datUseLanguage(language);
      if (languageNumber != nullptr) *languageNumber = language;
    } else {
      datReadLanguage(nullptr, hPrinter);
    }
  }
  GlobalFree(info);
  return shared;
}

PrnData* LoadDataFile(HANDLE hPrinter, DWORD flags) {
  auto info = reinterpret_cast<DRIVER_INFO_2W*>(MyGetPrinterDriver(hPrinter, FRAME_INFO_LEVEL));
  if (info == nullptr) return nullptr;
  PrnData* record = nullptr;
  {
    ModuleLock lock;
    // Without the rendering driver the database falls back to the module's own empty table and
    // the INI data file.
    LoadDATDll(hPrinter, &hDatModule);
    LONG language = 0;
    record = LoadRecord(hPrinter, info->pDataFile, nullptr, flags, &language);
    // The language file beside the data file: read with the record, or on its own when there is
    // no record.
    if (record != nullptr) {
      datUseLanguage(language);
    } else {
      datReadLanguage(nullptr, hPrinter);
    }
  }
  GlobalFree(info);
  return record;
}

DWORD Spooler_Open(const DlgData* dialogData, LPCSTR docName) {
  if (dialogData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DOC_INFO_1A doc = {const_cast<LPSTR>(docName), nullptr, kRawDatatype};
  return StartDocPrinterA(dialogData->hPrinter, 1, reinterpret_cast<LPBYTE>(&doc));
}

BOOL Spooler_Send(const DlgData* dialogData, const void* bytes, DWORD count) {
  if (dialogData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD written = 0;
  return WritePrinter(dialogData->hPrinter, const_cast<void*>(bytes), count, &written);
}

BOOL Spooler_Close(const DlgData* dialogData) {
  if (dialogData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return EndDocPrinter(dialogData->hPrinter);
}
