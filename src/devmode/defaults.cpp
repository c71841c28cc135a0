// The printer's default device mode, folding an incoming device mode into the current one, and
// the per-printer values of the device settings.
#include "devmode/defaults.h"

#include <algorithm>
#include <cstring>

#include "database/readers/params.h"
#include "database/store/text.h"
#include "devmode/convert.h"
#include "forms/forms.h"

namespace {

constexpr DWORD kDefaultFields = 0x00056F0F;
constexpr SHORT kBitsPerPel = 1;
constexpr int kSlotDigit = '0';
constexpr int kValueNameChars = 64;   // per-printer value named after a parameter
constexpr int kKeyChars = 32;         // per-printer value named by the caller
constexpr int kTextChars = 100;       // text of a string value

const WCHAR kUserDefined[] = u"User defined";

bool IsCurrentRecord(const THDEVMODE* dm) {
  const DEVMODEW& p = dm->dmPublic;
  return p.dmDriverVersion == DM_DRIVER_VERSION && p.dmSpecVersion == DM_SPECVERSION && p.dmSize == THDM_PUBLIC_SIZE &&
         p.dmDriverExtra == THDM_PRIVATE_SIZE;
}

}  // namespace

LONG GetDWORDData(HANDLE /*hPrinter*/, const THDEVMODE* /*dm*/, const PrnData* record, LONG id) {
  return datDefLong(record, id);
}

LPCSTR GetSTRData(HANDLE /*hPrinter*/, const THDEVMODE* /*dm*/, const PrnData* /*record*/, LPCSTR /*key*/) {
  return "";
}

void datCopyDevLong(THDEVMODE* dst, const THDEVMODE* src, LONG id) { datSetDevLong(dst, id, datDevLong(src, id)); }

BOOL SetDefaultTHDEVMODE(THDEVMODE* dm, LPCWSTR deviceName, const PrnData* record, HANDLE hPrinter,
                         HMODULE /*hModule*/) {
  if (dm == nullptr || record == nullptr) return FALSE;
  std::memset(dm, 0, sizeof *dm);
  DEVMODEW& p = dm->dmPublic;
  // The sizes first: the parameter accessors write only inside the record's claimed size.
  p.dmSize = THDM_PUBLIC_SIZE;
  p.dmDriverExtra = THDM_PRIVATE_SIZE;
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) datSetDevLong(dm, id, GetDWORDData(hPrinter, dm, record, id));
  for (int slot = 0; slot < THDM_SLOT_COUNT; ++slot) {
    const CHAR key[] = {'S', 'l', 'o', 't', static_cast<CHAR>(kSlotDigit + slot), 0};
    LPCSTR text = GetSTRData(hPrinter, dm, record, key);
    const size_t length = strnlen(text, THDM_SLOT_SIZE - 1);
    std::memcpy(dm->dmSlotFiles[slot], text, length);
    dm->dmSlotFiles[slot][length] = 0;
  }
  if (deviceName != nullptr) CopyStringW(p.dmDeviceName, deviceName, CCHDEVICENAME);
  std::memcpy(dm->dmModelName, record->name, strnlen(record->name, std::min(sizeof record->name, sizeof dm->dmModelName)));
  p.dmDriverVersion = DM_DRIVER_VERSION;
  p.dmFields = kDefaultFields;
  p.dmSpecVersion = DM_SPECVERSION;
  p.dmDefaultSource = DMBIN_MANUAL;
  p.dmColor = DMCOLOR_MONOCHROME;
  p.dmDuplex = 1;
  p.dmTTOption = 1;
  p.dmPaperSize = DMPAPER_USER;
  CopyStringW(p.dmFormName, kUserDefined, CCHFORMNAME);
  p.dmBitsPerPel = kBitsPerPel;
  std::memcpy(dm->dmPrivSignature, THDM_PRIVATE_SIGNATURE, sizeof dm->dmPrivSignature);
  InitMagic(dm);
  return TRUE;
}

