// The option item list: the fixed arrays in which the document sheet builds its option tree for
// the common property sheet, the items found again by their id, values moved between the items
// and the dialog data block, the dimension items shown in centimetres or inches, and the
// dimension items kept within their limits.
//
// Dimension values are kept in tenths of a millimetre. The metric display unit (1) shows the same
// number as "cm/100"; the inch unit (0) shows hundredths of an inch as "inch/100". The limits of
// the dimension items always come from the printer: width MinWidth to MaxWidth, height MinHeight
// to the longest label of the working device mode, gap 30 to 160.
#pragma once

#include "platform/compstui.h"
#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

// Capacities of the four arrays. The parameters grow by the entries of the printer's speed,
// darkness and stock lists, with room for IL_STOCK_ROOM stocks added while the sheet is open.
#define IL_PARAM_CAPACITY 150
#define IL_STOCK_ROOM 100
#define IL_TYPE_CAPACITY 100
#define IL_ITEM_CAPACITY 100
#define IL_STRING_CAPACITY 100
#define IL_STRING_CHARS 32  // a 64-byte wide string slot

// Item ids (OPTITEM DMPubID), all above DMPUB_USER.
#define IL_ID_UNIT 101
#define IL_ID_WIDTH 104
#define IL_ID_HEIGHT 105
#define IL_ID_GAP 108
#define IL_ID_MEMORY 110
#define IL_ID_ADVANCED 111
#define IL_ID_BARCODES 112
#define IL_ID_HELP 113
#define IL_ID_STOCKS 114
#define IL_ID_STOCK 115
#define IL_ID_SPEED 117
#define IL_ID_DARKNESS 118
#define IL_ID_ORIENTATION 119
#define IL_ID_COPIES 120
#define IL_ID_CODEPAGE 121

#define IL_UNIT_INCH 0
#define IL_UNIT_METRIC 1

// Strings and icons of the list.
#define IDS_IL_CM 153
#define IDS_IL_INCH 154
#define IDS_IL_CM100 155
#define IDS_IL_INCH100 156
#define IL_UNIT_ICON 105
#define IL_NOT_USED_TEXT u"<not used>"
#define IL_LIMITS_SLOTS 256     // a number list read into 256 slots: at most 255 values
#define IL_LIMITS_END (-30000)  // fills the slots after the last value
#define IL_GAP_MIN 30           // gap length limits, tenths of a millimetre
#define IL_GAP_MAX 160

// Printer constants and strings the list reads.
#define IL_CONST_HWROTPAGE 215

typedef WCHAR ILString[IL_STRING_CHARS];

typedef struct _ItemList {
  OPTPARAM* params;
  OPTTYPE* types;
  OPTITEM* items;
  ILString* strings;
  LONG paramCapacity, typeCapacity, itemCapacity, stringCapacity;
  LONG paramCount, typeCount, itemCount, stringCount;
  PrnData* record;
  THDEVMODE* dm;
  DlgData* dialogData;
  LONG level;
  LONG unit;            // display unit of the dimension items: 1 metric, 0 inch
  LPWSTR postfix[2];    // "inch/100" and "cm/100", by unit, once the unit item is built
  // Per dimension (width, height, gap): the tenths of a millimetre it was last set from and the
  // number then shown, so that a value shown in inches and left alone reads back as it was.
  LONG exactTenths[3];
  LONG exactShown[3];
  BOOL exactKnown[3];
} ItemList;

// An entry of a list box: its icon and its name.
typedef struct _ILEntry {
  ULONG_PTR icon;
  LPCWSTR name;
} ILEntry;

// ---- Units ----
// Tenths of a millimetre as shown in `unit`, rounded.
LONG SetItemUnit(LONG value, LONG unit);
// A shown number in `unit` as tenths of a millimetre, rounded.
LONG GetItemUnit(LONG value, LONG unit);

// ---- Building ----
// 1, or 0 with nothing left allocated. The record, device mode and dialog data are kept.
BOOL IL_Init(ItemList* list, PrnData* record, THDEVMODE* dm, DlgData* dialogData);
// Frees the arrays; 0 for null.
BOOL IL_Destroy(ItemList* list);
// A copy of `text` in the next string slot (cut to fit); null when the slots are full.
LPWSTR IL_AddString(ItemList* list, LPCWSTR text);
POPTITEM IL_AddItem(ItemList* list, POPTTYPE type, LPCWSTR name, BOOL callback, LONG sel, ULONG_PTR userData, BYTE id,
                    DWORD helpIndex);
