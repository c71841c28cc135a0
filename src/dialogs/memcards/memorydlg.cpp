// The printer memory dialog: per slot its type, its card and its used size.
#include <cstring>

#include "database/readers/params.h"
#include "database/store/ini.h"
#include "database/store/text.h"
#include "dialogs/memcards/cardfile.h"
#include "dialogs/memcards/memcards.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"

// Rows are found by GetTypeIndex, so row 0 ("Not used") also supplies the name and explanation for
// any type value no row holds. ShowTypes always offers row 0, then each later row whose bit is set
// in the slot's allowed types.
const SlotMsgRow SlotMsg[MC_TYPE_ROWS] = {
    {MC_TYPE_NOT_USED, 160, 176},   {MC_TYPE_READ_ONLY, 161, 177}, {MC_TYPE_CARD, 162, 178},
    {MC_TYPE_EXPANDED, 163, 179},   {MC_TYPE_PRODUCTION, 164, 180}, {MC_TYPE_OVERLAY, 165, 181},
};

namespace {

// The per-slot control ids are a base plus the slot, and the bases are 10 apart, so this count
// must stay below 10 or one slot's ids would run into the next base.
#define SLOT_COUNT 4
// Extra room in the range text for the KB number that takes the place of "%d".
#define SLOT_RANGE_SIZE 64
#define COMBO_TEXT_SIZE MAX_PATH

bool ValidSlot(LONG slot) { return slot >= 0 && slot < SLOT_COUNT; }

// For example, the size field of slot 2 is IDC_MC_SIZE + 2 = 242.
HWND Item(HWND dialog, int base, LONG slot) { return GetDlgItem(dialog, base + static_cast<int>(slot)); }

void Show(HWND dialog, int base, LONG slot, bool show) { ShowWindow(Item(dialog, base, slot), show ? SW_SHOW : SW_HIDE); }
void Enable(HWND dialog, int base, LONG slot, bool enable) { EnableWindow(Item(dialog, base, slot), enable ? TRUE : FALSE); }

const SlotInfo* Slot(const DlgData* dd, LONG slot) { return dd != nullptr ? GetSlotInfo(dd->record, slot) : nullptr; }
// A slot whose size is 0 counts as absent, the same as a slot with no info.
bool SlotPresent(const DlgData* dd, LONG slot) {
  const SlotInfo* info = Slot(dd, slot);
  return info != nullptr && info->size != 0;
}

LONG FileSelection(HWND dialog, LONG slot) {
  return static_cast<LONG>(SendMessageA(Item(dialog, IDC_MC_FILE, slot), CB_GETCURSEL, 0, 0));
}

// The text of the selected card, empty for none or " <none>".
void SelectedCard(HWND dialog, LONG slot, LPSTR name, int size) {
  name[0] = 0;
  const LONG index = FileSelection(dialog, slot);
  HWND combo = Item(dialog, IDC_MC_FILE, slot);
  if (index < 1 || SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0) >= size) return;
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(name));
}

// The slot's card name as the device mode holds it (80 bytes, not always terminated).
void SlotCard(const DlgData* dd, LONG slot, LPSTR name) {
  // The field may fill all THDM_SLOT_SIZE bytes with no terminator, so it is copied into a buffer
  // one byte larger and ended there.
  std::memcpy(name, dd->dm.dmSlotFiles[slot], THDM_SLOT_SIZE);
  name[THDM_SLOT_SIZE] = 0;
}

// Stores the card selected for the slot as its card name. False, after saying why, when the name
// does not fit the device mode's field.
bool StoreSelectedCard(HWND dialog, DlgData* dd, LONG slot) {
  CHAR name[COMBO_TEXT_SIZE];
  SelectedCard(dialog, slot, name, COMBO_TEXT_SIZE);
  // With no card selected nothing is stored, and the field keeps the name it already had.
  if (name[0] == 0) return true;
  // CARD_NAME_MAX is one less than the field, which keeps room for the terminator that lstrcpynA
  // writes.
  if (std::strlen(name) > CARD_NAME_MAX) {
    CardRefuse(dialog, STR_MC_LONG_NAME, name);
    return false;
  }
  // The field is zeroed first, so the bytes after the new name's end do not keep parts of an
  // older, longer name.
  std::memset(dd->dm.dmSlotFiles[slot], 0, THDM_SLOT_SIZE);
  lstrcpynA(dd->dm.dmSlotFiles[slot], name, THDM_SLOT_SIZE);
  return true;
}

