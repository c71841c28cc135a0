// Reads a printer data record through both stages (without and with the tables) and releases it,
// with a device mode that names the card FUZZ in slots 1 and 3 and selects every code page.
#pragma once

#include <cstring>

#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "database/store/ini.h"

namespace fuzz {

inline void ReadRecord(const std::string& dataFile) {
  THDEVMODE dm;
  std::memset(&dm, 0, sizeof dm);
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, "PRNP", 4);
  datSetDevLong(&dm, P_HDPI, 203);
  datSetDevLong(&dm, P_VDPI, 203);
  std::strcpy(dm.dmSlotFiles[0], "FUZZ");
  std::strcpy(dm.dmSlotFiles[2], "FUZZ");
  for (LONG row = 0; row < 16; ++row) datSetDevLong(&dm, P_CPSel0 + row, 1);
  for (const BOOL tables : {FALSE, TRUE}) {
    PrnData prn;
    std::memset(&prn, 0, sizeof prn);
    if (datReadPrnData(&prn, dataFile.c_str(), &dm, 0, -1, -1, 0, -1))
      datCompletePrnData(&prn, dataFile.c_str(), &dm, tables);
    datDestroyPrnData(&prn);
  }
  ClearIniBuffer();
}

}  // namespace fuzz
