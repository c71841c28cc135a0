// Dialogs built from templates, the modal loop, painting of owner-drawn frames, the user actions
// a driver performs and the inspection of a dialog's controls.
#include <algorithm>
#include <atomic>

#include "../core/utf8.h"
#include "internal.h"

namespace tu::ui::detail {
namespace {

thread_local POINT t_cursor{0, 0};
thread_local bool t_shift = false, t_control = false;

// The screen position of a window's client area.
POINT Origin(const Window& w) {
  if (w.dialog) return {w.dlu.left * kPxPerDlu, w.dlu.top * kPxPerDlu};
  POINT p{w.dlu.left * kPxPerDlu, w.dlu.top * kPxPerDlu};
  if (WindowPtr d = FindQuiet(w.parent)) {
    POINT o = Origin(*d);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

bool Focusable(const Window& c) {
  return c.visible && c.enabled && c.kind != TU_KIND_LTEXT && c.kind != TU_KIND_RTEXT && c.kind != TU_KIND_CTEXT &&
         c.kind != TU_KIND_GROUPBOX && c.kind != TU_KIND_ICON && c.kind != TU_KIND_BITMAP;
}

void DeliverPosted(HWND dialog) {
  while (WindowPtr d = FindQuiet(dialog)) {
    if (d->posted.empty()) return;
    Posted p = d->posted.front();
    d->posted.pop_front();
    Send(dialog, p.message, p.wParam, p.lParam, false);
  }
}

class NullDriver : public Driver {
 public:
  bool NextInput(HWND) override { return false; }
  int MessageBox(HWND, const std::u16string&, const std::u16string&, UINT type) override {
    switch (type & MB_TYPEMASK) {
      case MB_OKCANCEL: case MB_RETRYCANCEL: return IDCANCEL;
      case MB_YESNO: return IDNO;
      case MB_YESNOCANCEL: return IDCANCEL;
      case MB_ABORTRETRYIGNORE: return IDABORT;
      default: return IDOK;
    }
  }
  bool OpenFile(const OPENFILENAMEA&, std::string&) override { return false; }
  void Help(HWND, const std::string&, UINT, ULONG_PTR) override {}
  void ShellOpen(HWND, const std::string&, const std::string&, const std::string&, const std::string&, int) override {}
};

std::atomic<Driver*> g_driver{nullptr};

WindowPtr ActionTarget(HWND dialog, int id, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d || !d->dialog) {
    if (why) *why = "the dialog is not open";
    return nullptr;
  }
  for (HWND h : d->children) {
    WindowPtr c = FindQuiet(h);
    if (!c || c->id != (id & 0xFFFF)) continue;
    if (!c->visible) {
      if (why) *why = "control " + std::to_string(id) + " is hidden";
      return nullptr;
    }
    if (!c->enabled) {
      if (why) *why = "control " + std::to_string(id) + " is disabled";
      return nullptr;
    }
    return c;
  }
  if (why) *why = "the dialog has no control " + std::to_string(id);
  return nullptr;
}

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

bool IsPushKind(int k) { return k == TU_KIND_PUSHBUTTON || k == TU_KIND_DEFPUSHBUTTON; }

}  // namespace

WindowPtr BuildDialog(HINSTANCE instance, const TU_DIALOG_RES* t, HWND owner, DLGPROC proc) {
  auto d = std::make_shared<Window>();
  d->dialog = true;
  d->instance = instance;
  d->parent = owner;
  d->proc = proc;
  d->tmpl = t;
  d->text = Str(t->caption);
  d->dlu = {t->x, t->y, t->x + t->cx, t->y + t->cy};
  d->visible = false;
  HWND dh = Register(d);
  for (DWORD i = 0; i < t->controlCount; ++i) {
    const TU_CONTROL_RES& r = t->controls[i];
    auto c = std::make_shared<Window>();
    c->parent = dh;
    c->instance = instance;
    c->kind = r.kind;
    c->id = r.id;
    c->flags = r.flags;
    c->dlu = {r.x, r.y, r.x + r.cx, r.y + r.cy};
    c->text = Str(r.text);
    c->enabled = !(r.flags & TU_FLAG_DISABLED);
    c->visible = !(r.flags & TU_FLAG_HIDDEN);
    c->readOnly = (r.flags & TU_FLAG_READONLY) != 0;
    if (r.kind == TU_KIND_COMBOBOX && !(r.flags & TU_FLAG_DROPDOWN)) c->text.clear();
    if (r.kind == TU_KIND_LISTBOX) c->text.clear();
    c->dirty = r.kind == TU_KIND_OWNERDRAW;
    d->children.push_back(Register(c));
  }
  return d;
}

void PaintOwnerDraw(const WindowPtr& c) {
  WindowPtr d = FindQuiet(c->parent);
  c->dirty = false;
  if (!d || !c->visible) return;
  HDC dc = CreateWindowDC(c->handle, true);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(c->id);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (c->enabled ? 0 : ODS_DISABLED) | (FocusWindow() == c->handle ? ODS_FOCUS : 0);
  dis.hwndItem = c->handle;
  dis.hDC = dc;
  dis.rcItem = {0, 0, (c->dlu.right - c->dlu.left) * kPxPerDlu, (c->dlu.bottom - c->dlu.top) * kPxPerDlu};
  Send(d->handle, WM_DRAWITEM, static_cast<WPARAM>(c->id), reinterpret_cast<LPARAM>(&dis), false);
  ReleaseDC(c->handle, dc);
}

void PaintDirty(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  if (!d || !d->visible) return;
  std::vector<HWND> kids = d->children;
  for (HWND h : kids)
    if (WindowPtr c = FindQuiet(h); c && c->dirty && c->kind == TU_KIND_OWNERDRAW) PaintOwnerDraw(c);
  if (WindowPtr again = FindQuiet(dialog)) {
    again->dirty = false;
    for (HWND h : again->children)
      if (WindowPtr c = FindQuiet(h); c && c->kind != TU_KIND_OWNERDRAW) c->dirty = false;
  }
}

// Creates the dialog, sends WM_INITDIALOG with the creation parameter and shows it.
HWND CreateAndInit(HINSTANCE instance, const TU_DIALOG_RES* t, HWND owner, DLGPROC proc, LPARAM param) {
  WindowPtr d = BuildDialog(instance, t, owner, proc);
  HWND dh = d->handle;
  HWND first = nullptr;
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h); c && Focusable(*c)) {
      first = h;
      break;
    }
  LRESULT r = Send(dh, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param, false);
  d = FindQuiet(dh);
  if (!d) return nullptr;
  if (r && first && FindQuiet(first)) {
    // the procedure may have hidden or disabled the first control: take the first that still can
    first = nullptr;
    for (HWND h : d->children)
      if (WindowPtr c = FindQuiet(h); c && Focusable(*c)) {
        first = h;
        break;
      }
    if (first) SetFocus(first);
  }
  if (!d->ended) {
    d->visible = true;
    PaintDirty(dh);
  }
  return dh;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

namespace tu::ui {

void SetDriver(Driver* driver) { g_driver = driver; }

Driver* CurrentDriver() {
  static NullDriver null;
  Driver* d = g_driver;
  return d ? d : &null;
}

bool Click(HWND dialog, int id, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  switch (c->kind) {
    case TU_KIND_LTEXT: case TU_KIND_RTEXT: case TU_KIND_CTEXT: case TU_KIND_GROUPBOX: case TU_KIND_ICON:
    case TU_KIND_BITMAP: case TU_KIND_SCROLLBAR:
      return Fail(why, "control " + std::to_string(id) + " does not answer a click");
    case TU_KIND_EDITTEXT: case TU_KIND_COMBOBOX: case TU_KIND_LISTBOX:
      SetFocus(c->handle);
      return true;
    default:
      SetFocus(c->handle);
      if (FindQuiet(c->handle)) ButtonClicked(c);
      return true;
  }
}

bool Type(HWND dialog, int id, std::u16string_view text, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  bool combo = c->kind == TU_KIND_COMBOBOX && (c->flags & TU_FLAG_DROPDOWN);
  if (c->kind != TU_KIND_EDITTEXT && !combo) return Fail(why, "control " + std::to_string(id) + " takes no typing");
  if (c->readOnly) return Fail(why, "control " + std::to_string(id) + " is read-only");
  SetFocus(c->handle);
  if (!FindQuiet(c->handle)) return true;
  std::u16string t(text.substr(0, static_cast<size_t>(std::max(0, c->limit))));
  c->text = t;
  c->modified = true;
  c->selStart = c->selEnd = static_cast<DWORD>(t.size());
  c->dirty = true;
  if (combo) {
    Notify(*c, CBN_EDITCHANGE);
  } else {
    Notify(*c, EN_UPDATE);
    Notify(*c, EN_CHANGE);
  }
  return true;
}

bool Leave(HWND dialog, int id, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  if (FocusWindow() != c->handle) SetFocus(c->handle);
  if (FindQuiet(dialog)) SetFocus(dialog);
  return true;
}

namespace {
bool Choose(HWND dialog, int id, int index, bool twice, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  if (c->kind != TU_KIND_COMBOBOX && c->kind != TU_KIND_LISTBOX)
    return Fail(why, "control " + std::to_string(id) + " is no list");
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    return Fail(why, "control " + std::to_string(id) + " has no entry " + std::to_string(index) + " (" +
                         std::to_string(c->items.size()) + " entries)");
  SetFocus(c->handle);
  if (!FindQuiet(c->handle)) return true;
  c->dirty = true;
  if (c->kind == TU_KIND_COMBOBOX) {
    c->selection = index;
    c->text = c->items[index].text;
    Notify(*c, CBN_SELCHANGE);
    if (twice) Notify(*c, CBN_DBLCLK);
    return true;
  }
  if (c->flags & TU_FLAG_MULTISEL) {
    if (!twice) c->items[index].selected = !c->items[index].selected;
    else c->items[index].selected = true;
  } else if (c->flags & TU_FLAG_EXTENDEDSEL) {
    for (auto& it : c->items) it.selected = false;
    c->items[index].selected = true;
  } else {
    c->selection = index;
  }
  c->caret = index;
  Notify(*c, LBN_SELCHANGE);
  if (twice) Notify(*c, LBN_DBLCLK);
  return true;
}
}  // namespace

bool Select(HWND dialog, int id, int index, std::string* why) { return Choose(dialog, id, index, false, why); }
bool DoubleClick(HWND dialog, int id, int index, std::string* why) { return Choose(dialog, id, index, true, why); }

bool SelectText(HWND dialog, int id, std::u16string_view text, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  for (size_t i = 0; i < c->items.size(); ++i)
    if (CompareNoCase(c->items[i].text, text) == 0) return Select(dialog, id, static_cast<int>(i), why);
  return Fail(why, "control " + std::to_string(id) + " has no entry \"" + ToUtf8(text) + "\"");
}

bool Scroll(HWND dialog, int id, int code, int position, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  if (c->kind != TU_KIND_SCROLLBAR) return Fail(why, "control " + std::to_string(id) + " is no scroll bar");
  UINT msg = (c->flags & TU_FLAG_VERT) ? WM_VSCROLL : WM_HSCROLL;
  Send(dialog, msg, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(c->handle), false);
  // the mouse is released: the bar reports the end of scrolling, as Windows does
  if (code != SB_ENDSCROLL && FindQuiet(dialog) && FindQuiet(c->handle))
    Send(dialog, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(c->handle), false);
  return true;
}

bool PressEnter(HWND dialog, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return Fail(why, "the dialog is not open");
  WindowPtr target;
  if (WindowPtr f = FindQuiet(FocusWindow()); f && f->parent == dialog && IsPushKind(f->kind)) target = f;
  if (!target)
    for (HWND h : d->children)
      if (WindowPtr c = FindQuiet(h); c && c->kind == TU_KIND_DEFPUSHBUTTON) {
        target = c;
        break;
      }
  int id = target ? target->id : IDOK;
  if (!target)
    for (HWND h : d->children)
      if (WindowPtr c = FindQuiet(h); c && c->id == IDOK) target = c;
  if (target && (!target->enabled || !target->visible))
    return Fail(why, "the default button " + std::to_string(id) + " is disabled or hidden");
  Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(target ? target->handle : nullptr), false);
  return true;
}

bool PressEscape(HWND dialog, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return Fail(why, "the dialog is not open");
  HWND cancel = nullptr;
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h); c && c->id == IDCANCEL) cancel = h;
  Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel), false);
  return true;
}

