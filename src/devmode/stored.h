// The device mode the spooler keeps for a printer, read as input from outside: the spooler hands it
// out only when it is whole (its dmSize + dmDriverExtra bytes), and this driver takes it only when
// it is of a known version and carries the driver's signatures. Anything else counts as no stored
// device mode: the printer's defaults apply.
#pragma once

#include <cstring>

#include "devmode/convert.h"
#include "platform/platform.h"
#include "records/thdevmode.h"

// Why a whole stored device mode cannot be taken as this driver's record, or null when it can: its
// public part must be of a known version (188, 212 or 220 bytes) and its private part must end in
// the trailer with both of the driver's signatures. Inline: the host checks a printer's stored
// device mode so before it hands it to the module.
inline LPCSTR StoredDevModeFault(const DEVMODEW* dm) {
  if (dm == nullptr) return "there is none";
  if (dm->dmSize != DM_SIZE_351 && dm->dmSize != DM_SIZE_400 && dm->dmSize != THDM_PUBLIC_SIZE)
    return "its public part is of no known version";
  if (dm->dmDriverExtra < THDM_END_PARAM_COUNT) return "its private part is too short for the driver's settings";
  const size_t end = DevModeEnd(dm);
  CHAR trailer[sizeof THDM_TRAILER_SIGNATURE], product[sizeof THDM_PRODUCT_SIGNATURE];
  if (!DevModeRead(dm, end - THDM_END_TRAILER_SIG, trailer, sizeof trailer) ||
      !DevModeRead(dm, end - THDM_END_PRODUCT, product, sizeof product) ||
      std::memcmp(trailer, THDM_TRAILER_SIGNATURE, sizeof trailer) != 0 ||
      std::memcmp(product, THDM_PRODUCT_SIGNATURE, sizeof product) != 0)
    return "it does not carry the driver's signature";
  return nullptr;
}

// The printer's stored device mode when this driver can take it, else null.
inline const DEVMODEW* StoredDevMode(const PRINTER_INFO_2W* printer) {
  if (printer == nullptr || printer->pDevMode == nullptr) return nullptr;
  return StoredDevModeFault(printer->pDevMode) == nullptr ? printer->pDevMode : nullptr;
}
