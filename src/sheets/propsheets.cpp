// The two exported property sheets, the call without a sheet, the stock list and the About page.
#include <cstring>
#include <vector>

#include "database/readers/params.h"
#include "devmode/convert.h"
#include "dialogs/plumbing/plumbing.h"
#include "entry/frame.h"
#include "forms/forms.h"
#include "sheets/devpage.h"
#include "sheets/docsheet.h"

namespace {

constexpr LONG kSettingsPageAppMode = 2;  // device modes of a later application mode open on the settings

bool ValidInfo(const PROPSHEETUI_INFO* info) { return info != nullptr && info->cbSize == sizeof(PROPSHEETUI_INFO); }

// A page of the sheet built from one of the module's templates.
HANDLE AddPage(UIData* ui, LONG templateId, DLGPROC proc, UINT titleId) {
  // The title is loaded into this zeroed buffer of SHEET_PAGE_TITLE_CHARS characters; the count
  // and the string id travel together in one MAKELPARAM value.
  WCHAR title[SHEET_PAGE_TITLE_CHARS] = {};
  ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_LOAD_CPSUI_STRINGW, reinterpret_cast<LPARAM>(title),
                      MAKELPARAM(SHEET_PAGE_TITLE_CHARS, titleId));
  PROPSHEETPAGEW page{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  page.hInstance = hModule;
  // The template id is turned into a resource id through DIALOGBOXTEMPLATE and must fit the 16-bit
  // value that MAKEINTRESOURCEW takes.
  page.pszTemplate = MAKEINTRESOURCEW(static_cast<WORD>(DIALOGBOXTEMPLATE(hModule, templateId)));
  page.pszTitle = title;
  page.pfnDlgProc = proc;
  // The page's lParam carries a pointer to the sheet's shared dialog data, so whichever dialog
  // procedure runs the page reaches the same UIData state.
  page.lParam = reinterpret_cast<LPARAM>(&ui->dlgData);
  // A null handle means the page was not added; both callers then fail the whole sheet.
  return reinterpret_cast<HANDLE>(
      ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&page), 0));
}

// The About page of the printer's AboutDlg template. A printer that names none, or one the module
// lacks, has its sheets without it; a template that is there but cannot be added fails the sheet.
bool AddAboutPage(UIData* ui) {
  // The flag is set on every call, even when the printer has no About page and the function
  // returns early.
  bAboutPropertyPage = TRUE;
  const LONG about = datConstLong(ui->record, CONST_ABOUT_DLG);
  // Three cases leave the sheet without an About page but still succeeding: a CONST_ABOUT_DLG
  // value of 0 or less, one above 0xFFFF, or a template the module does not contain.
  if (about <= 0 || about > 0xFFFF ||
      FindResourceW(hModule, MAKEINTRESOURCEW(static_cast<WORD>(DIALOGBOXTEMPLATE(hModule, about))), RT_DIALOG) ==
          nullptr)
    return true;
  ui->aboutPage = AddPage(ui, about, AboutDialog, IDS_CPSUI_ABOUT);
  return ui->aboutPage != nullptr;
}

void FillHeader(PROPSHEETUI_INFO_HEADER* header, LPWSTR printerName) {
  header->Flags = SHEET_HEADER_FLAGS;
  header->pTitle = printerName;
  header->hInst = hModule;
  header->IconID = SHEET_ICON;
}

// UserData stays 0 until an init succeeds and is reset to 0 on destroy, so the pointer returned
// here may be null.
UIData* SheetData(const PROPSHEETUI_INFO* info) { return reinterpret_cast<UIData*>(info->UserData); }

