// The resolution block: the escape pool, the fonts (printer fonts, their code page variants, card
// fonts, then barcode fonts), the barcode fonts, the memory card graphics and descriptions, and
// the barcode types of one resolution of the printer.
#pragma once

#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define ESCAPES_SECTION "Escapes"
#define BARCODES_KEY_SIZE 32  // [Resolution<i>] Barcodes: the barcode section's name
#define FONT_VARIANT_CHARS 31 // a code page variant's family: "family (code page)" cut to this

// What the tables of the record already hold (the database's format and width tables) and what
// the memory cards add; the card tables follow the database's.
typedef struct _ResolutionCounts {
  LONG dbFormats;     // format tables of the database
  LONG dbProport;     // width tables of the database
  LONG cardFormats;   // GetNumberOfMCElements
  LONG cardFonts;
  LONG cardGraphics;
  // The barcode fonts of the companion file, when the caller counted them before reading the
  // database (the INI reader keeps one file: counting them between two reads of the database
  // would load it once more); otherwise ReadResolutionData counts them itself.
  BOOL barFontsCounted;
  LONG barFonts;
} ResolutionCounts;

// Fills the record's resolution block from `section` ("Resolution" + index) of the database file
// `file`: escapes, barcode types, fonts (with code page variants for the rows the device mode
// selects), card contents and barcode fonts. Without loadTables only the counts are computed.
// 1; 0 after cleaning the block when the barcode section is not named, a font or barcode type
// cannot be read or memory runs out.
BOOL ReadResolutionData(PrnData* prn, LPCSTR section, const THDEVMODE* dm, LPCSTR file,
                        const ResolutionCounts* counts, BOOL loadTables);

// Frees the escape pool, fonts, barcode fonts, card graphics (with their names) and barcodes of
// the block and zeroes their counts and pointers. 1. Safe on a cleaned block.
BOOL CleanResolutionData(ResolutionData* res);

// Reads escape `id` (1 to 46) of `section` into `buffer` (ESC_TEXT_SIZE bytes, emptied first):
// the ReadDATString result; 0 and the buffer untouched for another id.
DWORD ReadEscape(LONG id, LPSTR buffer, LPCSTR section, DatSource src);
