// The option item list of the document sheet.
#include "sheets/itemlist.h"

#include <algorithm>
#include <cstring>

#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/text.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"

namespace {

constexpr double kTenthsToInch = 0.3937007874015748;  // 1 / 2.54
// Hundredths of an inch to tenths of a millimetre: 100 becomes 254.
constexpr double kInchToTenths = 2.54;
constexpr ULONG_PTR kNoIcon = 64009;
constexpr int kUnitTextChars = IL_STRING_CHARS;

// Writable because option parameters take a non-const text pointer; every hidden list entry points
// at this one text.
WCHAR kNotUsed[] = IL_NOT_USED_TEXT;

bool IsDimension(LONG id) { return id == IL_ID_WIDTH || id == IL_ID_HEIGHT || id == IL_ID_GAP; }
// Index into the exact* arrays: width 0, height 1, and any other id 2, so callers test IsDimension
// first when the id may be something else.
int DimensionSlot(LONG id) { return id == IL_ID_WIDTH ? 0 : id == IL_ID_HEIGHT ? 1 : 2; }

// Shows `tenths` in the list's `unit` and remembers them exactly.
void ShowTenths(ItemList* list, POPTITEM item, LONG tenths, LONG unit) {
  // Records the tenths and the number they produced, so IL_ItemTenths returns these tenths
  // unchanged for as long as the item shows that number.
  item->Sel = SetItemUnit(tenths, unit);
  const int slot = DimensionSlot(item->DMPubID);
  list->exactTenths[slot] = tenths;
  list->exactShown[slot] = item->Sel;
  list->exactKnown[slot] = TRUE;
}

// The range parameter of an up-down item: its type's second parameter.
POPTPARAM RangeOf(POPTITEM item) {
  // Null for an item without a type or with fewer than two parameters, so callers can skip
  // anything that is not an up-down item.
  if (item == nullptr || item->pOptType == nullptr || item->pOptType->Count < 2) return nullptr;
  return &item->pOptType->pOptParam[1];
}

void Flag(POPTITEM item, DWORD flag, bool on) {
  if (on) item->Flags |= flag;
  else item->Flags &= ~flag;
}

POPTTYPE NewType(ItemList* list, BYTE kind, LONG paramCount) {
  // Refuses before taking any slot, so a failed call leaves every count as it was; the type's
  // parameters are the next paramCount consecutive slots, each zeroed.
  if (list->typeCount >= list->typeCapacity || list->paramCount + paramCount > list->paramCapacity) return nullptr;
  POPTTYPE type = &list->types[list->typeCount++];
  std::memset(type, 0, sizeof *type);
  type->cbSize = sizeof(OPTTYPE);
  type->Type = kind;
  type->Count = static_cast<WORD>(paramCount);
  type->pOptParam = &list->params[list->paramCount];
  for (LONG i = 0; i < paramCount; ++i) {
    OPTPARAM& p = list->params[list->paramCount++];
    std::memset(&p, 0, sizeof p);
    p.cbSize = sizeof(OPTPARAM);
  }
  return type;
}

// Corrects one dimension against its limits (the low one only when `low` is set) and sets its
// mark by whether it had to be corrected.
void Correct(ItemList* list, POPTITEM item, const LONG* low, LONG high, BOOL* changed) {
  if (item == nullptr) return;
  // The high limit is tested first, and the low one only when the value is not above it; a value
  // found within its limits clears an earlier mark.
  LONG value = item->Sel;
  if (value > high) value = high;
  else if (low != nullptr && value < *low) value = *low;
  const bool corrected = value != item->Sel;
  if (corrected) {
    item->Sel = value;
    item->Flags |= OPTIF_CHANGED;
    *changed = TRUE;
  }
  // Setting or clearing the mark also counts as a change.
  if (IL_MarkConstraint(list, item->DMPubID, corrected)) *changed = TRUE;
}

}  // namespace

