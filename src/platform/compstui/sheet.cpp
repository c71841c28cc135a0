// The common property sheet: CommonPropertySheetUIW, the service function the caller adds its
// pages with, the frame (tabs, OK, Cancel, Apply), dialog pages built from the caller's templates
// as dialogs inside the frame, and the sheet's results.
#include "sheet.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/spooler_admin.h"
#include "platform/edits.h"
#include "platform/debug.h"

namespace tu::cps {

using namespace tu::ui::detail;

namespace {

// Guards the handle registry below; taken by the destructor, FromHandle and the registration in
// Run, so lookups from other threads see a consistent map.
std::mutex g_mutex;
std::map<HANDLE, std::weak_ptr<Sheet>>& Sheets() {
  // The map is allocated once and never freed, so a sheet destroyed during static teardown can
  // still erase its entry.
  static auto* sheets = new std::map<HANDLE, std::weak_ptr<Sheet>>;
  return *sheets;
}

HANDLE NewHandle() {
  // Sheets, pages and groups all draw from this one counter, stepped by 16, so every handle is
  // distinct within the process. They are only compared and looked up, never dereferenced; the
  // atomic keeps concurrent sheets from getting the same value.
  static std::atomic<uintptr_t> next{0x5C000010};
  return reinterpret_cast<HANDLE>(next.fetch_add(16));
}

// The callback handed to the caller as pfnComPropSheet. The shared_ptr from the registry keeps the
// sheet alive for the whole call; an unknown or already destroyed sheet yields 0 with
// ERROR_INVALID_HANDLE.
LONG_PTR CALLBACK ServiceFunction(HANDLE sheet, UINT function, LPARAM lParam1, LPARAM lParam2) {
  std::shared_ptr<Sheet> s = Sheet::FromHandle(sheet);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return s->Service(function, lParam1, lParam2);
}

Sheet* SheetOfWindow(HWND window) {
  // Climbs from the window through its parents until one carries a sheet, which only the frame
  // gets (at WM_INITDIALOG). That way a page or a control on a page resolves to its sheet through
  // the frame.
  for (HWND w = window; w; w = GetParent(w))
    if (WindowPtr p = FindQuiet(w); p && p->sheet) return static_cast<Sheet*>(p->sheet.get());
  return nullptr;
}

INT_PTR CALLBACK FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Before WM_INITDIALOG the frame has no sheet attached yet, so that message takes it from
  // lParam, the this pointer Run passes. Messages that arrive earlier get FALSE.
  Sheet* s = msg == WM_INITDIALOG ? reinterpret_cast<Sheet*>(lParam) : SheetOfWindow(frame);
  return s ? s->FrameMessage(frame, msg, wParam, lParam) : FALSE;
}

INT_PTR CALLBACK TreeProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The Page pointer from MakePageWindow is stored at WM_INITDIALOG and read back on every later
  // message. The sheet is found through the parent frame.
  if (msg == WM_INITDIALOG) SetWindowLongPtrW(window, DWLP_USER, lParam);
  auto* page = reinterpret_cast<Page*>(GetWindowLongPtrW(window, DWLP_USER));
  Sheet* s = SheetOfWindow(GetParent(window));
  return page && s ? s->TreeMessage(*page, window, msg, wParam, lParam) : FALSE;
}

// These sizes are also the frame's minimum page area in BuildFrame.
constexpr int kTreeWidth = 230, kTreeHeight = 170;  // dialog units of the option tree page

}  // namespace

void BuiltTemplate::Control(WORD kind, int id, int x, int y, int cx, int cy, std::u16string text, DWORD flags) {
  // Each text gets its own heap string, so the c_str pointer kept in the control stays valid when
  // texts grows and reallocates.
  texts.push_back(std::make_unique<std::u16string>(std::move(text)));
  TU_CONTROL_RES c{};
  c.kind = kind;
  c.id = static_cast<WORD>(id);
  c.x = static_cast<SHORT>(x);
  c.y = static_cast<SHORT>(y);
  c.cx = static_cast<SHORT>(cx);
  c.cy = static_cast<SHORT>(cy);
  c.flags = flags;
  c.text = reinterpret_cast<const WCHAR*>(texts.back()->c_str());
  controls.push_back(c);
}

