// The document property sheet: the sheet data record, the option tree and the sheet's callback,
// and the transfer between the device mode and the dialog data block.
#include "sheets/docsheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "database/readers/language.h"
#include "database/readers/papers.h"
#include "database/readers/params.h"
#include "database/store/datstore.h"
#include "database/store/text.h"
#include "devmode/convert.h"
#include "devmode/defaults.h"
#include "dialogs/plumbing/help.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "forms/forms.h"
#include "sheets/devpage.h"
#include "sheets/sheetdialogs.h"
#include "devmode/stored.h"

namespace {

constexpr LONG kTecAdvancedDlg = 208;
constexpr LONG kSettingsHelpDialog = 100;  // help numbers of the tree: ContextHelpId(100, n)
constexpr int kNameChars = 64;
constexpr int kDataFileSize = MAX_PATH;

// String ids of the tree.
enum : UINT {
  IDS_PAGES = 195,
  IDS_SPEED_FORMAT = 197,
  IDS_DARKNESS_FORMAT = 198,
  IDS_PORTRAIT = 199,
  IDS_UNIT = 203,
  IDS_SETTINGS = 204,
  IDS_COPIES = 205,
  IDS_SPEED = 207,
  IDS_DARKNESS = 208,
  IDS_ORIENTATION = 209,
  IDS_DIMENSIONS = 210,
  IDS_WIDTH = 211,
  IDS_HEIGHT = 212,
  IDS_ADVANCED = 215,
  IDS_BARCODES = 216,
  IDS_MEMORY = 217,
  IDS_HELP = 218,
  IDS_GAP = 220,
  IDS_STOCK_LIST = 231,
  IDS_STOCKS = 232,
  IDS_CODEPAGE = 248,
};

DWORD HelpIndex(LONG n) { return static_cast<DWORD>(ContextHelpId(kSettingsHelpDialog, n)); }

UIData* SheetOf(const DlgData* dialogData) { return dialogData != nullptr ? dialogData->sheetData : nullptr; }

// A wide copy of `text` from the sheet's heap; null when it cannot be had.
LPWSTR HeapText(HANDLE heap, LPCWSTR text) {
  const size_t length = text != nullptr ? std::char_traits<char16_t>::length(text) : 0;
  auto* copy = static_cast<LPWSTR>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (length + 1) * sizeof(WCHAR)));
  if (copy != nullptr && length > 0) std::memcpy(copy, text, length * sizeof(WCHAR));
  return copy;
}
LPWSTR HeapAnsiText(HANDLE heap, LPCSTR text) {
  WCHAR wide[kNameChars * 2];
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide, static_cast<int>(sizeof wide / sizeof wide[0]));
  wide[sizeof wide / sizeof wide[0] - 1] = 0;
  return HeapText(heap, wide);
}
// String `id` in the current language, from the sheet's heap.
LPWSTR HeapString(HANDLE heap, UINT id) {
  WCHAR text[kNameChars * 2];
  UILOADSTRINGW(hModule, id, text, static_cast<int>(sizeof text / sizeof text[0]));
  return HeapText(heap, text);
}