LONG SetItemUnit(LONG value, LONG unit) {
  if (unit != IL_UNIT_INCH) return value;
  // Rounded half up: 254 tenths, one inch, gives 254 × 0.3937 + 0.5, which is 100; 255 also gives
  // 100, which is why exact tenths are remembered per dimension.
  return static_cast<LONG>(value * kTenthsToInch + 0.5);
}

LONG GetItemUnit(LONG value, LONG unit) {
  if (unit != IL_UNIT_INCH) return value;
  // 100 hundredths of an inch give 254; 411 give 1043.94 + 0.5, which is 1044.
  return static_cast<LONG>(value * kInchToTenths + 0.5);
}

BOOL IL_Init(ItemList* list, PrnData* record, THDEVMODE* dm, DlgData* dialogData) {
  if (list == nullptr) return FALSE;
  // Zeroing first leaves all four pointers null, so IL_Destroy after a failed allocation frees
  // only the blocks that were obtained.
  std::memset(list, 0, sizeof *list);
  // The list boxes take one parameter per entry: the printer's speeds, darknesses and stocks.
  LONG values[IL_LIMITS_SLOTS];
  // Both calls read into the same scratch array; only their counts are used, to size the parameter
  // array.
  LONG entries = IL_LoadLimits(record, P_SpeedLimits, values) + IL_LoadLimits(record, P_DarknessLimits, values);
  // A negative paper count adds nothing for the papers, but the one extra entry and IL_STOCK_ROOM
  // are still added.
  if (dialogData != nullptr) entries += std::max<LONG>(dialogData->papers.paperCount, 0) + 1 + IL_STOCK_ROOM;
  list->paramCapacity = IL_PARAM_CAPACITY + entries;
  list->typeCapacity = IL_TYPE_CAPACITY;
  list->itemCapacity = IL_ITEM_CAPACITY;
  list->stringCapacity = IL_STRING_CAPACITY;
  // LPTR memory comes back zeroed.
  list->params = static_cast<OPTPARAM*>(LocalAlloc(LPTR, sizeof(OPTPARAM) * static_cast<size_t>(list->paramCapacity)));
  list->types = static_cast<OPTTYPE*>(LocalAlloc(LPTR, sizeof(OPTTYPE) * IL_TYPE_CAPACITY));
  list->items = static_cast<OPTITEM*>(LocalAlloc(LPTR, sizeof(OPTITEM) * IL_ITEM_CAPACITY));
  list->strings = static_cast<ILString*>(LocalAlloc(LPTR, sizeof(ILString) * IL_STRING_CAPACITY));
  if (list->params == nullptr || list->types == nullptr || list->items == nullptr || list->strings == nullptr) {
    IL_Destroy(list);
    return FALSE;
  }
  list->record = record;
  list->dm = dm;
  list->dialogData = dialogData;
  return TRUE;
}

BOOL IL_Destroy(ItemList* list) {
  if (list == nullptr) return FALSE;
  for (void* block : {static_cast<void*>(list->params), static_cast<void*>(list->types),
                      static_cast<void*>(list->items), static_cast<void*>(list->strings)})
    if (block != nullptr) LocalFree(block);
  list->params = nullptr;
  list->types = nullptr;
  list->items = nullptr;
  list->strings = nullptr;
  list->paramCount = list->typeCount = list->itemCount = list->stringCount = 0;
  // The postfixes point into the freed string array, so they are cleared with it.
  list->postfix[0] = list->postfix[1] = nullptr;
  list->record = nullptr;
  return TRUE;
}

LPWSTR IL_AddString(ItemList* list, LPCWSTR text) {
  if (list == nullptr || list->strings == nullptr || list->stringCount >= list->stringCapacity) return nullptr;
  LPWSTR slot = list->strings[list->stringCount++];
  // A null text is stored as an empty string.
  CopyStringW(slot, text != nullptr ? text : u"", IL_STRING_CHARS);
  return slot;
}

