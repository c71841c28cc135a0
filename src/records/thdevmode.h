// The private device mode: the public wide device mode (220 bytes) followed by the driver's own
// 661 bytes. The record travels between the spooler, applications, this module and the rendering
// driver, and the spooler stores it: every offset below is an exchange format (little-endian,
// packed, checked by static_asserts).
//
// The trailer (offsets 820 to 880 of our own records) is located from the end of the record,
// E = dmSize + dmDriverExtra, so that a device mode of another layout can be read through its own
// counts; the THDM_END_* constants give each trailer field's distance from E.
#pragma once

#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "platform/platform.h"

static_assert(std::endian::native == std::endian::little, "the device mode is little-endian");

#define THDM_PUBLIC_SIZE 220     // dmSize of our records
#define THDM_PRIVATE_SIZE 661    // dmDriverExtra of our records
#define THDM_SIZE 881            // dmSize + dmDriverExtra
#define THDM_PARAM_FIRST 300     // device parameters 300 to 365 ...
#define THDM_PARAM_COUNT 66      // ... one signed 32-bit value each
#define THDM_SLOT_COUNT 4        // memory-card file name per slot 0 to 3
#define THDM_SLOT_SIZE 80        // bytes per card file name (8-bit string)
#define THDM_HEADER_SIZE 6       // header block at offset 230
#define THDM_MODEL_SIZE 32       // printer model name (8-bit string)
#define THDM_HEADER_VALUE 4      // fixed value at offset 232
#define THDM_LANGUAGE_NONE (-1)  // no language chosen
#define THDM_LAYOUT 1            // layout number
#define THDM_VERSION 507         // format version: hundreds major, remainder minor
#define THDM_MODEL_VALUE 100     // model value of most printers
#define THDM_MODEL_VALUE_RAISE 310  // added for the models named in thdevmode.cpp

// Distances from the end of the record E = dmSize + dmDriverExtra.
#define THDM_END_PRODUCT 9       // product signature "QUORGlyph" (9 bytes, no terminator)
#define THDM_END_MODEL_VALUE 11  // model value (16-bit)
#define THDM_END_VERSION 13      // format version (16-bit)
#define THDM_END_APPMODE 15      // application mode (signed 16-bit)
#define THDM_END_TRAILER_SIG 19  // trailer signature "TPMR"
#define THDM_END_LAYOUT 21       // layout number (16-bit)
#define THDM_END_MODEL 53        // model name (32 bytes)
#define THDM_END_HEADER_SIZE 55  // size of the header block (16-bit)
#define THDM_END_SLOT_SIZE 57    // slot string size (16-bit)
#define THDM_END_SLOT_COUNT 59   // slot string count (16-bit)
#define THDM_END_PARAM_COUNT 61  // parameter count (16-bit); the parameter array ends here

// Application mode above this value: the record was prepared by the label-design application.
#define THDM_APPMODE_LABEL_DESIGN 2

inline constexpr CHAR THDM_PRIVATE_SIGNATURE[4] = {'P', 'R', 'N', 'P'};  // no terminator
inline constexpr CHAR THDM_TRAILER_SIGNATURE[4] = {'T', 'P', 'M', 'R'};  // no terminator
inline constexpr CHAR THDM_PRODUCT_SIGNATURE[9] = {'Q', 'U', 'O', 'R', 'G', 'l', 'y', 'p', 'h'};  // no terminator