// Selects in the file combo the entry of the slot's card name, " <none>" when there is none.
void SelectSlotCard(HWND dialog, const DlgData* dd, LONG slot) {
  CHAR name[THDM_SLOT_SIZE + 1];
  SlotCard(dd, slot, name);
  HWND combo = Item(dialog, IDC_MC_FILE, slot);
  LONG found = 0;
  if (name[0] != 0) {
    const LONG count = static_cast<LONG>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    CHAR text[COMBO_TEXT_SIZE];
    for (LONG i = 1; i < count && found == 0; ++i) {
      if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= COMBO_TEXT_SIZE) continue;
      SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      if (mystrcmpi_(text, name) == 0) found = i;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

// Warns about the types of the four slots that cannot work together; only warns.
void CheckCombination(HWND dialog) {
  // Counts each type over all four combos. Two expanded slots, or an expanded slot together with
  // an overlay slot anywhere, each give a warning, and one pass can show several warnings.
  int production = 0, expanded = 0, overlay = 0;
  for (LONG slot = 0; slot < SLOT_COUNT; ++slot) {
    const LONG type = GetComboSlotType(dialog, slot);
    production += type == MC_TYPE_PRODUCTION;
    expanded += type == MC_TYPE_EXPANDED;
    overlay += type == MC_TYPE_OVERLAY;
  }
  if (production > 1) CardWarn(dialog, STR_MC_TWO_PRODUCTION);
  if (expanded > 1) CardWarn(dialog, STR_MC_TWO_EXPANDED);
  if (expanded > 0 && overlay > 0) CardWarn(dialog, STR_MC_OVERLAY_EXPANDED);
}

void InitSlot(HWND dialog, DlgData* dd, LONG slot) {
  const SlotInfo* info = Slot(dd, slot);
  // An absent slot has its controls disabled, its group box and explanation set to the "not
  // available" text, and its size controls hidden.
  if (info == nullptr || info->size == 0) {
    for (int base : {IDC_MC_TYPE, IDC_MC_FILE, IDC_MC_DETAILS, IDC_MC_SIZE}) Enable(dialog, base, slot, false);
    for (int base : {IDC_MC_GROUP, IDC_MC_EXPLAIN}) SetWindowTextA(Item(dialog, base, slot), GetString(STR_MC_NOT_AVAILABLE));
    for (int base : {IDC_MC_SIZE, IDC_MC_SIZE_LABEL, IDC_MC_RANGE}) Show(dialog, base, slot, false);
  } else {
    SetWindowTextA(Item(dialog, IDC_MC_GROUP, slot), info->name);
    ShowTypes(dialog, dd, slot);
    ShowCards(Item(dialog, IDC_MC_FILE, slot), dd, TRUE);
    SetDlgItemLong(dialog, &dd->dm, IDC_MC_SIZE + static_cast<int>(slot), P_MCSlotSize1 + slot);
    CHAR format[GETSTRING_SIZE], range[GETSTRING_SIZE + SLOT_RANGE_SIZE];
    GetDlgItemTextA(dialog, IDC_MC_RANGE + static_cast<int>(slot), format, GETSTRING_SIZE);
    // If the template's text has no "%d", the default format is used, so text.find below always
    // finds one.
    if (std::strstr(format, "%d") == nullptr) lstrcpynA(format, "0..%d KB", GETSTRING_SIZE);
    std::string text = format;
    CHAR kb[32];
    // The capacity is shown in KB. For example, a size of 524288 bytes gives "0..512 KB".
    SPRINTF(kb, "%u", static_cast<DWORD>(info->size / 1024));
    text.replace(text.find("%d"), 2, kb);
    lstrcpynA(range, text.c_str(), sizeof range);
    SetDlgItemTextA(dialog, IDC_MC_RANGE + static_cast<int>(slot), range);
    ShowSlotFile(dialog, dd, slot, FALSE);
  }
  // IDC_MC_CARDS was hidden at WM_INITDIALOG and is shown as soon as any slot allows cards. Each
  // slot's file controls are shown only when that slot allows cards.
  const bool cards = info != nullptr && (info->type & MC_TYPE_CARD) != 0;
  if (cards) Show(dialog, IDC_MC_CARDS, 0, true);
  for (int base : {IDC_MC_FILE, IDC_MC_FILE_LABEL, IDC_MC_DETAILS}) Show(dialog, base, slot, cards);
}

// OK: false while the user wants to stay in the dialog.
bool Save(HWND dialog, DlgData* dd) {
  // First pass: if any present slot allows production but none has it selected, the user is asked.
  // A "no" returns false and the dialog stays open.
  bool allowsProduction = false, hasProduction = false;
  for (LONG slot = 0; slot < SLOT_COUNT; ++slot) {
    if (!SlotPresent(dd, slot)) continue;
    allowsProduction |= (Slot(dd, slot)->type & MC_TYPE_PRODUCTION) != 0;
    hasProduction |= GetComboSlotType(dialog, slot) == MC_TYPE_PRODUCTION;
  }
  if (allowsProduction && !hasProduction && !CardAsk(dialog, STR_MC_NO_PRODUCTION)) return false;
  for (LONG slot = 0; slot < SLOT_COUNT; ++slot) {
    // Every slot's card name is cleared first. So absent slots, and slots with no card selected,
    // end with an empty name, and only a chosen card is written back.
    std::memset(dd->dm.dmSlotFiles[slot], 0, THDM_SLOT_SIZE);
    if (!SlotPresent(dd, slot)) continue;
    const SlotInfo* info = Slot(dd, slot);
    HWND types = Item(dialog, IDC_MC_TYPE, slot);
    const LONG typeIndex = static_cast<LONG>(SendMessageA(types, CB_GETCURSEL, 0, 0));
    if (typeIndex >= 0)
      datSetDevLong(&dd->dm, P_MCSlotType1 + slot, static_cast<LONG>(SendMessageA(types, CB_GETITEMDATA, typeIndex, 0)));
    const bool card = FileSelection(dialog, slot) >= 1;
    if (card) StoreSelectedCard(dialog, dd, slot);  // a name too long was refused when it was chosen
    // The size is read from the edit field unless the slot holds a card. In that case the field
    // shows the card's own size, and the stored size is left as it is.
    if (!(GetComboSlotType(dialog, slot) == MC_TYPE_CARD && card)) {
      CHAR text[32];
      GetDlgItemTextA(dialog, IDC_MC_SIZE + static_cast<int>(slot), text, sizeof text);
      DWORD kb = 0;
      LPCSTR p = text;
      while (*p == ' ' || *p == '\t') ++p;  // blanks before the digits are no part of the number
      // Digits are read until the first non-digit, so "12 KB" gives 12 and an empty field gives 0.
      // Past 429496728 the value sticks at 0xFFFFFFFF instead of wrapping.
      for (; *p >= '0' && *p <= '9'; ++p) kb = kb > 429496728u ? 0xFFFFFFFFu : kb * 10 + (*p - '0');
      // The size is clamped to the slot's capacity: typing 900 on a 512 KB slot stores 512.
      kb = kb < info->size / 1024 ? kb : info->size / 1024;
      datSetDevLong(&dd->dm, P_MCSlotSize1 + slot, static_cast<LONG>(kb));
    }
  }
  return true;
}

}  // namespace

LPSTR mystrrchr(LPCSTR text, int ch) {
  if (text == nullptr) return nullptr;
  LPCSTR last = nullptr;
  // The whole string is scanned and the last match is kept. ch is compared after conversion to
  // CHAR.
  for (LPCSTR p = text; *p != 0; ++p)
    if (*p == static_cast<CHAR>(ch)) last = p;
  return const_cast<LPSTR>(last);
}

LONG GetTypeIndex(LONG type) {
  for (LONG row = 0; row < MC_TYPE_ROWS; ++row)
    if (SlotMsg[row].type == type) return row;
  return 0;
}

void ShowCards(HWND list, DlgData* dialogData, BOOL isCombo) {
  const UINT reset = isCombo ? CB_RESETCONTENT : LB_RESETCONTENT, add = isCombo ? CB_ADDSTRING : LB_ADDSTRING;
  SendMessageA(list, reset, 0, 0);
  if (isCombo) SendMessageA(list, add, 0, reinterpret_cast<LPARAM>(GetString(STR_MC_NONE)));
  CHAR pattern[CARD_PATH_SIZE];
  // The 6 characters kept back leave room for "*.MMF" and its terminator after the folder path,
  // whose length is returned.
  const LONG folder = CardFolder(dialogData, pattern, CARD_PATH_SIZE - 6);
  if (folder == 0) return;
  lstrcpynA(pattern + folder, "*.MMF", CARD_PATH_SIZE - folder);
  // Listed wide: a card whose name the code page cannot keep is no card a slot can name (it would
  // be kept as "?"), and is left out.
  WCHAR widePattern[CARD_PATH_SIZE];
  CopyStr2Unicode(widePattern, pattern, CARD_PATH_SIZE);
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(widePattern, &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    CHAR name[MAX_PATH];
    if (!CardNameInCodePage(found.cFileName, name, sizeof name)) continue;
    // Only the last extension is cut, so "A.B.MMF" is listed as "A.B".
    LPSTR dot = mystrrchr(name, '.');
    if (dot != nullptr) *dot = 0;
    if (CardClash(dialogData, name) != 0) continue;  // the printer's data file
    SendMessageA(list, add, 0, reinterpret_cast<LPARAM>(name));
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

void ShowTypes(HWND dialog, DlgData* dialogData, LONG slot) {
  HWND combo = Item(dialog, IDC_MC_TYPE, slot);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const SlotInfo* info = ValidSlot(slot) ? Slot(dialogData, slot) : nullptr;
  if (info == nullptr) return;
  // "Not used" is always first and selected. It stays selected when the stored type is not one the
  // slot allows.
  LONG index = static_cast<LONG>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetString(SlotMsg[0].name))));
  SendMessageA(combo, CB_SETITEMDATA, index, MC_TYPE_NOT_USED);
  SendMessageA(combo, CB_SETCURSEL, index, 0);
  // A slot of size 0 is offered only "Not used".
  if (info->size == 0) return;
  const LONG current = datDevLong(&dialogData->dm, P_MCSlotType1 + slot);
  for (LONG row = 1; row < MC_TYPE_ROWS; ++row) {
    if ((info->type & SlotMsg[row].type) == 0) continue;
    index = static_cast<LONG>(SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GetString(SlotMsg[row].name))));
    SendMessageA(combo, CB_SETITEMDATA, index, SlotMsg[row].type);
    if (current == SlotMsg[row].type) SendMessageA(combo, CB_SETCURSEL, index, 0);
  }
}