POPTITEM IL_AddItem(ItemList* list, POPTTYPE type, LPCWSTR name, BOOL callback, LONG sel, ULONG_PTR userData, BYTE id,
                    DWORD helpIndex) {
  if (list == nullptr || list->items == nullptr || list->itemCount >= list->itemCapacity) return nullptr;
  POPTITEM item = &list->items[list->itemCount++];
  std::memset(item, 0, sizeof *item);
  item->cbSize = sizeof(OPTITEM);
  // The item takes the current nesting depth, which IL_AddItemHeader and IL_DecLevel move.
  item->Level = static_cast<BYTE>(list->level);
  item->DlgPageIdx = 0;
  item->Flags = callback ? OPTIF_CALLBACK : 0;
  item->UserData = userData;
  // The name pointer is kept, not copied, so any name passed in must stay valid as long as the
  // list is used.
  item->pName = const_cast<LPWSTR>(name);
  item->Sel = sel;
  item->pExtChkBox = nullptr;
  item->pOptType = type;
  item->HelpIndex = helpIndex;
  item->DMPubID = id;
  return item;
}

POPTITEM IL_AddItemHeader(ItemList* list, LPCWSTR name, LONG sel, DWORD helpIndex) {
  POPTITEM item = IL_AddItem(list, nullptr, name, FALSE, sel, 0, 0, helpIndex);
  // Items added after a header sit one level deeper until IL_DecLevel.
  if (item != nullptr) IL_IncLevel(list);
  return item;
}

POPTITEM IL_AddItemNum(ItemList* list, POPTTYPE type, LONG* field, LPCWSTR name, BYTE id, DWORD helpIndex) {
  if (field == nullptr) return nullptr;
  // The field's address travels in UserData, and IL_GetData writes the item's value back through
  // it; the first selection is the field's current value.
  return IL_AddItem(list, type, name, TRUE, *field, reinterpret_cast<ULONG_PTR>(field), id, helpIndex);
}

POPTITEM IL_AddItemUnit(ItemList* list, LONG* field, LPCWSTR name, DWORD helpIndex) {
  if (list == nullptr || field == nullptr) return nullptr;
  WCHAR text[kUnitTextChars];
  UILOADSTRINGW(hModule, IDS_IL_INCH, text, kUnitTextChars);
  LPWSTR inch = IL_AddString(list, text);
  UILOADSTRINGW(hModule, IDS_IL_CM, text, kUnitTextChars);
  LPWSTR cm = IL_AddString(list, text);
  UILOADSTRINGW(hModule, IDS_IL_INCH100, text, kUnitTextChars);
  // Both postfixes are kept so that ChangePostfix can swap them when the unit changes.
  list->postfix[IL_UNIT_INCH] = IL_AddString(list, text);
  UILOADSTRINGW(hModule, IDS_IL_CM100, text, kUnitTextChars);
  list->postfix[IL_UNIT_METRIC] = IL_AddString(list, text);
  if (inch == nullptr || cm == nullptr) return nullptr;
  POPTTYPE type = IL_AddRadio2(list, inch, cm, IL_UNIT_ICON, IL_UNIT_ICON);
  if (type == nullptr) return nullptr;
  // The metric unit shows tenths of a millimetre as the same number, so dimension items built from
  // dialog fields display correctly until IL_SetData converts them to the unit the item selects.
  list->unit = IL_UNIT_METRIC;
  return IL_AddItemNum(list, type, field, name, IL_ID_UNIT, helpIndex);
}

POPTTYPE IL_AddRadio2(ItemList* list, LPCWSTR name0, LPCWSTR name1, ULONG_PTR icon0, ULONG_PTR icon1) {
  if (list == nullptr) return nullptr;
  POPTTYPE type = NewType(list, TVOT_2STATES, 2);
  if (type == nullptr) return nullptr;
  type->pOptParam[0].pData = const_cast<LPWSTR>(name0);
  type->pOptParam[0].IconID = icon0;
  type->pOptParam[1].pData = const_cast<LPWSTR>(name1);
  type->pOptParam[1].IconID = icon1;
  // The second state carries lParam 1; the first keeps the 0 left by NewType's zeroing.
  type->pOptParam[1].lParam = 1;
  return type;
}