// Call this last: res.controls points into the controls vector and controlCount is captured here,
// so a later Control call could reallocate the vector under it.
void BuiltTemplate::Finish(std::u16string caption, int cx, int cy) {
  texts.push_back(std::make_unique<std::u16string>(std::move(caption)));
  res = TU_DIALOG_RES{};
  res.cx = static_cast<SHORT>(cx);
  res.cy = static_cast<SHORT>(cy);
  res.caption = reinterpret_cast<const WCHAR*>(texts.back()->c_str());
  res.controlCount = static_cast<DWORD>(controls.size());
  res.controls = controls.data();
  res.file = "common property sheet";
}

// info_ is passed to every call of fn_. hComPropSheet and pfnComPropSheet are how the caller
// reaches Service, but the handle resolves only after Run has registered the sheet.
Sheet::Sheet(HWND owner, PFNPROPSHEETUI fn, LPARAM lParam) : handle_(NewHandle()), owner_(owner), fn_(fn), lParam_(lParam) {
  info_.cbSize = sizeof info_;
  info_.Version = PROPSHEETUI_INFO_VERSION;
  info_.Flags = PSUIINFO_UNICODE;
  info_.hComPropSheet = handle_;
  info_.pfnComPropSheet = ServiceFunction;
  info_.lParamInit = lParam;
}

Sheet::~Sheet() {
  std::lock_guard lock(g_mutex);
  Sheets().erase(handle_);
}

std::shared_ptr<Sheet> Sheet::FromHandle(HANDLE handle) {
  std::lock_guard lock(g_mutex);
  auto it = Sheets().find(handle);
  // lock() gives null once the sheet is destroyed, even if its entry is still present.
  return it == Sheets().end() ? nullptr : it->second.lock();
}

// ---- The service function ----

LONG_PTR Sheet::Service(UINT function, LPARAM lParam1, LPARAM lParam2) {
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
      return AddDialogPage(reinterpret_cast<const PROPSHEETPAGEW*>(lParam1));
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
      return AddOptionTree(reinterpret_cast<PCOMPROPSHEETUI>(lParam1), reinterpret_cast<LONG*>(lParam2));
    case CPSFUNC_SET_HSTARTPAGE:
      return SetStartPage(reinterpret_cast<HANDLE>(lParam1));
    case CPSFUNC_GET_PAGECOUNT:
      return static_cast<LONG_PTR>(pages_.size());
    case CPSFUNC_LOAD_CPSUI_STRINGW: {
      auto* buffer = reinterpret_cast<LPWSTR>(lParam1);
      // lParam2 packs the buffer size in the low word and the string id in the high word. For
      // example, size 64 and id 5 arrive as 0x00050040.
      const int size = LOWORD(lParam2), id = HIWORD(lParam2);
      std::u16string text;
      if (!buffer || size <= 0 || !LibraryString(id, text)) {
        // On any failure a usable buffer is still set to an empty string, so the caller never
        // reads leftover text.
        if (buffer && size > 0) buffer[0] = 0;
        return 0;
      }
      return CopyOutW(text, buffer, size);
    }
  }
  // Any function not handled above ends here: it gets a debug message, ERROR_CALL_NOT_IMPLEMENTED
  // and 0.
  OutputDebugStringA(("thermalui platform: property sheet service function " + std::to_string(function) +
                      " is not implemented\n").c_str());
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return 0;
}