const DOCUMENTPROPERTYHEADER* DocumentHeader(const PROPSHEETUI_INFO* info) {
  auto* header = reinterpret_cast<const DOCUMENTPROPERTYHEADER*>(info->lParamInit);
  // A header whose cbSize differs from this build's structure counts as no header, so its fields
  // are never read.
  return header != nullptr && header->cbSize == sizeof(DOCUMENTPROPERTYHEADER) ? header : nullptr;
}
const DEVICEPROPERTYHEADER* DeviceHeader(const PROPSHEETUI_INFO* info) {
  auto* header = reinterpret_cast<const DEVICEPROPERTYHEADER*>(info->lParamInit);
  return header != nullptr && header->cbSize == sizeof(DEVICEPROPERTYHEADER) ? header : nullptr;
}

// True when either bit asks for the output device mode to be written; for example DM_COPY alone
// gives true, while a mode without DM_UPDATE or DM_COPY gives false.
bool Updates(DWORD mode) { return (mode & (DM_UPDATE | DM_COPY)) != 0; }

LONG DocumentInit(PROPSHEETUI_INFO* info, const DOCUMENTPROPERTYHEADER* header) {
  UIData* ui = FillUiData(header->hPrinter, header->pdmIn);
  if (ui == nullptr) return -1;
  // DM_NOPERMISSION leaves the sheet able to show settings but not to store them.
  ui->canUpdate = !(header->fMode & DM_NOPERMISSION);
  ui->hComPropSheet = info->hComPropSheet;
  ui->pfnComPropSheet = info->pfnComPropSheet;
  PCOMPROPSHEETUI cps = PrepareDataForCommonUi(ui, CPSUI_PDLGPAGE_DOCPROP, 1);
  LONG pages = 0;
  HANDLE settings = nullptr;
  // The settings pages are only added when both the prepared tree and the callback exist;
  // otherwise `settings` stays null and the init fails.
  if (cps != nullptr && ui->pfnComPropSheet != nullptr)
    settings = reinterpret_cast<HANDLE>(ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_ADD_PCOMPROPSHEETUIW,
                                                            reinterpret_cast<LPARAM>(cps),
                                                            reinterpret_cast<LPARAM>(&pages)));
  // On any failure the UI data is destroyed here and UserData is never set, so later reasons see
  // no sheet data.
  if (settings == nullptr || !AddAboutPage(ui)) {
    DestroyUIData(ui, FALSE);
    return -1;
  }
  // Device modes whose dmAppMode is 2 or less open on the About page when there is one. For
  // example, an app mode of 3, or a printer without an About page, opens on the settings pages.
  HANDLE start = ui->aboutPage != nullptr && ui->dm.dmAppMode <= kSettingsPageAppMode ? ui->aboutPage : settings;
  ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(start), 0);
  // The UI data is stored only after every page has been added, so SheetData returns a fully built
  // sheet or null.
  info->UserData = reinterpret_cast<ULONG_PTR>(ui);
  info->Result = 0;
  IL_ChangeForm(&ui->list);
  return 1;
}

LONG DeviceInit(PROPSHEETUI_INFO* info, const DEVICEPROPERTYHEADER* header) {
  UIData* ui = FillUiData(header->hPrinter, nullptr);
  if (ui == nullptr) return -1;
  ui->canUpdate = !(header->Flags & DPS_NOPERMISSION);
  ui->hComPropSheet = info->hComPropSheet;
  ui->pfnComPropSheet = info->pfnComPropSheet;
  // The device sheet takes no input device mode and has a single page built from IDD_DEVICE_PAGE,
  // run by PrnDialog.
  HANDLE device = ui->pfnComPropSheet != nullptr ? AddPage(ui, IDD_DEVICE_PAGE, PrnDialog, IDS_CPSUI_DEVICE) : nullptr;
  if (device == nullptr || !AddAboutPage(ui)) {
    DestroyUIData(ui, FALSE);
    return -1;
  }
  // Unlike the document sheet, the About page is the start page whenever it exists, with no
  // app-mode test.
  HANDLE start = ui->aboutPage != nullptr ? ui->aboutPage : device;
  ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(start), 0);
  info->UserData = reinterpret_cast<ULONG_PTR>(ui);
  info->Result = 0;
  IL_ChangeForm(&ui->list);
  return 1;
}