POPTTYPE IL_AddMinMax(ItemList* list, LPCWSTR postfix, LONG minimum, LONG maximum, ULONG_PTR icon) {
  if (list == nullptr) return nullptr;
  POPTTYPE type = NewType(list, TVOT_UDARROW, 2);
  if (type == nullptr) return nullptr;
  type->pOptParam[0].pData = const_cast<LPWSTR>(postfix);
  type->pOptParam[0].IconID = icon;
  // The range lives in the second parameter, minimum in IconID and maximum in lParam, where
  // RangeOf, ChangeItemUnit and IL_CheckConstraint read and rewrite it.
  type->pOptParam[1].IconID = static_cast<ULONG_PTR>(minimum);
  type->pOptParam[1].lParam = maximum;
  return type;
}

POPTTYPE IL_AddButton(ItemList* list, _CPSUICALLBACK callback, ULONG_PTR icon) {
  if (list == nullptr) return nullptr;
  POPTTYPE type = NewType(list, TVOT_PUSHBUTTON, 1);
  if (type == nullptr) return nullptr;
  type->pOptParam[0].Style = PUSHBUTTON_TYPE_CALLBACK;
  // The push button's callback travels in pData.
  type->pOptParam[0].pData = reinterpret_cast<LPWSTR>(callback);
  type->pOptParam[0].IconID = icon;
  return type;
}

POPTTYPE IL_AddListBox(ItemList* list, BOOL noSmallIcons, const ILEntry* entries, LONG count, LONG total,
                       BOOL copyStrings) {
  if (list == nullptr || count < 0 || (count > 0 && entries == nullptr)) return nullptr;
  // With count 3 and total 5, five parameters are taken and the last two are hidden.
  const LONG n = std::max(count, total);
  if (list->paramCount + n > list->paramCapacity || list->typeCount + 1 >= list->typeCapacity) return nullptr;
  // The string room is checked up front so that no copy comes back null partway through the
  // entries.
  if (copyStrings && list->stringCount + count > list->stringCapacity) return nullptr;
  POPTTYPE type = NewType(list, TVOT_LISTBOX, n);
  if (type == nullptr) return nullptr;
  type->Style = noSmallIcons ? OTS_LBCB_NO_ICON16_IN_ITEM : 0;
  // Hidden entries borrow the first visible entry's icon, or kNoIcon when there are no visible
  // entries.
  const ULONG_PTR hiddenIcon = count > 0 ? entries[0].icon : kNoIcon;
  for (LONG i = 0; i < n; ++i) {
    OPTPARAM& p = type->pOptParam[i];
    if (i < count) {
      p.pData = copyStrings ? IL_AddString(list, entries[i].name) : const_cast<LPWSTR>(entries[i].name);
      p.IconID = entries[i].icon;
    } else {
      p.Flags = OPTPF_HIDE;
      p.pData = kNotUsed;
      p.IconID = hiddenIcon;
    }
  }
  return type;
}

BOOL IL_IncLevel(ItemList* list) {
  if (list == nullptr) return FALSE;
  ++list->level;
  return TRUE;
}

BOOL IL_DecLevel(ItemList* list) {
  if (list == nullptr || list->level <= 0) return FALSE;
  --list->level;
  return TRUE;
}

POPTITEM IL_FindItem(ItemList* list, LONG id) {
  if (list == nullptr || list->items == nullptr) return nullptr;
  for (LONG i = 0; i < list->itemCount; ++i)
    if (list->items[i].DMPubID == id && list->items[i].pOptType != nullptr) return &list->items[i];
  return nullptr;
}

POPTTYPE IL_FindType(ItemList* list, LONG id) {
  POPTITEM item = IL_FindItem(list, id);
  return item != nullptr ? item->pOptType : nullptr;
}

