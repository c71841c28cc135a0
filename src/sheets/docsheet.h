// The document and printer property sheets: the sheet data record of an open sheet, its building
// and destruction, the transfer between the device mode and the dialog data block, the option
// tree, the sheet's callback, the two exported entry points and the variant without a sheet.
#pragma once

#include "platform/compstui.h"
#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"
#include "records/thdevmode.h"
#include "sheets/itemlist.h"

#define UIDATA_HEAP_SIZE 8192
#define THDM_DRIVER_VERSION 0x0400
#define THDM_SPEC_VERSION 0x0401
#define SHEET_ICON 64062
#define SHEET_HEADER_FLAGS (PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE)
#define SHEET_PAGE_TITLE_CHARS 31  // the page titles: at most 30 characters
#define STOCK_NAME_BYTES 128       // per stock list entry
#define STOCK_ICON 64009
#define IDS_SHEET_CALLER 219       // "Thermal Printer"

// The sheet data record of one open sheet, allocated from a private heap of its own.
typedef struct _UIData {
  HANDLE hComPropSheet;             // the common property sheet's handle for this module
  PFNCOMPROPSHEET pfnComPropSheet;  // its service function
  PCOMPROPSHEETUI pCPSUI;           // built by PrepareDataForCommonUi
  THDEVMODE dm;                     // the current device mode
  LONG canUpdate;                   // the user may change the settings
  HANDLE hPrinter;
  HANDLE aboutPage;                 // 0 until added
  HANDLE heap;
  PrnData* record;
  LPWSTR driverName;
  HWND hDlg;                        // the sheet window of the last callback
  ItemList list;
  DlgData dlgData;
  POPTTYPE stockType;               // the stock list's type once built
  LONG stockFirstParam;             // index of its first parameter
  LPWSTR stockNames;                // the names block of the stock list
  LONG papersChanged;               // the stocks were edited: saved on destruction
} UIData;

// ---- Exported entry points ----
TU_EXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);
TU_EXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO info, LPARAM lParam);

// ---- The document sheet ----
// The call without a sheet: reports the device mode's size and, with DM_UPDATE or DM_COPY, writes
// the current device mode into the output. 881, 1, or -1.
LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header);
// Builds the sheet data: the printer's data record and current device mode (its defaults folded
// with its stored device mode and then dmIn), the dialog data block, the stocks. Null on failure
// with nothing left allocated.
UIData* FillUiData(HANDLE hPrinter, const DEVMODEW* dmIn);
// Releases everything; saves the stocks if they were edited; with closeHelp closes the help file.
void DestroyUIData(UIData* uiData, BOOL closeHelp);
PCOMPROPSHEETUI PrepareDataForCommonUi(UIData* uiData, PDLGPAGE dlgPage, WORD dlgPageCount);
BOOL InitControls(ItemList* list, PrnData* record, DlgData* dialogData);
LONG CALLBACK PropertyCallback(PCPSUICBPARAM param);
BOOL THDMToDlgData(PrnData* record, const THDEVMODE* dm, HANDLE hPrinter, DlgData* dialogData);
BOOL DlgDataToTHDM(PrnData* record, const DlgData* dialogData, THDEVMODE* dm, HANDLE hPrinter);
// Stores the sheet's results: into dmOut (1, or 0 when dmOut is then not a current record), or,
// without dmOut, into the sheet's device mode and the printer's per-printer values.
BOOL MyConvertDevmodeOut(UIData* uiData, const DEVMODEW* dmSource, BOOL mergeFlag, DEVMODEW* dmOut,
                         size_t outSize);
BOOL IsTEC(const PrnData* record);

// ---- The printer sheet ----
// Builds (or rebuilds in place) the stock list type; null when it cannot be built.
POPTTYPE FillUiForms(DlgData* dialogData, ItemList* list);
// Makes the About page current: 1, or 0 without data or About page.
BOOL ActivateAboutPage(UIData* uiData);