// Gives 0 ("Not used") for an invalid slot, for no selection and for an item-data error.
LONG GetComboSlotType(HWND dialog, LONG slot) {
  if (!ValidSlot(slot)) return 0;
  HWND combo = Item(dialog, IDC_MC_TYPE, slot);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return 0;
  const LRESULT type = SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0);
  return type == CB_ERR ? 0 : static_cast<LONG>(type);
}

void ShowSlotFile(HWND dialog, DlgData* dialogData, LONG slot, BOOL userChange) {
  if (dialogData == nullptr || !ValidSlot(slot)) return;
  const LONG type = GetComboSlotType(dialog, slot);
  SetWindowTextA(Item(dialog, IDC_MC_EXPLAIN, slot), GetString(SlotMsg[GetTypeIndex(type)].explanation));
  HWND combo = Item(dialog, IDC_MC_FILE, slot);
  if (type != MC_TYPE_CARD) {
    EnableWindow(combo, FALSE);
    SendMessageA(combo, CB_SETCURSEL, 0, 0);
  } else {
    EnableWindow(combo, TRUE);
    SelectSlotCard(dialog, dialogData, slot);
  }
  // Passing FALSE means a type change never gives the "too big" warning; only the combination
  // check follows a user change.
  ShowFileDetails(dialog, dialogData, slot, FALSE);
  if (userChange) CheckCombination(dialog);
}