// The reasons both sheets answer alike; `init` builds the sheet, `store` keeps its results after OK
// (false when they could not be kept).
template <typename Init, typename Store>
LONG SheetReason(PROPSHEETUI_INFO* info, LPARAM lParam, LPWSTR printerName, Init init, Store store) {
  UIData* ui = SheetData(info);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT:
      return init();
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      // The header to fill arrives in lParam; without it the reason fails.
      if (lParam == 0) return -1;
      FillHeader(reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lParam), printerName);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      // Destruction passes TRUE here, whereas the failure paths of init and the call without a
      // sheet pass FALSE.
      DestroyUIData(ui, TRUE);
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT: {
      auto* result = reinterpret_cast<SETRESULT_INFO*>(lParam);
      if (result == nullptr) return -1;
      // A result that could not be kept is a failure the caller reports: nothing was stored.
      const bool kept = ui == nullptr || result->Result != CPSUI_OK || store(ui);
      // The caller's result code is passed on even when storing fails; only the return value
      // reports that failure.
      info->Result = static_cast<ULONG_PTR>(result->Result);
      return kept ? 1 : -1;
    }
  }
  // Every reason not handled above answers -1.
  return -1;
}

}  // namespace

// ---- The document sheet ----

LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header) {
  if (header == nullptr || header->cbSize != sizeof(DOCUMENTPROPERTYHEADER)) return -1;
  // The caller's buffer size is saved before cbOut is overwritten, because the conversion below
  // needs the room the caller actually gave.
  const DWORD given = header->cbOut;
  // cbOut always reports the size needed, so a caller can learn it whatever else happens.
  header->cbOut = sizeof(THDEVMODE);
  // A zero mode or a missing output buffer is a size query: the size is returned and nothing is
  // built.
  if (header->fMode == 0 || header->pdmOut == nullptr) return sizeof(THDEVMODE);
  UIData* ui = FillUiData(header->hPrinter, header->pdmIn);
  if (ui == nullptr) return -1;
  BOOL written = TRUE;
  // Without DM_UPDATE or DM_COPY nothing is written and the call still returns 1.
  if (Updates(header->fMode))
    written = MyConvertDevmodeOut(ui, reinterpret_cast<const DEVMODEW*>(&ui->dm), header->pdmIn != nullptr,
                                  header->pdmOut, given);
  DestroyUIData(ui, FALSE);
  return written ? 1 : -1;
}

TU_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  // No exception leaves the exported function; any exception becomes -1.
  try {
    // A null info means the call without a sheet, and lParam then holds the document header
    // itself.
    if (info == nullptr) return SimpleDocumentProperties(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam));
    const DOCUMENTPROPERTYHEADER* header = ValidInfo(info) ? DocumentHeader(info) : nullptr;
    if (header == nullptr) return -1;
    return SheetReason(
        info, lParam, header->pszPrinterName, [&] { return DocumentInit(info, header); },
        [&](UIData* ui) {
          // The sheet path uses header->cbOut as the output room, where SimpleDocumentProperties
          // uses the value it saved before overwriting cbOut.
          return !Updates(header->fMode) ||
                 MyConvertDevmodeOut(ui, reinterpret_cast<const DEVMODEW*>(&ui->dm), header->pdmIn != nullptr,
                                     header->pdmOut, header->cbOut);
        });
  } catch (...) {
    return -1;
  }
}

// ---- The printer sheet ----

TU_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam) {
  try {
    // The device sheet has no call without a sheet: a null or wrongly sized info simply fails.
    const DEVICEPROPERTYHEADER* header = ValidInfo(info) ? DeviceHeader(info) : nullptr;
    if (header == nullptr) return -1;
    return SheetReason(
        info, lParam, header->pszPrinterName, [&] { return DeviceInit(info, header); },
        [](UIData* ui) {
          // A user who may only look stores nothing.
          return !ui->canUpdate || MyConvertDevmodeOut(ui, nullptr, FALSE, nullptr, 0);
        });
  } catch (...) {
    return -1;
  }
}

