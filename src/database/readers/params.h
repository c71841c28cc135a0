// Parameter ids and their accessors.
//
// Every numeric or string property of a printer or of the user's settings has an id; the name of
// the id is its key in the printer database (and, for a device parameter, the name of the value
// saved in the printer's registry data):
//   1 to 46     escape sequences      [Escapes]      escape pool (GetEscape)
//   100 to 127  printed object values  (none)         names only (ParamName)
//   200 to 260  printer constants     [ConstParams]  datConstLong
//   300 to 365  device parameters     [Defaults]     datDefLong; current values: datDevLong
//   400 to 405  derived values        (computed)     datDevLong, datConstLong
//   500 to 505  printer strings       [ConstParams]  datConstString
//   600 to 654  feature limits        [QuorInfo]     datQuorLong
#pragma once

#include "database/readers/prndata.h"
#include "database/store/datstore.h"
#include "devmode/thdevmode.h"
#include "platform/platform.h"

// A row of a name table.
typedef struct _ParamEntry {
  LONG id;
  LPCSTR name;
} ParamEntry;

#define PARAM_END_ID (-1)       // id of the end row of ParamNames, StringNames and QuorNames
#define ESC_NAME_COUNT 46       // EscNames has exactly 46 rows and no end row
#define PARAM_UNKNOWN 32767     // an unknown device parameter reads as this
#define PARAM_UNKNOWN_NAME "<UNKNOWN>"

extern const ParamEntry EscNames[ESC_NAME_COUNT];
extern const ParamEntry ParamNames[];   // 161 rows and the end row
extern const ParamEntry StringNames[];  // 7 rows and the end row
extern const ParamEntry QuorNames[];    // 55 rows and the end row

// Ids named by the code.
enum ParamId : LONG {
  // printer constants
  P_MinWidth = 201,
  P_MaxWidth = 202,
  P_MinHeight = 203,
  P_MaxHeight = 204,
  P_MinBuffer = 224,
  P_NumFonts = 230,
  P_UseVector = 246,
  P_SubstLines = 247,
  P_NumZeros = 248,
  P_SpoolMode = 249,
  P_BiDir = 254,
  P_NumFontsCP = 258,
  P_NumFontsNoCP = 259,
  // device parameters
  P_PageWidth = 300,
  P_PageHeight = 301,
  P_HDPI = 302,
  P_VDPI = 303,
  P_Orientation = 304,
  P_Quantity = 305,
  P_Darkness = 308,
  P_Speed = 309,
  P_UnitMM = 324,
  P_MCSlotType1 = 325,
  P_MCSlotSize1 = 329,
  P_CPDefault = 339,
  P_CPSel0 = 340,
  P_TCSel0 = 356,
  // derived values
  P_PageNum = 400,
  P_FreeMem = 401,
  P_DefaultModule = 402,
  P_MemorySize = 403,
  P_UseOverlay = 404,
  P_Overlay = 405,
  // printer strings
  P_DarknessLimits = 500,
  P_SpeedLimits = 501,
  P_SpeedUnit = 502,
  P_MCXExp = 503,
  P_MCYExp = 504,
  P_DeviceName = 505,
  // feature limits
  P_MCFntMinPitch = 653,
  P_MCFntMaxPitch = 654,
};

// Names: "<UNKNOWN>" for an id not in the table.
LPCSTR ParamName(LONG id);
LPCSTR StringName(LONG id);
LPCSTR EscapeName(LONG id);

// Printer constants 200 to 260; 404 UseOverlay: 1 when a slot's type has SLOT_TYPE_OVERLAY.
// Null record or any other id: 0.
LONG datConstLong(const PrnData* prn, LONG id);
// Copies printer string 500 to 505 into `buffer` and returns its length; 0 and nothing copied
// for a null record or buffer, another id, or a string that does not fit with its terminator.
LONG datConstString(const PrnData* prn, LPSTR buffer, LONG size, LONG id);
// Default of device parameter 300 to 365; any other id (or no record): 32767.
LONG datDefLong(const PrnData* prn, LONG id);
// Feature limit 600 to 654; null record or any other id: 0.
LONG datQuorLong(const PrnData* prn, LONG id);

// Current value of a device parameter or derived value in the device mode. An unknown id reads
// as 32767. A value the record does not hold (no device mode, or a field beyond the record's
// dmSize + dmDriverExtra) reads as 0.
LONG datDevLong(const THDEVMODE* dm, LONG id);
// Stores a device parameter 300 to 365 (and its public field for 300 to 305). Other ids, and
// fields beyond the record's claimed size, are left alone.
void datSetDevLong(THDEVMODE* dm, LONG id, LONG value);

// First slot 0 to 3 whose type mask (record) / MCSlotTypeN (device mode) shares a bit with
// `mask`; -1 when none or no record.
LONG GetModule(const PrnData* prn, LONG mask);
LONG GetDefaultModule(const THDEVMODE* dm, LONG mask);
// The slot record, null outside 0 to 3 or without a record.
SlotInfo* GetSlotInfo(PrnData* prn, LONG slot);
const SlotInfo* GetSlotInfo(const PrnData* prn, LONG slot);

// Number list ("1,3,5..7"): sets all `capacity` values to `fill`, stores at most capacity - 1
// numbers and returns how many; -1 on a syntax error (the numbers stored so far stay).
LONG load_limits(LPCSTR text, LONG* values, LONG capacity, LONG fill);

// Longest label in tenths of a millimetre for the printer and the device mode's slot settings;
// 1000 without a record or device mode.
LONG datMaxHeight(const PrnData* prn, const THDEVMODE* dm);

#define DU_DOTS_TO_TENTHS 1  // dots to tenths of a millimetre
#define DU_TENTHS_TO_DOTS 2  // tenths of a millimetre to dots
// Converts a length with the device mode's vertical resolution (VDPI), rounding by half the
// resolution. 0 when the resolution is 0 or the direction is not one of the two above.
DWORD DUConvert(const THDEVMODE* dm, DWORD value, LONG direction);

// Expansion list from a number list: at most 13 factors, 255 in every remaining position of the
// 15. 1, or 0 (list untouched) when the text is not a valid number list.
BOOL GetExpansions(BYTE* list, LPCSTR text);
// GetExpansions of the key's value (at most 127 characters); 0 when the key is missing.
BOOL ReadDATExpansions(LPCSTR section, BYTE* list, LPCSTR key, DatSource src);
// Character set bitmap (CHARSET_BITMAP_SIZE bytes) from a number list of codes; codes 10 and 13
// are always allowed, codes outside 0 to 255 are ignored.
void FillFormatTable(BYTE* bitmap, LPCSTR text);
