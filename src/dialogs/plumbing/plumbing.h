// The plumbing every printer dialog shares.
//
// Resources are named by their English ids; the chosen language's resource is that id plus
// iDrvLanguageOffset, and whatever the language lacks is taken from the English set. A null
// instance means this module's own (hModule).
//
// Beside the dialogs and strings: attaching a dialog's data block to its window, lengths shown
// and read in the user's unit (centimetres or inches with two decimals and the user's decimal
// separator), plain numbers and button states, and showing one group of controls at a time. The
// language-aware string loaders (UILOADSTRING, UILOADSTRINGW) come from entry/uistrings.h.
#pragma once

#include "entry/uistrings.h"
#include "platform/platform.h"
#include "records/dlgdata.h"
#include "records/thdevmode.h"

#define GETSTRING_SIZE 256          // characters of each GetString buffer, terminator included
#define GETSTRING_UNKNOWN "<UNKNOWN>"
#define UNIT_TEXT_SIZE 32           // a length's text: at most 31 characters are read
#define STR_UNIT_CM 153             // "cm"
#define STR_UNIT_INCH 154           // "inch"

// The 8-bit code page that carries the letters of language `language` (1-based): 1250 for the
// Central European languages, 1251 Russian, 1257 Lithuanian, 1253 Greek, 1254 Turkish, 1255
// Hebrew, 1252 the others.
UINT LanguageCodePage(LONG language);

// For the life of a scope, the calling thread's 8-bit text (strings loaded with UILOADSTRING and
// GetString, texts set and read through the A calls, message boxes) is in the code page of the
// language in use, so that its letters survive from load to screen; when the system's own code
// page is UTF-8, or the platform does not convert the language's page, nothing changes. Every
// dialog opened through DIALOGBOXPARAM runs inside one; scopes nest.
class LanguageTextScope {
 public:
  LanguageTextScope();
  ~LanguageTextScope();
  LanguageTextScope(const LanguageTextScope&) = delete;
  LanguageTextScope& operator=(const LanguageTextScope&) = delete;

 private:
  UINT previous_;
};

// The modal dialog of template `templateId` in the current language, else the English one, with
// `owner`, `proc` and the creation parameter (DIALOGBOX passes 0). Its end code, or -1 when
// neither template can be loaded.
INT_PTR DIALOGBOX(HINSTANCE instance, LONG templateId, HWND owner, DLGPROC proc);
INT_PTR DIALOGBOXPARAM(HINSTANCE instance, LONG templateId, HWND owner, DLGPROC proc, LPARAM param);
// The template id to build a page from: the current language's id when that template exists,
// else the English id.
LONG DIALOGBOXTEMPLATE(HINSTANCE instance, LONG templateId);

// String `id` of this module in one of the calling thread's two buffers, which take turns: the
// text stays valid until the second GetString after it on the same thread. "<UNKNOWN>" when the
// string does not exist.
LPCSTR GetString(UINT id);

// Called at the top of a dialog procedure. On WM_INITDIALOG stores the creation parameter (when
// not null) in the dialog's user word and returns it; on any other message returns the stored
// pointer, null before one is stored.
void* ParseLParam(HWND dialog, UINT message, LPARAM lParam);
// As ParseLParam for the dialog data block: only a block whose first word is 170 is stored. On
// WM_INITDIALOG the parameter comes back unchanged even when it was refused: test the signature.
DlgData* ParseLPDI(HWND dialog, UINT message, LPARAM lParam);

// Unit name of the device mode's UnitMM: "cm" when non-zero, "inch" when 0. As UILOADSTRING.
int GetUnitName(const THDEVMODE* dm, LPSTR buffer, int size);
// Shows a length in tenths of a millimetre in the unit of UnitMM, with two decimals.
void SetDlgItemUnitLong(HWND dialog, const THDEVMODE* dm, int id, LONG value);
// Shows device parameter `param` as a length.
void SetDlgItemUnit(HWND dialog, const THDEVMODE* dm, int id, LONG param);
// The length typed into a control, in tenths of a millimetre, its magnitude at most 32767; 0 for
// an empty or non-numeric text or a missing control.
LONG GetDlgItemUnitLong(HWND dialog, const THDEVMODE* dm, int id);
// Stores the typed length into device parameter `param`; a missing control changes nothing.
void GetDlgItemUnit(HWND dialog, THDEVMODE* dm, int id, LONG param);
// Shows device parameter `param` as an unsigned decimal number.
void SetDlgItemLong(HWND dialog, const THDEVMODE* dm, int id, LONG param);
// Button state: 0 unchecked, 1 checked, 2 indeterminate.
void CheckButton(HWND dialog, int id, LONG state);
LONG GetButtonCheck(HWND dialog, int id);

#define GROUP_ID_FIRST 200  // controls 200..600 belong to group id / 100
#define GROUP_ID_LAST 600
// EnumChildWindows callback: shows the children of group `group` and hides those of the other
// groups; children outside 200..600 are left alone. Always TRUE.
BOOL CALLBACK WindowEnumProc(HWND child, LPARAM group);