// The "|"-separated parts of a printer string.
std::vector<std::string> Parts(const char* text) {
  std::vector<std::string> parts;
  std::string current;
  for (const char* p = text; *p != 0; ++p) {
    if (*p == '|') {
      parts.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  parts.push_back(current);
  return parts;
}

// A list box item of the settings: one entry per value of the printer's number list, each named
// by `name` (value, position); null when the list has fewer than two values.
template <typename Name>
POPTTYPE ValueList(ItemList* list, HANDLE heap, LONG limitsId, ULONG_PTR icon, Name name) {
  LONG values[IL_LIMITS_SLOTS];
  const LONG count = IL_LoadLimits(list->record, limitsId, values);
  if (count < 2) return nullptr;
  std::vector<ILEntry> entries(static_cast<size_t>(count));
  for (LONG i = 0; i < count; ++i) {
    entries[static_cast<size_t>(i)].icon = icon;
    entries[static_cast<size_t>(i)].name = HeapAnsiText(heap, name(values[i], i).c_str());
    if (entries[static_cast<size_t>(i)].name == nullptr) return nullptr;
  }
  POPTTYPE type = IL_AddListBox(list, FALSE, entries.data(), count, count, FALSE);
  // Each entry carries its value, for callers that choose by value rather than by name.
  for (LONG i = 0; type != nullptr && i < count; ++i) type->pOptParam[i].lParam = values[i];
  return type;
}

std::string Format(UINT formatId, LONG value) {
  CHAR format[64], text[128];
  UILOADSTRING(hModule, formatId, format, sizeof format);
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// The printer's help file, empty without one.
std::string HelpFile(const DlgData* dialogData) {
  CHAR file[HELP_FILE_SIZE];
  return HelpFilename(file, dialogData, sizeof file) ? std::string(file) : std::string();
}

// The name of entry `index` of the stock list, empty outside it.
std::u16string StockName(const UIData* ui, LONG index) {
  if (ui->stockType == nullptr || index < 0 || index >= ui->stockType->Count) return {};
  LPCWSTR name = ui->stockType->pOptParam[index].pData;
  return name != nullptr ? std::u16string(name) : std::u16string();
}

BOOL IsCurrentRecord(const DEVMODEW* dm) {
  return dm->dmDriverVersion == THDM_DRIVER_VERSION && dm->dmSpecVersion == THDM_SPEC_VERSION &&
         dm->dmSize == THDM_PUBLIC_SIZE && dm->dmDriverExtra == THDM_PRIVATE_SIZE;
}

void ReleaseUIData(UIData* ui) {
  if (ui->record != nullptr) UnmapPrinter(ui->record);
  HeapDestroy(ui->heap);
}

}  // namespace

BOOL IsTEC(const PrnData* record) { return datConstLong(record, CONST_ADVANCED_DLG) == kTecAdvancedDlg; }

// ---- Device mode and dialog data ----

BOOL THDMToDlgData(PrnData* record, const THDEVMODE* dm, HANDLE hPrinter, DlgData* dialogData) {
  if (dm == nullptr || dialogData == nullptr) return FALSE;
  dialogData->signature = DLGDATA_SIGNATURE;
  dialogData->unit = datDevLong(dm, P_UnitMM);
  dialogData->width = datDevLong(dm, P_PageWidth);
  dialogData->height = datDevLong(dm, P_PageHeight);
  dialogData->gapLength = IsTEC(record) ? datDevLong(dm, P_GapLen) : 0;
  dialogData->orientation = datDevLong(dm, P_Orientation);
  dialogData->xOffset = datDevLong(dm, P_XOffset);
  dialogData->yOffset = datDevLong(dm, P_YOffset);
  dialogData->copies = datDevLong(dm, P_Quantity);
  LONG values[IL_LIMITS_SLOTS];
  // A value the printer's list lacks has no position: the list then shows no entry, and the
  // value stays unless the user picks one. A printer with a single value has no other.
  const auto position = [&](LONG limitsId, LONG param) {
    const LONG count = IL_LoadLimits(record, limitsId, values);
    const LONG value = datDevLong(dm, param);
    for (LONG i = 0; i < count; ++i)
      if (values[i] == value) return i;
    return count == 1 ? LONG{0} : LONG{-1};
  };
  dialogData->speedIndex = position(P_SpeedLimits, P_Speed);
  dialogData->darknessIndex = position(P_DarknessLimits, P_Darkness);
  dialogData->stockIndex = GetCurrentForm(&dialogData->papers, hPrinter, dm);
  dialogData->hPrinter = hPrinter;
  dialogData->record = record;
  std::memcpy(&dialogData->dm, dm, sizeof(THDEVMODE));
  return TRUE;
}

BOOL DlgDataToTHDM(PrnData* record, const DlgData* dialogData, THDEVMODE* dm, HANDLE hPrinter) {
  if (dm == nullptr || dialogData == nullptr) return FALSE;
  std::memcpy(dm, &dialogData->dm, sizeof(THDEVMODE));
  datSetDevLong(dm, P_UnitMM, dialogData->unit);
  datSetDevLong(dm, P_PageWidth, dialogData->width);
  datSetDevLong(dm, P_PageHeight, dialogData->height);
  if (IsTEC(record)) datSetDevLong(dm, P_GapLen, dialogData->gapLength);
  datSetDevLong(dm, P_Quantity, dialogData->copies);
  datSetDevLong(dm, P_Orientation, dialogData->orientation);
  // A printer without a speed (or darkness) list, or a list showing no entry, keeps the device
  // mode's value: the list's end marker is no setting.
  LONG values[IL_LIMITS_SLOTS];
  const auto store = [&](LONG limitsId, LONG param, LONG index) {
    const LONG count = IL_LoadLimits(record, limitsId, values);
    if (index >= 0 && index < count) datSetDevLong(dm, param, values[index]);
  };
  store(P_SpeedLimits, P_Speed, dialogData->speedIndex);
  store(P_DarknessLimits, P_Darkness, dialogData->darknessIndex);
  SetCurrentForm(&dialogData->papers, hPrinter, dm, dialogData->stockIndex);
  return TRUE;
}

// ---- Sheet data ----

UIData* FillUiData(HANDLE hPrinter, const DEVMODEW* dmIn) {
  HANDLE heap = HeapCreate(0, UIDATA_HEAP_SIZE, 0);
  if (heap == nullptr) return nullptr;
  auto* ui = static_cast<UIData*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(UIData)));
  if (ui == nullptr) {
    HeapDestroy(heap);
    return nullptr;
  }
  ui->heap = heap;
  ui->hPrinter = hPrinter;
  ui->record = LoadDataFile(hPrinter, 0);
  auto* printer = reinterpret_cast<PRINTER_INFO_2W*>(MyGetPrinter(hPrinter, FRAME_INFO_LEVEL));
  if (ui->record == nullptr || printer == nullptr) {
    if (printer != nullptr) GlobalFree(printer);
    ReleaseUIData(ui);
    return nullptr;
  }
  ui->driverName = HeapText(heap, printer->pDriverName);
  SetDefaultTHDEVMODE(&ui->dm, ui->driverName, ui->record, hPrinter, hModule);
  ValidateSetDEVMODE(&ui->dm, StoredDevMode(printer), hPrinter, ui->record, hModule);
  GlobalFree(printer);
  if (dmIn != nullptr) ValidateSetDEVMODE(&ui->dm, dmIn, hPrinter, ui->record, hModule);
  setParamLanguage(&ui->dm);

  CHAR dataFile[kDataFileSize] = {};
  lstrcpynA(dataFile, GetDATFileName(&hPrinter), kDataFileSize);
  ReadPapers(&ui->dlgData.papers, dataFile);
  ui->dlgData.sheetData = ui;
  THDMToDlgData(ui->record, &ui->dm, hPrinter, &ui->dlgData);
  ui->canUpdate = 1;
  // Without the data file's name the stocks could not be read, and would be saved over the file
  // as none.
  if (ui->driverName == nullptr || dataFile[0] == '\0' || !IL_Init(&ui->list, ui->record, &ui->dm, &ui->dlgData)) {
    FormDestroy(&ui->dlgData.papers);
    ReleaseUIData(ui);
    return nullptr;
  }
  AddPrinterForms(hPrinter, &ui->dlgData.papers);
  return ui;
}

