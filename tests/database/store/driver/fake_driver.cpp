// A rendering driver for the store tests: exports the compiled table that the test hands it and
// two install defines.
#include "database/store/dattable.h"

namespace {
const DATMODEL* const* gTable = nullptr;
LONG gCount = 0;
}  // namespace

TU_EXPORT void FakeDriverSetTable(const DATMODEL* const* table, LONG count) {
  gTable = table;
  gCount = count;
}

TU_EXPORT BOOL WINAPI GetCDatStructure(const DATMODEL* const** table, LONG* count) {
  *table = gTable;
  *count = gCount;
  return TRUE;
}

TU_EXPORT BOOL WINAPI InstallDefine(LONG id, const CHAR** value) {
  switch (id) {
    case 100: *value = "LABELHELP"; return TRUE;
    case 102: *value = "0"; return TRUE;
    default: return FALSE;
  }
}