bool AskHelp(HWND dialog, int id, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return Fail(why, "the dialog is not open");
  WindowPtr c;
  for (HWND h : d->children)
    if (WindowPtr k = FindQuiet(h); k && k->id == (id & 0xFFFF)) c = k;
  if (!c) return Fail(why, "the dialog has no control " + std::to_string(id));
  if (!c->visible) return Fail(why, "control " + std::to_string(id) + " is hidden");
  HELPINFO hi{};
  hi.cbSize = sizeof hi;
  hi.iContextType = HELPINFO_WINDOW;
  hi.iCtrlId = c->id;
  hi.hItemHandle = c->handle;
  POINT o = Origin(*c);
  hi.MousePos = {o.x + (c->dlu.right - c->dlu.left), o.y + (c->dlu.bottom - c->dlu.top)};
  Send(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi), false);
  return true;
}

bool MouseMove(HWND dialog, int x, int y) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return false;
  POINT o = Origin(*d);
  t_cursor = {o.x + x, o.y + y};
  Send(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), false);
  if (FindQuiet(dialog)) Send(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), false);
  return true;
}

bool MouseDown(HWND dialog, int x, int y, bool shift, bool control) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return false;
  POINT o = Origin(*d);
  t_cursor = {o.x + x, o.y + y};
  t_shift = shift;
  t_control = control;
  WPARAM keys = MK_LBUTTON | (shift ? MK_SHIFT : 0) | (control ? MK_CONTROL : 0);
  Send(dialog, WM_LBUTTONDOWN, keys, MAKELPARAM(x, y), false);
  if (FindQuiet(dialog)) Send(dialog, WM_LBUTTONUP, keys & ~static_cast<WPARAM>(MK_LBUTTON), MAKELPARAM(x, y), false);
  t_shift = t_control = false;
  return true;
}

