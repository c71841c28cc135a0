// The common property sheet service: the records, constants and entry points with which a printer
// driver describes a property sheet (an option tree of items, each with a type and its parameters,
// plus dialog pages built from the driver's own templates) and is called back as the user acts.
//
// The sheet is opened with CommonPropertySheetUIW, found through the module loader as
// "compstui.dll". It calls the caller's sheet function (PFNPROPSHEETUI) with PROPSHEETUI_INFO:
// reason INIT (the caller adds its pages through the service function pfnComPropSheet), then
// GET_INFO_HEADER (title, icon, flags of the frame), then, once the user closed the sheet,
// SET_RESULT and DESTROY. While the sheet is open, option items flagged OPTIF_CALLBACK call the
// COMPROPSHEETUI's pfnCallBack with a CPSUICBPARAM, whose return value (CPSUICB_ACTION_*) says
// what the sheet must redraw.
//
// Record sizes are those of this build (64-bit pointers); callers set cbSize to sizeof(record).
#pragma once

#include "platform/wintypes.h"
#include "platform/ui.h"

extern "C" {

// ---- Option parameters, types and items ----

// One choice or setting of an option type: a list entry, the two texts of a two-state pair, the
// postfix and range of an up-down field, the action of a push button.
typedef struct _OPTPARAM {
  WORD cbSize;        // sizeof(OPTPARAM)
  BYTE Flags;         // OPTPF_*
  BYTE Style;         // push buttons: PUSHBUTTON_TYPE_*
  LPWSTR pData;       // the text (list entry, two-state text, up-down postfix) or, for a push
                      // button of PUSHBUTTON_TYPE_CALLBACK, the callback (cast)
  ULONG_PTR IconID;   // icon id; up-down parameter 1: the low end of the range
  LPARAM lParam;      // up-down parameter 1: the high end of the range; two-state: the value
  ULONG_PTR dwReserved[2];
} OPTPARAM, *POPTPARAM;

#define OPTPF_DISABLED 0x01  // the choice is shown but cannot be taken
#define OPTPF_HIDE 0x02      // the choice is not shown at all

#define PUSHBUTTON_TYPE_DLGPROC 0   // pData is a dialog procedure (not used by this platform)
#define PUSHBUTTON_TYPE_CALLBACK 1  // pressing the button calls the sheet's pfnCallBack

// How an option item is edited, and its parameters.
typedef struct _OPTTYPE {
  WORD cbSize;          // sizeof(OPTTYPE)
  BYTE Type;            // TVOT_*
  BYTE Flags;           // OPTTF_*
  WORD Count;           // number of parameters in pOptParam
  WORD BegCtrlID;       // first control id when the item lives on a dialog page (0: tree only)
  POPTPARAM pOptParam;  // Count parameters
  WORD Style;           // OTS_*
  WORD wReserved[3];
  ULONG_PTR dwReserved[3];
} OPTTYPE, *POPTTYPE;

#define TVOT_2STATES 0    // two choices, parameters 0 and 1; Sel is the index
#define TVOT_3STATES 1    // three choices
#define TVOT_UDARROW 2    // a number: parameter 0 = postfix text and icon; parameter 1 = range
                          // (IconID low, lParam high); Sel is the number
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5    // one of Count entries; Sel is the index
#define TVOT_COMBOBOX 6
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8  // one parameter: the button's action (Style, pData)
#define TVOT_CHKBOX 9

#define OPTTF_TYPE_DISABLED 0x40  // the whole type cannot be changed
#define OPTTF_NOSPACE_BEFORE_POSTFIX 0x80

#define OTS_LBCB_SORT 0x0001               // list entries shown sorted by name
#define OTS_LBCB_INCL_ITEM_NONE 0x0004
#define OTS_LBCB_NO_ICON16_IN_ITEM 0x0010  // no small icon beside the item's value in the tree
#define OTS_PUSH_ENABLE_ALWAYS 0x0080      // the button works even without update permission

// The extended check box an item may carry (not used by this driver; kept for the record's shape).
typedef struct _EXTCHKBOX {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  LPWSTR pSeparator;
  LPWSTR pCheckedName;
  ULONG_PTR IconID;
  WORD wReserved[4];
  ULONG_PTR dwReserved[2];
} EXTCHKBOX, *PEXTCHKBOX;

// One node of the option tree. An item without type is a header: its children are the items
// that follow it with a deeper Level.
typedef struct _OPTITEM {
  WORD cbSize;          // sizeof(OPTITEM)
  BYTE Level;           // depth in the tree, 0 = top
  BYTE DlgPageIdx;      // index of the page in pDlgPage that shows the item
  DWORD Flags;          // OPTIF_*
  ULONG_PTR UserData;   // the caller's own value
  LPWSTR pName;         // the item's text
  union {
    LONG Sel;           // the current value: list index, two-state index or up-down number;
                        // for a header, its icon id
    LPWSTR pSel;        // edit boxes: the text
  };
  PEXTCHKBOX pExtChkBox;
  POPTTYPE pOptType;    // null for a header
  DWORD HelpIndex;      // help context of the item (0: none)
  BYTE DMPubID;         // the caller's id of the item (DMPUB_*; callers' own ids above DMPUB_USER)
  BYTE UserItemID;
  WORD wReserved;
  void* pOIExt;
  ULONG_PTR dwReserved[3];
} OPTITEM, *POPTITEM;

#define OPTIF_COLLAPSE 0x00000001
#define OPTIF_HIDE 0x00000002
#define OPTIF_CALLBACK 0x00000004              // changes call pfnCallBack
#define OPTIF_CHANGED 0x00000008               // redraw the item (set by the caller, cleared by the sheet)
#define OPTIF_CHANGEONCE 0x00000010
#define OPTIF_DISABLED 0x00000020              // shown, cannot be changed
#define OPTIF_ECB_CHECKED 0x00000040
#define OPTIF_EXT_HIDE 0x00000080
#define OPTIF_EXT_DISABLED 0x00000100
#define OPTIF_SEL_AS_HICON 0x00000200
#define OPTIF_OVERLAY_WARNING_ICON 0x00001000
#define OPTIF_OVERLAY_STOP_ICON 0x00002000     // the value breaks a constraint: shown with a stop mark
#define OPTIF_OVERLAY_NO_ICON 0x00004000
#define OPTIF_INITIAL_TVITEM 0x00008000        // the item selected when the tree is first shown

#define DMPUB_NONE 0
#define DMPUB_FIRST 1
#define DMPUB_USER 100  // ids above this belong to the caller

// ---- The sheet description and its callback ----

struct _CPSUICBPARAM;
typedef LONG(CALLBACK* _CPSUICALLBACK)(struct _CPSUICBPARAM* pCPSUICBParam);

// A dialog page of the option tree's sheet (the tree itself is the platform's own page).
typedef struct _DLGPAGE {
  WORD cbSize;
  WORD Flags;
  DLGPROC DlgProc;
  LPWSTR pTabName;
  ULONG_PTR IconID;
  union {
    WORD DlgTemplateID;
    HANDLE hDlgTemplate;
  };
} DLGPAGE, *PDLGPAGE;

// pDlgPage given as one of these small numbers names a standard page set of the platform.
#define CPSUI_PDLGPAGE_DOCPROP ((PDLGPAGE)(ULONG_PTR)1)      // the document properties page (the tree)
#define CPSUI_PDLGPAGE_ADVDOCPROP ((PDLGPAGE)(ULONG_PTR)2)   // the tree under an "Advanced" tab
#define CPSUI_PDLGPAGE_PRINTERPROP ((PDLGPAGE)(ULONG_PTR)3)  // the printer properties page
#define CPSUI_PDLGPAGE_TREEVIEWONLY ((PDLGPAGE)(ULONG_PTR)4) // the tree alone

// What the caller adds with CPSFUNC_ADD_PCOMPROPSHEETUIW: an option tree with its pages.
typedef struct _COMPROPSHEETUI {
  WORD cbSize;              // sizeof(COMPROPSHEETUI)
  WORD Flags;               // CPSUIF_*
  HINSTANCE hInstCaller;    // the caller's module (its strings and icons)
  LPWSTR pCallerName;       // the caller's name
  ULONG_PTR UserData;       // handed back in every CPSUICBPARAM
  LPWSTR pHelpFile;         // the caller's help file, or empty
  _CPSUICALLBACK pfnCallBack;
  POPTITEM pOptItem;        // cOptItem items, in tree order
  PDLGPAGE pDlgPage;        // a CPSUI_PDLGPAGE_* value or cDlgPage pages
  WORD cOptItem;
  WORD cDlgPage;
  ULONG_PTR IconID;         // the caller's icon (or an HICON with CPSUIF_ICONID_AS_HICON)
  LPWSTR pOptItemName;      // the text of the tree's root
  WORD CallerVersion;
  WORD OptItemVersion;
  ULONG_PTR dwReserved[4];
} COMPROPSHEETUI, *PCOMPROPSHEETUI;

#define CPSUIF_UPDATE_PERMISSION 0x0001  // the user may change the items
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004     // the About button calls pfnCallBack (CPSUICB_REASON_ABOUT)

// What pfnCallBack receives.
typedef struct _CPSUICBPARAM {
  WORD cbSize;          // sizeof(CPSUICBPARAM)
  WORD Reason;          // CPSUICB_REASON_*
  HWND hDlg;            // the sheet's page window
  POPTITEM pOptItem;    // the sheet's items (COMPROPSHEETUI.pOptItem)
  WORD cOptItem;
  WORD Flags;
  POPTITEM pCurItem;    // the item acted on
  union {
    LONG OldSel;        // its value before the change
    LPWSTR pOldSel;
  };
  ULONG_PTR UserData;   // COMPROPSHEETUI.UserData
  ULONG_PTR Result;     // CPSUICB_REASON_APPLYNOW: what the sheet will do (CPSUI_OK)
} CPSUICBPARAM, *PCPSUICBPARAM;

#define CPSUICB_REASON_SEL_CHANGED 0      // an item's value changed
#define CPSUICB_REASON_PUSHBUTTON 1       // a push button item was pressed
#define CPSUICB_REASON_ECB_CHANGED 2      // an item's extended check box changed
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6         // OK or Apply: the values are about to be kept
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8   // the sheet restored the items' values (Undo)
#define CPSUICB_REASON_ABOUT 9            // the About button
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11

#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1    // redraw the items flagged OPTIF_CHANGED
#define CPSUICB_ACTION_REINIT_ITEMS 2     // rebuild every item from its type (counts may change)
#define CPSUICB_ACTION_NO_APPLY_EXIT 3    // APPLYNOW: do not close the sheet
#define CPSUICB_ACTION_ITEMS_APPLIED 4    // APPLYNOW: the caller kept the values

// ---- The caller's sheet function and the service function ----

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1, LPARAM lParam2);