BOOL ValidateSetDEVMODE(THDEVMODE* dm, const DEVMODEW* incoming, HANDLE hPrinter, const PrnData* record,
                        HMODULE /*hModule*/) {
  if (dm == nullptr || incoming == nullptr || record == nullptr || !IsCurrentRecord(dm)) return TRUE;
  THDEVMODE t;
  std::memcpy(&t, dm, sizeof t);
  // The public bytes both have, and the private settings when they are compatible; t keeps its
  // own versions and sizes.
  ConvertDevmode(incoming, &t.dmPublic, FALSE);
  ValidateDevModeForm(hPrinter, record, &t, TRUE);

  DEVMODEW& p = dm->dmPublic;
  const DEVMODEW& q = t.dmPublic;
  const DWORD fields = q.dmFields;
  p.dmFields = fields;
  if (fields & DM_PAPERWIDTH) p.dmPaperWidth = q.dmPaperWidth;
  if (fields & DM_PAPERLENGTH) p.dmPaperLength = q.dmPaperLength;
  if (fields & DM_PAPERSIZE) p.dmPaperSize = q.dmPaperSize;
  if (fields & DM_FORMNAME) std::memcpy(p.dmFormName, q.dmFormName, sizeof p.dmFormName);
  if (fields & DM_ORIENTATION) {
    if (q.dmOrientation == DMORIENT_PORTRAIT || q.dmOrientation == DMORIENT_LANDSCAPE) {
      datCopyDevLong(dm, &t, P_Orientation);
    } else {
      datSetDevLong(dm, P_Orientation, 1);  // landscape, not rotated
    }
  }
  if (fields & DM_COPIES) {
    if (q.dmCopies >= 1) {
      // A printer that names no MaxCopies still prints one copy.
      const LONG maxCopies = std::max<LONG>(datConstLong(record, P_MaxCopies), 1);
      if (q.dmCopies > maxCopies) {
        datSetDevLong(dm, P_Quantity, maxCopies);
      } else {
        datCopyDevLong(dm, &t, P_Quantity);
      }
    } else {
      datSetDevLong(dm, P_Quantity, 1);
    }
  }
  // Requested resolutions are never taken over: the printer has one.
  if (fields & DM_PRINTQUALITY) datSetDevLong(dm, P_HDPI, datDefLong(record, P_HDPI));
  if (fields & DM_YRESOLUTION) datSetDevLong(dm, P_VDPI, datDefLong(record, P_VDPI));
  if (fields & DM_COLOR) p.dmColor = DMCOLOR_MONOCHROME;
  if (fields & DM_DEFAULTSOURCE) p.dmDefaultSource = DMBIN_MANUAL;
  if (fields & DM_TTOPTION) p.dmTTOption = 1;
  if (fields & DM_BITSPERPEL) p.dmBitsPerPel = kBitsPerPel;

  // The private part becomes t's; the public fields set above stay.
  std::memcpy(reinterpret_cast<BYTE*>(dm) + p.dmSize, reinterpret_cast<const BYTE*>(&t) + q.dmSize,
              std::min(p.dmDriverExtra, q.dmDriverExtra));
  std::memcpy(dm->dmPrivSignature, THDM_PRIVATE_SIGNATURE, sizeof dm->dmPrivSignature);
  return TRUE;
}

BOOL SetDWORDData(HANDLE hPrinter, LONG id, const THDEVMODE* dm) {
  if (id < DEV_FIRST || id > DEV_LAST) return FALSE;
  WCHAR name[kValueNameChars + 1];
  CopyStr2Unicode(name, ParamName(id), kValueNameChars + 1);
  DWORD value = static_cast<DWORD>(datDevLong(dm, id));
  return SetPrinterDataW(hPrinter, name, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value) == ERROR_SUCCESS;
}

BOOL SetSTRData(HANDLE hPrinter, LPCSTR key, LPCSTR text) {
  if (key == nullptr || text == nullptr) return FALSE;
  WCHAR name[kKeyChars + 1];
  WCHAR value[kTextChars + 1];
  CopyStr2Unicode(name, key, kKeyChars + 1);
  CopyStr2Unicode(value, text, kTextChars + 1);
  const DWORD size = static_cast<DWORD>(lstrlenW(value)) * sizeof(WCHAR);
  return SetPrinterDataW(hPrinter, name, REG_SZ, reinterpret_cast<LPBYTE>(value), size) == ERROR_SUCCESS;
}