BOOL ActivateAboutPage(UIData* ui) {
  // FALSE whenever there is no About page to show or no callback to show it with.
  if (ui == nullptr || ui->aboutPage == nullptr || ui->pfnComPropSheet == nullptr) return FALSE;
  ui->pfnComPropSheet(ui->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, reinterpret_cast<LPARAM>(ui->aboutPage), 0);
  return TRUE;
}

POPTTYPE FillUiForms(DlgData* dialogData, ItemList* list) {
  UIData* ui = dialogData != nullptr ? dialogData->sheetData : nullptr;
  if (ui == nullptr || list == nullptr) return nullptr;
  // Without dialog data on the list there is nothing to enumerate, so the current stock type,
  // possibly null, is kept.
  if (list->dialogData == nullptr) return ui->stockType;
  // The first enumeration passes no buffer and only counts the paper sizes; the second, after the
  // allocation, fills the names.
  const LONG count = ThEnumPaperSizes(&dialogData->papers, &dialogData->dm, nullptr, nullptr, nullptr);
  if (count <= 0) return ui->stockType;
  auto* names = static_cast<LPWSTR>(
      HeapAlloc(ui->heap, HEAP_ZERO_MEMORY, static_cast<size_t>(count) * STOCK_NAME_BYTES + 10));
  if (names == nullptr) return ui->stockType;
  ThEnumPaperSizes(&dialogData->papers, &dialogData->dm, names, nullptr, nullptr);
  std::vector<ILEntry> entries(static_cast<size_t>(count));
  // Each entry points into the single names block at a stride of PAPER_LIST_NAME_SIZE characters,
  // so the block must outlive the list parameters.
  for (LONG i = 0; i < count; ++i) entries[static_cast<size_t>(i)] = {STOCK_ICON, names + i * PAPER_LIST_NAME_SIZE};

  POPTTYPE type = ui->stockType;
  if (type == nullptr) {
    // The first time, the list's current parameter count is recorded as the start of the stock
    // parameters before the list box appends them.
    ui->stockFirstParam = list->paramCount;
    type = IL_AddListBox(list, TRUE, entries.data(), count, count, FALSE);
    ui->stockType = type;
  } else if (ui->stockFirstParam + count <= list->paramCapacity) {
    // Rewritten in place: the stock list's parameters are the last of the tree.
    list->paramCount = ui->stockFirstParam;
    for (const ILEntry& entry : entries) {
      OPTPARAM& p = list->params[list->paramCount++];
      std::memset(&p, 0, sizeof p);
      p.cbSize = sizeof(OPTPARAM);
      p.pData = const_cast<LPWSTR>(entry.name);
      p.IconID = entry.icon;
    }
    type->Type = TVOT_LISTBOX;
    type->Count = static_cast<WORD>(count);
    type->pOptParam = &list->params[ui->stockFirstParam];
    type->Style = OTS_LBCB_NO_ICON16_IN_ITEM;
    // The stock item, when it is found, is marked changed after its options have been replaced.
    if (POPTITEM item = IL_FindItem(list, IL_ID_STOCK)) item->Flags |= OPTIF_CHANGED;
  } else {
    type = nullptr;  // does not fit: the list stays as it was
  }
  // On any failure the new names are freed and the previous type, which may be null, is returned
  // unchanged.
  if (type == nullptr) {
    HeapFree(ui->heap, 0, names);
    return ui->stockType;
  }
  // The names the list showed until now go only once nothing points at them any more.
  if (ui->stockNames != nullptr) HeapFree(ui->heap, 0, ui->stockNames);
  // The UI data now owns the names block and frees it on the next successful refresh.
  ui->stockNames = names;
  return type;
}