// Service functions (Function of PFNCOMPROPSHEET).
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1      // lParam1 = PROPSHEETPAGEW*; returns the page's handle, 0 on failure
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3    // lParam1 = COMPROPSHEETUI*, lParam2 = LONG* (pages added, or an
                                          // ERR_CPSUI_* code); returns the handle of the page group, 0 on failure
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7          // lParam1 = a page or page group handle; makes it the page shown
                                          // (the current page while the sheet is open); non-zero on success
#define CPSFUNC_GET_PAGECOUNT 8           // returns the number of pages
#define CPSFUNC_SET_RESULT 9
#define CPSFUNC_LOAD_CPSUI_STRINGW 12     // lParam1 = LPWSTR buffer, lParam2 = MAKELPARAM(buffer size in
                                          // characters, string id); returns the characters copied
                                          // (without the terminating zero), 0 when the id is unknown

// Strings of the sheet library (CPSFUNC_LOAD_CPSUI_STRINGW), in the user's language.
#define IDS_CPSUI_ABOUT 64848
#define IDS_CPSUI_DEVICE 64852

// Icons of the sheet library that callers name by id (OPTPARAM.IconID, OPTITEM.Sel of headers).
#define IDI_CPSUI_EMPTY 64000
#define IDI_CPSUI_HELP 64008
#define IDI_CPSUI_FORMTRAYASSIGN 64009
#define IDI_CPSUI_MEM 64011
#define IDI_CPSUI_PAPER_OUTPUT 64025
#define IDI_CPSUI_DIMENSION 64045
#define IDI_CPSUI_COPY 64046
#define IDI_CPSUI_DARKNESS 64048
#define IDI_CPSUI_PRINTER 64062
#define IDI_CPSUI_DOCUMENT 64066
#define IDI_CPSUI_ADVANCE 64067
#define IDI_CPSUI_SPEED 64091