POPTPARAM IL_FindParam(ItemList* list, LONG id) {
  POPTTYPE type = IL_FindType(list, id);
  return type != nullptr ? type->pOptParam : nullptr;
}

LONG IL_LoadLimits(const PrnData* record, LONG limitsId, LONG* values) {
  CHAR text[STR_SIZE] = {};
  datConstString(record, text, sizeof text, limitsId);
  const LONG count = load_limits(text, values, IL_LIMITS_SLOTS, IL_LIMITS_END);
  // A negative count from load_limits reads as no values.
  return std::max<LONG>(count, 0);
}

BOOL IL_DimensionLimits(const ItemList* list, LONG id, LONG* minimum, LONG* maximum) {
  if (list == nullptr || minimum == nullptr || maximum == nullptr) return FALSE;
  switch (id) {
    case IL_ID_WIDTH:
      *minimum = datConstLong(list->record, P_MinWidth);
      *maximum = datConstLong(list->record, P_MaxWidth);
      return TRUE;
    case IL_ID_HEIGHT: {
      // The longest label depends on the cards of the working device mode.
      const THDEVMODE* dm = list->dialogData != nullptr ? &list->dialogData->dm : list->dm;
      *minimum = datConstLong(list->record, P_MinHeight);
      *maximum = datMaxHeight(list->record, dm);
      return TRUE;
    }
    case IL_ID_GAP:
      *minimum = IL_GAP_MIN;
      *maximum = IL_GAP_MAX;
      return TRUE;
  }
  return FALSE;
}

LONG OrientationToPosition(LONG mask, LONG orientation) {
  // Only bits 0 to 3 count: with mask 0b1011, orientation 3 gives position 2 because bits 0 and 1
  // come before it, and orientation 2 gives 0 because its bit is clear.
  if (orientation < 0 || orientation > 3 || !(mask & (1 << orientation))) return 0;
  LONG position = 0;
  for (LONG bit = 0; bit < orientation; ++bit)
    if (mask & (1 << bit)) ++position;
  return position;
}

LONG PositionToOrientation(LONG mask, LONG position) {
  // The inverse: mask 0b1011 and position 2 give 3; a position past the last set bit gives 0.
  for (LONG bit = 0, seen = 0; bit < 4; ++bit)
    if (mask & (1 << bit)) {
      if (seen == position) return bit;
      ++seen;
    }
  return 0;
}

BOOL IL_SetData(ItemList* list) { return ChangeUnit(list, TRUE); }

BOOL IL_GetData(ItemList* list) {
  if (list == nullptr || list->items == nullptr) return FALSE;
  for (LONG i = 0; i < list->itemCount; ++i) {
    const OPTITEM& item = list->items[i];
    auto* field = reinterpret_cast<LONG*>(item.UserData);
    // Only items built with a field, as IL_AddItemNum builds them, are written back.
    if (field == nullptr || item.pOptType == nullptr) continue;
    switch (item.DMPubID) {
      case IL_ID_WIDTH:
      case IL_ID_HEIGHT:
      case IL_ID_GAP:
        *field = IL_ItemTenths(list, &item);
        break;
      case IL_ID_ORIENTATION:
        *field = PositionToOrientation(datConstLong(list->record, IL_CONST_HWROTPAGE), item.Sel);
        break;
      default:
        // The unit, the stock and the lists hold their selection as it is.
        if (item.DMPubID == IL_ID_UNIT || item.DMPubID == IL_ID_UNIT + 1 ||
            (item.DMPubID >= IL_ID_STOCK && item.DMPubID <= IL_ID_COPIES))
          *field = item.Sel;
        break;
    }
  }
  return TRUE;
}

BOOL IL_Undo(ItemList* list) { return ChangeUnit(list, FALSE); }

