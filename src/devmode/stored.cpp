// Whether a stored device mode is one this driver takes.
#include "devmode/stored.h"

#include <cstring>

#include "devmode/convert.h"
#include "records/thdevmode.h"

// The checks run in order and the first failing one names the fault. The private-length check
// comes before any read counted back from the record's end, and a failed DevModeRead counts the
// same as a wrong signature.
LPCSTR StoredDevModeFault(const DEVMODEW* dm) {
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