// Results of a sheet (CommonPropertySheetUIW's pResult, SETRESULT_INFO.Result).
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define CPSUI_RESTARTWINDOWS 2
#define CPSUI_REBOOTSYSTEM 3

// Errors returned by CommonPropertySheetUIW and CPSFUNC_ADD_PCOMPROPSHEETUIW.
#define ERR_CPSUI_GETLASTERROR (-1)
#define ERR_CPSUI_ALLOCMEM_FAILED (-2)
#define ERR_CPSUI_INVALID_PDATA (-3)
#define ERR_CPSUI_INVALID_LPARAM (-4)
#define ERR_CPSUI_NULL_HINST (-5)
#define ERR_CPSUI_NULL_CALLERNAME (-6)
#define ERR_CPSUI_NULL_OPTITEMNAME (-7)
#define ERR_CPSUI_NO_PROPSHEETPAGE (-8)
#define ERR_CPSUI_TOO_MANY_PROPSHEETPAGES (-9)
#define ERR_CPSUI_CREATEPROPPAGE_FAILED (-10)
#define ERR_CPSUI_MORE_THAN_ONE_TVPAGE (-11)
#define ERR_CPSUI_MORE_THAN_ONE_STDPAGE (-12)
#define ERR_CPSUI_INVALID_PDLGPAGE (-13)
#define ERR_CPSUI_INVALID_DLGPAGE_CBSIZE (-14)
#define ERR_CPSUI_TOO_MANY_DLGPAGES (-15)
#define ERR_CPSUI_INVALID_DLGPAGEIDX (-16)
#define ERR_CPSUI_SUBITEM_DIFF_DLGPAGEIDX (-17)
#define ERR_CPSUI_NULL_POPTITEM (-18)
#define ERR_CPSUI_INVALID_OPTITEM_CBSIZE (-19)
#define ERR_CPSUI_INVALID_OPTTYPE_CBSIZE (-20)
#define ERR_CPSUI_INVALID_OPTTYPE_COUNT (-21)
#define ERR_CPSUI_NULL_POPTPARAM (-22)
#define ERR_CPSUI_INVALID_OPTPARAM_CBSIZE (-23)
#define ERR_CPSUI_INVALID_EDITBOX_PSEL (-24)
#define ERR_CPSUI_INVALID_EDITBOX_BUF_SIZE (-25)
#define ERR_CPSUI_INVALID_ECB_CBSIZE (-26)
#define ERR_CPSUI_NULL_ECB_PTITLE (-27)
#define ERR_CPSUI_NULL_ECB_PCHECKEDNAME (-28)
#define ERR_CPSUI_INVALID_DMPUBID (-29)
#define ERR_CPSUI_INVALID_DMPUB_TVOT (-30)
#define ERR_CPSUI_CREATE_TRACKBAR_FAILED (-31)
#define ERR_CPSUI_CREATE_UDARROW_FAILED (-32)
#define ERR_CPSUI_CREATE_IMAGELIST_FAILED (-33)
#define ERR_CPSUI_INVALID_TVOT_TYPE (-34)
#define ERR_CPSUI_INVALID_LBCB_TYPE (-35)
#define ERR_CPSUI_SUBITEM_DIFF_OPTIF_HIDE (-36)
#define ERR_CPSUI_INVALID_PUSHBUTTON_TYPE (-37)
#define ERR_CPSUI_INVALID_EXTPUSH_CBSIZE (-38)
#define ERR_CPSUI_NULL_EXTPUSH_DLGPROC (-39)
#define ERR_CPSUI_NO_EXTPUSH_DLGTEMPLATEID (-40)
#define ERR_CPSUI_NULL_EXTPUSH_CALLBACK (-41)
#define ERR_CPSUI_DMCOPIES_USE_EXTPUSH (-42)
#define ERR_CPSUI_ZERO_OPTITEM (-43)
#define ERR_CPSUI_FUNCTION_NOT_IMPLEMENTED (-9999)
#define ERR_CPSUI_INTERNAL_ERROR (-10000)

