// Parameter names, the accessors that map a parameter id to its storage in the printer data
// record or the device mode, number lists, and the few values derived from them.
#include "database/readers/params.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "database/store/text.h"

// Each row of a name list expands to {id, "name"}: the second argument is stringized, so the name
// in the table is spelled exactly as in the row list.
#define NAME_TABLE_ROW(id, name) {id, #name},

// The escape table has exactly ESC_NAME_COUNT rows and no end row, so its lookups must pass that
// count as the limit.
const ParamEntry EscNames[ESC_NAME_COUNT] = {ESCAPE_NAME_ROWS(NAME_TABLE_ROW)};
// These three tables end with a PARAM_END_ID row, which is what stops a search that is given no
// row limit.
const ParamEntry ParamNames[] = {PARAM_NAME_ROWS(NAME_TABLE_ROW){PARAM_END_ID, ""}};
const ParamEntry StringNames[] = {STRING_NAME_ROWS(NAME_TABLE_ROW){PARAM_END_ID, ""}};
const ParamEntry QuorNames[] = {QUOR_NAME_ROWS(NAME_TABLE_ROW){PARAM_END_ID, ""}};

#undef NAME_TABLE_ROW

namespace {

// Linear search up to the end row, or over `limit` rows for a table without one.
LPCSTR FindName(const ParamEntry* table, size_t limit, LONG id) {
  // Stops at the end row or after `limit` rows, whichever comes first. With duplicate ids, the
  // first row wins.
  for (size_t i = 0; i < limit && table[i].id != PARAM_END_ID; ++i) {
    if (table[i].id == id) return table[i].name;
  }
  // An id that is not in the table gives the shared unknown name, never null.
  return PARAM_UNKNOWN_NAME;
}

// Means that only the end row ends the search.
constexpr size_t kNoLimit = SIZE_MAX;

// A field of the device mode; 0 when it lies beyond the record.
template <typename T>
T ReadField(const THDEVMODE* dm, size_t offset) {
  // Value-initialised before the read, so a field that DevModeRead does not supply stays zero.
  T value{};
  DevModeRead(dm, offset, &value, sizeof value);
  return value;
}

template <typename T>
void WriteField(THDEVMODE* dm, size_t offset, T value) {
  DevModeWrite(dm, offset, &value, sizeof value);
}

constexpr size_t kPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr size_t kPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr size_t kPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr size_t kYResolution = offsetof(DEVMODEW, dmYResolution);
constexpr size_t kOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr size_t kCopies = offsetof(DEVMODEW, dmCopies);
constexpr size_t kRotated = offsetof(THDEVMODE, dmRotated);

// Public field that mirrors device parameters 300 to 303.
size_t MirrorField(LONG id) {
  // Called only for these four ids in this file; any other id yields 0.
  switch (id) {
    case P_PageWidth: return kPaperWidth;
    case P_PageHeight: return kPaperLength;
    case P_HDPI: return kPrintQuality;
    case P_VDPI: return kYResolution;
    default: return 0;
  }
}

constexpr LONG kMaxNumberChars = 10;

// A number of at most 10 characters drawn from the digits and "-"; `p` moves past them.
LONG ReadNumber(LPCSTR& p) {
  // Gathers at most 10 characters for which myisdigit holds; longer digit runs leave the rest for
  // the next read. For "12,14", the first call gives 12 and leaves `p` on the ",".
  CHAR digits[kMaxNumberChars + 1];
  LONG n = 0;
  while (n < kMaxNumberChars && *p != 0 && myisdigit(static_cast<UCHAR>(*p))) digits[n++] = *p++;
  digits[n] = 0;
  return MyAtoL(digits);
}

void SkipSpaces(LPCSTR& p) {
  while (*p != 0 && myisspace(static_cast<UCHAR>(*p))) ++p;
}

// Moves `p` to the next digit or "-", or to the end of the text.
void SkipToNumber(LPCSTR& p) {
  while (*p != 0 && !myisdigit(static_cast<UCHAR>(*p))) ++p;
}

// Truncates toward zero and clamps to the LONG range: 3e10 gives the LONG maximum, and -7.9 gives
// -7.
LONG TruncateToLong(double value) {
  constexpr LONG kMax = std::numeric_limits<LONG>::max();
  constexpr LONG kMin = std::numeric_limits<LONG>::min();
  if (value >= static_cast<double>(kMax)) return kMax;
  if (value <= static_cast<double>(kMin)) return kMin;
  return static_cast<LONG>(value);
}

constexpr LONG kDefaultMaxHeight = 1000;
// Tenths of a millimetre times dots per inch times 1/254 gives dots. For example, 1040 tenths at
// 203 dpi is 831.18, which becomes 831 dots per line.
constexpr double kTenthsMmPerInchInv = 0.003937007874015748;  // 1 / 254
// A slot of either type can be the default module.
constexpr LONG kSlotMaskDefaultModule = SLOT_TYPE_MEMORY | SLOT_TYPE_HEIGHT;

// Longest label that the memory of slot s > 0 holds at the device mode's resolution, or `h`
// unchanged when the resolution gives no dots per line or no vertical resolution.
LONG HeightFromSlotMemory(const PrnData* prn, const THDEVMODE* dm, LONG s, LONG h) {
  // The slot's size parameter is multiplied by 1024 to get the memory in bytes.
  const int64_t memory = static_cast<int64_t>(datDevLong(dm, P_MCSlotSize1 + s)) * 1024;
  const double dots = static_cast<double>(datConstLong(prn, P_MaxWidth)) * datDevLong(dm, P_HDPI) *
                      kTenthsMmPerInchInv;
  const auto dotsPerLine = static_cast<int64_t>(dots);
  if (dotsPerLine == 0) return h;
  // Each line takes dotsPerLine / 8 bytes, so lines = bytes / dotsPerLine * 8, capped at
  // P_MinBuffer. For example, 1048576 bytes at 831 dots gives 1261 * 8 = 10088 lines.
  const int64_t lines = std::min<int64_t>((memory / dotsPerLine) * 8, datConstLong(prn, P_MinBuffer));
  const LONG vdpi = datDevLong(dm, P_VDPI);
  if (vdpi == 0) return h;
  // Lines at vdpi become tenths of a millimetre: 10088 / 203 * 254 = 12622.
  return TruncateToLong(static_cast<double>(lines) / vdpi * 254.0);
}

}  // namespace