LONG_PTR Sheet::AddDialogPage(const PROPSHEETPAGEW* psp) {
  // Only pages whose template is a resource id in the caller's module and that have their own
  // dialog procedure are taken; in-memory templates (PSP_DLGINDIRECT) are refused.
  if (!psp || psp->dwSize < sizeof(PROPSHEETPAGEW) || (psp->dwFlags & PSP_DLGINDIRECT) || !psp->pfnDlgProc ||
      !IS_INTRESOURCE(psp->pszTemplate)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const TU_DIALOG_RES* t =
      FindDialogRes(psp->hInstance, static_cast<int>(reinterpret_cast<ULONG_PTR>(psp->pszTemplate)));
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  auto page = std::make_unique<Page>();
  page->handle = NewHandle();
  page->tmpl = t;
  // The PROPSHEETPAGEW is copied, so the caller's struct may go away. It is the copy's address
  // that the page procedure later receives at WM_INITDIALOG.
  page->psp = *psp;
  page->title = (psp->dwFlags & PSP_USETITLE) && psp->pszTitle ? Str(psp->pszTitle) : Str(t->caption);
  pages_.push_back(std::move(page));
  // The returned handle is what CPSFUNC_SET_HSTARTPAGE accepts.
  return reinterpret_cast<LONG_PTR>(pages_.back()->handle);
}

LONG_PTR Sheet::AddOptionTree(PCOMPROPSHEETUI cps, LONG* added) {
  // Failures report their code through *added and return 0. Because every check runs before
  // anything is recorded, a refused tree leaves no group or page behind.
  auto fail = [&](LONG code) {
    if (added) *added = code;
    return static_cast<LONG_PTR>(0);
  };
  if (!cps || cps->cbSize != sizeof(COMPROPSHEETUI)) return fail(ERR_CPSUI_INVALID_PDATA);
  if (!cps->hInstCaller) return fail(ERR_CPSUI_NULL_HINST);
  if (!cps->pCallerName) return fail(ERR_CPSUI_NULL_CALLERNAME);
  if (!cps->pOptItemName) return fail(ERR_CPSUI_NULL_OPTITEMNAME);
  // The pointer is compared as a number, so null and the predefined values up to
  // CPSUI_PDLGPAGE_TREEVIEWONLY pass.
  if (reinterpret_cast<ULONG_PTR>(cps->pDlgPage) > reinterpret_cast<ULONG_PTR>(CPSUI_PDLGPAGE_TREEVIEWONLY))
    return fail(ERR_CPSUI_INVALID_PDLGPAGE);  // page lists of the caller's own are not offered
  if (cps->cOptItem && !cps->pOptItem) return fail(ERR_CPSUI_NULL_POPTITEM);
  for (WORD i = 0; i < cps->cOptItem; ++i) {
    const OPTITEM& it = cps->pOptItem[i];
    if (it.cbSize != sizeof(OPTITEM)) return fail(ERR_CPSUI_INVALID_OPTITEM_CBSIZE);
    // Items without a type skip the type checks; typed items have their type and every parameter's
    // cbSize checked.
    if (!it.pOptType) continue;
    if (it.pOptType->cbSize != sizeof(OPTTYPE)) return fail(ERR_CPSUI_INVALID_OPTTYPE_CBSIZE);
    if (it.pOptType->Type > TVOT_CHKBOX) return fail(ERR_CPSUI_INVALID_TVOT_TYPE);
    if (it.pOptType->Count && !it.pOptType->pOptParam) return fail(ERR_CPSUI_NULL_POPTPARAM);
    for (WORD k = 0; k < it.pOptType->Count; ++k)
      if (it.pOptType->pOptParam[k].cbSize != sizeof(OPTPARAM)) return fail(ERR_CPSUI_INVALID_OPTPARAM_CBSIZE);
  }
  Group g;
  g.cps = cps;
  g.handle = NewHandle();
  // A snapshot of each item's Sel at add time; CancelSheet restores from it until ApplyAll
  // replaces it.
  for (WORD i = 0; i < cps->cOptItem; ++i) g.applied.push_back(cps->pOptItem[i].Sel);
  groups_.push_back(g);
  auto page = std::make_unique<Page>();
  page->handle = g.handle;
  // The page refers to its group by index and shares the group's handle. The index stays valid
  // because groups_ only grows.
  page->group = static_cast<int>(groups_.size()) - 1;
  page->title = LibraryText(kOptions);
  pages_.push_back(std::move(page));
  if (added) *added = 1;
  return reinterpret_cast<LONG_PTR>(g.handle);
}

LONG_PTR Sheet::SetStartPage(HANDLE handle) {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->handle == handle) {
      // Before the frame exists, only start_ is recorded, for WM_INITDIALOG. Afterwards the switch
      // goes through Perform as a Page action, and the current page answers 1 with no action.
      if (!frame_) {
        start_ = static_cast<int>(i);
        return 1;
      }
      if (current_ == static_cast<int>(i)) return 1;
      std::string why;
      tu::ui::Action a;
      a.kind = tu::ui::Action::Kind::Page;
      a.index = static_cast<int>(i);
      return Perform(a, &why) ? 1 : 0;
    }
  SetLastError(ERROR_INVALID_HANDLE);
  return 0;
}

// ---- Running the sheet ----