// ---- Property pages built from the caller's dialog templates ----

typedef struct _PROPSHEETPAGEW* LPPROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND hwnd, UINT msg, LPPROPSHEETPAGEW page);

typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;          // sizeof(PROPSHEETPAGEW)
  DWORD dwFlags;         // PSP_*
  HINSTANCE hInstance;   // the module that holds the template
  union {
    LPCWSTR pszTemplate;       // the template's name or MAKEINTRESOURCEW(id)
    const void* pResource;     // PSP_DLGINDIRECT
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;      // the tab's text with PSP_USETITLE (else the template's caption)
  DLGPROC pfnDlgProc;    // the page's dialog procedure; WM_INITDIALOG's lParam is this record
  LPARAM lParam;         // the caller's value, read back from the record at WM_INITDIALOG
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
} PROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

#define PSP_DEFAULT 0x0000
#define PSP_DLGINDIRECT 0x0001
#define PSP_USEHICON 0x0002
#define PSP_USEICONID 0x0004
#define PSP_USETITLE 0x0008
#define PSP_HASHELP 0x0020
#define PSP_USECALLBACK 0x0080

// Notifications a page receives in WM_NOTIFY (NMHDR.code) from its sheet.
typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)   // the page is brought forward
#define PSN_KILLACTIVE (PSN_FIRST - 1)  // the page is left; DWLP_MSGRESULT TRUE keeps it forward
#define PSN_APPLY (PSN_FIRST - 2)       // OK or Apply: keep the values; PSNRET_INVALID keeps the sheet open
#define PSN_RESET (PSN_FIRST - 3)       // Cancel
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2