bool GetControl(HWND dialog, int id, ControlView& out) {
  WindowPtr c = Child(dialog, id);
  if (!c) return false;
  out = ControlView{};
  out.id = c->id;
  out.kind = c->kind;
  out.text = c->text;
  out.enabled = c->enabled;
  out.visible = c->visible;
  out.check = c->check;
  for (const auto& it : c->items)
    out.items.push_back({it.text, it.data, it.selected || (c->kind == TU_KIND_LISTBOX && !(c->flags & (TU_FLAG_MULTISEL | TU_FLAG_EXTENDEDSEL)) && &it - c->items.data() == c->selection)});
  out.selection = c->selection;
  out.scrollMin = c->scrollMin;
  out.scrollMax = c->scrollMax;
  out.scrollPos = c->scrollPos;
  out.limit = c->limit;
  out.rect = c->dlu;
  return true;
}

std::vector<ControlView> GetControls(HWND dialog) {
  std::vector<ControlView> all;
  WindowPtr d = FindQuiet(dialog);
  if (!d) return all;
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h)) {
      ControlView v;
      if (GetControl(dialog, c->id, v)) {
        v.id = c->id;
        all.push_back(std::move(v));
      }
    }
  return all;
}

int DialogTemplateId(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d && d->tmpl ? d->tmpl->id : -1;
}

