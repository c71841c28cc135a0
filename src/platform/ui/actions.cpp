// The user actions a UI driver performs: what a user does with mouse and keyboard, each sending
// the messages Windows would send. The mouse position and the shift keys held are the thread's own.
#include "ui_internal.h"

namespace tu::ui::detail {
namespace {

// Screen position of the simulated pointer: the dialog's origin plus the client x,y last given to
// MouseMove or MouseDown. GetCursorPos below answers from it, so each thread that drives a dialog
// sees only its own pointer.
thread_local POINT t_cursor{0, 0};
// Set only while MouseDown sends its button-down and button-up messages, so GetKeyState reports
// shift or control as held for those handlers; they are false again once MouseDown returns.
thread_local bool t_shift = false, t_control = false;

// Finds the first child of an open dialog whose id equals the low 16 bits of id, and refuses it if
// it is hidden or disabled; a later child with the same id is never reached. Each refusal writes
// its reason to why when why is non-null. For example, id 0x10065 matches a control with id 0x65.
WindowPtr ActionTarget(HWND dialog, int id, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  // A handle that is unknown and a known window that is not a dialog both count as "not open".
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

// Lets a caller refuse in one statement, as in return Fail(...). Perform also writes a call ||
// Fail(...) to attach a reason to a bare false.
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// PressEnter uses this so that a focused plain push button takes Enter before the default button
// does.
bool IsPushKind(int k) { return k == TU_KIND_PUSHBUTTON || k == TU_KIND_DEFPUSHBUTTON; }

}  // namespace
}  // namespace tu::ui::detail

using namespace tu::ui::detail;

namespace tu::ui {

// Static and decorative kinds refuse the click. Editing and list kinds only take the focus. Every
// other kind takes the focus and then goes through ButtonClicked, which updates the check state
// and sends BN_CLICKED.
bool Click(HWND dialog, int id, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  switch (c->kind) {
    case TU_KIND_LTEXT: case TU_KIND_RTEXT: case TU_KIND_CTEXT: case TU_KIND_GROUPBOX: case TU_KIND_ICON:
    case TU_KIND_BITMAP: case TU_KIND_SCROLLBAR:
      return Fail(why, "control " + std::to_string(id) + " does not answer a click");
    case TU_KIND_EDITTEXT: case TU_KIND_COMBOBOX: case TU_KIND_LISTBOX: case TU_KIND_TAB: case TU_KIND_TREEVIEW:
    case TU_KIND_UPDOWN:
      SetFocus(c->handle);
      return true;
    default:
      SetFocus(c->handle);
      // SetFocus runs focus handlers, and these may destroy the control. The click is skipped if
      // the control is gone, but the action still reports success.
      if (FindQuiet(c->handle)) ButtonClicked(c);
      return true;
  }
}

// Replaces the whole text instead of inserting at the caret, cut to c->limit characters. For
// example, with a limit of 5, typing "abcdefg" stores "abcde" and puts the caret at 5.
bool Type(HWND dialog, int id, std::u16string_view text, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  // Only combos with TU_FLAG_DROPDOWN have an edit field, so a list-only combo refuses typing.
  bool combo = c->kind == TU_KIND_COMBOBOX && (c->flags & TU_FLAG_DROPDOWN);
  if (c->kind != TU_KIND_EDITTEXT && !combo) return Fail(why, "control " + std::to_string(id) + " takes no typing");
  if (c->readOnly) return Fail(why, "control " + std::to_string(id) + " is read-only");
  SetFocus(c->handle);
  if (!FindQuiet(c->handle)) return true;
  std::u16string t(text.substr(0, static_cast<size_t>(std::max(0, c->limit))));
  c->text = t;
  c->modified = true;
  // The selection collapses to a caret at the end of the text, as after typing by hand.
  c->selStart = c->selEnd = static_cast<DWORD>(t.size());
  c->dirty = true;
  // An edit control gets EN_UPDATE before EN_CHANGE, in that order; a combo gets only
  // CBN_EDITCHANGE.
  if (combo) {
    Notify(*c, CBN_EDITCHANGE);
  } else {
    Notify(*c, EN_UPDATE);
    Notify(*c, EN_CHANGE);
  }
  return true;
}

// Moves the focus into the control if it is not there, then back to the dialog, so the control
// always sees a loss of focus. The second step is skipped if a focus handler closed the dialog.
bool Leave(HWND dialog, int id, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  if (FocusWindow() != c->handle) SetFocus(c->handle);
  if (FindQuiet(dialog)) SetFocus(dialog);
  return true;
}

namespace {
// Shared by Select and DoubleClick; twice adds the double-click notification after the selection
// change. index must lie in 0..items.size()-1, so index 3 on three entries fails with "(3
// entries)". Tabs and tree views pass to SelectTab and SelectTreeItem.
bool Choose(HWND dialog, int id, int index, bool twice, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  if (c->kind != TU_KIND_COMBOBOX && c->kind != TU_KIND_LISTBOX && c->kind != TU_KIND_TAB &&
      c->kind != TU_KIND_TREEVIEW)
    return Fail(why, "control " + std::to_string(id) + " is no list");
  if (index < 0 || index >= static_cast<int>(c->items.size()))
    return Fail(why, "control " + std::to_string(id) + " has no entry " + std::to_string(index) + " (" +
                         std::to_string(c->items.size()) + " entries)");
  SetFocus(c->handle);
  if (!FindQuiet(c->handle)) return true;
  if (c->kind == TU_KIND_TAB) return SelectTab(c, index, why);
  if (c->kind == TU_KIND_TREEVIEW) return SelectTreeItem(c, index, why);
  c->dirty = true;
  if (c->kind == TU_KIND_COMBOBOX) {
    c->selection = index;
    c->text = c->items[index].text;
    Notify(*c, CBN_SELCHANGE);
    if (twice) Notify(*c, CBN_DBLCLK);
    return true;
  }
  // Multi-select: a single click toggles the entry, while a double click always leaves it
  // selected. Extended selection keeps only this entry selected. Any other list box records the
  // index as its one selection. In every case the caret moves to the index.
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

// Case-insensitive match in which the first matching entry wins. It goes through Select, so the
// checks and notifications of Choose all apply.
bool SelectText(HWND dialog, int id, std::u16string_view text, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  for (size_t i = 0; i < c->items.size(); ++i)
    if (CompareNoCase(c->items[i].text, text) == 0) return Select(dialog, id, static_cast<int>(i), why);
  return Fail(why, "control " + std::to_string(id) + " has no entry \"" + ToUtf8(text) + "\"");
}

// Up-down controls pass to ScrollUpDown. A scroll bar's message goes to the dialog, not the bar,
// with code in the low word, position in the high word, and the bar's handle in lParam.
bool Scroll(HWND dialog, int id, int code, int position, std::string* why) {
  WindowPtr c = ActionTarget(dialog, id, why);
  if (!c) return false;
  if (c->kind == TU_KIND_UPDOWN) return ScrollUpDown(c, code, position, why);
  if (c->kind != TU_KIND_SCROLLBAR) return Fail(why, "control " + std::to_string(id) + " is no scroll bar");
  UINT msg = (c->flags & TU_FLAG_VERT) ? WM_VSCROLL : WM_HSCROLL;
  Send(dialog, msg, MAKEWPARAM(code, position), reinterpret_cast<LPARAM>(c->handle), false);
  // the mouse is released: the bar reports the end of scrolling, as Windows does
  if (code != SB_ENDSCROLL && FindQuiet(dialog) && FindQuiet(c->handle))
    Send(dialog, msg, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(c->handle), false);
  return true;
}

// Picks the target in this order: a focused push button of this dialog, then the first default
// push button, then a child with id IDOK (the last such child wins). With no IDOK child,
// WM_COMMAND is still sent with a null lParam.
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
  // id is fixed before the IDOK search, so in that fallback it stays IDOK.
  int id = target ? target->id : IDOK;
  if (!target)
    for (HWND h : d->children)
      if (WindowPtr c = FindQuiet(h); c && c->id == IDOK) target = c;
  // A disabled or hidden target blocks the press entirely, and no message is sent.
  if (target && (!target->enabled || !target->visible))
    return Fail(why, "the default button " + std::to_string(id) + " is disabled or hidden");
  Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(target ? target->handle : nullptr), false);
  return true;
}

// Always sends IDCANCEL with BN_CLICKED, even when no such button exists. lParam is the last child
// with id IDCANCEL, or null; that child's enabled and visible state is not checked.
bool PressEscape(HWND dialog, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return Fail(why, "the dialog is not open");
  HWND cancel = nullptr;
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h); c && c->id == IDCANCEL) cancel = h;
  Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel), false);
  return true;
}

