// Barcode symbologies of a resolution and the user's barcode fonts.
//
// The symbologies are listed in the barcode section that a resolution names: BarcodeNum, then
// "Barcode" + i, one comma-separated value each. Barcode fonts are kept in the barcode fonts file
// beside the printer's data file (extension "BAR", falling back to "BA0"), sections BARFONT0,
// BARFONT1, ... up to the first without the key ID.
#pragma once

#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"

#define BARFONTS_EXTENSION "BAR"
#define BARFONTS_DEFAULT_EXTENSION "BA0"

// Barcode type ids with a kind of their own; every other type is linear.
#define BARTYPE_PDF417 22
#define BARTYPE_DATAMATRIX 24
#define BARTYPE_MAXICODE 25

// The placeholder font record of a barcode font.
#define BARFONT_FONT_WIDTH 16
#define BARFONT_FONT_HEIGHT 20
#define BARFONT_FONT_FACE "Arial"
#define BARFONT_FONT_FAMILY 32

// BARKIND_* of a barcode type id.
LONG BarcodeKind(LONG type);

// Reads symbology `index` of `section` into `record`. 1; 0 without a record.
BOOL ReadBarcode(LONG index, BarcodeInfo* record, LPCSTR section, DatSource src);

// The number of symbologies of `section`: BarcodeNum, where a negative count is 0 and no count
// exceeds SERIES_MAX. A "Barcode" + i key the count takes in but the section lacks is an empty
// symbology (all fields 0). With records (and a positive count) each is read into them, at most
// `capacity` when that is not negative; 0 when one cannot be read.
LONG ReadBarInfo(DatSource src, LPCSTR section, BarcodeInfo* records, LONG capacity = -1);

// The number of barcode fonts of the data file's barcode fonts file. Font n fills, when given,
// fonts[n] (a fixed-pitch placeholder named by the barcode font), barFonts[n] and dialog[n] (the
// dialogs' form); at most `capacity` fonts are read when that is not negative. -1 when the file
// could not be read for want of memory (what was filled then is not to be used).
LONG ReadBarFonts(LPCSTR dataFile, FontInfo* fonts, BarFontInfo* barFonts, BarFontDialog* dialog,
                  LONG capacity = -1);