void ShowFileDetails(HWND dialog, DlgData* dialogData, LONG slot, BOOL userChange) {
  if (dialogData == nullptr || !ValidSlot(slot)) return;
  const LONG type = GetComboSlotType(dialog, slot);
  const int size = IDC_MC_SIZE + static_cast<int>(slot);
  // When a card is chosen, the size field is disabled and shows CardKb of the card's CARDSIZE key
  // ("0" when the key is missing).
  if (type == MC_TYPE_CARD && FileSelection(dialog, slot) >= 1) {
    EnableWindow(GetDlgItem(dialog, size), FALSE);
    CHAR name[COMBO_TEXT_SIZE], path[CARD_PATH_SIZE], text[32];
    SelectedCard(dialog, slot, name, COMBO_TEXT_SIZE);
    ClearIniBuffer();  // the card may have changed since it was last read
    CardPath(dialogData, name, path, CARD_PATH_SIZE);
    CardString(path, "CARD", "CARDSIZE", "0", text, sizeof text);
    const DWORD cardKb = CardKb(MyAtoL(text));
    SetDlgItemInt(dialog, size, cardKb, FALSE);
    Enable(dialog, IDC_MC_DETAILS, slot, true);
    const SlotInfo* info = Slot(dialogData, slot);
    // Warns when the slot's capacity in KB is below the card's size.
    if (userChange && info != nullptr && info->size != 0 && info->size / 1024 < cardKb) CardWarn(dialog, STR_MC_TOO_BIG);
    return;
  }
  // A card type with no card chosen keeps the size field disabled; any other type leaves it
  // editable.
  EnableWindow(GetDlgItem(dialog, size), type == MC_TYPE_CARD ? FALSE : TRUE);
  const SlotInfo* info = Slot(dialogData, slot);
  // Expanded chosen in slot A, when slot A also allows overlay, shows no size, just like a type
  // without one.
  const bool expandedOnOverlayA =
      type == MC_TYPE_EXPANDED && slot == 0 && info != nullptr && (info->type & MC_TYPE_OVERLAY) != 0;
  // Only card, production and expanded types show a stored size. Every other type shows 0 and
  // hides the size controls.
  const bool sized = (type == MC_TYPE_CARD || type == MC_TYPE_PRODUCTION || type == MC_TYPE_EXPANDED) && !expandedOnOverlayA;
  if (sized)
    SetDlgItemLong(dialog, &dialogData->dm, size, P_MCSlotSize1 + slot);
  else
    SetDlgItemInt(dialog, size, 0, FALSE);
  for (int base : {IDC_MC_SIZE, IDC_MC_SIZE_LABEL, IDC_MC_RANGE}) Show(dialog, base, slot, sized);
  Enable(dialog, IDC_MC_DETAILS, slot, false);
}

