// Device mode conversion between driver versions.
#include "devmode/convert.h"

#include <algorithm>
#include <cstring>

#include "devmode/defaults.h"

// The current and 3.51 entries share THDM_PRIVATE_SIZE, so a CDM_CONVERT351 output reserves as
// many private bytes as a current record.
const DriverVersions psDriverVersions = {DM_DRIVER_VERSION, THDM_PRIVATE_SIZE, DM_DRIVER_VERSION_351,
                                         THDM_PRIVATE_SIZE};

// The public size decides first. Only an unlisted size falls back to dmSpecVersion, and a record
// whose dmSpecVersion is 0 then reads as unrecognised, which ConvertDevmode refuses.
WORD CheckDevmodeVersion(const DEVMODEW* dm) {
  if (dm == nullptr) return 0;
  switch (dm->dmSize) {
    case DM_SIZE_351: return DM_VERSION_351;
    case DM_SIZE_400: return DM_VERSION_400;
    case THDM_PUBLIC_SIZE: return DM_SPECVERSION;
    default: return dm->dmSpecVersion;
  }
}

LONG ConvertDevmode(const DEVMODEW* dmIn, DEVMODEW* dmOut, BOOL rawFallback) {
  const WORD versionIn = CheckDevmodeVersion(dmIn);
  const WORD versionOut = CheckDevmodeVersion(dmOut);
  if (versionIn == 0 || versionOut == 0) return -1;

  // These are saved before the copy because the memmove overwrites them with dmIn's header fields.
  // Restoring them keeps dmOut's own layout, e.g. a 188-byte output stays 188 bytes after a
  // 220-byte input.
  const WORD outSize = dmOut->dmSize, outExtra = dmOut->dmDriverExtra, outDriverVersion = dmOut->dmDriverVersion;
  const WORD inSize = dmIn->dmSize, inExtra = dmIn->dmDriverExtra;
  // Only the public bytes both records have are copied: input 188 and output 220 copies 188 bytes,
  // and the output's last 32 public bytes keep their values.
  const size_t copied = std::min(inSize, outSize);
  // memmove: a caller may convert a record into itself.
  std::memmove(dmOut, dmIn, copied);
  dmOut->dmSpecVersion = versionOut;
  dmOut->dmDriverVersion = outDriverVersion;
  dmOut->dmSize = outSize;
  dmOut->dmDriverExtra = outExtra;

  // The raw copy starts past each side's own public part, so the private bytes line up even when
  // the public sizes differ.
  if (!MergePrivate(dmIn, dmOut) && rawFallback) {
    std::memmove(reinterpret_cast<BYTE*>(dmOut) + outSize, reinterpret_cast<const BYTE*>(dmIn) + inSize,
                 std::min(inExtra, outExtra));
  }
  return static_cast<LONG>(copied);
}

BOOL ConvertDevmodeOut(const DEVMODEW* dmIn, BOOL mergeFlag, DEVMODEW* dmOut, size_t outSize) {
  if (dmIn == nullptr || dmOut == nullptr) return FALSE;
  const size_t whole = DevModeEnd(dmIn);
  // A record cut to the buffer would claim bytes it does not have.
  if (whole > outSize) return FALSE;
  std::memmove(dmOut, dmIn, whole);
  if (mergeFlag) return ConvertDevmode(dmIn, dmOut, FALSE) > 0;
  return TRUE;
}

LONG CommonDrvConvertDevmode(LPCWSTR /*printerName*/, const DEVMODEW* dmIn, DEVMODEW* dmOut, PLONG pcbNeeded,
                             DWORD mode, const DriverVersions* versions) {
  if (pcbNeeded == nullptr || versions == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return CDM_RESULT_FAILED;
  }
  const LONG given = *pcbNeeded;
  switch (mode) {
    case CDM_CONVERT: {
      // The output record converts into its own size, which must fit in the buffer; a buffer
      // too short to hold the size fields has none.
      if (dmOut != nullptr && given >= static_cast<LONG>(DM_HEADER_END)) {
        // E.g. an output claiming 220 + 661 needs a buffer of at least 881 bytes. A null dmIn also
        // fails here, since ConvertDevmode then returns -1.
        const LONG outWhole = static_cast<LONG>(DevModeEnd(dmOut));
        if (outWhole <= given && ConvertDevmode(dmIn, dmOut, TRUE) > 0) {
          *pcbNeeded = outWhole;
          return CDM_RESULT_DONE;
        }
      }
      SetLastError(ERROR_INVALID_PARAMETER);
      return CDM_RESULT_FAILED;
    }
    case CDM_CONVERT351: {
      const LONG needed = DM_SIZE_351 + versions->driverExtra351;
      if (dmOut == nullptr || given < needed) {
        *pcbNeeded = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return CDM_RESULT_FAILED;
      }
      // These are stamped before converting so that CheckDevmodeVersion reads the output as the
      // 3.51 layout and ConvertDevmode keeps these fields. With a private size of 661 the needed
      // size is 188 + 661 = 849.
      dmOut->dmSpecVersion = DM_VERSION_351;
      dmOut->dmSize = DM_SIZE_351;
      dmOut->dmDriverVersion = versions->driverVersion351;
      dmOut->dmDriverExtra = versions->driverExtra351;
      if (ConvertDevmode(dmIn, dmOut, TRUE) <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return CDM_RESULT_FAILED;
      }
      *pcbNeeded = needed;
      return CDM_RESULT_DONE;
    }
    case CDM_DRIVER_DEFAULT: {
      // The size is reported even on success, so the caller knows how much of the buffer the
      // default record fills; nothing is written to dmOut here.
      const LONG needed = THDM_PUBLIC_SIZE + versions->driverExtra;
      *pcbNeeded = needed;
      if (dmOut == nullptr || given < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return CDM_RESULT_FAILED;
      }
      return CDM_RESULT_BUILD_DEFAULT;
    }
    // An unknown mode leaves *pcbNeeded as given.
    default:
      return CDM_RESULT_BUILD_DEFAULT;
  }
}