LONG Sheet::Run(LPDWORD result) {
  {
    std::lock_guard lock(g_mutex);
    // The sheet is registered only now, so service calls made before Run fail. weak_from_this
    // needs the sheet to be owned by a shared_ptr, which CommonPropertySheetUIW provides.
    Sheets()[handle_] = weak_from_this();
  }
  info_.Reason = PROPSHEETUI_REASON_INIT;
  // During INIT the caller adds its pages through the service function.
  if (fn_(&info_, lParam_) <= 0) return ERR_CPSUI_GETLASTERROR;  // the caller released its own data
  // Without pages the caller still gets DESTROY, with lParam 0, before the error is returned.
  if (pages_.empty()) {
    info_.Reason = PROPSHEETUI_REASON_DESTROY;
    fn_(&info_, 0);
    return ERR_CPSUI_NO_PROPSHEETPAGE;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  header.hWndParent = owner_;
  info_.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  // The header is optional: its title and flags are used only when fn_ answers above 0.
  if (fn_(&info_, reinterpret_cast<LPARAM>(&header)) > 0) {
    title_ = Str(header.pTitle);
    // For example, a title "Printer" with PSUIHDRF_PROPTITLE becomes "Printer" + " " + the
    // properties text; an empty title becomes the properties text alone.
    if (header.Flags & PSUIHDRF_PROPTITLE) title_ += (title_.empty() ? u"" : u" ") + LibraryText(kProperties);
    noApply_ = (header.Flags & PSUIHDRF_NOAPPLYNOW) != 0;
  }
  if (title_.empty()) title_ = LibraryText(kProperties);

  BuildFrame();
  HWND previousFocus = FocusWindow();
  BOOL ownerWasDisabled = owner_ && FindQuiet(owner_) ? EnableWindow(owner_, FALSE) : FALSE;
  frame_ = CreateAndInit(nullptr, &frameTemplate_.res, owner_ && FindQuiet(owner_) ? owner_ : nullptr, FrameProc,
                         reinterpret_cast<LPARAM>(this));
  // The loop returns after Finish or CancelSheet calls EndDialog on the frame.
  if (frame_) RunModalLoop(frame_);
  if (frame_ && FindQuiet(frame_)) DestroyTree(frame_);  // the pages go with the frame
  frame_ = nullptr;
  if (owner_ && FindQuiet(owner_)) EnableWindow(owner_, !ownerWasDisabled);
  if (previousFocus && FindQuiet(previousFocus)) SetFocusWindow(previousFocus);

  SETRESULT_INFO set{};
  set.cbSize = sizeof set;
  // With any option tree, the result goes to the first group's handle; otherwise it goes to the
  // sheet's.
  set.hSetResult = groups_.empty() ? handle_ : groups_.front().handle;
  set.Result = result_;
  info_.Reason = PROPSHEETUI_REASON_SET_RESULT;
  // Stays true for every result but OK, whose SET_RESULT answer is ignored.
  bool applied = true;
  std::string notStored;
  if (result_ == CPSUI_OK) {
    // The results of OK are kept whole or not at all: what the caller changes in the spooler's
    // store meanwhile is one transaction, dropped when the caller reports a failure (a result of
    // 0 or less) or the store refuses it. The sheet then answers ERR_CPSUI_GETLASTERROR with
    // *pResult still CPSUI_OK, the reason being the thread's last spooler failure.
    applied = SpoolerApplyTogether([&] { return fn_(&info_, reinterpret_cast<LPARAM>(&set)) > 0; }, &notStored);
  } else {
    fn_(&info_, reinterpret_cast<LPARAM>(&set));
  }
  info_.Reason = PROPSHEETUI_REASON_DESTROY;
  // lParam is 1 after OK and 0 otherwise.
  fn_(&info_, result_ == CPSUI_OK);
  if (result) *result = static_cast<DWORD>(result_);
  if (applied) return static_cast<LONG>(pages_.size());
  // The write failure carries the store's reason text, so the caller can read it through the
  // spooler's last error.
  SpoolerSetLastFailure(ERROR_WRITE_FAULT, notStored);
  return ERR_CPSUI_GETLASTERROR;
}

void Sheet::BuildFrame() {
  // The page area is the largest of the tree size and each dialog template. For example, a 250x180
  // template gives a 266x230 frame, a 258x200 tab, and buttons at y 210 with Apply at x 212,
  // Cancel at 158 and OK at 104. Without Apply, Cancel and OK shift right one slot.
  int cx = kTreeWidth, cy = kTreeHeight;
  for (const auto& p : pages_)
    if (p->tmpl) {
      cx = std::max<int>(cx, p->tmpl->cx);
      cy = std::max<int>(cy, p->tmpl->cy);
    }
  const int width = cx + 16, height = cy + 50;
  BuiltTemplate& t = frameTemplate_;
  t.Control(TU_KIND_TAB, kTabId, 4, 4, cx + 8, cy + 20, u"", TU_FLAG_TABSTOP);
  int x = width - 4 - 50;
  if (!noApply_) {
    t.Control(TU_KIND_PUSHBUTTON, kApplyId, x, cy + 30, 50, 14, LibraryText(kApply), TU_FLAG_TABSTOP);
    x -= 54;
  }
  t.Control(TU_KIND_PUSHBUTTON, IDCANCEL, x, cy + 30, 50, 14, LibraryText(kCancel), TU_FLAG_TABSTOP);
  t.Control(TU_KIND_DEFPUSHBUTTON, IDOK, x - 54, cy + 30, 50, 14, LibraryText(kOk), TU_FLAG_TABSTOP);
  t.Finish(title_, width, height);
}

INT_PTR Sheet::FrameMessage(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // frame_ is set here because CreateAndInit has not returned yet. Attaching the sheet to the
      // frame is what SheetOfWindow finds, and it keeps the sheet alive while the frame exists.
      frame_ = frame;
      WindowPtr f = FindQuiet(frame);
      f->sheet = shared_from_this();
      if (WindowPtr tab = Child(frame, kTabId)) {
        // One tab per page in page order, so a tab index is a page index.
        for (const auto& p : pages_) tab->items.push_back({p->title, 0, false});
        tab->selection = -1;
      }
      // Run has already refused an empty sheet, so the clamp's upper bound is at least 0. An
      // out-of-range start_ lands on the first or last page.
      const int first = std::clamp(start_, 0, static_cast<int>(pages_.size()) - 1);
      if (WindowPtr tab = Child(frame, kTabId)) tab->selection = first;
      ShowPage(first);
      return FALSE;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == IDOK) Finish(true);
      else if (LOWORD(wParam) == IDCANCEL) CancelSheet();
      else if (LOWORD(wParam) == kApplyId) Finish(false);
      return TRUE;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      if (h->idFrom != static_cast<UINT_PTR>(kTabId)) return FALSE;
      if (h->code == TCN_SELCHANGING) {
        // TRUE in DWLP_MSGRESULT stops the tab switch when the current page refuses to be left.
        SetWindowLongPtrW(frame, DWLP_MSGRESULT, KillActive() ? FALSE : TRUE);
        return TRUE;
      }
      if (h->code == TCN_SELCHANGE) {
        if (WindowPtr tab = Child(frame, kTabId)) ShowPage(tab->selection);
        return TRUE;
      }
      return FALSE;
    }
    case PSM_CHANGED:
    case PSM_UNCHANGED:
      return TRUE;  // Apply stays available throughout
    case PSM_PRESSBUTTON:
      if (wParam == PSBTN_OK) Finish(true);
      else if (wParam == PSBTN_APPLYNOW && !noApply_) Finish(false);
      else if (wParam == PSBTN_CANCEL) CancelSheet();
      return TRUE;
  }
  return FALSE;
}