INT_PTR CALLBACK MemCardDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DlgData* dd = ParseLPDI(dialog, message, lParam);
  if (message == WM_INITDIALOG) {
    if (!StartWithBlock(dialog, dd)) return TRUE;
    // Hidden before the slots are set up, so InitSlot shows it only when some slot allows cards.
    ShowWindow(GetDlgItem(dialog, IDC_MC_CARDS), SW_HIDE);
    for (LONG slot = 0; slot < SLOT_COUNT; ++slot) InitSlot(dialog, dd, slot);
    return TRUE;
  }
  if (dd == nullptr) return FALSE;
  if (HelpMessage(dialog, message, wParam, lParam, dd, DLG_MEMCARDS, DLG_MEMCARDS)) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id >= IDC_MC_TYPE && id < IDC_MC_TYPE + SLOT_COUNT) {
    if (code == CBN_SELCHANGE) ShowSlotFile(dialog, dd, id - IDC_MC_TYPE, TRUE);
    return TRUE;
  }
  if (id >= IDC_MC_FILE && id < IDC_MC_FILE + SLOT_COUNT) {
    if (code != CBN_SELCHANGE) return TRUE;
    const LONG slot = id - IDC_MC_FILE;
    // A name that is too long is refused, and the combo goes back to the name already stored.
    if (FileSelection(dialog, slot) >= 1 && !StoreSelectedCard(dialog, dd, slot)) SelectSlotCard(dialog, dd, slot);
    ShowFileDetails(dialog, dd, slot, TRUE);
    return TRUE;
  }
  if (id >= IDC_MC_DETAILS && id < IDC_MC_DETAILS + SLOT_COUNT) {
    CHAR name[THDM_SLOT_SIZE + 1];
    // Uses the name stored in the device mode, which each accepted file selection has just
    // written.
    SlotCard(dd, id - IDC_MC_DETAILS, name);
    OpenDetailsDlg(dialog, dd, name);
    return TRUE;
  }
  switch (id) {
    case IDC_MC_CARDS:
      OpenOrganizeDlg(dialog, dd);
      for (LONG slot = 0; slot < SLOT_COUNT; ++slot) {
        if (!SlotPresent(dd, slot)) continue;
        ShowCards(Item(dialog, IDC_MC_FILE, slot), dd, TRUE);
        ShowSlotFile(dialog, dd, slot, FALSE);
      }
      return TRUE;
    // Cancel does not run Save. Card names already written by file selections stay in the device
    // mode.
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case IDOK:
      if (Save(dialog, dd)) EndDialog(dialog, IDOK);
      return TRUE;
  }
  return FALSE;
}