LONG IL_ItemTenths(const ItemList* list, const OPTITEM* item) {
  if (list == nullptr || item == nullptr) return 0;
  const int slot = DimensionSlot(item->DMPubID);
  if (IsDimension(item->DMPubID) && list->exactKnown[slot] && list->exactShown[slot] == item->Sel)
    return list->exactTenths[slot];
  // Otherwise the shown number is read in the list's current unit.
  LONG tenths = GetItemUnit(item->Sel, list->unit);
  // The largest number of inches the range offers may round above the printer's maximum.
  LONG minimum = 0, maximum = 0;
  if (list->unit == IL_UNIT_INCH && IL_DimensionLimits(list, item->DMPubID, &minimum, &maximum) &&
      item->Sel <= SetItemUnit(maximum, IL_UNIT_INCH))
    tenths = std::min(tenths, maximum);
  return tenths;
}

LONG IL_SelChanged(ItemList* list, POPTITEM item, LONG oldSel) {
  if (list == nullptr || item == nullptr) return CPSUICB_ACTION_NONE;
  switch (item->DMPubID) {
    case IL_ID_UNIT:
      // Converts every dimension from the old unit into the one now selected.
      ChangeUnit(list, TRUE);
      return CPSUICB_ACTION_OPTIF_CHANGED;
    case IL_ID_WIDTH:
    case IL_ID_HEIGHT:
    case IL_ID_GAP: {
      BOOL changed = FALSE;
      IL_CheckConstraint(list, &changed);
      return changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
    }
    case IL_ID_STOCK:
      return IL_ChangeForm(list);
  }
  return CPSUICB_ACTION_NONE;
}

BOOL IL_MarkConstraint(ItemList* list, LONG id, BOOL on) {
  POPTITEM item = IL_FindItem(list, id);
  if (item == nullptr) return FALSE;
  const bool was = (item->Flags & OPTIF_OVERLAY_STOP_ICON) != 0;
  // OPTIF_CHANGED is set even when the mark stays as it was; the result is TRUE only when the mark
  // flips.
  Flag(item, OPTIF_OVERLAY_STOP_ICON, on);
  item->Flags |= OPTIF_CHANGED;
  return was != (on != FALSE);
}

BOOL IL_CheckConstraint(ItemList* list, BOOL* changed) {
  BOOL ignored = FALSE;
  // A null changed pointer is allowed; the flag then goes to a local.
  if (changed == nullptr) changed = &ignored;
  *changed = FALSE;
  POPTITEM width = IL_FindItem(list, IL_ID_WIDTH);
  POPTITEM height = IL_FindItem(list, IL_ID_HEIGHT);
  POPTITEM gap = IL_FindItem(list, IL_ID_GAP);
  POPTPARAM widthRange = RangeOf(width), heightRange = RangeOf(height), gapRange = RangeOf(gap);
  if (widthRange == nullptr || heightRange == nullptr) return TRUE;
  // Both sides in the display unit: the conversion to tenths keeps the order.
  const LONG widthMax = static_cast<LONG>(widthRange->lParam);
  const LONG heightMax = static_cast<LONG>(heightRange->lParam);
  // The result is judged before anything is corrected.
  BOOL within = width->Sel <= widthMax && height->Sel <= heightMax;
  LONG gapLow = 0, gapHigh = 0;
  if (gapRange != nullptr) {
    gapLow = static_cast<LONG>(gapRange->IconID);
    gapHigh = static_cast<LONG>(gapRange->lParam);
    within = within && gap->Sel >= gapLow && gap->Sel <= gapHigh;
  }
  // Width and height are held only to their maxima, the gap to both of its limits; a width of 500
  // with a maximum of 400 makes the result FALSE, sets 400 and marks the width.
  Correct(list, width, nullptr, widthMax, changed);
  Correct(list, height, nullptr, heightMax, changed);
  if (gapRange != nullptr) Correct(list, gap, &gapLow, gapHigh, changed);
  return within;
}