POPTITEM IL_AddItemHeader(ItemList* list, LPCWSTR name, LONG sel, DWORD helpIndex);
POPTITEM IL_AddItemNum(ItemList* list, POPTTYPE type, LONG* field, LPCWSTR name, BYTE id, DWORD helpIndex);
POPTITEM IL_AddItemUnit(ItemList* list, LONG* field, LPCWSTR name, DWORD helpIndex);
POPTTYPE IL_AddRadio2(ItemList* list, LPCWSTR name0, LPCWSTR name1, ULONG_PTR icon0, ULONG_PTR icon1);
POPTTYPE IL_AddMinMax(ItemList* list, LPCWSTR postfix, LONG minimum, LONG maximum, ULONG_PTR icon);
POPTTYPE IL_AddButton(ItemList* list, _CPSUICALLBACK callback, ULONG_PTR icon);
// count visible entries, then hidden "<not used>" ones up to total. Null when the parameters, the
// types (one slot is always kept free) or, with copyStrings, the string slots would overflow.
POPTTYPE IL_AddListBox(ItemList* list, BOOL noSmallIcons, const ILEntry* entries, LONG count, LONG total,
                       BOOL copyStrings);
BOOL IL_IncLevel(ItemList* list);
// 0 (level left at 0) when already at the top.
BOOL IL_DecLevel(ItemList* list);

// ---- Finding ----
POPTITEM IL_FindItem(ItemList* list, LONG id);
POPTTYPE IL_FindType(ItemList* list, LONG id);
POPTPARAM IL_FindParam(ItemList* list, LONG id);

// ---- Values ----
// Shows the values in the unit the unit item selects; once, after the tree is built.
BOOL IL_SetData(ItemList* list);
// Writes each item's value back to its dialog field (dimensions in tenths of a millimetre, the
// orientation as its value).
BOOL IL_GetData(ItemList* list);
// After the sheet restored the items: the unit of the restored unit item, values left as they are.
BOOL IL_Undo(ItemList* list);
// The reaction to a changed selection; the sheet's action code.
LONG IL_SelChanged(ItemList* list, POPTITEM item, LONG oldSel);
// Sets or clears the stop mark; 1 only when the mark changed.
BOOL IL_MarkConstraint(ItemList* list, LONG id, BOOL on);
// 1 when the dimensions were within their limits; every dimension is within them afterwards,
// corrected ones marked. *changed is set when a value or a mark changed.
BOOL IL_CheckConstraint(ItemList* list, BOOL* changed);
// The dimensions, darkness and speed of the stock chosen in item 115. 2 (rebuild the items).
LONG IL_ChangeForm(ItemList* list);

// A dimension item's value in tenths of a millimetre: the tenths it was set from while it shows
// the same number, else its number in the list's unit held to the printer's maximum.
LONG IL_ItemTenths(const ItemList* list, const OPTITEM* item);

// ---- Item updates (0 without effect for a missing item) ----
BOOL ChangeUnit(ItemList* list, BOOL convert);
BOOL ChangeItemUnit(ItemList* list, LONG id, LONG oldUnit, LONG newUnit);
BOOL ChangePostfix(ItemList* list, LONG id, LONG unit);
BOOL ChangeDimension(ItemList* list, LONG id, LONG value, LONG unit, BOOL enabled);
BOOL ChangeLimitFromDM(ItemList* list, LONG id, LONG param, LONG limitsId, BOOL enabled);
BOOL ChangeProperty(ItemList* list, LONG id, LONG sel, BOOL enabled);
// Selects the entry of list item `id` whose value in printer string `limitsId` is `value`; 0 and
// the list untouched when no entry has it.
BOOL ChangeLimitToValue(ItemList* list, LONG id, LONG limitsId, LONG value, BOOL enabled);

// ---- Limits and orientation ----
// The printer's number list `limitsId` in IL_LIMITS_SLOTS slots; the number of values (0 for an
// empty or malformed list).
LONG IL_LoadLimits(const PrnData* record, LONG limitsId, LONG* values);
// The dimension limits of item `id` in tenths of a millimetre, from the printer; 0 for another id.
BOOL IL_DimensionLimits(const ItemList* list, LONG id, LONG* minimum, LONG* maximum);
// The orientation list shows one entry per bit of HWRotPage: entry n stands for the n-th set bit.
// The entry of an orientation value (0 when the list lacks it), and the value of an entry.
LONG OrientationToPosition(LONG mask, LONG orientation);
LONG PositionToOrientation(LONG mask, LONG position);