void DestroyUIData(UIData* ui, BOOL closeHelp) {
  if (ui == nullptr) return;
  IL_Destroy(&ui->list);
  if (ui->papersChanged) {
    CHAR dataFile[kDataFileSize] = {};
    HANDLE hPrinter = ui->hPrinter;
    lstrcpynA(dataFile, GetDATFileName(&hPrinter), kDataFileSize);
    SavePapers(&ui->dlgData.papers, dataFile);
    ui->papersChanged = 0;
  }
  if (closeHelp) {
    const std::string help = HelpFile(&ui->dlgData);
    if (!help.empty()) WinHelpA(ui->hDlg, help.c_str(), HELP_QUIT, 0);
  }
  UnmapPrinter(ui->record);
  ui->record = nullptr;
  FormDestroy(&ui->dlgData.papers);
  HeapDestroy(ui->heap);  // the stock names, the strings and the record itself
}

// ---- The option tree ----

BOOL InitControls(ItemList* list, PrnData* record, DlgData* dialogData) {
  UIData* ui = SheetOf(dialogData);
  if (list == nullptr || record == nullptr || ui == nullptr) return FALSE;
  const HANDLE heap = ui->heap;
  const auto name = [&](UINT id) { return HeapString(heap, id); };

  // Types first.
  // A printer that names no MaxCopies still prints one copy: the range is never empty.
  POPTTYPE copies = IL_AddMinMax(list, name(IDS_PAGES), 1, std::max<LONG>(datConstLong(record, P_MaxCopies), 1),
                                 IDI_CPSUI_COPY);

  CHAR unitText[STR_SIZE] = {};
  datConstString(record, unitText, sizeof unitText, P_SpeedUnit);
  const std::vector<std::string> unitParts = Parts(unitText);
  POPTTYPE speed = ValueList(list, heap, P_SpeedLimits, IDI_CPSUI_SPEED, [&](LONG value, LONG i) {
    if (unitParts.size() < 2) return Format(IDS_SPEED_FORMAT, value) + unitText;
    return static_cast<size_t>(i) < unitParts.size() ? unitParts[static_cast<size_t>(i)]
                                                     : Format(IDS_SPEED_FORMAT, value);
  });
  POPTTYPE darkness = ValueList(list, heap, P_DarknessLimits, IDI_CPSUI_DARKNESS,
                                [&](LONG value, LONG) { return Format(IDS_DARKNESS_FORMAT, value); });

  const LONG rotations = datConstLong(record, IL_CONST_HWROTPAGE) & 0xF;
  POPTTYPE orientation = nullptr;
  if (__builtin_popcount(static_cast<unsigned>(rotations)) >= 2) {
    ILEntry entries[4];
    LONG count = 0;
    for (LONG bit = 0; bit < 4; ++bit)
      if (rotations & (1 << bit)) entries[count++] = {static_cast<ULONG_PTR>(100 + bit), name(IDS_PORTRAIT + bit)};
    orientation = IL_AddListBox(list, FALSE, entries, count, count, FALSE);
  }

  POPTTYPE width = IL_AddMinMax(list, nullptr, datConstLong(record, P_MinWidth), datConstLong(record, P_MaxWidth),
                                IDI_CPSUI_PAPER_OUTPUT);
  POPTTYPE height = IL_AddMinMax(list, nullptr, datConstLong(record, P_MinHeight),
                                 datMaxHeight(record, &dialogData->dm), IDI_CPSUI_PAPER_OUTPUT);
  POPTTYPE gap = IsTEC(record) ? IL_AddMinMax(list, nullptr, IL_GAP_MIN, IL_GAP_MAX, IDI_CPSUI_PAPER_OUTPUT) : nullptr;

  IL_AddItemUnit(list, &dialogData->unit, name(IDS_UNIT), HelpIndex(113));

  IL_AddItemHeader(list, name(IDS_SETTINGS), IDI_CPSUI_DOCUMENT, 0);
  if (copies != nullptr) IL_AddItemNum(list, copies, &dialogData->copies, name(IDS_COPIES), IL_ID_COPIES, HelpIndex(100));
  if (speed != nullptr) IL_AddItemNum(list, speed, &dialogData->speedIndex, name(IDS_SPEED), IL_ID_SPEED, HelpIndex(103));
  if (darkness != nullptr)
    IL_AddItemNum(list, darkness, &dialogData->darknessIndex, name(IDS_DARKNESS), IL_ID_DARKNESS, HelpIndex(104));
  if (orientation != nullptr) {
    POPTITEM item = IL_AddItemNum(list, orientation, &dialogData->orientation, name(IDS_ORIENTATION),
                                  IL_ID_ORIENTATION, HelpIndex(105));
    // The list shows the printer's rotations only: entry n is the n-th of them.
    if (item != nullptr) item->Sel = OrientationToPosition(rotations, dialogData->orientation);
  }
  IL_DecLevel(list);

  POPTITEM dimensions = IL_AddItemHeader(list, name(IDS_DIMENSIONS), IDI_CPSUI_DIMENSION, 0);
  if (dimensions != nullptr) dimensions->Flags = OPTIF_DISABLED;
  POPTITEM stock =
      IL_AddItemNum(list, nullptr, &dialogData->stockIndex, name(IDS_STOCK_LIST), IL_ID_STOCK, HelpIndex(134));
  if (width != nullptr) IL_AddItemNum(list, width, &dialogData->width, name(IDS_WIDTH), IL_ID_WIDTH, HelpIndex(108));
  if (height != nullptr)
    IL_AddItemNum(list, height, &dialogData->height, name(IDS_HEIGHT), IL_ID_HEIGHT, HelpIndex(109));
  if (gap != nullptr) IL_AddItemNum(list, gap, &dialogData->gapLength, name(IDS_GAP), IL_ID_GAP, HelpIndex(130));
  IL_DecLevel(list);

  const auto button = [&](UINT text, BYTE id, ULONG_PTR icon, LONG help) {
    POPTTYPE type = IL_AddButton(list, PropertyCallback, icon);
    if (type != nullptr) IL_AddItem(list, type, name(text), TRUE, 0, 0, id, help != 0 ? HelpIndex(help) : 0);
  };
  button(IDS_STOCKS, IL_ID_STOCKS, IDI_CPSUI_FORMTRAYASSIGN, 135);
  if (datConstLong(record, CONST_ADVANCED_DLG) != 0) button(IDS_ADVANCED, IL_ID_ADVANCED, IDI_CPSUI_ADVANCE, 116);
  if (datConstLong(record, CONST_USE_BAR_DLG) != 0) button(IDS_BARCODES, IL_ID_BARCODES, IDI_CPSUI_PRINTER, 125);
  if (datConstLong(record, P_CPSupport) != 0) button(IDS_CODEPAGE, IL_ID_CODEPAGE, IDI_CPSUI_PRINTER, 10);
  const SlotInfo* slot = GetSlotInfo(record, 0);
  if (slot != nullptr && slot->size != 0) button(IDS_MEMORY, IL_ID_MEMORY, IDI_CPSUI_MEM, 124);
  if (HelpFilename(nullptr, dialogData, 0)) button(IDS_HELP, IL_ID_HELP, IDI_CPSUI_HELP, 0);

  // The stock list last: a rebuild rewrites its parameters at the end of the array.
  POPTTYPE stocks = FillUiForms(dialogData, list);
  if (stock != nullptr) {
    stock->pOptType = stocks;
    if (stocks == nullptr) stock->Flags |= OPTIF_HIDE;
  }
  return TRUE;
}

