// The printer's papers in the system forms database, and the paper list that every paper choice
// of this module offers.
//
// The paper list: with a device mode, entry 0 is the user-defined form "User defined" (paper code
// 256) with the device mode's own width and length, then entry i is paper i of the forms table
// (code 256 + i). Without a device mode the user-defined entry is left out and paper 1 is entry 0
// (codes stay 256 + i). Lengths are tenths of a millimetre; the forms database takes thousandths.
//
// The per-printer value "Forms" (REG_DWORD) tells whether the papers are in the forms database:
// absent or 0 not (or no longer), 2 added; "StockForms" names the forms the papers made.
//
// Device modes are read through their own claimed sizes: a public field beyond dmSize reads as 0
// and is never written.
#pragma once

#include <cstddef>

#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define FORMS_VALUE_ADDED 2           // "Forms" after the papers were added
#define PAPER_LIST_NAME_SIZE 64       // wide characters per name slot of the paper list
#define FORM_NAME_CHARS 32            // longest paper name given to the forms database

// Every form of the forms database (EnumFormsW level 1, two-call pattern). The block is freed with
// DestroyDatabaseForms; *pCount (may be null) receives the number of forms. Null on failure.
FORM_INFO_1W* GetDatabaseForms(HANDLE hPrinter, DWORD* pCount);
// Frees a block of GetDatabaseForms: 0 for null, else 1.
BOOL DestroyDatabaseForms(FORM_INFO_1W* forms);

// Unless "Forms" says the papers are there already: makes the forms this printer made exactly its
// papers (below), then sets "Forms" to 2. 0 only for a null table.
BOOL AddPrinterForms(HANDLE hPrinter, const FormTable* papers);
// Makes the forms this printer made exactly its papers with a non-zero width and height, by name
// and size: forms it made for papers since deleted, renamed (also in case only) or resized go, and
// every paper without its form gets one. The names of the forms it made are kept in the
// per-printer value "StockForms" (REG_MULTI_SZ); forms that other printers or the user made are
// never touched, and a paper named like one of them gets no form. A printer without that value
// yet owns the user forms named like its papers once "Forms" is set. Sets "Forms" to 2.
void ReloadPrinterForms(HANDLE hPrinter, const FormTable* papers);

// Fills any of the optional outputs with the paper list and returns its length: names in slots of
// PAPER_LIST_NAME_SIZE wide characters, 16-bit codes, (width, height) pairs.
LONG ThEnumPaperSizes(const FormTable* papers, const DEVMODEW* dm, LPWSTR names, WORD* codes, POINT* sizes);
// Index in the paper list (with dm) of dm's paper: by name, ignoring case, when DM_FORMNAME is set;
// else by code when DM_PAPERSIZE is set and the code is above 256; 0 (user defined) otherwise.
LONG GetCurrentForm(const FormTable* papers, HANDLE hPrinter, const DEVMODEW* dm);
// Makes entry `index` of the paper list (with dm) dm's paper: code, name and the four paper field
// bits. The paper's dimensions are the caller's to set. An index outside the list changes nothing
// (result 0); else 1.
BOOL SetCurrentForm(const FormTable* papers, HANDLE hPrinter, DEVMODEW* dm, LONG index);
// Works out the paper dm asks for and, when `apply` is non-zero, writes it into dm held to the
// printer's limits. 0: one of the printer's papers; 1: the user-defined form was taken (for a
// forms database form too); 2: no record or device mode.
LONG ValidateDevModeForm(HANDLE hPrinter, const PrnData* record, DEVMODEW* dm, BOOL apply);
// Custom paper sizes are always offered.
BOOL CustomFormsSupported(HANDLE hPrinter);

inline LONG ThEnumPaperSizes(const FormTable* papers, const THDEVMODE* dm, LPWSTR names, WORD* codes, POINT* sizes) {
  return ThEnumPaperSizes(papers, reinterpret_cast<const DEVMODEW*>(dm), names, codes, sizes);
}
inline LONG GetCurrentForm(const FormTable* papers, HANDLE hPrinter, const THDEVMODE* dm) {
  return GetCurrentForm(papers, hPrinter, reinterpret_cast<const DEVMODEW*>(dm));
}
inline BOOL SetCurrentForm(const FormTable* papers, HANDLE hPrinter, THDEVMODE* dm, LONG index) {
  return SetCurrentForm(papers, hPrinter, reinterpret_cast<DEVMODEW*>(dm), index);
}
inline LONG ValidateDevModeForm(HANDLE hPrinter, const PrnData* record, THDEVMODE* dm, BOOL apply) {
  return ValidateDevModeForm(hPrinter, record, reinterpret_cast<DEVMODEW*>(dm), apply);
}
// Without a device mode (a literal null would match both forms above).
inline LONG ThEnumPaperSizes(const FormTable* papers, std::nullptr_t, LPWSTR names, WORD* codes, POINT* sizes) {
  return ThEnumPaperSizes(papers, static_cast<const DEVMODEW*>(nullptr), names, codes, sizes);
}
inline LONG ValidateDevModeForm(HANDLE hPrinter, const PrnData* record, std::nullptr_t, BOOL apply) {
  return ValidateDevModeForm(hPrinter, record, static_cast<DEVMODEW*>(nullptr), apply);
}
