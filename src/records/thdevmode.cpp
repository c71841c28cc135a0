// Stamping and recognising the private device mode.
#include "records/thdevmode.h"

#include <cstring>

namespace {

// Models whose records carry the raised model value.
constexpr LPCSTR kRaisedModels[] = {"SATO CX200", "SATO CX210", "SATO CT400", "SATO CT410", "SATO DR300"};

// Copies the 32-byte name, which may lack a terminator, into a buffer one byte longer. lstrcmpiA
// then stops at or before byte 32, and because case is ignored, "sato cx200" also matches.
BOOL IsRaisedModel(const CHAR (&field)[THDM_MODEL_SIZE]) {
  CHAR name[THDM_MODEL_SIZE + 1];
  std::memcpy(name, field, THDM_MODEL_SIZE);
  name[THDM_MODEL_SIZE] = 0;  // the field need not be terminated
  for (LPCSTR model : kRaisedModels) {
    if (lstrcmpiA(name, model) == 0) return TRUE;
  }
  return FALSE;
}

}  // namespace

// A name listed in kRaisedModels turns the model value 100 into 410 (100 + 310), so dmModelName
// must be filled first. The public part, dmRotated, slot files and parameters are left as they
// are.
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

BOOL IsInputDMinQuorMode(const DEVMODEW* dm) {
  // Trailer fields are found from E = dmSize + dmDriverExtra rather than fixed offsets.
  // DevModeRead refuses any read reaching past E, so a record too short for the trailer yields 0.
  if (!CheckDevMode(dm) || dm->dmDriverExtra < 29) return FALSE;
  const size_t end = DevModeEnd(dm);
  CHAR product[sizeof THDM_PRODUCT_SIGNATURE];
  SHORT mode = 0;
  if (!DevModeRead(dm, end - THDM_END_PRODUCT, product, sizeof product) ||
      !DevModeRead(dm, end - THDM_END_APPMODE, &mode, sizeof mode)) {
    return FALSE;
  }
  if (std::memcmp(product, THDM_PRODUCT_SIGNATURE, sizeof product) != 0) return FALSE;
  // Signed comparison: a mode of 3 or more gives 1, while 0 (what InitMagic writes) or a negative
  // value gives 0.
  return mode > THDM_APPMODE_LABEL_DESIGN ? TRUE : FALSE;
}
