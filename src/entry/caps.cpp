// An application's questions about the printer (DrvDeviceCapabilities).
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "database/readers/language.h"
#include "database/readers/params.h"
#include "devmode/convert.h"
#include "devmode/defaults.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "entry/prncache.h"
#include "forms/forms.h"
#include "devmode/stored.h"

namespace {

constexpr WCHAR kManualFeed[] = u"Manual feed";
static_assert(std::size(kManualFeed) <= DC_BINNAME_CHARS);

// The answers that need no printer data. True when `capability` is one of them.
bool FixedAnswer(WORD capability, void* output, LONG& answer) {
  switch (capability) {
    case DC_BINS:
      if (output != nullptr) *static_cast<WORD*>(output) = DMBIN_MANUAL;
      answer = 1;
      return true;
    case DC_DUPLEX:
      answer = 0;
      return true;
    case DC_SIZE:
      answer = THDM_PUBLIC_SIZE;
      return true;
    case DC_EXTRA:
      answer = THDM_PRIVATE_SIZE;
      return true;
    case DC_VERSION:
      answer = DM_SPECVERSION;
      return true;
    case DC_DRIVER:
      answer = DM_DRIVER_VERSION;
      return true;
    case DC_BINNAMES:
      if (output != nullptr) {
        auto slot = static_cast<WCHAR*>(output);
        std::fill_n(slot, DC_BINNAME_CHARS, WCHAR{0});
        std::copy(std::begin(kManualFeed), std::end(kManualFeed), slot);
      }
      answer = 1;
      return true;
    case DC_FILEDEPENDENCIES:
      if (output != nullptr) *static_cast<WORD*>(output) = 0;
      answer = 0;
      return true;
    case DC_TRUETYPE:
      answer = 0;
      return true;
    case DC_EMF_COMPLIANT:
      answer = 1;
      return true;
    default:
      return false;
  }
}

// Both halves of an extent answer, each limited to 32767.
LONG ExtentAnswer(LONG width, LONG height) {
  const auto half = [](LONG v) { return static_cast<DWORD>(std::min<LONG>(v, DC_EXTENT_LIMIT)) & 0xFFFFu; };
  return static_cast<LONG>(half(width) | (half(height) << 16));
}

void WritePair(void* output, LONG first, LONG second) {
  if (output == nullptr) return;
  const LONG pair[2] = {first, second};
  std::memcpy(output, pair, sizeof pair);
}

// The answers read from the printer's current device mode and data record.
LONG RecordAnswer(WORD capability, void* output, const PrnData* record, const THDEVMODE* dm) {
  switch (capability) {
    case DC_FIELDS:
      return static_cast<LONG>(dm->dmPublic.dmFields);
    case DC_PAPERS:
      return ThEnumPaperSizes(&record->forms, dm, nullptr, static_cast<WORD*>(output), nullptr);
    case DC_PAPERSIZE:
      return ThEnumPaperSizes(&record->forms, dm, nullptr, nullptr, static_cast<POINT*>(output));
    case DC_PAPERNAMES:
      return ThEnumPaperSizes(&record->forms, dm, static_cast<LPWSTR>(output), nullptr, nullptr);
    case DC_MINEXTENT: {
      const LONG width = datConstLong(record, P_MinWidth);
      const LONG height = datConstLong(record, P_MinHeight);
      WritePair(output, width, height);
      return ExtentAnswer(width, height);
    }
    case DC_MAXEXTENT: {
      const LONG width = datConstLong(record, P_MaxWidth);
      const LONG height = datMaxHeight(record, dm);
      WritePair(output, width, height);
      return ExtentAnswer(width, height);
    }
    case DC_ENUMRESOLUTIONS:
      WritePair(output, datDevLong(dm, P_HDPI), datDevLong(dm, P_VDPI));
      return 1;
    case DC_ORIENTATION:
      return dm->dmRotated != 0 ? 270 : 90;
    case DC_COPIES:
      return datConstLong(record, P_MaxCopies);
    case DC_BINADJUST:
      return datConstLong(record, P_PageOffset) != 0 ? 3 : 2;
    default:
      return DC_ERROR;
  }
}

bool RecordCapability(WORD capability) {
  switch (capability) {
    case DC_FIELDS:
    case DC_PAPERS:
    case DC_PAPERSIZE:
    case DC_PAPERNAMES:
    case DC_MINEXTENT:
    case DC_MAXEXTENT:
    case DC_ENUMRESOLUTIONS:
    case DC_ORIENTATION:
    case DC_COPIES:
    case DC_BINADJUST:
      return true;
    default:
      return false;
  }
}

// What a printer's questions are answered from: its data record and its current device mode (the
// default record folded with the stored device mode), kept by each thread for the printers it was
// asked about last. It holds while the thread finds nothing changed since it was made:
// - the spooler's change stamp (this process changed no printer, value or form and closed no
//   handle), the printer data cache's count (it dropped no record) and the rendering driver's
//   loading are as they were;
// - the thread's own watch saw no change in the folders of the record's files and of a store
//   file (another process's change shows there), which it had watched from before the answer was
//   built: one look at it, without a lock, per query.
// A record whose files may change unseen (a second name, a symbolic link, a file system that does
// not report changes) is never kept so; nor one built for a single call.
// After a change seen in the folders of the record's files only, the cache is asked whether the
// record still holds (its files looked at again), without asking the spooler: the answer holds
// with it.
struct Answering {
  HANDLE printer = nullptr;
  std::u16string deviceName;
  bool withName = false;
  PrnShared record;
  THDEVMODE dm;
  LONG language = 0;
  // The folders watched for it: those of the record's files, and the store file's (empty when
  // there is none).
  std::vector<std::u16string> folders;
  std::u16string store;
  // What held when it was made; `ready` once every folder was watched from before.
  ULONGLONG spooler = 0, changes = 0;
  unsigned long long cache = 0, driver = 0;
  UINT codePage = 0;
  bool ready = false;
  unsigned long long lastUse = 0;
};

constexpr size_t kAnsweringPrinters = 4;

struct ThreadAnswers {
  Answering printers[kAnsweringPrinters];
  unsigned long long clock = 0;
};
thread_local ThreadAnswers t_answers;

// The state of everything an answer depends on, taken when a query begins.
struct Now {
  ULONGLONG spooler, changes;
  unsigned long long cache, driver;
  UINT codePage;
  bool Holds(const Answering& a) const {
    return a.ready && a.spooler == spooler && a.changes == changes && a.cache == cache && a.driver == driver &&
           a.codePage == codePage;
  }
};

Now TakeNow() {
  Now now;
  now.spooler = SpoolerChangeStamp();
  now.changes = PlatformThreadChanges();
  now.cache = PrnCacheGeneration();
  now.driver = DatModuleGeneration();
  now.codePage = GetACP();
  return now;
}

bool SameName(const Answering& a, LPCWSTR deviceName) {
  if ((deviceName != nullptr) != a.withName) return false;
  return deviceName == nullptr || std::u16string_view(deviceName) == a.deviceName;
}

Answering* FindAnswering(HANDLE hPrinter, LPCWSTR deviceName) {
  for (Answering& a : t_answers.printers)
    if (a.record != nullptr && a.printer == hPrinter && SameName(a, deviceName)) return &a;
  return nullptr;
}

// Watches the folders on this thread; true when every one is watched, and with `before` when every
// one was watched from before.
bool Watched(const std::vector<std::u16string>& folders, bool before) {
  for (const std::u16string& folder : folders) {
    const DWORD watch = PlatformWatchFolderOnThread(reinterpret_cast<LPCWSTR>(folder.c_str()));
    if (watch == PLATFORM_WATCH_NONE || (before && watch != PLATFORM_WATCH_KEPT)) return false;
  }
  return true;
}

// The answer again after a change in the folders of the record's files alone: true, and the
// answer holds anew, when the cache still holds the record. The folders are watched before the
// files are looked at, so a change after the look shows at the next query.
bool Refresh(Answering& a, const Now& now) {
  if (!a.ready || a.spooler != now.spooler || a.driver != now.driver || a.codePage != now.codePage) return false;
  if (!a.store.empty() && PlatformThreadFolderChangedSince(reinterpret_cast<LPCWSTR>(a.store.c_str()), a.changes))
    return false;
  if (!Watched(a.folders, false)) return false;
  const unsigned long long cache = PrnCacheGeneration();
  if (!PrnCacheHolds(a.record.get())) return false;
  a.changes = now.changes;
  a.cache = cache;
  return true;
}

// Opens the printer's record and builds its current device mode, as every query did before the
// answers were kept; keeps them for the thread's next queries. Null on failure.
Answering* Build(HANDLE hPrinter, LPWSTR deviceName, const Now& now) {
  PrnCacheFolders folders;
  LONG language = 0;
  PrnShared record = LoadDataFileShared(hPrinter, 0, &folders, &language);
  if (record == nullptr) return nullptr;
  Answering* a = FindAnswering(hPrinter, deviceName);
  if (a == nullptr) {
    a = &t_answers.printers[0];
    for (Answering& slot : t_answers.printers)
      if (slot.lastUse < a->lastUse) a = &slot;
  }
  a->printer = hPrinter;
  a->withName = deviceName != nullptr;
  a->deviceName = deviceName != nullptr ? std::u16string(deviceName) : std::u16string();
  a->record = std::move(record);
  a->language = language;
  SetDefaultTHDEVMODE(&a->dm, deviceName, a->record.get(), hPrinter, hModule);
  if (auto printer = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, FRAME_INFO_LEVEL))) {
    ValidateSetDEVMODE(&a->dm, StoredDevMode(printer), hPrinter, a->record.get(), hModule);
    GlobalFree(printer);
  }
  a->spooler = now.spooler;
  a->changes = now.changes;
  a->cache = now.cache;
  a->driver = now.driver;
  a->codePage = now.codePage;
  a->store.clear();
  if (folders.reported) {
    WCHAR store[MAX_PATH];
    if (!SpoolerStoreFolder(store, MAX_PATH)) {
      folders.reported = false;
    } else if (store[0] != u'\0') {
      a->store = store;
      folders.folders.push_back(a->store);
    }
  }
  a->folders = std::move(folders.folders);
  a->ready = folders.reported && Watched(a->folders, true);
  a->lastUse = ++t_answers.clock;
  return a;
}

}  // namespace