PCOMPROPSHEETUI PrepareDataForCommonUi(UIData* ui, PDLGPAGE dlgPage, WORD dlgPageCount) {
  if (ui == nullptr) return nullptr;
  auto* cps = static_cast<PCOMPROPSHEETUI>(HeapAlloc(ui->heap, HEAP_ZERO_MEMORY, sizeof(COMPROPSHEETUI)));
  if (cps == nullptr) return nullptr;
  cps->cbSize = sizeof(COMPROPSHEETUI);
  cps->Flags = CPSUIF_ABOUT_CALLBACK | (ui->canUpdate ? CPSUIF_UPDATE_PERMISSION : 0);
  cps->hInstCaller = hModule;
  cps->pCallerName = HeapString(ui->heap, IDS_SHEET_CALLER);
  cps->pOptItemName = cps->pCallerName;
  cps->UserData = reinterpret_cast<ULONG_PTR>(ui);
  cps->pHelpFile = HeapAnsiText(ui->heap, HelpFile(&ui->dlgData).c_str());
  cps->pfnCallBack = PropertyCallback;
  cps->pDlgPage = dlgPage;
  cps->cDlgPage = dlgPageCount;
  cps->IconID = SHEET_ICON;
  cps->CallerVersion = THDM_DRIVER_VERSION;
  cps->OptItemVersion = 0;
  if (cps->pCallerName == nullptr || cps->pHelpFile == nullptr) return nullptr;
  InitControls(&ui->list, ui->record, &ui->dlgData);
  IL_SetData(&ui->list);
  cps->pOptItem = ui->list.items;
  cps->cOptItem = static_cast<WORD>(ui->list.itemCount);
  ui->pCPSUI = cps;
  return cps;
}

