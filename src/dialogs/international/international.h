// The international dialogs of a printer: the language of the driver's user interface (template
// 113), the printer's default and additional code pages (131), and the colour zones of a
// two-colour printer (257).
//
// Each receives the dialog data block of the property sheet (first word 170) and ends with 2 at
// once without one. The language dialog writes the printer's language file (it takes effect the
// next time the printer's properties are opened); the other two edit the block's working device
// mode in place: CPDefault and CPSel0..CPSel15, TCSel0..TCSel9.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"

#define IDD_LANGUAGE 113
#define IDD_CODEPAGE 131
#define IDD_TWOCOLOR 257

// Template 113
#define IDC_LANG_LIST 100        // drop-down list of the languages present
// Template 131
#define IDC_CP_EXTRA 101         // multiple-selection list: additional code pages
#define IDC_CP_DEFAULT 102       // drop-down list: default code page
// Template 257
#define IDC_TC_UNIT_FIRST 127    // unit labels beside the two positions
#define IDC_TC_UNIT_SECOND 128
#define IDC_TC_LIST 157          // the zones
#define IDC_TC_CLASS2 158        // colour class radio buttons
#define IDC_TC_CLASS1 159
#define IDC_TC_CLASS3 160
#define IDC_TC_FIRST 161         // first and second position (lengths)
#define IDC_TC_SECOND 162
#define IDC_TC_ADD 163
#define IDC_TC_CHANGE 164
#define IDC_TC_DELETE 165

// Printer constants these dialogs read.
#define LD_CONST_ADVANCED_DLG 227  // AdvancedDlg: the help topic of the language and two-colour dialogs
#define LD_CONST_CP_SUPPORT 257    // CPSupport: 1 when the printer holds only one code page
#define LD_CONST_TC_SUPPORT 260    // TCSupport: nonzero on two-colour printers

#define LANG_COUNT_MAX 21        // language numbers 1 to 21 can have a set
#define LANG_NAME_FIRST 400      // string 400 + n: the name of language n
#define TC_ZONES 10              // colour zones a device mode holds
#define TC_POSITION_MAX 32767    // dots: a position has 15 bits
#define UNIT_NAME_CHARS 15       // unit label beside a position

// Messages of these dialogs (string ids).
#define STR_LANG_NOT_SAVED 430   // "%s" is the language file
#define STR_TC_NO_RESOLUTION 431
#define STR_TC_OUTSIDE 432
#define STR_CP_NONE 433
#define STR_TC_UNSUPPORTED 434

// The dialogs: their end code (1 OK, 2 Cancel or no valid block, -1 when the template is missing).
INT_PTR LanguageDlg(HINSTANCE instance, HWND parent, DlgData* dialogData);
INT_PTR CpageDlg(HINSTANCE instance, HWND parent, DlgData* dialogData);
INT_PTR TwoColorDlg(HINSTANCE instance, HWND parent, DlgData* dialogData);

INT_PTR CALLBACK LanguageDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK CpageDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK TwoColorDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The number of language sets in the module (0 to 21): a set is present when it holds its own
// name.
LONG ldCountLangs(void);

// Fill the controls from the settings and store them back; 0 without a dialog data block.
// ldFillLangs: one entry per language present, "<name in the language in use> (<own name>)",
// item data the language number; the language in use selected, else the first entry.
BOOL ldFillLangs(HWND dialog, DlgData* dialogData);
// ldSaveLang: writes the chosen language to the printer's language file; 0 also when that fails
// (the old file stays) or nothing is chosen.
BOOL ldSaveLang(HWND dialog, DlgData* dialogData);
// ldFillCpage: the offered code pages (name and printer code both set) in both lists, item data
// the row; the additional list is disabled when the printer holds only one code page.
BOOL ldFillCpage(HWND dialog, DlgData* dialogData);
// ldSaveCpage: CPDefault from the default list (unchanged when the list is empty), CPSel<row> of
// every offered row from the additional list; rows not offered keep theirs.
BOOL ldSaveCpage(HWND dialog, DlgData* dialogData);
// ldFillTwoColor: one entry per nonzero TCSel, "<class name>: <first>, <second>", item data the
// zone value.
BOOL ldFillTwoColor(HWND dialog, DlgData* dialogData);
// ldSaveTwoColor: the first ten entries into TCSel0..TCSel9 in list order, 0 for the rest.
BOOL ldSaveTwoColor(HWND dialog, DlgData* dialogData);

// A zone value: colour class in bits 31 and 30, the first position (dots) in bits 29 to 15, the
// second in bits 14 to 0; each position is clamped to 0..32767 dots.
DWORD ldPackZone(LONG colourClass, LONG first, LONG second);