#pragma pack(push, 1)
typedef struct _THDEVMODE {
  DEVMODEW dmPublic;                                  // 0
  CHAR dmPrivSignature[4];                            // 220 "PRNP"
  BYTE dmReserved[6];                                 // 224
  SHORT dmRotated;                                    // 230 1 when Orientation is 2 or 3
  SHORT dmHeaderValue;                                // 232 fixed value 4
  SHORT dmLanguage;                                   // 234 1-based language, -1 none
  CHAR dmSlotFiles[THDM_SLOT_COUNT][THDM_SLOT_SIZE];  // 236 card file name per slot
  LONG dmParams[THDM_PARAM_COUNT];                    // 556 device parameters 300 to 365
  SHORT dmParamCount;                                 // 820 66
  SHORT dmSlotCount;                                  // 822 4
  SHORT dmSlotSize;                                   // 824 80
  SHORT dmHeaderSize;                                 // 826 6
  CHAR dmModelName[THDM_MODEL_SIZE];                  // 828 [Printer] Name
  SHORT dmLayout;                                     // 860 1
  CHAR dmTrailerSignature[4];                         // 862 "TPMR"
  SHORT dmAppMode;                                    // 866 0 from this system
  SHORT dmFormatVersion;                              // 868 507
  SHORT dmModelValue;                                 // 870 100 or 410
  CHAR dmProductSignature[9];                         // 872 "QUORGlyph"
} THDEVMODE, *PTHDEVMODE;
#pragma pack(pop)

static_assert(sizeof(THDEVMODE) == THDM_SIZE);
static_assert(std::is_standard_layout_v<THDEVMODE> && std::is_trivially_copyable_v<THDEVMODE>);
static_assert(offsetof(THDEVMODE, dmPrivSignature) == 220);
static_assert(offsetof(THDEVMODE, dmReserved) == 224);
static_assert(offsetof(THDEVMODE, dmRotated) == 230);
static_assert(offsetof(THDEVMODE, dmHeaderValue) == 232);
static_assert(offsetof(THDEVMODE, dmLanguage) == 234);
static_assert(offsetof(THDEVMODE, dmSlotFiles) == 236);
static_assert(offsetof(THDEVMODE, dmParams) == 556);
static_assert(offsetof(THDEVMODE, dmParamCount) == 820);
static_assert(offsetof(THDEVMODE, dmSlotCount) == 822);
static_assert(offsetof(THDEVMODE, dmSlotSize) == 824);
static_assert(offsetof(THDEVMODE, dmHeaderSize) == 826);
static_assert(offsetof(THDEVMODE, dmModelName) == 828);
static_assert(offsetof(THDEVMODE, dmLayout) == 860);
static_assert(offsetof(THDEVMODE, dmTrailerSignature) == 862);
static_assert(offsetof(THDEVMODE, dmAppMode) == 866);
static_assert(offsetof(THDEVMODE, dmFormatVersion) == 868);
static_assert(offsetof(THDEVMODE, dmModelValue) == 870);
static_assert(offsetof(THDEVMODE, dmProductSignature) == 872);
// The trailer as seen from the end of our own records.
static_assert(THDM_SIZE - THDM_END_PARAM_COUNT == offsetof(THDEVMODE, dmParamCount));
static_assert(THDM_SIZE - THDM_END_SLOT_COUNT == offsetof(THDEVMODE, dmSlotCount));
static_assert(THDM_SIZE - THDM_END_SLOT_SIZE == offsetof(THDEVMODE, dmSlotSize));
static_assert(THDM_SIZE - THDM_END_HEADER_SIZE == offsetof(THDEVMODE, dmHeaderSize));
static_assert(THDM_SIZE - THDM_END_MODEL == offsetof(THDEVMODE, dmModelName));
static_assert(THDM_SIZE - THDM_END_LAYOUT == offsetof(THDEVMODE, dmLayout));
static_assert(THDM_SIZE - THDM_END_TRAILER_SIG == offsetof(THDEVMODE, dmTrailerSignature));
static_assert(THDM_SIZE - THDM_END_APPMODE == offsetof(THDEVMODE, dmAppMode));
static_assert(THDM_SIZE - THDM_END_VERSION == offsetof(THDEVMODE, dmFormatVersion));
static_assert(THDM_SIZE - THDM_END_MODEL_VALUE == offsetof(THDEVMODE, dmModelValue));
static_assert(THDM_SIZE - THDM_END_PRODUCT == offsetof(THDEVMODE, dmProductSignature));