// Messages a page sends to its sheet (the page's parent).
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)     // wParam = the page: enables Apply
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSBTN_OK 1
#define PSBTN_APPLYNOW 2
#define PSBTN_CANCEL 3
#define PropSheet_Changed(sheet, page) SendMessageW((sheet), PSM_CHANGED, (WPARAM)(page), 0)
#define PropSheet_UnChanged(sheet, page) SendMessageW((sheet), PSM_UNCHANGED, (WPARAM)(page), 0)

// ---- The caller's sheet function (PFNPROPSHEETUI) ----

typedef struct _PROPSHEETUI_INFO {
  WORD cbSize;                     // sizeof(PROPSHEETUI_INFO)
  WORD Version;                    // PROPSHEETUI_INFO_VERSION
  WORD Flags;                      // PSUIINFO_*
  WORD Reason;                     // PROPSHEETUI_REASON_*
  HANDLE hComPropSheet;            // the caller's handle for the service function
  PFNCOMPROPSHEET pfnComPropSheet; // the service function
  LPARAM lParamInit;               // the lParam given to CommonPropertySheetUIW (the property header)
  ULONG_PTR UserData;              // the caller's own value, kept between calls
  ULONG_PTR Result;                // the caller's result (kept by the sheet)
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

#define PROPSHEETUI_INFO_VERSION 0x0100
#define PSUIINFO_UNICODE 0x0001

#define PROPSHEETUI_REASON_INIT 0             // add the pages; lParam = lParamInit
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1  // lParam = PROPSHEETUI_INFO_HEADER* to fill
#define PROPSHEETUI_REASON_DESTROY 2          // lParam = non-zero when the sheet closed with OK
#define PROPSHEETUI_REASON_SET_RESULT 3       // lParam = SETRESULT_INFO*
#define PROPSHEETUI_REASON_GET_ICON 4

// Describes the frame of the whole sheet.
typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD cbSize;          // sizeof(PROPSHEETUI_INFO_HEADER)
  WORD Flags;           // PSUIHDRF_*
  LPWSTR pTitle;        // the frame's title (with PSUIHDRF_PROPTITLE followed by " Properties")
  HWND hWndParent;      // the owner window
  HINSTANCE hInst;      // the module of IconID
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002    // no Apply button
#define PSUIHDRF_PROPTITLE 0x0004     // the title is followed by the word for "Properties"
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

typedef struct _SETRESULT_INFO {
  WORD cbSize;        // sizeof(SETRESULT_INFO)
  WORD wReserved;
  HANDLE hSetResult;  // the handle of the caller's page group
  LONG_PTR Result;    // CPSUI_OK or CPSUI_CANCEL
} SETRESULT_INFO, *PSETRESULT_INFO;

typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);

