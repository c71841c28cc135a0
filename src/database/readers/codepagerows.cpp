// Code page rows.
#include "database/readers/codepagerows.h"

#include <cstring>

#include "database/readers/papers.h"
#include "database/store/text.h"

namespace {

// The named rows in row order: ReadCodepage copies entry i into row i, so this order fixes which
// row FindCodepageRow returns for a character set.
const struct {
  LONG charset;
  LPCSTR name;
} kRows[PRN_CODEPAGES_NAMED] = {
    {0, "Western"}, {238, "Central European"}, {204, "Cyrilic"}, {186, "Baltic"},
    {177, "Hebrew"}, {161, "Greek"},           {178, "Arabic"},
};

}  // namespace

BOOL ReadCodepage(CodepageInfo* rows, DatSource src) {
  if (rows == nullptr) return FALSE;
  // Zeroing first leaves every row's name and code empty until they are filled below.
  std::memset(rows, 0, sizeof(CodepageInfo) * PRN_CODEPAGES);
  for (LONG i = 0; i < PRN_CODEPAGES; ++i) {
    if (i < PRN_CODEPAGES_NAMED) {
      rows[i].charset = kRows[i].charset;
      lstrcpynA(rows[i].name, kRows[i].name, CP_NAME_SIZE);
    } else {
      // -1 marks a row with no character set; FindCodepageRow(rows, -1) therefore returns the
      // first such row, row 7.
      rows[i].charset = -1;
    }
    CHAR key[16];
    BuildKey(key, "CP", static_cast<int>(i));
    ReadDATText("Codepages", key, rows[i].code, CP_CODE_SIZE, src);
  }
  return TRUE;
}

LONG FindCodepageRow(const CodepageInfo* rows, LONG charset) {
  if (rows == nullptr) return -1;
  for (LONG i = 0; i < PRN_CODEPAGES; ++i)
    if (rows[i].charset == charset) return i;
  return -1;
}
