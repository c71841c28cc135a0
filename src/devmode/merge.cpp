// Merging the private settings of one device mode into another. Each record is read through the
// counts of its own trailer, located from its end, so that records of other layouts merge as far
// as they share parameters, slots and header bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "devmode/defaults.h"

namespace {

// Smallest private part with the product signature, model value, format version and
// application mode.
constexpr size_t kMinPrivateForMode = 29;

// Where the variable parts of a record's private part lie, by its own counts.
struct PrivateLayout {
  size_t paramStart;
  size_t paramCount;
  size_t slotStart;
  size_t slotCount;
  size_t slotSize;
  size_t headerStart;
  size_t headerSize;
};

template <typename T>
T ReadAt(const DEVMODEW* dm, size_t offset) {
  T value{};
  DevModeRead(dm, offset, &value, sizeof value);
  return value;
}

bool EndsWith(const DEVMODEW* dm, size_t fromEnd, const CHAR* bytes, size_t width) {
  CHAR found[16];
  return DevModeRead(dm, DevModeEnd(dm) - fromEnd, found, width) && std::memcmp(found, bytes, width) == 0;
}

// The trailer must lie inside the private part, and the parameters, slot strings and header block
// that its counts describe must fit between the public part and the trailer.
bool LocatePrivate(const DEVMODEW* dm, PrivateLayout* layout) {
  if (dm->dmDriverExtra < THDM_END_PARAM_COUNT) return false;
  const size_t end = DevModeEnd(dm);
  const SHORT params = ReadAt<SHORT>(dm, end - THDM_END_PARAM_COUNT);
  const SHORT slots = ReadAt<SHORT>(dm, end - THDM_END_SLOT_COUNT);
  const SHORT slotSize = ReadAt<SHORT>(dm, end - THDM_END_SLOT_SIZE);
  const SHORT header = ReadAt<SHORT>(dm, end - THDM_END_HEADER_SIZE);
  if (params < 0 || slots < 0 || slotSize < 0 || header < 0) return false;
  const int64_t paramStart = static_cast<int64_t>(end - THDM_END_PARAM_COUNT) - 4 * int64_t{params};
  const int64_t slotStart = paramStart - int64_t{slots} * slotSize;
  const int64_t headerStart = slotStart - header;
  if (headerStart < static_cast<int64_t>(dm->dmSize)) return false;
  *layout = PrivateLayout{static_cast<size_t>(paramStart), static_cast<size_t>(params),
                          static_cast<size_t>(slotStart),  static_cast<size_t>(slots),
                          static_cast<size_t>(slotSize),   static_cast<size_t>(headerStart),
                          static_cast<size_t>(header)};
  return true;
}

}  // namespace

BOOL MergePrivate(const DEVMODEW* src, DEVMODEW* dst) {
  if (src == nullptr || dst == nullptr) return FALSE;
  if (src->dmDriverExtra < kMinPrivateForMode || dst->dmDriverExtra < kMinPrivateForMode) return FALSE;
  if (!EndsWith(src, THDM_END_PRODUCT, THDM_PRODUCT_SIGNATURE, sizeof THDM_PRODUCT_SIGNATURE) ||
      !EndsWith(dst, THDM_END_PRODUCT, THDM_PRODUCT_SIGNATURE, sizeof THDM_PRODUCT_SIGNATURE)) {
    return FALSE;
  }
  // The application mode goes over even when the rest does not.
  const SHORT mode = ReadAt<SHORT>(src, DevModeEnd(src) - THDM_END_APPMODE);
  DevModeWrite(dst, DevModeEnd(dst) - THDM_END_APPMODE, &mode, sizeof mode);

  if (src->dmDriverExtra < THDM_END_PARAM_COUNT || dst->dmDriverExtra < THDM_END_PARAM_COUNT) return FALSE;
  if (!EndsWith(src, THDM_END_TRAILER_SIG, THDM_TRAILER_SIGNATURE, sizeof THDM_TRAILER_SIGNATURE) ||
      !EndsWith(dst, THDM_END_TRAILER_SIG, THDM_TRAILER_SIGNATURE, sizeof THDM_TRAILER_SIGNATURE)) {
    return FALSE;
  }
  if (ReadAt<SHORT>(src, DevModeEnd(src) - THDM_END_LAYOUT) != ReadAt<SHORT>(dst, DevModeEnd(dst) - THDM_END_LAYOUT)) {
    return FALSE;
  }
  CHAR srcModel[THDM_MODEL_SIZE], dstModel[THDM_MODEL_SIZE];
  DevModeRead(src, DevModeEnd(src) - THDM_END_MODEL, srcModel, sizeof srcModel);
  DevModeRead(dst, DevModeEnd(dst) - THDM_END_MODEL, dstModel, sizeof dstModel);
  if (std::strncmp(srcModel, dstModel, THDM_MODEL_SIZE) != 0) return FALSE;

  PrivateLayout s, d;
  if (!LocatePrivate(src, &s) || !LocatePrivate(dst, &d)) return FALSE;
  const BYTE* from = reinterpret_cast<const BYTE*>(src);
  BYTE* to = reinterpret_cast<BYTE*>(dst);

  std::memmove(to + d.paramStart, from + s.paramStart, 4 * std::min(s.paramCount, d.paramCount));
  if (d.slotSize != 0) {
    const size_t width = std::min(s.slotSize, d.slotSize);
    for (size_t k = 0; k < std::min(s.slotCount, d.slotCount); ++k) {
      BYTE* slot = to + d.slotStart + k * d.slotSize;
      std::memmove(slot, from + s.slotStart + k * s.slotSize, width);
      slot[d.slotSize - 1] = 0;
    }
  }
  std::memmove(to + d.headerStart, from + s.headerStart, std::min(s.headerSize, d.headerSize));
  return TRUE;
}
