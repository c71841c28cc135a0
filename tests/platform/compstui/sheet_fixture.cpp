/*
 * Plays the driver's side of the common property sheet. Caller::Build fills the option items,
 * their types and params, the COMPROPSHEETUI and one dialog page, all pointing back into the
 * Caller. Open then loads "compstui.dll" and calls CommonPropertySheetUIW with SheetFunction.
 * SheetFunction finds the Caller through a thread-local pointer that Open sets only for that call;
 * it adds the item sheet and the page on INIT and records every reason it gets. ItemCallback and
 * PageProc reach the same Caller through UserData and the page lParam, and append the events a
 * test checks.
 */
#include "sheet_fixture.h"

namespace sheet_fixture {
namespace {

// Set by Open only while the sheet runs. SheetFunction dereferences it without a check, so it must
// not be null whenever the sheet calls back.
thread_local Caller* t_caller = nullptr;

// Casts without copying, so the text must outlive the sheet that reads it.
LPWSTR W(const char16_t* s) { return const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(s)); }

// Records every call as "reason R item ID old SEL", with ID 0 when there is no current item, and
// returns the action the sheet should take.
LONG CALLBACK ItemCallback(PCPSUICBPARAM p) {
  Caller& c = *reinterpret_cast<Caller*>(p->UserData);
  const int id = p->pCurItem ? p->pCurItem->DMPubID : 0;
  c.events.push_back("reason " + std::to_string(p->Reason) + " item " + std::to_string(id) + " old " +
                     std::to_string(p->OldSel));
  if (p->Reason == CPSUICB_REASON_SEL_CHANGED && id == kCopies) {
    // more than 50 copies breaks a limit: the item gets a stop mark
    OPTITEM* copies = c.Find(kCopies);
    // Clears the stop bit and sets it again only when Sel is above 50, always marking the item
    // changed. For example, Sel 60 gives the stop mark and Sel 5 removes it.
    copies->Flags = (copies->Flags & ~static_cast<DWORD>(OPTIF_OVERLAY_STOP_ICON)) |
                    (copies->Sel > 50 ? OPTIF_OVERLAY_STOP_ICON : 0) | OPTIF_CHANGED;
    return CPSUICB_ACTION_OPTIF_CHANGED;
  }
  if (p->Reason == CPSUICB_REASON_PUSHBUTTON) {
    // Shows dialog 300 modally from the caller's module, owned by the sheet. The inner procedure
    // claims init and every command, and ends with IDOK only on the IDOK command.
    c.buttonDialog = static_cast<int>(DialogBoxParamW(c.module, MAKEINTRESOURCEW(300), p->hDlg,
                                                      [](HWND d, UINT m, WPARAM w, LPARAM) -> INT_PTR {
                                                        if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(d, IDOK);
                                                        return m == WM_INITDIALOG || m == WM_COMMAND;
                                                      },
                                                      0));
    // Clears OPTPF_HIDE and names entry 3, so re-initialising the items lets the script select it
    // as Sel 3.
    if (c.pushAction == CPSUICB_ACTION_REINIT_ITEMS) {  // the button made the hidden speed entry available
      c.speedParams[3].Flags = 0;
      c.speedParams[3].pData = W(u"Fastest");
    }
    return c.pushAction;
  }
  if (p->Reason == CPSUICB_REASON_APPLYNOW) return CPSUICB_ACTION_ITEMS_APPLIED;
  return CPSUICB_ACTION_NONE;
}

// At init, keeps the page's lParam (the Caller) in DWLP_USER and puts 12 into control 116.
INT_PTR CALLBACK PageProc(HWND dlg, UINT msg, WPARAM, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lp)->lParam);
    SetDlgItemInt(dlg, 116, 12, FALSE);
    return TRUE;
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == PSN_APPLY) {
    Caller& c = *reinterpret_cast<Caller*>(GetWindowLongPtrW(dlg, DWLP_USER));
    BOOL ok = FALSE;
    UINT v = GetDlgItemInt(dlg, 116, &ok, FALSE);
    c.events.push_back("page apply " + std::to_string(reinterpret_cast<PSHNOTIFY*>(lp)->lParam));
    // a value above 99 is refused: the sheet stays open on this page
    SetWindowLongPtrW(dlg, DWLP_MSGRESULT, ok && v <= 99 ? PSNRET_NOERROR : PSNRET_INVALID);
    if (ok && v <= 99) c.pageStored = v;
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void SetCaller(Caller* caller) { t_caller = caller; }

// Handles the sheet's reasons in order. Any reason without a case returns -1.
LONG CALLBACK SheetFunction(PPROPSHEETUI_INFO info, LPARAM lParam) {
  Caller& c = *t_caller;
  c.reasons.push_back(info->Reason);
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      c.sheet = info->hComPropSheet;
      c.service = info->pfnComPropSheet;
      LONG added = 0;
      // If the item sheet cannot be added, returning -1 makes the open call fail.
      if (!c.service(c.sheet, CPSFUNC_ADD_PCOMPROPSHEETUIW, reinterpret_cast<LPARAM>(&c.cps),
                     reinterpret_cast<LPARAM>(&added)))
        return -1;
      // Loads at most 30 characters of the localised device-settings text. The pointer is cleared
      // after the add, because the buffer dies with this block.
      WCHAR title[31];
      c.service(c.sheet, CPSFUNC_LOAD_CPSUI_STRINGW, reinterpret_cast<LPARAM>(title), MAKELPARAM(30, IDS_CPSUI_DEVICE));
      c.page.pszTitle = title;  // copied by the sheet
      LONG_PTR page = c.service(c.sheet, CPSFUNC_ADD_PROPSHEETPAGEW, reinterpret_cast<LPARAM>(&c.page), 0);
      c.page.pszTitle = nullptr;
      if (!page) return -1;
      // The handle returned for the added page makes it the first page shown.
      if (c.startOnPage) c.service(c.sheet, CPSFUNC_SET_HSTARTPAGE, page, 0);
      info->UserData = reinterpret_cast<ULONG_PTR>(&c);
      info->Result = 0;
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* h = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      // The NOAPPLYNOW flag lets a test check that an Apply step fails when there is no Apply
      // button.
      h->Flags = PSUIHDRF_PROPTITLE | (c.noApply ? PSUIHDRF_NOAPPLYNOW : 0);
      h->pTitle = W(c.title.c_str());
      h->hInst = c.module;
      return 1;
    }
    case PROPSHEETUI_REASON_SET_RESULT:
      c.setResult = static_cast<LONG>(reinterpret_cast<PSETRESULT_INFO>(lParam)->Result);
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      return 1;
  }
  return -1;
}