HWND Sheet::MakePageWindow(Page& page) {
  // Windows are made once and reused on later visits while they still exist.
  if (page.window && FindQuiet(page.window)) return page.window;
  HWND w = nullptr;
  if (page.group >= 0) {
    // The option tree template is owned by the page, so it outlives the window made from it. The
    // editor controls share one row at cy - 44 and start hidden; the About button is shown only
    // with CPSUIF_ABOUT_CALLBACK.
    page.built = std::make_unique<BuiltTemplate>();
    BuiltTemplate& t = *page.built;
    const int cx = kTreeWidth, cy = kTreeHeight;
    t.Control(TU_KIND_TREEVIEW, kTreeId, 4, 4, cx - 8, cy - 64, u"", TU_FLAG_TABSTOP);
    t.Control(TU_KIND_LTEXT, kLabelId, 4, cy - 56, cx - 8, 8, u"");
    t.Control(TU_KIND_EDITTEXT, kEditId, 4, cy - 44, 60, 12, u"", TU_FLAG_TABSTOP | TU_FLAG_HIDDEN);
    t.Control(TU_KIND_UPDOWN, kUpDownId, 64, cy - 44, 10, 12, u"", TU_FLAG_HIDDEN);
    t.Control(TU_KIND_LTEXT, kPostfixId, 78, cy - 42, 80, 8, u"", TU_FLAG_HIDDEN);
    t.Control(TU_KIND_COMBOBOX, kListId, 4, cy - 44, 140, 80, u"", TU_FLAG_DROPDOWNLIST | TU_FLAG_TABSTOP | TU_FLAG_HIDDEN);
    t.Control(TU_KIND_AUTORADIOBUTTON, kFirstChoiceId, 4, cy - 44, 100, 10, u"", TU_FLAG_GROUP | TU_FLAG_HIDDEN);
    t.Control(TU_KIND_AUTORADIOBUTTON, kSecondChoiceId, 108, cy - 44, 100, 10, u"", TU_FLAG_HIDDEN);
    t.Control(TU_KIND_PUSHBUTTON, kPushId, 4, cy - 44, 120, 14, u"", TU_FLAG_TABSTOP | TU_FLAG_HIDDEN);
    t.Control(TU_KIND_PUSHBUTTON, kUndoId, cx - 112, cy - 18, 52, 14, LibraryText(kUndo), TU_FLAG_TABSTOP);
    const bool about = groups_[static_cast<size_t>(page.group)].cps->Flags & CPSUIF_ABOUT_CALLBACK;
    t.Control(TU_KIND_PUSHBUTTON, kAboutId, cx - 56, cy - 18, 52, 14, LibraryText(kAboutButton),
              TU_FLAG_TABSTOP | (about ? 0 : TU_FLAG_HIDDEN));
    t.Finish(page.title, cx, cy);
    w = CreateAndInit(nullptr, &t.res, frame_, TreeProc, reinterpret_cast<LPARAM>(&page));
  } else {
    // lParam is the page's own PROPSHEETPAGEW copy, whose address stays fixed because pages are
    // held by unique_ptr.
    w = CreateAndInit(page.psp.hInstance, page.tmpl, frame_, page.psp.pfnDlgProc, reinterpret_cast<LPARAM>(&page.psp));
  }
  WindowPtr pw = FindQuiet(w);
  WindowPtr f = FindQuiet(frame_);
  if (!pw || !f) return nullptr;
  pw->childDialog = true;
  const int cx = pw->dlu.right - pw->dlu.left, cy = pw->dlu.bottom - pw->dlu.top;
  // The page keeps its size but is moved to (8,20) in dialog units, inside the tab under its
  // strip. For example, a 200x150 page becomes {8,20,208,170}.
  pw->dlu = {8, 20, 8 + cx, 20 + cy};
  f->childDialogs.push_back(w);
  page.window = w;
  return w;
}