// Offset of device parameter `id` (300 to 365) in the record.
constexpr size_t THDMParamOffset(LONG id) {
  return offsetof(THDEVMODE, dmParams) + 4 * static_cast<size_t>(id - THDM_PARAM_FIRST);
}

// Writes the header block's fixed values (header value 4, language -1) and the whole trailer.
// The model value is raised to 410 for a few models (by name, ignoring case), so the name at 828
// must be in place before the call. Null: nothing happens.
void InitMagic(THDEVMODE* dm);

// 1 when dm passes CheckDevMode, dmDriverExtra is at least 29, the record ends in "QUORGlyph" and
// its application mode (E - 15, signed 16-bit) is above 2; else 0.
BOOL IsInputDMinQuorMode(const DEVMODEW* dm);
inline BOOL IsInputDMinQuorMode(const THDEVMODE* dm) {
  return IsInputDMinQuorMode(reinterpret_cast<const DEVMODEW*>(dm));
}

// E = dmSize + dmDriverExtra: the number of bytes the record claims (0 for null).
inline size_t DevModeEnd(const DEVMODEW* dm) {
  if (dm == nullptr) return 0;
  return static_cast<size_t>(dm->dmSize) + dm->dmDriverExtra;
}
inline size_t DevModeEnd(const THDEVMODE* dm) { return DevModeEnd(reinterpret_cast<const DEVMODEW*>(dm)); }

// Bounded access to a field of `width` bytes at `offset` from the record's start: 1 and the bytes
// copied when the field lies inside the record's claimed size E, else 0 and nothing touched.
// Inline: the parameter accessors call them for every field of a record they fill.
inline BOOL DevModeRead(const DEVMODEW* dm, size_t offset, void* out, size_t width) {
  const size_t end = DevModeEnd(dm);
  if (dm == nullptr || end < width || offset > end - width) return FALSE;
  std::memcpy(out, reinterpret_cast<const BYTE*>(dm) + offset, width);
  return TRUE;
}
inline BOOL DevModeWrite(DEVMODEW* dm, size_t offset, const void* in, size_t width) {
  const size_t end = DevModeEnd(dm);
  if (dm == nullptr || end < width || offset > end - width) return FALSE;
  std::memcpy(reinterpret_cast<BYTE*>(dm) + offset, in, width);
  return TRUE;
}
inline BOOL DevModeRead(const THDEVMODE* dm, size_t offset, void* out, size_t width) {
  return DevModeRead(reinterpret_cast<const DEVMODEW*>(dm), offset, out, width);
}
inline BOOL DevModeWrite(THDEVMODE* dm, size_t offset, const void* in, size_t width) {
  return DevModeWrite(reinterpret_cast<DEVMODEW*>(dm), offset, in, width);
}

// 1 when dm is non-null, dmDriverExtra is at least 4 and the four bytes at the fixed offset 220
// are "PRNP"; else 0. A record whose dmSize + dmDriverExtra ends before byte 224 is refused too:
// those bytes are not part of it. Inline: whoever reads a device mode file checks it so.
inline BOOL CheckDevMode(const DEVMODEW* dm) {
  if (dm == nullptr || dm->dmDriverExtra < sizeof THDM_PRIVATE_SIGNATURE) return FALSE;
  CHAR signature[sizeof THDM_PRIVATE_SIGNATURE];
  if (!DevModeRead(dm, offsetof(THDEVMODE, dmPrivSignature), signature, sizeof signature)) return FALSE;
  return std::memcmp(signature, THDM_PRIVATE_SIGNATURE, sizeof signature) == 0 ? TRUE : FALSE;
}
inline BOOL CheckDevMode(const THDEVMODE* dm) { return CheckDevMode(reinterpret_cast<const DEVMODEW*>(dm)); }