namespace {

// One list entry. Its text is not copied, and the icon and lParam default to 0.
OPTPARAM Param(const char16_t* text, ULONG_PTR icon = 0, LPARAM l = 0) {
  OPTPARAM p{};
  p.cbSize = sizeof p;
  p.pData = W(text);
  p.IconID = icon;
  p.lParam = l;
  return p;
}

OPTTYPE Type(BYTE type, OPTPARAM* params, WORD count) {
  OPTTYPE t{};
  t.cbSize = sizeof t;
  t.Type = type;
  t.Count = count;
  t.pOptParam = params;
  return t;
}

// Items take OPTIF_CALLBACK by default, so their changes reach ItemCallback.
OPTITEM Item(const char16_t* name, BYTE level, POPTTYPE type, LONG sel, BYTE id, DWORD flags = OPTIF_CALLBACK) {
  OPTITEM i{};
  i.cbSize = sizeof i;
  i.Level = level;
  i.Flags = flags;
  i.pName = W(name);
  i.Sel = sel;
  i.pOptType = type;
  i.DMPubID = id;
  return i;
}

}  // namespace

// A made-up handle used only as a key for the registered resources. Each n gives its own value: n
// 0 gives 0x7C0000 and n 1 gives 0x7C0100.
HINSTANCE Module(int n) { return reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x7C0000 + n * 0x100)); }

