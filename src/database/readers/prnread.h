// Reading the printer data record from the printer database in two stages, and its release.
//
//   PrnData* prn = (PrnData*)GlobalAlloc(GPTR, sizeof(PrnData));   // zero-filled
//   if (datReadPrnData(prn, file, dm, 0, -1, -1, 0, -1) &&          // constants, slots, papers
//       datCompletePrnData(prn, file, dm, TRUE)) { ... state 170 ... }
//   datDestroyPrnData(prn);                                          // frees every block
//   GlobalFree(prn);
//
// `file` is the printer's database file name (a Windows path); GetMemDAT chooses the compiled
// database when its base name names a model. A record is either complete (state 170) or
// released (state 85, no blocks): a failing stage releases what it built.
#pragma once

#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

// First stage: version, name, code pages, constants, defaults and limits, slots, install defines
// and papers. The device mode and flags play no part. useVector, substLines and spoolMode
// override the database when not negative, numZeros when at least 1 (and the database's is at
// least 1). 1 and state 170 on success; 0 and state 85 for a database older than version 8 (the
// slots and install defines are still applied, the papers not read). A record still holding
// blocks is released first.
BOOL datReadPrnData(PrnData* prn, LPCSTR file, const THDEVMODE* dm, DWORD flags, LONG useVector, LONG substLines,
                    LONG numZeros, LONG spoolMode);

// Second stage: character maps, width tables, format tables, date and time pictures, and the
// resolution block with the memory cards the device mode names. Without loadTables the counts
// are computed and nothing is allocated. 1 and state 170; 0 with the record released.
BOOL datCompletePrnData(PrnData* prn, LPCSTR file, const THDEVMODE* dm, BOOL loadTables);

// Frees every block of the record (tables, pictures, forms, resolution lists) and sets state 85.
// 1; 0 for a null record. Releasing twice is harmless. The record's `extra` block is its owner's.
BOOL datDestroyPrnData(PrnData* prn);

// A copy of the record `from` into `to` with blocks of its own (every table, picture, paper,
// font, barcode and card entry), so that either can be changed or released without the other.
// `to` must hold no blocks; its `extra` is left null. 1; 0 when out of memory, with `to` released.
BOOL datCopyPrnData(PrnData* to, const PrnData* from);

// [QuorInfo] limits, [ConstParams] strings 500 to 505 and constants 200 to 260, [Defaults] 300 to
// 365. The resolution key and the flags play no part. 1.
BOOL ReadResConstData(ResolutionData* res, LPCSTR resKey, DatSource src, DWORD flags);

// [section] NumPictures (signed 16-bit; negative counts as 0) pictures "Picture0", ... 1; 0 when
// out of memory.
BOOL ReadPictures(PictureList* list, LPCSTR section, DatSource src);

// [section] "MCSlot" + (index + 1): name, size in kilobytes (stored in bytes), type mask, second
// value (both signed 16-bit), two strings. 1; 0 for a null record or an index outside 0 to 3.
BOOL ReadSlot(LONG index, SlotInfo* slot, LPCSTR section, DatSource src);