// ---- The sheet's callback ----

namespace {

LONG AfterMemory(UIData* ui) {
  // Cards for expanded memory change the longest label.
  ChangeItemUnit(&ui->list, IL_ID_HEIGHT, ui->list.unit, ui->list.unit);
  BOOL changed = FALSE;
  IL_CheckConstraint(&ui->list, &changed);
  return changed ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

// The stocks as the stocks dialog leaves them can be told from what they were: the ids the list
// hands out do not count.
std::vector<BYTE> StocksImage(const FormTable& papers) {
  std::vector<BYTE> image;
  for (LONG i = 0; papers.papers != nullptr && i < papers.paperCount; ++i) {
    PaperInfo paper;
    std::memset(&paper, 0, sizeof paper);
    std::memcpy(&paper, &papers.papers[i], sizeof paper);
    paper.id = 0;
    const auto* bytes = reinterpret_cast<const BYTE*>(&paper);
    image.insert(image.end(), bytes, bytes + sizeof paper);
  }
  return image;
}

// What the stocks dialog is opened on: the document's stock (by name and position in the list)
// and the size typed for the user-defined one.
struct StockChoice {
  LONG index = 0;
  std::u16string name;
  LONG stockCount = 0;
  LONG width = 0, height = 0;
  std::vector<BYTE> image;
};

StockChoice ChoiceBefore(UIData* ui) {
  StockChoice c;
  POPTITEM stock = IL_FindItem(&ui->list, IL_ID_STOCK);
  c.index = stock != nullptr ? stock->Sel : 0;
  c.name = c.index > 0 ? StockName(ui, c.index) : std::u16string();
  c.stockCount = ui->dlgData.papers.paperCount;
  if (POPTITEM w = IL_FindItem(&ui->list, IL_ID_WIDTH)) c.width = w->Sel;
  if (POPTITEM h = IL_FindItem(&ui->list, IL_ID_HEIGHT)) c.height = h->Sel;
  c.image = StocksImage(ui->dlgData.papers);
  return c;
}

// The stocks dialog edits the stocks in place and keeps its edits however it closes: the forms
// are reloaded and the list refilled either way, and the stocks are saved with the sheet's data
// once they differ from what they were.
LONG AfterStocks(UIData* ui, const StockChoice& before) {
  if (StocksImage(ui->dlgData.papers) != before.image) ui->papersChanged = 1;
  ReloadPrinterForms(ui->hPrinter, &ui->dlgData.papers);
  FillUiForms(&ui->dlgData, &ui->list);
  POPTITEM stock = IL_FindItem(&ui->list, IL_ID_STOCK);
  if (stock == nullptr) return CPSUICB_ACTION_REINIT_ITEMS;
  // The document keeps its stock by name; a stock renamed in place keeps its position; a stock
  // that went leaves the user-defined size.
  LONG found = 0;
  const LONG entries = ui->stockType != nullptr ? ui->stockType->Count : 0;
  for (LONG i = 1; !before.name.empty() && i < entries; ++i)
    if (StockName(ui, i) == before.name) found = i;
  if (found == 0 && before.index > 0 && before.index < entries && ui->dlgData.papers.paperCount == before.stockCount)
    found = before.index;
  stock->Sel = found;
  stock->Flags |= OPTIF_CHANGED;
  IL_ChangeForm(&ui->list);
  if (found == 0 && before.index == 0) {
    // The size the user typed for the user-defined stock stays.
    if (POPTITEM w = IL_FindItem(&ui->list, IL_ID_WIDTH)) w->Sel = before.width;
    if (POPTITEM h = IL_FindItem(&ui->list, IL_ID_HEIGHT)) h->Sel = before.height;
  }
  return CPSUICB_ACTION_REINIT_ITEMS;
}

LONG PushButton(UIData* ui, HWND sheet, POPTITEM item) {
  DlgData* data = &ui->dlgData;
  if (POPTITEM unit = IL_FindItem(&ui->list, IL_ID_UNIT)) datSetDevLong(&data->dm, P_UnitMM, unit->Sel);
  switch (item != nullptr ? item->DMPubID : 0) {
    case IL_ID_MEMORY:
      DIALOGBOXPARAM(hModule, IDD_MEMORY, sheet, MemCardDialog, reinterpret_cast<LPARAM>(data));
      return AfterMemory(ui);
    case IL_ID_ADVANCED:
      AdvancedDlg(hModule, sheet, data);
      return CPSUICB_ACTION_NONE;
    case IL_ID_BARCODES:
      BarcodeDlg(hModule, sheet, data);
      return CPSUICB_ACTION_NONE;
    case IL_ID_CODEPAGE:
      CpageDlg(hModule, sheet, data);
      return CPSUICB_ACTION_NONE;
    case IL_ID_STOCKS: {
      const StockChoice before = ChoiceBefore(ui);
      StocksDlg(hModule, sheet, data);
      return AfterStocks(ui, before);
    }
    case IL_ID_HELP: {
      const std::string help = HelpFile(data);
      if (!help.empty()) WinHelpA(sheet, help.c_str(), HELP_FINDER, 0);
      return CPSUICB_ACTION_NONE;
    }
  }
  return CPSUICB_ACTION_NONE;
}

}  // namespace

LONG CALLBACK PropertyCallback(PCPSUICBPARAM param) {
  try {
    if (param == nullptr) return CPSUICB_ACTION_NONE;
    auto* ui = reinterpret_cast<UIData*>(param->UserData);
    if (ui == nullptr) return CPSUICB_ACTION_NONE;
    ui->hDlg = param->hDlg;
    if (!ui->canUpdate) return CPSUICB_ACTION_NONE;
    switch (param->Reason) {
      case CPSUICB_REASON_ABOUT:
        if (!ActivateAboutPage(ui)) {
          bAboutPropertyPage = FALSE;
          DIALOGBOX(hModule, datConstLong(ui->record, CONST_ABOUT_DLG), param->hDlg, AboutDialog);
          bAboutPropertyPage = TRUE;
        }
        return CPSUICB_ACTION_NONE;
      case CPSUICB_REASON_PUSHBUTTON:
        return PushButton(ui, param->hDlg, param->pCurItem);
      case CPSUICB_REASON_APPLYNOW:
        return CPSUICB_ACTION_ITEMS_APPLIED;
      case CPSUICB_REASON_ITEMS_REVERTED:
        IL_Undo(&ui->list);
        // The reverted stock decides again which items it fixes.
        IL_ChangeForm(&ui->list);
        return CPSUICB_ACTION_OPTIF_CHANGED;
      case CPSUICB_REASON_SEL_CHANGED:
      case CPSUICB_REASON_ECB_CHANGED:
        return IL_SelChanged(&ui->list, param->pCurItem, param->OldSel);
    }
    return CPSUICB_ACTION_NONE;
  } catch (...) {
    return CPSUICB_ACTION_NONE;
  }
}

// ---- Results ----

BOOL MyConvertDevmodeOut(UIData* ui, const DEVMODEW* dmSource, BOOL mergeFlag, DEVMODEW* dmOut, size_t outSize) {
  if (ui == nullptr) return FALSE;
  IL_GetData(&ui->list);
  if (dmOut != nullptr) {
    ConvertDevmodeOut(dmSource, mergeFlag, dmOut, outSize);
    if (outSize < sizeof(THDEVMODE) || !IsCurrentRecord(dmOut)) return FALSE;
    return DlgDataToTHDM(ui->record, &ui->dlgData, reinterpret_cast<THDEVMODE*>(dmOut), ui->hPrinter);
  }
  DlgDataToTHDM(ui->record, &ui->dlgData, &ui->dm, ui->hPrinter);
  BOOL stored = TRUE;
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) stored &= SetDWORDData(ui->hPrinter, id, &ui->dm);
  for (int slot = 0; slot < THDM_SLOT_COUNT; ++slot) {
    CHAR key[16], text[THDM_SLOT_SIZE + 1] = {};
    std::snprintf(key, sizeof key, "Slot%d", slot);
    std::memcpy(text, ui->dm.dmSlotFiles[slot], THDM_SLOT_SIZE);
    stored &= SetSTRData(ui->hPrinter, key, text);
  }
  return stored;
}
