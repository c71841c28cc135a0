// The spooler's check whether a queued job can print (DevQueryPrintEx).
#include <climits>

#include "database/readers/params.h"
#include "entry/entrypoints.h"
#include "entry/frame.h"
#include "entry/uistrings.h"
#include "records/thdevmode.h"

namespace {

// The first test the job's device mode fails, as the string id of the reason; 0 when it passes.
// A device mode that claims another public size stops at the first test, so the later ones never
// read past the 220 bytes it must then have.
UINT FirstRefusal(const DEVMODEW& dm, const PrnData* record) {
  if (dm.dmSize != THDM_PUBLIC_SIZE) return IDS_DQP_BAD_SIZE;
  if (dm.dmOrientation != DMORIENT_PORTRAIT && dm.dmOrientation != DMORIENT_LANDSCAPE)
    return IDS_DQP_BAD_ORIENTATION;
  constexpr DWORD kBothLengths = DM_PAPERLENGTH | DM_PAPERWIDTH;
  if ((dm.dmFields & kBothLengths) == kBothLengths && (dm.dmPaperLength == 0 || dm.dmPaperWidth == 0))
    return IDS_DQP_BAD_PAPER;
  if (dm.dmCopies < 1 || dm.dmCopies > datConstLong(record, P_MaxCopies)) return IDS_DQP_BAD_COPIES;
  if (dm.dmColor != DMCOLOR_MONOCHROME) return IDS_DQP_COLOR;
  if (dm.dmDriverExtra != 0 && dm.dmDriverExtra != THDM_SIZE - dm.dmSize) return IDS_DQP_BAD_EXTRA;
  if (dm.dmPrintQuality != datDefLong(record, P_HDPI) || dm.dmYResolution != datDefLong(record, P_VDPI))
    return IDS_DQP_BAD_RESOLUTION;
  return 0;
}

}  // namespace

TU_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO info) {
  try {
    if (info == nullptr || info->Level == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return TRUE;
    }
    if (info->pDevMode == nullptr) return TRUE;

    PrnData* record = LoadDataFile(info->hPrinter, 0);
    if (record == nullptr) return FALSE;

    const UINT refusal = FirstRefusal(*info->pDevMode, record);
    if (refusal != 0) {
      // The buffer's size is given in characters; the formatter takes an int.
      const int size = info->cchErrorStr > INT_MAX ? INT_MAX : static_cast<int>(info->cchErrorStr);
      DQPsprintf(hModule, info->pszErrorStr, size, &info->cchNeeded, u"%!", refusal);
    }
    UnmapPrinter(record);
    return refusal == 0;
  } catch (...) {
    return FALSE;
  }
}
