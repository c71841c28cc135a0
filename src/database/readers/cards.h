// Memory cards: the card files "<card name>.MMF" in the folder of the printer's database file,
// named per slot by the device mode, and what the database readers take from them (formats,
// downloaded fonts with their width tables, downloaded graphics).
//
// Card files are INI files read through ReadDATString with the card file's path as the source.
// Sections: [CARD] (CardSize, Description), [FORMAT1], [FORMAT2], ... (Id, Name, Codes),
// [FONT0], ... and [GRAPHIC0], ... (Downloaded and the entry's keys).
#pragma once

#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define CARD_EXTENSION ".MMF"
#define CARD_FORMAT_DEFAULT_ID 1100
#define CARD_GRAPHIC_NAME_SIZE 300  // a graphic's name: at most 299 characters
#define CARD_FAMILY_MASK 0xF0       // only the high four bits of a card font's Family are kept
#define CARD_CODES_SIZE 1000        // a format's list of character codes

// The folder of a database file: the path up to and including its last "\" (or "/"). Returns
// its length; 0 (and an empty destination) when there is no separator or the folder does not fit
// size - 1 characters.
LONG datMCFolder(LPCSTR file, LPSTR dest, LONG size);

// The card file of card `name` in `folder` (which ends with its separator) as it exists: the file
// name + ".MMF" whatever the case of the extension or the name (the exact spelling wins). 1 with
// its path; 0 (and an empty destination) when no such file exists or the path does not fit.
BOOL datMCFindCard(LPCSTR folder, LPCSTR name, LPSTR dest, LONG size);

// The card file of `slot` (0 to 3), found as datMCFindCard finds it (else the path it would
// have): 1 with its path, 1 with an empty path when the slot holds no card or the card name is
// not a plain file name (a path separator, a drive, or exactly "." or ".."); 0 when the device
// mode is not valid, the slot is outside 0 to 3, the database file has no folder or the path does
// not fit `size` bytes.
BOOL datMCPath(const THDEVMODE* dm, LONG slot, LPCSTR file, LPSTR dest, LONG size);

// Number of sections prefix + n, n = first, first + 1, ..., up to the first one that lacks `key`;
// with `check` only those whose key has a non-zero integer value are counted.
LONG CountINIElements(LPCSTR file, LPCSTR prefix, LPCSTR key, BOOL check, LONG first);

// Totals over the four slots' cards: formats, downloaded fonts and downloaded graphics (all 0
// without a device mode). 1.
BOOL GetNumberOfMCElements(const THDEVMODE* dm, LPCSTR file, LONG* formats, LONG* fonts, LONG* graphics);

// Where ReadCard stores what it reads: the next free index of each table and how many records the
// table has. An index never passes its limit: a card file that grew since it was counted fills
// its table and no further.
typedef struct _CardCursor {
  LONG format;       // format tables (PrnData::formatTables / formatCount)
  LONG proport;      // width tables (PrnData::proportTables / proportCount)
  LONG font;         // font records of the resolution block
  LONG fontLimit;    //   records allocated there
  LONG graphic;      // graphic entries of the resolution block
  LONG graphicLimit; //   entries allocated there
} CardCursor;

// Reads the card of `slot`. With a record, stores the card's description, formats, fonts (with
// their width tables) and graphics at the cursor's indices, which advance; without one only the
// font entries are counted. `fontEntries` receives the entries the card's fonts add to the font
// list (1 per font with UseVector, else its Y expansions). 1 on success or when the slot holds no
// card; 0 when no card path can be made, a card font is unreadable (its record stays), memory
// runs out or a table is full.
BOOL ReadCard(PrnData* prn, const THDEVMODE* dm, LPCSTR file, LONG slot, CardCursor* cursor, LONG* fontEntries);