LPCSTR ParamName(LONG id) { return FindName(ParamNames, kNoLimit, id); }
LPCSTR StringName(LONG id) { return FindName(StringNames, kNoLimit, id); }
LPCSTR EscapeName(LONG id) { return FindName(EscNames, ESC_NAME_COUNT, id); }

// Returns the first slot whose type shares a bit with `mask`, or -1 when none does or there is no
// record.
LONG GetModule(const PrnData* prn, LONG mask) {
  if (prn == nullptr) return -1;
  for (LONG s = 0; s < PRN_SLOTS; ++s) {
    if ((prn->slots[s].type & mask) != 0) return s;
  }
  return -1;
}

// The same search as GetModule, but over the slot types held in the device mode (P_MCSlotType1 +
// s) rather than the printer record.
LONG GetDefaultModule(const THDEVMODE* dm, LONG mask) {
  if (dm == nullptr) return -1;
  for (LONG s = 0; s < PRN_SLOTS; ++s) {
    if ((datDevLong(dm, P_MCSlotType1 + s) & mask) != 0) return s;
  }
  return -1;
}

SlotInfo* GetSlotInfo(PrnData* prn, LONG slot) {
  if (prn == nullptr || slot < 0 || slot >= PRN_SLOTS) return nullptr;
  return &prn->slots[slot];
}

const SlotInfo* GetSlotInfo(const PrnData* prn, LONG slot) {
  return GetSlotInfo(const_cast<PrnData*>(prn), slot);
}

LONG datConstLong(const PrnData* prn, LONG id) {
  if (prn == nullptr) return 0;
  // Constants are stored densely from CONST_FIRST. P_UseOverlay is not stored; it is derived from
  // whether any slot is an overlay slot.
  if (id >= CONST_FIRST && id <= CONST_LAST) return prn->resolution.constants[id - CONST_FIRST];
  if (id == P_UseOverlay) return GetModule(prn, SLOT_TYPE_OVERLAY) >= 0 ? 1 : 0;
  return 0;
}

LONG datConstString(const PrnData* prn, LPSTR buffer, LONG size, LONG id) {
  if (prn == nullptr || buffer == nullptr || size <= 0 || id < STR_FIRST || id > STR_LAST) return 0;
  const CHAR* text = prn->resolution.strings[id - STR_FIRST];
  const size_t length = strnlen(text, STR_SIZE);
  // A string that does not fit together with its terminator gives 0 and leaves the buffer
  // untouched. An empty string also gives 0, so 0 alone does not say which case happened.
  if (length >= static_cast<size_t>(size)) return 0;
  std::memcpy(buffer, text, length);
  buffer[length] = 0;
  return static_cast<LONG>(length);
}

LONG datDefLong(const PrnData* prn, LONG id) {
  // Out-of-range ids give PARAM_UNKNOWN, not 0, so callers can tell them apart from a stored
  // default of 0.
  if (prn == nullptr || id < DEV_FIRST || id > DEV_LAST) return PARAM_UNKNOWN;
  return prn->resolution.defaults[id - DEV_FIRST];
}

