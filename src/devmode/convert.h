// Converting device modes between driver versions and copying a device mode of one size into a
// buffer of another: the size and mode logic behind the spooler's conversion requests.
#pragma once

#include "platform/platform.h"
#include "records/thdevmode.h"

// The spooler's conversion modes.
#ifndef CDM_CONVERT
#define CDM_CONVERT 0x01         // into the output record's own version and size
#define CDM_CONVERT351 0x02      // into the 3.51 layout
#define CDM_DRIVER_DEFAULT 0x04  // the driver's default record
#endif

// Public sizes and the versions they stand for.
#define DM_SIZE_351 188
#define DM_SIZE_400 212
#define DM_VERSION_351 0x0320
#define DM_VERSION_400 0x0400
#define DM_DRIVER_VERSION 0x0400      // dmDriverVersion of our records
#define DM_DRIVER_VERSION_351 0x0350  // dmDriverVersion of the 3.51 layout

// Where dmDriverExtra ends: a buffer shorter than this cannot even tell its own size.
#define DM_HEADER_END (offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD))

// Results of CommonDrvConvertDevmode.
#define CDM_RESULT_FAILED 0
#define CDM_RESULT_DONE 1
#define CDM_RESULT_BUILD_DEFAULT 2  // the caller builds the default record into the output

// The driver's versions and private sizes, current and of the 3.51 layout.
typedef struct _DriverVersions {
  WORD driverVersion;     // 0x0400
  WORD driverExtra;       // 661
  WORD driverVersion351;  // 0x0350
  WORD driverExtra351;    // 661
} DriverVersions;

extern const DriverVersions psDriverVersions;

// The version a device mode's public size stands for: 188 the 3.51 layout (0x0320), 212 0x0400,
// 220 the current one (0x0401), any other size the record's own dmSpecVersion. 0 for null.
WORD CheckDevmodeVersion(const DEVMODEW* dm);

// Copies dmIn into dmOut, dmOut keeping its own size and version fields: the public bytes both
// have, then the private settings through each side's own trailer (MergePrivate). When those
// cannot be merged and rawFallback is set, the private bytes both have are copied as they are.
// Both records are taken at their own dmSize + dmDriverExtra. Returns the public bytes copied, or
// -1 (nothing touched) when either record has no recognisable version.
LONG ConvertDevmode(const DEVMODEW* dmIn, DEVMODEW* dmOut, BOOL rawFallback);
inline LONG ConvertDevmode(const THDEVMODE* dmIn, THDEVMODE* dmOut, BOOL rawFallback) {
  return ConvertDevmode(reinterpret_cast<const DEVMODEW*>(dmIn), reinterpret_cast<DEVMODEW*>(dmOut), rawFallback);
}

// Copies the whole of dmIn (dmSize + dmDriverExtra bytes) into dmOut, a buffer of outSize bytes;
// with mergeFlag then also ConvertDevmode (dmIn, dmOut, 0), returning whether it copied anything;
// else 1. 0, with nothing copied, when dmIn does not fit in outSize bytes or either is null.
BOOL ConvertDevmodeOut(const DEVMODEW* dmIn, BOOL mergeFlag, DEVMODEW* dmOut, size_t outSize);

// The size and mode logic of a conversion request. *pcbNeeded gives the size of the dmOut buffer
// and receives the size needed or written. CDM_RESULT_DONE: converted; CDM_RESULT_BUILD_DEFAULT:
// the buffer holds a default record (CDM_DRIVER_DEFAULT) or the mode is unknown;
// CDM_RESULT_FAILED with the last error 87 (bad size pointer, nothing converted, CDM_CONVERT
// buffer missing or too small) or 122 (CDM_CONVERT351 / CDM_DRIVER_DEFAULT buffer missing or too
// small; the needed size is reported).
LONG CommonDrvConvertDevmode(LPCWSTR printerName, const DEVMODEW* dmIn, DEVMODEW* dmOut, PLONG pcbNeeded,
                             DWORD mode, const DriverVersions* versions);