// Returns nullptr when no item carries the id.
OPTITEM* Caller::Find(BYTE id) {
  for (auto& i : items)
    if (i.DMPubID == id) return &i;
  return nullptr;
}

// Rebuilds every structure from scratch, so each Open starts from the same selections. The types
// point into the param vectors and the items point at the types, so none may be reallocated while
// the sheet is open.
void Caller::Build() {
  // The first entry is the unit text shown after the number ("60 pages"), and the second's lParam
  // 99 is the upper limit.
  copiesParams = {Param(u"pages"), Param(nullptr, 1, 99)};
  copiesType = Type(TVOT_UDARROW, copiesParams.data(), 2);
  speedParams = {Param(u"Slow"), Param(u"Normal"), Param(u"Fast"), Param(u"<not used>")};
  speedParams[3].Flags = OPTPF_HIDE;
  speedType = Type(TVOT_LISTBOX, speedParams.data(), 4);
  unitParams = {Param(u"inch"), Param(u"cm", 0, 1)};
  unitType = Type(TVOT_2STATES, unitParams.data(), 2);
  buttonParams = {Param(nullptr)};
  buttonParams[0].Style = PUSHBUTTON_TYPE_CALLBACK;
  // A callback push button carries its function in pData.
  buttonParams[0].pData = reinterpret_cast<LPWSTR>(reinterpret_cast<void*>(&ItemCallback));
  buttonType = Type(TVOT_PUSHBUTTON, buttonParams.data(), 1);
  // Level-1 items sit under "Settings". Darkness shares the speed type, and Secret is hidden.
  items = {Item(u"Unit", 0, &unitType, 1, kUnit),
           Item(u"Settings", 0, nullptr, 0, 0, 0),
           Item(u"Copies", 1, &copiesType, 1, kCopies),
           Item(u"Speed", 1, &speedType, 1, kSpeed),
           Item(u"Darkness", 1, &speedType, 0, kLocked, OPTIF_CALLBACK | OPTIF_DISABLED),
           Item(u"Memory", 0, &buttonType, 0, kButton),
           Item(u"Secret", 0, &copiesType, 3, 119, OPTIF_HIDE)};
  cps = COMPROPSHEETUI{};
  cps.cbSize = sizeof cps;
  cps.Flags = CPSUIF_ABOUT_CALLBACK | (permission ? CPSUIF_UPDATE_PERMISSION : 0);
  cps.hInstCaller = module;
  cps.pCallerName = W(u"Thermal Printer");
  cps.UserData = reinterpret_cast<ULONG_PTR>(this);
  cps.pfnCallBack = ItemCallback;
  cps.pOptItem = items.data();
  cps.cOptItem = static_cast<WORD>(items.size());
  cps.pDlgPage = CPSUI_PDLGPAGE_DOCPROP;
  cps.pOptItemName = W(u"Thermal Printer");
  page = PROPSHEETPAGEW{};
  page.dwSize = sizeof page;
  page.dwFlags = PSP_USETITLE;
  page.hInstance = module;
  page.pszTemplate = MAKEINTRESOURCEW(110);
  page.pfnDlgProc = PageProc;
  page.lParam = reinterpret_cast<LPARAM>(this);
}

// Returns -100 or -101 when the library or its export cannot be found. Otherwise it returns what
// CommonPropertySheetUIW returns.
LONG Open(Caller& caller, DWORD* result) {
  caller.Build();
  HMODULE lib = LoadLibraryExW(u"compstui.dll", nullptr, 0);
  if (!lib) return -100;
  auto open = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(GetProcAddress(lib, "CommonPropertySheetUIW"));
  if (!open) return -101;
  t_caller = &caller;
  LONG r = open(nullptr, SheetFunction, 0x5EE7, result);
  // Cleared so that a later stray callback cannot reach a Caller that has gone.
  t_caller = nullptr;
  FreeLibrary(lib);
  return r;
}

}  // namespace sheet_fixture