// Unlike ActionTarget, this does not require the control to be enabled or the window to be flagged
// as a dialog, and the last child with a matching id wins.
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
  // The control's origin plus its dlu width and height. For example, origin (100,200) and dlu rect
  // (10,10)-(60,24) give (150,214).
  hi.MousePos = {o.x + (c->dlu.right - c->dlu.left), o.y + (c->dlu.bottom - c->dlu.top)};
  Send(dialog, WM_HELP, 0, reinterpret_cast<LPARAM>(&hi), false);
  return true;
}

// Returns false only when the dialog is not found. WM_SETCURSOR goes first; WM_MOUSEMOVE follows
// only if the dialog survived it.
bool MouseMove(HWND dialog, int x, int y) {
  WindowPtr d = FindQuiet(dialog);
  if (!d) return false;
  POINT o = Origin(*d);
  t_cursor = {o.x + x, o.y + y};
  Send(dialog, WM_SETCURSOR, reinterpret_cast<WPARAM>(dialog), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), false);
  if (FindQuiet(dialog)) Send(dialog, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), false);
  return true;
}

// Press and release happen at the same client point. Both carry the shift and control MK_ flags,
// and the release drops MK_LBUTTON.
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

// Refuses unless the dialog is open and belongs to the calling thread, then dispatches on the
// kind.
bool Perform(HWND dialog, const Action& a, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d || !d->dialog) return Fail(why, "the dialog is not open");
  if (d->thread != ThreadId()) return Fail(why, "a dialog takes actions on its own thread only");
  using K = Action::Kind;
  switch (a.kind) {
    case K::Click: return Click(dialog, a.id, why);
    case K::Type: return Type(dialog, a.id, a.text, why);
    case K::Leave: return Leave(dialog, a.id, why);
    case K::Select: return Select(dialog, a.id, a.index, why);
    case K::SelectText: return SelectText(dialog, a.id, a.text, why);
    case K::DoubleClick: return DoubleClick(dialog, a.id, a.index, why);
    case K::Scroll: return Scroll(dialog, a.id, a.code, a.position, why);
    case K::Enter: return PressEnter(dialog, why);
    case K::Escape: return PressEscape(dialog, why);
    case K::Help: return AskHelp(dialog, a.id, why);
    // MouseMove and MouseDown fail only when the dialog is gone, so || supplies that reason.
    case K::MouseMove: return MouseMove(dialog, a.x, a.y) || Fail(why, "the dialog is not open");
    case K::MouseDown: return MouseDown(dialog, a.x, a.y, a.shift, a.control) || Fail(why, "the dialog is not open");
    case K::Page: case K::Item: case K::Push: case K::Ok: case K::Cancel: case K::Apply: {
      WindowPtr sheet = FindQuiet(SheetOf(dialog));
      if (!sheet || !sheet->sheet) return Fail(why, "no property sheet is open");
      // The local shared_ptr keeps the operations object alive even if performing the action
      // closes the sheet and drops sheet->sheet.
      std::shared_ptr<SheetOps> ops = sheet->sheet;
      return ops->Perform(a, why);
    }
  }
  // Reached only for a kind value outside the named cases.
  return Fail(why, "unknown action");
}