LONG IL_ChangeForm(ItemList* list) {
  if (list == nullptr || list->record == nullptr || list->dm == nullptr) return 0;
  POPTITEM stock = IL_FindItem(list, IL_ID_STOCK);
  if (stock == nullptr) return 0;
  const FormTable& forms = list->record->forms;
  const bool darkness = (forms.paperProps & FORM_PROP_DARKNESS) != 0;
  const bool speed = (forms.paperProps & FORM_PROP_SPEED) != 0;
  // Entry 0 takes the device mode's page size, editable, and its darkness and speed; every other
  // stock sets its own dimensions with the dimension items disabled.
  if (stock->Sel == 0) {
    ChangeDimension(list, IL_ID_WIDTH, datDevLong(list->dm, P_PageWidth), list->unit, TRUE);
    ChangeDimension(list, IL_ID_HEIGHT, datDevLong(list->dm, P_PageHeight), list->unit, TRUE);
    // A mark a stock left goes with it.
    IL_MarkConstraint(list, IL_ID_WIDTH, FALSE);
    IL_MarkConstraint(list, IL_ID_HEIGHT, FALSE);
    if (darkness) ChangeLimitFromDM(list, IL_ID_DARKNESS, P_Darkness, P_DarknessLimits, TRUE);
    if (speed) ChangeLimitFromDM(list, IL_ID_SPEED, P_Speed, P_SpeedLimits, TRUE);
  } else {
    FormTable* papers = list->dialogData != nullptr ? &list->dialogData->papers : &list->record->forms;
    const PaperInfo* paper = FormData(papers, reinterpret_cast<const DEVMODEW*>(list->dm), stock->Sel);
    // A stock outside the printer's limits is held to them, as a job on it would be, and marked.
    const auto dimension = [&](LONG id, LONG value) {
      LONG low = 0, high = 0;
      // A paper wider than the maximum width is shown at that maximum and marked; a paper within
      // its limits clears the mark.
      const LONG held = IL_DimensionLimits(list, id, &low, &high) ? std::max(low, std::min(value, high)) : value;
      ChangeDimension(list, id, held, list->unit, FALSE);
      IL_MarkConstraint(list, id, held != value);
    };
    dimension(IL_ID_WIDTH, paper->width);
    dimension(IL_ID_HEIGHT, paper->height);
    // A paper carries darkness and speed as values of the printer's lists.
    if (darkness)
      ChangeLimitToValue(list, IL_ID_DARKNESS, P_DarknessLimits, paper->darkness,
                         !(forms.paperLocks & FORM_LOCK_DARKNESS));
    if (speed)
      ChangeLimitToValue(list, IL_ID_SPEED, P_SpeedLimits, paper->speed, !(forms.paperLocks & FORM_LOCK_SPEED));
  }
  stock->Flags |= OPTIF_CHANGED;
  // Returned for every stock so the sheet rebuilds the items from their changed values.
  return CPSUICB_ACTION_REINIT_ITEMS;
}

BOOL ChangeUnit(ItemList* list, BOOL convert) {
  POPTITEM unitItem = IL_FindItem(list, IL_ID_UNIT);
  if (unitItem == nullptr) return FALSE;
  if (IL_FindItem(list, IL_ID_WIDTH) == nullptr || IL_FindItem(list, IL_ID_HEIGHT) == nullptr) return FALSE;
  // Any nonzero selection of the unit item means metric.
  const LONG newUnit = unitItem->Sel != 0 ? IL_UNIT_METRIC : IL_UNIT_INCH;
  const LONG oldUnit = list->unit;
  // The ranges are rewritten in the new unit before the values are converted.
  for (LONG id : {IL_ID_WIDTH, IL_ID_HEIGHT, IL_ID_GAP}) ChangeItemUnit(list, id, oldUnit, newUnit);
  for (LONG i = 0; i < list->itemCount; ++i) {
    OPTITEM& item = list->items[i];
    if (item.pOptType == nullptr || !IsDimension(item.DMPubID)) continue;
    item.Flags |= OPTIF_CHANGED;
    // IL_ItemTenths reads Sel in list->unit, so list->unit must still hold the old unit here and
    // changes only after this loop; with convert FALSE, as from IL_Undo, the restored numbers are
    // only flagged.
    if (convert) ShowTenths(list, &item, IL_ItemTenths(list, &item), newUnit);
  }
  list->unit = newUnit;
  for (LONG id : {IL_ID_WIDTH, IL_ID_HEIGHT, IL_ID_GAP}) ChangePostfix(list, id, newUnit);
  return TRUE;
}

