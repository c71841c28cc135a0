// The control groups of the advanced printer set-up dialog that do not fit a table row: the cutter
// choice, the production memory module (template 207), the print mode and position lists
// (template 217, a read-only text in 223), the UBI media lists (template 216) and scroll bars
// with their percentage (template 206). Each group is bound to fixed control ids; run against a
// template that lacks its controls, its calls have no effect.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

// Template ids of the families with groups of their own.
#define SETUP_T_PRODUCTION 207
#define SETUP_T_UBI 216
#define SETUP_T_PRINTMODE 217
#define SETUP_T_PRINTMODE_TEXT 223

// ---- Cutter (controls 301 to 304, printer constant CutEnabled) ----
#define CUT_ONCE_BUTTON 301   // cut once per job (BatchCut)
#define CUT_EVERY_BUTTON 302  // cut every n labels
#define CUT_NONE_BUTTON 303
#define CUT_COUNT_FIELD 304
void CutterInit(HWND dialog, const THDEVMODE* dm, const PrnData* record);
void CutterCommand(HWND dialog, int id);
// On OK, after BatchCut has been set to 0.
void CutterOK(HWND dialog, THDEVMODE* dm, const PrnData* record);

// ---- Production module (template 207): radios 122..125 slots A..D, 126 none; 121..126 shown
// together; install define 101 ----
#define PROD_GROUP_FIRST 121
#define PROD_SLOT_FIRST 122
#define PROD_NONE_BUTTON 126
#define INSTALL_DEFINE_MODULE 101
#define SLOT_TYPE_PRODUCTION 8
void ProductionInit(HWND dialog, const THDEVMODE* dm);
void ProductionOK(HWND dialog, THDEVMODE* dm);

// ---- Print mode and position (CT_) ----
#define CT_MODE_LIST 152
#define CT_POSITION_LIST 150
#define CT_MODE_LABEL 156
#define CT_MODE_TEXT 166
#define CT_MODES 5
#define CT_POSITIONS 3
#define CT_VALUE_NAME "QGMMG"
#define CT_VALUE_SIZE 33
#define CT_LOCK_BYTES 5           // the locked mode is the fifth byte of the value
#define STR_CT_MODES 236          // "Continuous|Tear Off|Cutter|Dispense|Linerless"
#define STR_CT_POSITIONS 237      // 237 + mode: the mode's position names
#define STR_CT_NOT_CONNECTED 249  // "Not connected"
#define CT_POSITION_TEXT_SIZE 81  // a position string: at most 80 characters
// Position codes: one row per print mode, one column per position; -1 where the mode lacks it.
extern const LONG OpModeList[CT_MODES][CT_POSITIONS];
BOOL CT_Check(const PrnData* record);
// full: 1 for template 217 (lists), 0 for 223 (text). 1.
BOOL CT_Init(HWND dialog, DlgData* dialogData, BOOL full);
BOOL CT_ShowPrintModes(HWND dialog, const DlgData* dialogData);
void CT_GetData(HWND dialog, THDEVMODE* dm, const PrnData* record);
// The locked print mode of the printer's "QGMMG" value: 0..4, or -1 when there is none (the value
// is absent, shorter than five bytes or its fifth byte is not a mode).
LONG CT_LockedMode(const DlgData* dialogData);

// Empties the drop-down list, adds each "|"-separated item in order and selects `index` (none when
// the list has no such item). 1.
BOOL FillComboBoxStr(HWND dialog, int id, LPCSTR list, LONG index);
// A per-printer value through the block's printer handle: the spooler's error code, 0 on success.
DWORD GetPrinterDataKey(const DlgData* dialogData, LPCSTR name, LPBYTE buffer, DWORD size, LPDWORD needed = nullptr);

// ---- UBI media (template 216) ----
#define UBI_TRANSFER_BUTTON 113
#define UBI_DIRECT_BUTTON 114
#define UBI_MEDIA_LIST 111
#define UBI_FORM_LIST 120
BOOL IsUBI(const PrnData* record);
void UBICheckTransfer(HWND dialog, const THDEVMODE* dm, const PrnData* record, BOOL reset);
void UBICheckMedia(HWND dialog, const THDEVMODE* dm, const PrnData* record);
void UBISelectMedia(HWND dialog, const THDEVMODE* dm, const PrnData* record);
void UBIGetMedia(HWND dialog, THDEVMODE* dm, const PrnData* record);

// ---- Scroll bars ----
#define SCROLL_FIRST_BAR 113    // its percentage in static 116; any other bar's in 117
#define SCROLL_FIRST_TEXT 116
#define SCROLL_OTHER_TEXT 117
// Moves the bar by the scroll code, keeps it within its range and shows its percentage.
void HandleScroll(HWND dialog, HWND bar, int code, int thumb);
