// Windows, dialogs, controls, message boxes and the drawing calls the module's dialogs use, with the
// compiled resource tables they are built from. A headless window manager: dialogs run modal loops
// that take their input from a UI driver (scripted in tests, remote for the web interface).
#pragma once

#include "platform/wintypes.h"

// ---- Compiled resources (written by tools/rescomp, found through a module handle) ----

// Control kinds of a dialog template.
enum {
  TU_KIND_PUSHBUTTON = 1,
  TU_KIND_DEFPUSHBUTTON = 2,
  TU_KIND_CHECKBOX = 3,
  TU_KIND_AUTOCHECKBOX = 4,
  TU_KIND_AUTO3STATE = 5,
  TU_KIND_RADIOBUTTON = 6,
  TU_KIND_AUTORADIOBUTTON = 7,
  TU_KIND_GROUPBOX = 8,
  TU_KIND_EDITTEXT = 9,
  TU_KIND_LTEXT = 10,
  TU_KIND_RTEXT = 11,
  TU_KIND_CTEXT = 12,
  TU_KIND_COMBOBOX = 13,
  TU_KIND_LISTBOX = 14,
  TU_KIND_SCROLLBAR = 15,
  TU_KIND_OWNERDRAW = 16,  // owner-drawn frame: the dialog gets WM_DRAWITEM
  TU_KIND_ICON = 17,
  TU_KIND_BITMAP = 18,     // text holds the image id in decimal
};

// Control flags of a dialog template.
#define TU_FLAG_DROPDOWNLIST 0x0001u
#define TU_FLAG_DROPDOWN 0x0002u
#define TU_FLAG_SORT 0x0004u
#define TU_FLAG_MULTISEL 0x0008u
#define TU_FLAG_EXTENDEDSEL 0x0010u
#define TU_FLAG_HORZ 0x0020u
#define TU_FLAG_VERT 0x0040u
#define TU_FLAG_DISABLED 0x0080u
#define TU_FLAG_HIDDEN 0x0100u
#define TU_FLAG_READONLY 0x0200u
#define TU_FLAG_NUMBER 0x0400u
#define TU_FLAG_MULTILINE 0x0800u
#define TU_FLAG_PASSWORD 0x1000u
#define TU_FLAG_GROUP 0x2000u
#define TU_FLAG_TABSTOP 0x4000u
#define TU_FLAG_LEFTTEXT 0x8000u

typedef struct TU_STRING_RES {
  WORD id;            // final id: English id + language offset
  WORD length;        // characters, without terminator
  const WCHAR* text;  // terminated
} TU_STRING_RES;

typedef struct TU_CONTROL_RES {
  WORD kind;  // TU_KIND_*
  WORD id;    // 0xFFFF for a label without id
  SHORT x, y, cx, cy;  // dialog units
  DWORD flags;         // TU_FLAG_*
  const WCHAR* text;   // terminated
  DWORD line;          // source line
} TU_CONTROL_RES;

typedef struct TU_DIALOG_RES {
  WORD id;  // final id
  SHORT x, y, cx, cy;
  const WCHAR* caption;
  DWORD controlCount;
  const TU_CONTROL_RES* controls;
  const char* file;  // source file name, for reports
  DWORD line;        // line of the DIALOG statement
  LONG languageOffset;
} TU_DIALOG_RES;

#define TU_IMAGE_BITMAP 2
#define TU_IMAGE_CURSOR 1

typedef struct TU_IMAGE_RES {
  WORD type;          // TU_IMAGE_BITMAP or TU_IMAGE_CURSOR
  WORD id;            // numeric id, 0 when named
  const char* name;   // name of a named image ("CUR_URL"), null when numeric
  LONG width, height;
  const DWORD* pixels;  // width*height, 0xAARRGGBB, rows top-down; cursors: alpha 0 = transparent
  LONG hotX, hotY;      // cursors only
} TU_IMAGE_RES;

typedef struct TU_RESOURCES {
  DWORD stringCount;
  const TU_STRING_RES* strings;  // sorted by id
  DWORD dialogCount;
  const TU_DIALOG_RES* dialogs;  // sorted by id
  DWORD imageCount;
  const TU_IMAGE_RES* images;
  DWORD languageCount;
  const LONG* languageOffsets;  // the language sets present, ascending
} TU_RESOURCES;

typedef const TU_RESOURCES*(WINAPI* TU_RESOURCES_PROC)(void);
