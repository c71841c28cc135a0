// Helpers of the reader tests: Windows paths of fixtures and samples, device modes and records.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"
#include "support/winpath.h"

namespace readerstest {

using tu::test::WinPath;

inline std::string Fixture(const std::string& relative) {
  return WinPath(std::string(THERMALUI_FIXTURES_DIR) + "/readers/" + relative);
}

inline std::string Sample(const std::string& model) {
  return WinPath(std::string(THERMALUI_SOURCE_DIR) + "/samples/printers/" + model + ".DAT");
}

// A device mode of our layout: resolution, the card of each slot, the selected code page rows.
inline std::unique_ptr<THDEVMODE> MakeDevMode(const char* const cards[4] = nullptr, unsigned cpSel = 0,
                                              LONG cpDefault = 0) {
  auto dm = std::make_unique<THDEVMODE>();
  std::memset(dm.get(), 0, sizeof(THDEVMODE));
  dm->dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm->dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm->dmPrivSignature, "PRNP", 4);
  datSetDevLong(dm.get(), P_HDPI, 203);
  datSetDevLong(dm.get(), P_VDPI, 203);
  for (int s = 0; cards != nullptr && s < 4; ++s)
    if (cards[s] != nullptr) std::strncpy(dm->dmSlotFiles[s], cards[s], THDM_SLOT_SIZE);
  for (LONG row = 0; row < 16; ++row) datSetDevLong(dm.get(), P_CPSel0 + row, (cpSel >> row) & 1);
  datSetDevLong(dm.get(), P_CPDefault, cpDefault);
  return dm;
}

// A zero-filled record released at the end of the test.
struct PrnRecord {
  PrnRecord() { std::memset(&prn, 0, sizeof prn); }
  ~PrnRecord() { datDestroyPrnData(&prn); }
  PrnRecord(const PrnRecord&) = delete;
  PrnRecord& operator=(const PrnRecord&) = delete;
  PrnData prn;
};

}  // namespace readerstest
