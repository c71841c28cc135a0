// The device mode the spooler keeps for a printer, read as input from outside: the spooler hands it
// out only when it is whole (its dmSize + dmDriverExtra bytes), and this driver takes it only when
// it is of a known version and carries the driver's signatures. Anything else counts as no stored
// device mode: the printer's defaults apply.
#pragma once

#include "platform/platform.h"

// Why a whole stored device mode cannot be taken as this driver's record, or null when it can: its
// public part must be of a known version (188, 212 or 220 bytes) and its private part must end in
// the trailer with both of the driver's signatures.
LPCSTR StoredDevModeFault(const DEVMODEW* dm);

// The printer's stored device mode when this driver can take it, else null.
inline const DEVMODEW* StoredDevMode(const PRINTER_INFO_2W* printer) {
  if (printer == nullptr || printer->pDevMode == nullptr) return nullptr;
  return StoredDevModeFault(printer->pDevMode) == nullptr ? printer->pDevMode : nullptr;
}