LONG datQuorLong(const PrnData* prn, LONG id) {
  if (prn == nullptr || id < QUOR_FIRST || id > QUOR_LAST) return 0;
  return prn->resolution.limits[id - QUOR_FIRST];
}

LONG datDevLong(const THDEVMODE* dm, LONG id) {
  if (dm == nullptr) return 0;
  switch (id) {
    case P_PageWidth:
    case P_PageHeight: {
      // The label size is held whole in the private parameter; the public field has 16 bits only.
      // The parameter counts while the public field still shows it (held to 16 bits, or cut to
      // them by an older writer); a public field that differs was set by an application.
      const LONG shown = ReadField<SHORT>(dm, MirrorField(id));
      const LONG whole = ReadField<LONG>(dm, THDMParamOffset(id));
      // The public field holds 16 bits. For example, a stored 70000 shows as 4464, so a public
      // 4464 still means 70000, while any other public value is what the application set.
      return shown == PublicLength(whole) || shown == static_cast<SHORT>(whole) ? whole : shown;
    }
    case P_HDPI:
    case P_VDPI:
      return ReadField<SHORT>(dm, MirrorField(id));
    case P_Orientation: {
      // Bit 0 is landscape and bit 1 is rotation, so a rotated landscape sheet gives 3.
      const LONG landscape = ReadField<SHORT>(dm, kOrientation) == DMORIENT_LANDSCAPE ? 1 : 0;
      const LONG rotated = ReadField<SHORT>(dm, kRotated) != 0 ? 2 : 0;
      return landscape + rotated;
    }
    case P_Quantity: {
      const LONG quantity = ReadField<LONG>(dm, THDMParamOffset(P_Quantity));
      // dmCopies is a SHORT, so only a quantity above 32767 comes from the private field. Below
      // that, dmCopies wins, so an application's change to the copies is seen.
      return quantity > 32767 ? quantity : ReadField<SHORT>(dm, kCopies);
    }
    case P_DefaultModule:
      return GetDefaultModule(dm, kSlotMaskDefaultModule);
    case P_MemorySize: {
      LONG s = GetDefaultModule(dm, SLOT_TYPE_MEMORY);
      if (s < 0) {
        // With no memory slot in the device mode, slot 0's size counts only when install define
        // 101 parses as a positive number; otherwise the result is 0.
        LPCSTR define = GetInstallDefine(101);
        if (define == nullptr || MyAtoL(define) <= 0) return 0;
        s = 0;
      }
      return datDevLong(dm, P_MCSlotSize1 + s);
    }
    case P_Overlay:
      return GetDefaultModule(dm, SLOT_TYPE_OVERLAY) >= 0 ? 1 : 0;
    default:
      // Ids above P_Quantity up to DEV_LAST are read straight from the private parameter. Any
      // other id without a case above gives PARAM_UNKNOWN.
      if (id > P_Quantity && id <= DEV_LAST) return ReadField<LONG>(dm, THDMParamOffset(id));
      return PARAM_UNKNOWN;
  }
}

