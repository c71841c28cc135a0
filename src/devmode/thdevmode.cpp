// Stamping and recognising the private device mode.
#include "devmode/thdevmode.h"

#include <cstring>

#include "database/store/ini.h"
#include "database/store/text.h"
#include "devmode/convert.h"
#include "devmode/stored.h"

// These are compared as raw bytes with memcmp and sizeof, never as strings: none of the three
// arrays carries a terminator.
const CHAR THDM_PRIVATE_SIGNATURE[4] = {'P', 'R', 'N', 'P'};
const CHAR THDM_TRAILER_SIGNATURE[4] = {'T', 'P', 'M', 'R'};
const CHAR THDM_PRODUCT_SIGNATURE[9] = {'Q', 'U', 'O', 'R', 'G', 'l', 'y', 'p', 'h'};

namespace {

// Models whose records carry the raised model value.
constexpr LPCSTR kRaisedModels[] = {"SATO CX200", "SATO CX210", "SATO CT400", "SATO CT410", "SATO DR300"};

// Returns TRUE when the model field matches any name in kRaisedModels under mystrcmpi_.
BOOL IsRaisedModel(const CHAR (&field)[THDM_MODEL_SIZE]) {
  CHAR name[THDM_MODEL_SIZE + 1];
  std::memcpy(name, field, THDM_MODEL_SIZE);
  name[THDM_MODEL_SIZE] = 0;  // the field need not be terminated
  for (LPCSTR model : kRaisedModels) {
    if (mystrcmpi_(name, model) == 0) return TRUE;
  }
  return FALSE;
}

}  // namespace

// Writes the trailer that merge.cpp reads back from the record's end. The counts here describe
// this record's own parameters, slots and header block, so LocatePrivate finds them. dmModelName
// must already be set, since the raised model value depends on it. The application mode is reset
// to 0.
void InitMagic(THDEVMODE* dm) {
  if (dm == nullptr) return;
  dm->dmHeaderValue = THDM_HEADER_VALUE;
  dm->dmLanguage = THDM_LANGUAGE_NONE;
  dm->dmParamCount = THDM_PARAM_COUNT;
  dm->dmSlotCount = THDM_SLOT_COUNT;
  dm->dmSlotSize = THDM_SLOT_SIZE;
  dm->dmHeaderSize = THDM_HEADER_SIZE;
  dm->dmLayout = THDM_LAYOUT;
  std::memcpy(dm->dmTrailerSignature, THDM_TRAILER_SIGNATURE, sizeof dm->dmTrailerSignature);
  dm->dmAppMode = 0;
  dm->dmFormatVersion = THDM_VERSION;
  dm->dmModelValue = THDM_MODEL_VALUE;
  if (IsRaisedModel(dm->dmModelName)) dm->dmModelValue += THDM_MODEL_VALUE_RAISE;
  std::memcpy(dm->dmProductSignature, THDM_PRODUCT_SIGNATURE, sizeof dm->dmProductSignature);
}

// Only the private signature at its fixed THDEVMODE offset is checked, and at least four private
// bytes are required; a failed DevModeRead counts as no signature.
BOOL CheckDevMode(const DEVMODEW* dm) {
  if (dm == nullptr || dm->dmDriverExtra < sizeof THDM_PRIVATE_SIGNATURE) return FALSE;
  CHAR signature[sizeof THDM_PRIVATE_SIGNATURE];
  if (!DevModeRead(dm, offsetof(THDEVMODE, dmPrivSignature), signature, sizeof signature)) return FALSE;
  return std::memcmp(signature, THDM_PRIVATE_SIGNATURE, sizeof signature) == 0 ? TRUE : FALSE;
}

// Needs 29 private bytes, the same minimum MergePrivate asks for before carrying the application
// mode over. Returns TRUE only for a mode strictly above THDM_APPMODE_LABEL_DESIGN, so that mode
// itself gives FALSE.
BOOL IsInputDMinQuorMode(const DEVMODEW* dm) {
  if (!CheckDevMode(dm) || dm->dmDriverExtra < 29) return FALSE;
  const size_t end = DevModeEnd(dm);
  CHAR product[sizeof THDM_PRODUCT_SIGNATURE];
  SHORT mode = 0;
  if (!DevModeRead(dm, end - THDM_END_PRODUCT, product, sizeof product) ||
      !DevModeRead(dm, end - THDM_END_APPMODE, &mode, sizeof mode)) {
    return FALSE;
  }
  if (std::memcmp(product, THDM_PRODUCT_SIGNATURE, sizeof product) != 0) return FALSE;
  return mode > THDM_APPMODE_LABEL_DESIGN ? TRUE : FALSE;
}

// Same checks, order and messages as the inline StoredDevModeFault in stored.h.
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