// ---- The property headers the spooler hands to a printer driver's sheet functions ----

// DrvDocumentPropertySheets: lParamInit of PROPSHEETUI_INFO (or the lParam of the call without
// a sheet, when PROPSHEETUI_INFO is null).
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;            // sizeof(DOCUMENTPROPERTYHEADER)
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  PDEVMODEW pdmIn;        // the device mode to start from, or null
  PDEVMODEW pdmOut;       // where the result goes (DM_UPDATE / DM_COPY), or null
  DWORD cbOut;            // the size of pdmOut; the call without a sheet reports the size needed
  DWORD fMode;            // DM_* mode flags
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;

#ifndef DM_UPDATE
#define DM_UPDATE 1
#endif
#ifndef DM_COPY
#define DM_COPY 2
#endif
#ifndef DM_PROMPT
#define DM_PROMPT 4
#endif
#ifndef DM_MODIFY
#define DM_MODIFY 8
#endif
#ifndef DM_NOPERMISSION
#define DM_NOPERMISSION 0x0020  // the user may look but not change
#endif
#ifndef DM_OUT_DEFAULT
#define DM_OUT_DEFAULT DM_UPDATE
#endif
#ifndef DM_OUT_BUFFER
#define DM_OUT_BUFFER DM_COPY
#endif
#ifndef DM_IN_PROMPT
#define DM_IN_PROMPT DM_PROMPT
#endif
#ifndef DM_IN_BUFFER
#define DM_IN_BUFFER DM_MODIFY
#endif

// DrvDevicePropertySheets: lParamInit of PROPSHEETUI_INFO.
typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;            // sizeof(DEVICEPROPERTYHEADER)
  WORD Flags;             // DPS_*
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

#define DPS_NOPERMISSION 0x0001  // the user may look but not change

// ---- Entry points ----

// Opens a property sheet whose pages pfnPropSheetUI adds (reason INIT, with lParam as
// lParamInit), runs it modally under the calling thread's UI driver, and reports CPSUI_OK or
// CPSUI_CANCEL in *pResult. Returns the number of pages shown (> 0), or an ERR_CPSUI_* code.
// Found through LoadLibraryExW(L"compstui.dll") and GetProcAddress.
TU_EXPORT LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam,
                                             LPDWORD pResult);
typedef LONG(WINAPI* PFNCOMMONPROPERTYSHEETUIW)(HWND, PFNPROPSHEETUI, LPARAM, LPDWORD);

}  // extern "C"

#include <cstddef>
// Every record holds its pointers at their natural alignment; a pointer-holding record's size is
// not an exchange format, but it must not change silently under callers built against it.
static_assert(sizeof(OPTPARAM) == 48);
static_assert(sizeof(OPTTYPE) == 48);
static_assert(sizeof(OPTITEM) == 88);
static_assert(sizeof(COMPROPSHEETUI) == 128);
static_assert(sizeof(CPSUICBPARAM) == 64);
static_assert(sizeof(PROPSHEETUI_INFO) == 48);
static_assert(sizeof(PROPSHEETUI_INFO_HEADER) == 40);
static_assert(sizeof(DOCUMENTPROPERTYHEADER) == 48);
static_assert(sizeof(DEVICEPROPERTYHEADER) == 24);
static_assert(sizeof(PROPSHEETPAGEW) == 72);
static_assert(offsetof(OPTITEM, Sel) == 24 && offsetof(OPTITEM, DMPubID) == 52);
static_assert(offsetof(OPTPARAM, IconID) == 16 && offsetof(OPTPARAM, lParam) == 24);
