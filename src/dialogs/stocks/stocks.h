// Label stocks: the papers the user defines for the printer (name, label size, darkness, speed).
//
// The stocks dialog (template 114) lists them and adds, changes and deletes them; the definition
// dialog (template 115) edits one. Stock i is paper i + 1 of the forms table held in the dialog
// data block, edited there in place: nothing is undone by closing the dialogs. The property sheet
// saves the table to the papers file (SavePapers) when its data is released.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define IDD_STOCKS 114
#define IDD_STOCK_DEFINE 115

// Controls of the stocks dialog.
#define IDC_STOCK_LIST 105
#define IDC_STOCK_DESCRIPTION 111
#define IDC_STOCK_NEW 101
#define IDC_STOCK_CHANGE 104
#define IDC_STOCK_DELETE 103

// Controls of the definition dialog. The kind and sensor lists and their texts are not in the
// template; a stock defined without them has kind 0 and sensor 0.
#define IDC_STOCK_NAME 1101
#define IDC_STOCK_KIND 1102
#define IDC_STOCK_DARKNESS 104
#define IDC_STOCK_SPEED 103
#define IDC_STOCK_SPEED_UNIT 115
#define IDC_STOCK_WIDTH 108
#define IDC_STOCK_HEIGHT 109
#define IDC_STOCK_SENSOR 1109
#define IDC_STOCK_KIND_TEXT 1112
#define IDC_STOCK_SENSOR_TEXT 1115
#define IDC_STOCK_WIDTH_UNIT 1113
#define IDC_STOCK_HEIGHT_UNIT 1116

#define STR_STOCK_NO_NAME 233      // "Please enter stock name"
#define STR_STOCK_NAME_USED 234    // "Stock name already used"
#define STR_STOCK_SYSTEM_FORM 235  // "Stock name already used by system form database"
#define STR_STOCK_NO_ROOM 641      // the forms table cannot grow

#define STOCK_NAME_CHARS 30      // a stock's name holds at most 30 characters
#define LIMITS_SLOTS 64          // value lists: at most 63 values, then the end marker
#define LIMITS_END (-30000)      // end marker of a value list
#define STOCK_NONE (-1)

#define STOCK_CMD_NEW IDC_STOCK_NEW
#define STOCK_CMD_CHANGE IDC_STOCK_CHANGE
#define STOCK_CMD_DELETE IDC_STOCK_DELETE

// One open stocks dialog; zeroed when it opens.
typedef struct _StockDlgState {
  DlgData* dialogData;
  HINSTANCE instance;
  LONG current;  // current stock (index into the stocks), STOCK_NONE for none
  LONG command;  // STOCK_CMD_NEW or STOCK_CMD_CHANGE while the definition dialog is open
} StockDlgState;

// The stocks dialog on the block's forms table. 1 after OK, 2 after Escape or for a block without
// the signature; -1 when the template cannot be loaded.
INT_PTR StocksDlg(HINSTANCE instance, HWND parent, DlgData* dialogData);
INT_PTR CALLBACK StocksDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK StocksChgDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Current stock none, command 0. 1.
BOOL StockFillData(HWND dialog, StockDlgState* state);
// Nothing to release or save: the stocks live in the block's forms table. 1.
BOOL StockReleaseData(HWND dialog, StockDlgState* state);
BOOL StockSaveData(HWND dialog, StockDlgState* state);

// Fills the sorted list with every stock's name, item data the stock's index.
void StockFillListBox(HWND dialog, StockDlgState* state);
// With index STOCK_NONE the current stock follows the list's selection, else the entry of stock
// `index` is selected; capped at the last stock. Shows its description and enables Change and
// Delete. Returns the current stock.
LONG StockMakeSelection(HWND dialog, StockDlgState* state, LONG index);
// The stock's name (the same with or without details) into `buffer` of `size` bytes; empty for an
// index outside the stocks.
LPSTR GetStockDescription(LPSTR buffer, LONG size, const StockDlgState* state, LONG index, BOOL withDetails);

// New and Change open the definition dialog (Change only with a current stock), Delete removes the
// current stock at once. 1 when the list must be refilled, else 2; an unknown command says "Oops".
LONG StockChange(HINSTANCE instance, HWND dialog, StockDlgState* state, LONG command);

// The name typed in the definition dialog, as it will be stored: refused when empty, used by
// another stock than `ownIndex`, or by one of the first forms of the forms database. 1 when good.
BOOL StockTestStockName(HWND dialog, StockDlgState* state, LONG ownIndex);
// Appends a zero-filled stock, which becomes the current one: its index, or -1 (after telling the
// user) when the forms table cannot grow.
LONG StockAddStock(HWND dialog, StockDlgState* state);
// Stores the definition dialog's controls into stock `index`. 1 when stored.
BOOL StockChangeStock(HWND dialog, StockDlgState* state, LONG index);

void StockFillChangeDialog(HWND dialog, StockDlgState* state, LONG command);
void StockFillControls(HWND dialog, StockDlgState* state, LONG command, BOOL fromStock);

// The form controls shared with the other paper choices: the darkness (104) and speed (103) lists
// from the printer's value lists, the label size (108, 109) in the user's unit.
void DlgFillFormControls(HWND dialog, DlgData* dialogData);
// Shows form `formIndex` (0 or less: the device mode's own size, darkness and speed); with
// switchEnable the darkness and speed lists are disabled for a form and enabled for the device
// mode.
void DlgChangeForms(HWND dialog, DlgData* dialogData, LONG formIndex, BOOL switchEnable);
// Selects the last position of list `listId` whose value in `values` (LIMITS_SLOTS of them) equals
// `value`; position 0 when none does.
void DlgComboLimits(HWND dialog, LONG value, int listId, const LONG* values);
// Reads the label size into the device mode and the block (held to the printer's limits) and hands
// over the chosen speed and darkness values: 0 when a list is empty or nothing is chosen.
void DlgGetFormControls(HWND dialog, DlgData* dialogData, LONG* speed, LONG* darkness);
// Stores the length typed in control `id` into device parameter `param`: below the minimum it
// becomes the minimum, else above the maximum the maximum; a corrected value is shown in the
// control. The value stored.
LONG CheckMinMax(HWND dialog, THDEVMODE* dm, int id, LONG param, LONG minimum, LONG maximum);

// The printer's label width and height limits in tenths of a millimetre; 1000, 100 and 100 for a
// missing record or one without the signature.
LONG MaxWidthMM(const PrnData* record);
LONG MinWidthMM(const PrnData* record);
LONG MinHeightMM(const PrnData* record);

// The values of printer string `stringId` (DarknessLimits, SpeedLimits) in LIMITS_SLOTS slots,
// the unused ones LIMITS_END. The number of values.
LONG StockLoadLimits(const PrnData* record, LONG stringId, LONG* values);

// Writes the papers file of `dataFile` (its name with the extension PPR) whole from the forms
// table: kinds, then every paper numbered from 0 with ID from 1. The number of papers written;
// -1 when the file could not be written (the user is told, the old file is kept, the last error
// says why), or when the data file's name has no extension: the data file itself is never written.
LONG SavePapers(const FormTable* papers, LPCSTR dataFile);
