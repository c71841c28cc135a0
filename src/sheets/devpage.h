// The printer's "Device" page, the printer settings dialog it opens and the About page.
//
// The printer settings are four global options of the printer kept as per-printer values
// (REG_DWORD, 4 bytes): "UseVectorFonts", "SubstituteLines", "NumZeros" and "SpoolMode", -1
// meaning the printer's default. A value of another type or size reads as missing.
//
// The About page draws picture 10101 into its owner-drawn frame with the texts of its hidden
// static controls over it; its last line is a link opened with the shell's default action.
#pragma once

#include "platform/platform.h"
#include "records/dlgdata.h"

// Templates.
#define IDD_GLOBAL 110
#define IDD_DEVICE_PAGE 130
#define IDD_ABOUT 300

// Printer constants the three read.
#define CONST_ADVANCED_DLG 227
#define CONST_ABOUT_DLG 228
#define CONST_USE_BAR_DLG 243
#define CONST_NUM_ZEROS 248

// The printer settings dialog (template 110).
#define IDC_GD_FONTS_DEFAULT 102
#define IDC_GD_FONTS_RASTER 103
#define IDC_GD_FONTS_VECTOR 104
#define IDC_GD_LINES_DEFAULT 106
#define IDC_GD_LINES_ENABLED 107
#define IDC_GD_LINES_DISABLED 108
#define IDC_GD_SPOOL_DEFAULT 110
#define IDC_GD_SPOOL_RAW 111
#define IDC_GD_SPOOL_EMF 112
#define IDC_GD_SEP_GROUP 113
#define IDC_GD_SEP_DEFAULT 114
#define IDC_GD_SEP_ZEROS 115
#define IDC_GD_SEP_NUMBER 116
#define IDC_GD_SEP_RANGE 117
#define GD_NUM_ZEROS_MAX 2048

// The Device page (template 130).
#define IDC_DP_ABOUT 112
#define IDC_DP_BARCODES 125
#define IDC_DP_TIP 126
#define IDC_DP_BARCODES_TEXT 127
#define IDC_DP_SETTINGS 128
#define IDC_DP_SETTINGS_TEXT 129
#define IDC_DP_LANG_GROUP 131
#define IDC_DP_LANGUAGES 132
#define IDC_DP_LANG_TEXT 133
#define IDS_DP_TIP_COMMAND 222

// The About page (template 300).
#define IDC_AB_VERSION 101
#define IDC_AB_PRODUCT 102
#define IDC_AB_LAST_CENTRED 106
#define IDC_AB_DETAILS 107
#define IDC_AB_LINK 108
#define IDC_AB_FRAME 121
#define IDC_AB_IGNORED 200  // a command from it leaves the page open
#define IDS_AB_VERSION 157
#define IDB_ABOUT 10101
#define ABOUT_CURSOR_NAME "CUR_URL"
#define ABOUT_PRODUCT_TEXT "THERMAL  NT "
#define ABOUT_TEXT_SIZE 200   // characters drawn of a line, terminator included
#define ABOUT_LINK_COLOR RGB(0, 0, 255)

// ---- Device page ----

// The page procedure. Its creation parameter is the page description, whose lParam is the
// dialog data block; without one the page ends with 0.
INT_PTR CALLBACK PrnDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Printer settings ----

// Runs template 110 modally on the block: 1 after OK, 2 after Cancel or for a refused block.
INT_PTR GlobalDlg(HINSTANCE instance, HWND parent, DlgData* dialogData);
INT_PTR CALLBACK GlobalDlgFn(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the stored values (0 without block or printer data record).
BOOL gdFillDialog(HWND dialog, const DlgData* dialogData);
// Stores the choices as per-printer values. 0 without block or record, or when the spooler refused
// a value (the values it took stay stored).
BOOL gdSaveDialog(HWND dialog, const DlgData* dialogData);

// ---- About ----

// The page or modal dialog procedure; bAboutPropertyPage tells at opening which of the two it is.
INT_PTR CALLBACK AboutDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Draws bitmap `bitmapId` of the module into the rectangle: with `stretch` fitted keeping its
// proportions and centred, else unscaled and centred. The bitmap is loaded into *cache when that
// is empty; with deleteAfter it is released after drawing and *cache cleared. FALSE (nothing
// drawn) when the bitmap cannot be loaded or has no area.
BOOL DrawRectBitmap(HDC dc, int left, int top, int right, int bottom, LONG bitmapId, HBITMAP* cache, BOOL stretch,
                    BOOL deleteAfter);
// Where DrawRectBitmap puts a picture of width x height into the rectangle with stretch.
RECT FitPictureRect(const RECT& into, LONG width, LONG height);
// Draws the text of control `controlId` (at most 199 characters) in the control's rectangle mapped
// into the frame's coordinates.
void DrawAboutText(HWND dialog, int controlId, HWND frame, HDC dc, UINT format);
// Texts first..last centred, rightId right-aligned, linkId underlined in blue in its control's
// font, all with a transparent background; colour and font are restored afterwards.
void DrawAboutStrings(HWND dialog, int frameId, HDC dc, int firstId, int lastId, int rightId, int linkId);
// Whether the point lies on the link control, setting the cursor when it does. point >= 0: x in
// its low and y in its high 16 bits, dialog client coordinates; -1: the cursor's position. 0
// without cursor or without either control.
BOOL TestUrlCursor(HWND dialog, int frameId, int linkId, LONG point, HCURSOR cursor);
