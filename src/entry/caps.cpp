// An application's questions about the printer (DrvDeviceCapabilities).
#include <algorithm>
#include <cstring>

#include "database/readers/language.h"
#include "database/readers/params.h"
#include "devmode/convert.h"
#include "devmode/defaults.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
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
LONG RecordAnswer(WORD capability, void* output, PrnData* record, const THDEVMODE* dm) {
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

}  // namespace

TU_EXPORT LONG WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR deviceName, WORD capability, void* output,
                                            const DEVMODEW* dmSource) {
  try {
    LONG answer = 0;
    if (FixedAnswer(capability, output, answer)) return answer;
    // Unknown capabilities are refused before the printer's data is opened.
    if (!RecordCapability(capability)) return DC_ERROR;

    PrnData* record = LoadDataFile(hPrinter, 0);
    if (record == nullptr) return DC_ERROR;

    THDEVMODE dm;
    SetDefaultTHDEVMODE(&dm, deviceName, record, hPrinter, hModule);
    if (auto printer = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, FRAME_INFO_LEVEL))) {
      ValidateSetDEVMODE(&dm, StoredDevMode(printer), hPrinter, record, hModule);
      GlobalFree(printer);
    }
    if (dmSource != nullptr) {
      ValidateSetDEVMODE(&dm, dmSource, hPrinter, record, hModule);
      setParamLanguage(reinterpret_cast<const THDEVMODE*>(dmSource));
    }

    answer = RecordAnswer(capability, output, record, &dm);
    UnmapPrinter(record);
    return answer;
  } catch (...) {
    return DC_ERROR;
  }
}
