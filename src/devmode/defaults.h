// The printer's default device mode, merging the private settings of one device mode into
// another, folding an incoming device mode into the current one, and the per-printer values in
// which the device settings are stored.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

// Fills all 881 bytes of dm with the default record of the printer whose data record is `record`:
// every device parameter from the database defaults, empty slot strings, the device name (at most
// 31 characters), the model name, the fixed public fields, "PRNP" and the stamped trailer.
// 1; 0 (dm untouched) without dm or record.
BOOL SetDefaultTHDEVMODE(THDEVMODE* dm, LPCWSTR deviceName, const PrnData* record, HANDLE hPrinter, HMODULE hModule);

// Copies the private settings of src into dst, each side read through the counts in its own
// trailer: parameters, slot strings (cut and terminated in the destination slot's last byte) and
// the header block. 0 when the two are not compatible: a private part under 29 bytes, no product
// signature, no trailer signature, another layout or model, or counts that do not fit between the
// public part and the trailer. Only the application mode may have been copied then.
BOOL MergePrivate(const DEVMODEW* src, DEVMODEW* dst);
inline BOOL MergePrivate(const THDEVMODE* src, THDEVMODE* dst) {
  return MergePrivate(reinterpret_cast<const DEVMODEW*>(src), reinterpret_cast<DEVMODEW*>(dst));
}

// Folds `incoming` (an application's or the printer's stored device mode, of any size) into the
// current record dm: its public fields, its private settings when they are compatible, its paper
// fitted to the printer, copies held to MaxCopies, the printer's own resolution. dm is left alone
// when incoming or record is missing or dm is not a current record (sizes 220 + 661, versions
// 0x0400 / 0x0401). Always 1.
BOOL ValidateSetDEVMODE(THDEVMODE* dm, const DEVMODEW* incoming, HANDLE hPrinter, const PrnData* record,
                        HMODULE hModule);
inline BOOL ValidateSetDEVMODE(THDEVMODE* dm, const THDEVMODE* incoming, HANDLE hPrinter, const PrnData* record,
                               HMODULE hModule) {
  return ValidateSetDEVMODE(dm, reinterpret_cast<const DEVMODEW*>(incoming), hPrinter, record, hModule);
}
inline BOOL ValidateSetDEVMODE(THDEVMODE* dm, std::nullptr_t, HANDLE, const PrnData*, HMODULE) { return TRUE; }

// datSetDevLong(dst, id, datDevLong(src, id)).
void datCopyDevLong(THDEVMODE* dst, const THDEVMODE* src, LONG id);

// The printer's default for device parameter `id` (32767 outside 300 to 365). Defaults always
// come from the database; the per-printer values are not read.
LONG GetDWORDData(HANDLE hPrinter, const THDEVMODE* dm, const PrnData* record, LONG id);
// The default of a slot string: always empty.
LPCSTR GetSTRData(HANDLE hPrinter, const THDEVMODE* dm, const PrnData* record, LPCSTR key);

// Stores device parameter `id` (300 to 365) of dm as the REG_DWORD per-printer value named by the
// parameter's name. 1 on success; 0 when the spooler refuses or id is not a device parameter.
BOOL SetDWORDData(HANDLE hPrinter, LONG id, const THDEVMODE* dm);
// Stores `text` (at most 100 characters) as the wide REG_SZ per-printer value `key` (at most 32
// characters); the size given is twice the length, without the terminator. 1 on success, else 0.
BOOL SetSTRData(HANDLE hPrinter, LPCSTR key, LPCSTR text);