void datSetDevLong(THDEVMODE* dm, LONG id, LONG value) {
  if (dm == nullptr || id < DEV_FIRST || id > DEV_LAST) return;
  switch (id) {
    case P_PageWidth:
    case P_PageHeight:
      WriteField<SHORT>(dm, MirrorField(id), static_cast<SHORT>(PublicLength(value)));
      break;
    case P_HDPI:
    case P_VDPI:
      WriteField<SHORT>(dm, MirrorField(id), static_cast<SHORT>(value));
      break;
    case P_Orientation:
      // A value of 3 sets landscape and also sets the rotated flag to 1.
      WriteField<SHORT>(dm, kOrientation, (value & 1) != 0 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
      WriteField<SHORT>(dm, kRotated, value > 1 ? 1 : 0);
      break;
    case P_Quantity:
      WriteField<SHORT>(dm, kCopies, static_cast<SHORT>(value));
      break;
    default:
      break;
  }
  // The private field always receives the whole value after its public mirror is written. Because
  // of this, datDevLong finds the two in agreement and returns the whole value.
  WriteField<LONG>(dm, THDMParamOffset(id), value);
}

// All `capacity` slots are first set to `fill`, and at most capacity - 1 values are stored, so at
// least one `fill` value always follows the list. For "1,3..5" this stores 1, 3, 4, 5 and returns
// 4. A range whose end is below its start stores nothing.
LONG load_limits(LPCSTR text, LONG* values, LONG capacity, LONG fill) {
  if (values == nullptr || capacity <= 0) return 0;
  std::fill(values, values + capacity, fill);
  if (text == nullptr || *text == 0) return 0;
  const LONG room = capacity - 1;
  LONG count = 0;
  LPCSTR p = text;
  while (count < room) {
    const LONG first = ReadNumber(p);
    SkipSpaces(p);
    if (*p == 0) {
      values[count++] = first;
      break;
    }
    if (*p == ',') {
      values[count++] = first;
    } else if (*p == '.') {
      SkipToNumber(p);
      const LONG last = ReadNumber(p);
      for (int64_t v = first; v <= last && count < room; ++v) values[count++] = static_cast<LONG>(v);
    } else {
      // A separator other than "," or "." gives -1. Values already stored are kept.
      return -1;
    }
    SkipToNumber(p);
    if (*p == 0) break;
  }
  return count;
}

// Starts from P_MaxHeight, and only printers with a height slot change it. Without an overlay
// slot, a default slot of 2048 or more gives 25000 and one of 1024 or more gives 12500. With an
// overlay slot, slot 0 keeps the even part (1001 becomes 1000), no slot halves the height, and any
// other slot computes it from that slot's memory. The result is never below P_MinHeight.
LONG datMaxHeight(const PrnData* prn, const THDEVMODE* dm) {
  if (prn == nullptr || dm == nullptr) return kDefaultMaxHeight;
  LONG h = datConstLong(prn, P_MaxHeight);
  if (GetModule(prn, SLOT_TYPE_HEIGHT) >= 0) {
    const LONG s = GetDefaultModule(dm, SLOT_TYPE_HEIGHT);
    if (GetModule(prn, SLOT_TYPE_OVERLAY) < 0) {
      if (s >= 0) {
        const LONG m = datDevLong(dm, P_MCSlotSize1 + s);
        if (m >= 2048) {
          h = 25000;
        } else if (m >= 1024) {
          h = 12500;
        }
      }
    } else {
      const LONG half = h / 2;
      if (s == 0) {
        h = half * 2;
      } else if (s < 0) {
        h = half;
      } else {
        h = HeightFromSlotMemory(prn, dm, s, h);
      }
    }
  }
  return std::max(h, datConstLong(prn, P_MinHeight));
}

DWORD DUConvert(const THDEVMODE* dm, DWORD value, LONG direction) {
  const auto v = static_cast<DWORD>(datDevLong(dm, P_VDPI));
  if (v == 0) return 0;
  // For example, 203 dots at 203 dpi gives (51562 + 101) / 203 = 254 tenths. A vertical resolution
  // of 0, or an unknown direction, gives 0.
  if (direction == DU_DOTS_TO_TENTHS) return (value * 254 + v / 2) / v;
  // For example, 254 tenths at 203 dpi gives (51562 + 101) / 254 = 203 dots.
  if (direction == DU_TENTHS_TO_DOTS) return (value * v + v / 2) / 254;
  return 0;
}

#define EXPANSION_VALUES 14  // load_limits capacity: at most 13 factors

BOOL GetExpansions(BYTE* list, LPCSTR text) {
  if (list == nullptr) return FALSE;
  LONG values[EXPANSION_VALUES];
  const LONG count = load_limits(text, values, EXPANSION_VALUES, -1);
  if (count < 0) return FALSE;
  for (LONG i = 0; i < EXPANSION_SIZE; ++i) {
    // Each factor is kept to its low 8 bits, and every entry past the parsed values is
    // EXPANSION_END. A malformed list returns FALSE before this loop, leaving `list` untouched.
    list[i] = i < count ? static_cast<BYTE>(values[i]) : EXPANSION_END;
  }
  return TRUE;
}

BOOL ReadDATExpansions(LPCSTR section, BYTE* list, LPCSTR key, DatSource src) {
  CHAR text[128];
  text[0] = 0;
  // A missing key returns FALSE and leaves the list as it was.
  if (ReadDATString(section, key, text, sizeof text, src) == 0) return FALSE;
  return GetExpansions(list, text);
}

#define CHARSET_CODES 256

void FillFormatTable(BYTE* bitmap, LPCSTR text) {
  if (bitmap == nullptr) return;
  LONG codes[CHARSET_CODES];
  // Codes the list does not reach stay -1 and are skipped below. A malformed list still allows the
  // codes read before the error.
  load_limits(text, codes, CHARSET_CODES, -1);
  // The bitmap is cleared first, so only the listed codes plus LF and CR end up allowed.
  std::memset(bitmap, 0, CHARSET_BITMAP_SIZE);
  for (LONG c : codes) {
    if (c >= 0 && c < CHARSET_CODES) CharsetAllow(bitmap, static_cast<unsigned>(c));
  }
  CharsetAllow(bitmap, CHARSET_LF);
  CharsetAllow(bitmap, CHARSET_CR);
}