void Sheet::ShowPage(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  // The old page is only hidden, not destroyed, so its state survives the switch.
  if (current_ >= 0 && current_ != index)
    if (WindowPtr old = FindQuiet(pages_[static_cast<size_t>(current_)]->window)) old->visible = false;
  current_ = index;
  Page& page = *pages_[static_cast<size_t>(index)];
  HWND w = MakePageWindow(page);
  if (WindowPtr pw = FindQuiet(w)) {
    pw->visible = true;
    // PSN_SETACTIVE is sent every time a page is shown, not only the first time.
    PSHNOTIFY n{{frame_, 0, PSN_SETACTIVE}, 0};
    Send(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n), false);
  }
  if (WindowPtr tab = Child(frame_, kTabId)) tab->selection = index;
}

// The page shown may refuse to be left (PSN_KILLACTIVE answered TRUE); false then.
bool Sheet::KillActive() {
  if (current_ < 0) return true;
  HWND w = pages_[static_cast<size_t>(current_)]->window;
  // Option tree pages and pages never made always allow leaving.
  if (!w || !FindQuiet(w) || pages_[static_cast<size_t>(current_)]->group >= 0) return true;
  PSHNOTIFY n{{frame_, 0, PSN_KILLACTIVE}, 0};
  // The result slot starts at FALSE, so a page that gives no answer lets the switch happen.
  SetWindowLongPtrW(w, DWLP_MSGRESULT, FALSE);
  return !Send(w, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n), false);
}