TU_EXPORT LONG WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR deviceName, WORD capability, void* output,
                                            const DEVMODEW* dmSource) {
  try {
    LONG answer = 0;
    if (FixedAnswer(capability, output, answer)) return answer;
    // Unknown capabilities are refused before the printer's data is opened.
    if (!RecordCapability(capability)) return DC_ERROR;

    const Now now = TakeNow();
    Answering* a = FindAnswering(hPrinter, deviceName);
    if (a != nullptr && (now.Holds(*a) || Refresh(*a, now))) {
      datUseLanguage(a->language);
      a->lastUse = ++t_answers.clock;
    } else {
      a = Build(hPrinter, deviceName, now);
      if (a == nullptr) return DC_ERROR;
    }
    // The record is the cache's, shared: the thread's hold keeps it whole while it is read (nothing
    // below asks this thread a question of its own).
    const PrnData* record = a->record.get();
    if (dmSource == nullptr) return RecordAnswer(capability, output, record, &a->dm);
    THDEVMODE dm = a->dm;
    ValidateSetDEVMODE(&dm, dmSource, hPrinter, record, hModule);
    setParamLanguage(reinterpret_cast<const THDEVMODE*>(dmSource));
    return RecordAnswer(capability, output, record, &dm);
  } catch (...) {
    return DC_ERROR;
  }
}