// One line of text per action. Select and SelectText both start with "select" and differ by a
// quoted text versus a number; Item shows its text when byText is set and its index otherwise.
std::string Describe(const Action& a) {
  using K = Action::Kind;
  const std::string id = std::to_string(a.id);
  auto quoted = [](std::u16string_view t) { return "\"" + ToUtf8(t) + "\""; };
  switch (a.kind) {
    case K::Click: return "click " + id;
    case K::Type: return "type " + id + " " + quoted(a.text);
    case K::Leave: return "leave " + id;
    case K::Select: return "select " + id + " " + std::to_string(a.index);
    case K::SelectText: return "select " + id + " " + quoted(a.text);
    case K::DoubleClick: return "dblclick " + id + " " + std::to_string(a.index);
    case K::Scroll: return "scroll " + id + " " + std::to_string(a.code) + " " + std::to_string(a.position);
    case K::Enter: return "enter";
    case K::Escape: return "escape";
    case K::Help: return "help " + id;
    case K::MouseMove: return "mouse move " + std::to_string(a.x) + " " + std::to_string(a.y);
    case K::MouseDown: return "mouse down " + std::to_string(a.x) + " " + std::to_string(a.y);
    case K::Page: return "page " + std::to_string(a.index);
    case K::Item: return "item " + id + " " + (a.byText ? quoted(a.text) : std::to_string(a.index));
    case K::Push: return "push " + id;
    case K::Ok: return "ok";
    case K::Cancel: return "cancel";
    case K::Apply: return "apply";
  }
  return "action";
}

}  // namespace tu::ui

extern "C" {

// Defines the Win32 function here, answering from this thread's t_cursor. It returns FALSE only
// for a null pointer.
BOOL WINAPI GetCursorPos(LPPOINT point) {
  if (!point) return FALSE;
  *point = t_cursor;
  return TRUE;
}

// Only shift and control can read as down, reported in the high bit 0x8000; every other key reads
// 0, with no toggle bit. The async variant below gives the same answer.
SHORT WINAPI GetKeyState(int key) {
  bool down = (key == VK_SHIFT && t_shift) || (key == VK_CONTROL && t_control);
  return down ? static_cast<SHORT>(0x8000) : 0;
}
SHORT WINAPI GetAsyncKeyState(int key) { return GetKeyState(key); }

}  // extern "C"