int DialogEnglishId(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d && d->tmpl ? d->tmpl->id - d->tmpl->languageOffset : -1;
}

std::u16string DialogCaption(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d ? d->text : std::u16string();
}

std::string ToUtf8(std::u16string_view s) { return tu::platform::Utf8FromWide(s); }

std::u16string FromUtf8(std::string_view s) { return tu::platform::WideFromUtf8(s); }

}  // namespace tu::ui

extern "C" {

HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const TU_DIALOG_RES* t = FindDialogRes(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return CreateAndInit(instance, t, owner, proc, param);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  const TU_DIALOG_RES* t =
      IS_INTRESOURCE(name) ? FindDialogRes(instance, static_cast<int>(reinterpret_cast<ULONG_PTR>(name))) : nullptr;
  if (!t) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  if (owner && !FindQuiet(owner)) owner = nullptr;
  BOOL ownerWasDisabled = owner ? EnableWindow(owner, FALSE) : FALSE;
  HWND previousFocus = FocusWindow();
  HWND dh = CreateAndInit(instance, t, owner, proc, param);
  while (WindowPtr d = FindQuiet(dh)) {
    DeliverPosted(dh);
    d = FindQuiet(dh);
    if (!d || d->ended) break;
    PaintDirty(dh);
    bool more = tu::ui::CurrentDriver()->NextInput(dh);
    d = FindQuiet(dh);
    if (!d || d->ended) break;
    if (!more) {
      tu::ui::PressEscape(dh, nullptr);
      if (WindowPtr still = FindQuiet(dh); still && !still->ended) EndDialog(dh, IDCANCEL);
    }
  }
  INT_PTR result = IDCANCEL;
  if (WindowPtr d = FindQuiet(dh)) {
    result = d->endCode;
    DestroyTree(dh);
  }
  if (owner && FindQuiet(owner)) EnableWindow(owner, !ownerWasDisabled);
  if (previousFocus && FindQuiet(previousFocus)) SetFocusWindow(previousFocus);
  return result;
}

INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  if (!IS_INTRESOURCE(name)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return -1;
  }
  return DialogBoxParamW(instance, reinterpret_cast<LPCWSTR>(name), owner, proc, param);
}

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  WindowPtr d = Find(dialog);
  if (!d || !d->dialog) {
    if (d) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  d->ended = true;
  d->endCode = result;
  d->visible = false;
  return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  if (w->dialog) {
    DestroyTree(window);
  } else {
    if (WindowPtr d = FindQuiet(w->parent)) std::erase(d->children, window);
    Unregister(window);
  }
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
  WindowPtr w = Find(window);
  if (!w || !rect) return FALSE;
  *rect = {0, 0, (w->dlu.right - w->dlu.left) * kPxPerDlu, (w->dlu.bottom - w->dlu.top) * kPxPerDlu};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
  WindowPtr w = Find(window);
  if (!w || !rect) return FALSE;
  POINT o = Origin(*w);
  *rect = {o.x, o.y, o.x + (w->dlu.right - w->dlu.left) * kPxPerDlu, o.y + (w->dlu.bottom - w->dlu.top) * kPxPerDlu};
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  if (from) {
    WindowPtr w = Find(from);
    if (!w) return 0;
    a = Origin(*w);
  }
  if (to) {
    WindowPtr w = Find(to);
    if (!w) return 0;
    b = Origin(*w);
  }
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

BOOL WINAPI ScreenToClient(HWND window, LPPOINT point) {
  WindowPtr w = Find(window);
  if (!w || !point) return FALSE;
  POINT o = Origin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND window, LPPOINT point) {
  WindowPtr w = Find(window);
  if (!w || !point) return FALSE;
  POINT o = Origin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = t_cursor;
  return TRUE;
}

BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  if (!Find(dialog) || !rect) return FALSE;
  rect->left *= kPxPerDlu;
  rect->right *= kPxPerDlu;
  rect->top *= kPxPerDlu;
  rect->bottom *= kPxPerDlu;
  return TRUE;
}

SHORT WINAPI GetKeyState(int key) {
  bool down = (key == VK_SHIFT && t_shift) || (key == VK_CONTROL && t_control);
  return down ? static_cast<SHORT>(0x8000) : 0;
}
SHORT WINAPI GetAsyncKeyState(int key) { return GetKeyState(key); }

}  // extern "C"
