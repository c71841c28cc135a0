// A rendering driver for the set-up dialog tests: it compiles no models (the printers' INI data
// files are read) and defines install define 101, so that the production module group is offered.
#include <cstring>

#include "database/store/dattable.h"
#include "platform/platform.h"

TU_EXPORT BOOL WINAPI GetCDatStructure(const DATMODEL* const** table, LONG* count) {
  if (table != nullptr) *table = nullptr;
  if (count != nullptr) *count = 0;
  return FALSE;
}

TU_EXPORT BOOL WINAPI InstallDefine(LONG id, const CHAR** value) {
  const CHAR* text = id == 100 ? "SETUP" : id == 101 ? "1" : nullptr;
  if (text == nullptr) return FALSE;
  if (value != nullptr) *value = text;
  return TRUE;
}