BOOL ChangeItemUnit(ItemList* list, LONG id, LONG oldUnit, LONG newUnit) {
  // The limits are the printer's, converted from tenths each time: converting the shown limits
  // from one unit into the other would let them drift with every switch.
  POPTPARAM range = RangeOf(IL_FindItem(list, id));
  LONG minimum = 0, maximum = 0;
  if (range == nullptr || !IL_DimensionLimits(list, id, &minimum, &maximum)) return FALSE;
  range->IconID = static_cast<ULONG_PTR>(SetItemUnit(minimum, newUnit));
  range->lParam = SetItemUnit(maximum, newUnit);
  return TRUE;
}

BOOL ChangePostfix(ItemList* list, LONG id, LONG unit) {
  POPTPARAM params = IL_FindParam(list, id);
  if (params == nullptr) return FALSE;
  // Any unit other than inch uses the metric postfix; a null postfix, before the unit item is
  // built, leaves the text as it was.
  LPWSTR postfix = list->postfix[unit != IL_UNIT_INCH ? IL_UNIT_METRIC : IL_UNIT_INCH];
  if (postfix != nullptr) params[0].pData = postfix;
  // A non-null parameter array means the item exists, so this lookup finds it.
  IL_FindItem(list, id)->Flags |= OPTIF_CHANGED;
  return TRUE;
}

BOOL ChangeDimension(ItemList* list, LONG id, LONG value, LONG unit, BOOL enabled) {
  POPTITEM item = IL_FindItem(list, id);
  if (item == nullptr) return FALSE;
  // Only dimension items remember their exact tenths; other ids are converted and set.
  if (IsDimension(id)) ShowTenths(list, item, value, unit);
  else item->Sel = SetItemUnit(value, unit);
  Flag(item, OPTIF_DISABLED, !enabled);
  item->Flags |= OPTIF_CHANGED;
  return TRUE;
}

BOOL ChangeProperty(ItemList* list, LONG id, LONG sel, BOOL enabled) {
  POPTITEM item = IL_FindItem(list, id);
  if (item == nullptr) return FALSE;
  item->Sel = sel;
  Flag(item, OPTIF_DISABLED, !enabled);
  item->Flags |= OPTIF_CHANGED;
  return TRUE;
}

BOOL ChangeLimitToValue(ItemList* list, LONG id, LONG limitsId, LONG value, BOOL enabled) {
  POPTITEM item = IL_FindItem(list, id);
  if (item == nullptr) return FALSE;
  LONG values[IL_LIMITS_SLOTS];
  const LONG count = IL_LoadLimits(list->record, limitsId, values);
  // The selection becomes the index of the first matching value: with the list 1, 3, 5 and value
  // 5, entry 2 is selected.
  for (LONG i = 0; i < count; ++i)
    if (values[i] == value) return ChangeProperty(list, id, i, enabled);
  // A value the list lacks leaves the selection, but the item is enabled or not by the stock all
  // the same: its state never depends on the stock chosen before.
  Flag(item, OPTIF_DISABLED, !enabled);
  item->Flags |= OPTIF_CHANGED;
  return FALSE;
}

BOOL ChangeLimitFromDM(ItemList* list, LONG id, LONG param, LONG limitsId, BOOL enabled) {
  if (list == nullptr) return FALSE;
  // The value looked up is the device mode's setting of param.
  return ChangeLimitToValue(list, id, limitsId, datDevLong(list->dm, param), enabled);
}
