// The code page rows of the printer data record: the character sets the printer's fonts can be
// offered in, and the printer's own code for each ([Codepages] CP0 to CP15).
#pragma once

#include "database/store/datstore.h"
#include "records/prndata.h"

// Fills the 16 rows (Western, Central European, Cyrilic, Baltic, Hebrew, Greek, Arabic, then nine
// rows without a character set) and their codes. 1.
BOOL ReadCodepage(CodepageInfo* rows, DatSource src);

// The row whose character set is `charset`, -1 when none.
LONG FindCodepageRow(const CodepageInfo* rows, LONG charset);