// OK or Apply: every option tree's caller keeps its values (APPLYNOW) and every page made keeps
// its own (PSN_APPLY); false when one refuses, with that page brought forward.
bool Sheet::ApplyAll(bool closing) {
  if (!KillActive()) return false;
  // Pages are handled in order and the first refusal stops the loop. Pages before it have already
  // applied, and pages never shown are skipped.
  for (size_t p = 0; p < pages_.size(); ++p) {
    Page& page = *pages_[p];
    if (page.group >= 0) {
      Group& g = groups_[static_cast<size_t>(page.group)];
      LONG action = Callback(g, CPSUICB_REASON_APPLYNOW, g.cps->cOptItem ? g.cps->pOptItem : nullptr, 0);
      if (action == CPSUICB_ACTION_NO_APPLY_EXIT) {
        if (WindowPtr tab = Child(frame_, kTabId)) tab->selection = static_cast<int>(p);
        ShowPage(static_cast<int>(p));
        return false;
      }
      // Only an accepted APPLYNOW moves the group's snapshot forward, so a later Cancel returns
      // the items to these values.
      g.applied.clear();
      for (WORD i = 0; i < g.cps->cOptItem; ++i) g.applied.push_back(g.cps->pOptItem[i].Sel);
      continue;
    }
    if (!page.window || !FindQuiet(page.window)) continue;
    PSHNOTIFY n{{frame_, 0, PSN_APPLY}, closing ? 1 : 0};
    SetWindowLongPtrW(page.window, DWLP_MSGRESULT, PSNRET_NOERROR);
    if (Send(page.window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n), false) != PSNRET_NOERROR) {
      if (WindowPtr tab = Child(frame_, kTabId)) tab->selection = static_cast<int>(p);
      ShowPage(static_cast<int>(p));
      return false;
    }
  }
  // Set only when every page accepted; CancelSheet then reports OK.
  applied_ = true;
  return true;
}

void Sheet::Finish(bool ok) {
  // Apply (ok false) applies and leaves the sheet open; OK closes it only when every page
  // accepted.
  if (!ApplyAll(ok) || !ok) return;
  result_ = CPSUI_OK;
  EndDialog(frame_, IDOK);
}

// Cancel: every page made is told (PSN_RESET); the option items return to the values last
// applied. What was applied before stays applied, so the sheet then reports OK.
void Sheet::CancelSheet() {
  for (auto& p : pages_)
    if (p->group < 0 && p->window && FindQuiet(p->window)) {
      PSHNOTIFY n{{frame_, 0, PSN_RESET}, 0};
      Send(p->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n), false);
    }
  for (Group& g : groups_)
    for (WORD i = 0; i < g.cps->cOptItem && i < g.applied.size(); ++i) g.cps->pOptItem[i].Sel = g.applied[i];
  result_ = applied_ ? CPSUI_OK : CPSUI_CANCEL;
  if (frame_ && FindQuiet(frame_)) EndDialog(frame_, IDCANCEL);
}

// The current page's window, or null when no page is shown or its window is gone.
HWND Sheet::PageDialog() const {
  if (current_ < 0) return nullptr;
  HWND w = pages_[static_cast<size_t>(current_)]->window;
  return w && FindQuiet(w) ? w : nullptr;
}

}  // namespace tu::cps

extern "C" {

LONG WINAPI CommonPropertySheetUIW(HWND hWndOwner, PFNPROPSHEETUI pfnPropSheetUI, LPARAM lParam, LPDWORD pResult) {
  // *pResult reads CPSUI_CANCEL on every early return.
  if (pResult) *pResult = CPSUI_CANCEL;
  if (!pfnPropSheetUI) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERR_CPSUI_GETLASTERROR;
  }
  // make_shared is required: Run registers the sheet through weak_from_this.
  auto sheet = std::make_shared<tu::cps::Sheet>(hWndOwner, pfnPropSheetUI, lParam);
  // What the sheet reads from its opening on is what its saves are checked against.
  PlatformBeginEditSession();
  // The edit session spans the whole run, including the SET_RESULT call in which the caller saves.
  const LONG pages = sheet->Run(pResult);
  PlatformEndEditSession();
  return pages;
}

}  // extern "C"
