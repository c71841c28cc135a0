// The printer's resident fonts and their proportional width tables.
//
// A font is named by the key "Font" + i of a resolution section; its value's first field is the
// font's own section, which holds either one compact value under the key "font" or one key per
// field. A width table is read from a compiled database's binary value (key + "_bin": 224
// little-endian 16-bit widths of characters 32 to 255) or from seven hexadecimal parts
// (key + "_1" to key + "_7", 32 widths of four hexadecimal digits each).
#pragma once

#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"

#define FONT_SECTION_SIZE 50      // the font's section name: at most 49 characters
#define FONT_DEFAULT_FORMAT 1000  // Format when the key is missing
#define PROPORT_PART_COUNT 7      // hexadecimal parts of a width table
#define PROPORT_PART_WIDTHS 32    // widths per part
#define PROPORT_FIRST_CHAR 32     // characters 0 to 31 keep the default width
#define PROPORT_BIN_WIDTHS 224    // widths of the binary value: characters 32 to 255

// Reads font i of `section` into `font` (when given). `entryCount` (when given) receives the
// number of entries the font adds to the font list: 1 with useVector, else the number of its Y
// expansions (without a record: the value's second field). 1 on success, also without a record;
// 0 when the font's height or width is 0.
BOOL ReadFont(LONG i, BOOL useVector, FontInfo* font, LONG* entryCount, LPCSTR section, DatSource src);

// Reads the width table `key` of `section`. Widths of characters 0 to 255 (table values 1 to 256)
// start at PROPORT_DEFAULT_WIDTH; value 0 is left alone. A compiled database's binary value wins
// and gives as many widths as it holds (at most 224); otherwise the seven parts are read in turn,
// each giving as many widths as it holds whole groups of four digits. 1 on success; 0 when a part
// is missing or empty (the parts read before it stay) or the key is too long to be named.
BOOL ReadProportTable(LPCSTR key, WORD* table, LPCSTR section, DatSource src);
