// Windows: the handle table, message dispatch to dialogs and controls, focus, and the window API.
// Each control kind answers its own messages (control.cpp and the file of its kind).
#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "controls.h"

namespace tu::ui::detail {
namespace {

// Held only around the handle table's own lookups and changes; a record that has been found is
// used after the lock is released.
std::mutex g_mutex;
// Built on first use, so registering the first window needs no earlier set-up.
std::map<HWND, WindowPtr>& Table() {
  static std::map<HWND, WindowPtr> t;
  return t;
}
// Register hands out the current value and advances it by 16, so a handle freed by Unregister is
// never handed out again and a stale handle simply fails to be found.
uintptr_t g_next = 0x5A000010;  // handles are never reused
// Each thread has its own focus; FocusWindow forgets it once that window is no longer registered.
thread_local HWND t_focus = nullptr;

// For these messages the dialog procedure's return value is itself the answer; for every other
// message, a procedure that returns nonzero answers through msgResult (DWLP_MSGRESULT).
bool ReturnsValueDirectly(UINT msg) {
  return (msg >= WM_CTLCOLOREDIT && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG;
}

// Default handling of a dialog whose procedure returned FALSE.
LRESULT DefDialog(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  Window& w = *wp;
  switch (msg) {
    // A close acts as a click of the Cancel button. The last child with id IDCANCEL is passed as
    // the sender, or null when there is none, and the command goes through Send so the procedure
    // sees it.
    case WM_CLOSE: {
      HWND cancel = nullptr;
      for (HWND h : w.children)
        if (auto k = FindQuiet(h); k && k->id == IDCANCEL) cancel = h;
      Send(w.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel), false);
      return 0;
    }
    case WM_SETTEXT:
      w.text = ArgText(lParam, ansi);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w.text, wParam, lParam, ansi);
    case WM_GETTEXTLENGTH:
      return ItemLength(w.text, ansi);
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    // Without a font set by WM_SETFONT, the stock GUI font is answered, so callers always get a
    // font handle.
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w.font ? w.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    // Only the handle is stored; lParam is not read and nothing is marked dirty.
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      return 0;
  }
  // Every other message has no default effect and answers 0.
  return 0;
}

}  // namespace

// The shared pointer that is returned keeps the record alive even if the window is unregistered
// while the caller holds it.
WindowPtr FindQuiet(HWND window) {
  std::lock_guard lock(g_mutex);
  auto it = Table().find(window);
  return it == Table().end() ? nullptr : it->second;
}

// Last error is set only on a miss; a hit leaves it as it was.
WindowPtr Find(HWND window) {
  WindowPtr w = FindQuiet(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Ids start at 1 and are fixed on a thread's first call, so no thread has id 0, the value of a
// Window that was never registered.
uint64_t ThreadId() {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t id = next++;
  return id;
}

// The creating thread is stamped outside the lock; the handle is assigned and stored under it.
HWND Register(const WindowPtr& window) {
  window->thread = ThreadId();
  std::lock_guard lock(g_mutex);
  window->handle = reinterpret_cast<HWND>(g_next);
  g_next += 16;
  Table()[window->handle] = window;
  return window->handle;
}

// Removes the table entry alone. Controls and inner dialogs stay registered, which is why windows
// are taken down through DestroyTree.
void Unregister(HWND window) {
  std::lock_guard lock(g_mutex);
  Table().erase(window);
}

// Only the low 16 bits of id are compared, so id 0x10005 finds control 5, and the first match in
// `children` wins. A missing dialog leaves Find's invalid-handle error; a missing control leaves
// ERROR_CONTROL_ID_NOT_FOUND.
WindowPtr Child(HWND dialog, int id) {
  WindowPtr d = Find(dialog);
  if (!d) return nullptr;
  for (HWND h : d->children)
    if (auto c = FindQuiet(h); c && c->id == (id & 0xFFFF)) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

HWND FocusWindow() {
  if (t_focus && !FindQuiet(t_focus)) t_focus = nullptr;
  return t_focus;
}

void SetFocusWindow(HWND window) { t_focus = window; }

// Controls go straight to their kind's handler. A dialog's procedure runs first, and if it
// destroyed the dialog, its raw return is passed back at once.
LRESULT Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  if (!w->dialog) return ControlProc(w, msg, wParam, lParam, ansi);
  INT_PTR r = w->proc ? w->proc(window, msg, wParam, lParam) : FALSE;
  if (!FindQuiet(window)) return r;
  // With FALSE (or no procedure) the default handling runs, yet direct-value messages still answer
  // FALSE. For example, a WM_NOTIFY handler that sets DWLP_MSGRESULT to 1 and returns TRUE makes
  // Send return 1, which is how a parent refuses an up-down step.
  if (r == FALSE) {
    LRESULT d = DefDialog(w, msg, wParam, lParam, ansi);
    return ReturnsValueDirectly(msg) ? r : d;
  }
  if (ReturnsValueDirectly(msg)) return r;
  return w->msgResult;
}

// A control whose dialog is gone notifies no one.
void Notify(const Window& control, int code) {
  if (!FindQuiet(control.parent)) return;
  Send(control.parent, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.handle), false);
}

// Inner dialogs go first. Then the dialog is unlinked from its outer dialog, and WM_DESTROY
// reaches the procedure while the dialog and its controls are still registered, so GetDlgItem
// still works there. Only then do the controls, the focus and the window itself go.
void DestroyTree(HWND window) {
  WindowPtr w = FindQuiet(window);
  if (!w) return;
  // Copied because each inner call removes its own handle from this list.
  std::vector<HWND> inner = w->childDialogs;  // the dialogs inside go first, as on Windows
  for (HWND h : inner) DestroyTree(h);
  if (WindowPtr p = w->childDialog ? FindQuiet(w->parent) : nullptr) std::erase(p->childDialogs, window);
  if (w->dialog && w->proc) w->proc(window, WM_DESTROY, 0, 0);
  for (HWND h : w->children) Unregister(h);
  // Only the calling thread's focus is cleared.
  if (t_focus == window || std::find(w->children.begin(), w->children.end(), t_focus) != w->children.end())
    t_focus = nullptr;
  Unregister(window);
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

// Uses FindQuiet, so asking about a dead handle sets no last error.
BOOL WINAPI IsWindow(HWND window) { return FindQuiet(window) != nullptr; }

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  WindowPtr c = Child(dialog, id);
  return c ? c->handle : nullptr;
}

// Dialogs answer 0, since they carry no control id here.
int WINAPI GetDlgCtrlID(HWND window) {
  WindowPtr w = Find(window);
  return w && !w->dialog ? w->id : 0;
}

HWND WINAPI GetParent(HWND window) {
  WindowPtr w = Find(window);
  return w ? w->parent : nullptr;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  switch (index) {
    case GWL_ID: return w->dialog ? 0 : w->id;
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    // The style is rebuilt from the live visible and enabled state over the stored flags, so
    // ShowWindow and EnableWindow show up in it.
    case GWL_STYLE: return (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED) | static_cast<LONG_PTR>(w->flags);
  }
  // DWLP_* indexes are answered for dialogs only; a control asking for them gets 0 and
  // ERROR_INVALID_INDEX.
  if (w->dialog) {
    if (index == DWLP_USER) return w->user;
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->proc);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// Only the id, the user data and a dialog's user and message-result slots can be set. Any other
// index, and GWL_ID on a dialog, fail with ERROR_INVALID_INDEX.
LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWL_ID:
      if (w->dialog) break;
      old = w->id;
      // Kept to 16 bits, matching what Child compares.
      w->id = static_cast<int>(value & 0xFFFF);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
  }
  if (w->dialog) {
    // Last error is cleared so that a caller can tell an old value of 0 from a failure.
    if (index == DWLP_USER) { old = w->user; w->user = value; SetLastError(0); return old; }
    if (index == DWLP_MSGRESULT) { old = w->msgResult; w->msgResult = value; SetLastError(0); return old; }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

// The A forms share the W ones, since none of these values holds text.
LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) { return GetWindowLongPtrW(window, index); }
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) { return SetWindowLongPtrW(window, index, value); }
// The LONG forms cut the pointer-sized value to LONG.
LONG WINAPI GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}
LONG WINAPI GetWindowLongA(HWND window, int index) { return GetWindowLongW(window, index); }
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) { return SetWindowLongW(window, index, value); }

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  WindowPtr w = Find(parent);
  if (!w || !proc) return FALSE;
  std::vector<HWND> kids = w->children;  // the callback may change the window
  // Controls unregistered by an earlier callback are skipped. A callback returning FALSE stops the
  // walk, yet TRUE is still returned. Only `children` is walked, not inner dialogs.
  for (HWND h : kids)
    if (FindQuiet(h) && !proc(h, param)) break;
  return TRUE;
}

// Returns whether the window was disabled before; no message is sent, and the window is only
// marked for repainting.
BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  w->enabled = enable != FALSE;
  w->dirty = true;
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  WindowPtr w = Find(window);
  return w && w->enabled;
}

// Every command other than SW_HIDE shows the window; the previous visibility is returned.
BOOL WINAPI ShowWindow(HWND window, int command) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  BOOL was = w->visible;
  w->visible = command != SW_HIDE;
  w->dirty = true;
  return was;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  // Walks up while the window is a control or an inner dialog, and stops after the first top-level
  // dialog, whose parent is only its owner. A control on a sheet's page checks itself, the page
  // and the frame.
  for (WindowPtr p = w; p; p = p->dialog && !p->childDialog ? nullptr : FindQuiet(p->parent))
    if (!p->visible) return FALSE;
  return TRUE;
}

// The ansi flag only tells handlers how to read and write text arguments.
LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, false);
}
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, true);
}

// A missing control answers 0, with the last error Child set.
LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr c = Child(dialog, id);
  return c ? Send(c->handle, message, wParam, lParam, false) : 0;
}
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr c = Child(dialog, id);
  return c ? Send(c->handle, message, wParam, lParam, true) : 0;
}

// Queued on the target window and sent later by the modal loop. lParam is stored as given, so
// anything it points to must outlive the wait.
BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  w->posted.push_back({message, wParam, lParam});
  return TRUE;
}
// Same queue and no text conversion, so the A and W forms post alike.
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam);
}

// Any non-negative answer to WM_SETTEXT counts as success.
BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  if (!Find(window)) return FALSE;
  return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), false) >= 0;
}
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  if (!Find(window)) return FALSE;
  return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), true) >= 0;
}
// Bad buffers are refused before sending; wParam carries the buffer size to the handler.
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax) {
  if (!Find(window) || !buffer || bufferMax <= 0) return 0;
  return static_cast<int>(Send(window, WM_GETTEXT, bufferMax, reinterpret_cast<LPARAM>(buffer), false));
}
int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int bufferMax) {
  if (!Find(window) || !buffer || bufferMax <= 0) return 0;
  return static_cast<int>(Send(window, WM_GETTEXT, bufferMax, reinterpret_cast<LPARAM>(buffer), true));
}
int WINAPI GetWindowTextLengthW(HWND window) {
  return Find(window) ? static_cast<int>(Send(window, WM_GETTEXTLENGTH, 0, 0, false)) : 0;
}

// Goes through SetWindowText, so the control's own WM_SETTEXT handling runs.
BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  WindowPtr c = Child(dialog, id);
  return c ? SetWindowTextW(c->handle, text) : FALSE;
}
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  WindowPtr c = Child(dialog, id);
  return c ? SetWindowTextA(c->handle, text) : FALSE;
}
// With no such control, the buffer still gets an empty string that callers can read.
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax) {
  WindowPtr c = Child(dialog, id);
  if (!c) {
    if (buffer && bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c->handle, buffer, bufferMax));
}
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferMax) {
  WindowPtr c = Child(dialog, id);
  if (!c) {
    if (buffer && bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c->handle, buffer, bufferMax));
}

// An unknown handle leaves the focus alone and returns null; a null window clears the focus.
HWND WINAPI SetFocus(HWND window) {
  HWND old = FocusWindow();
  if (window && !Find(window)) return nullptr;
  if (old == window) return old;
  // Only edits, combo boxes and list boxes report focus changes; dialogs and other controls get
  // none.
  auto notify = [](HWND h, bool gain) {
    WindowPtr c = FindQuiet(h);
    if (!c || c->dialog) return;
    if (c->kind == TU_KIND_EDITTEXT) Notify(*c, gain ? EN_SETFOCUS : EN_KILLFOCUS);
    else if (c->kind == TU_KIND_COMBOBOX) Notify(*c, gain ? CBN_SETFOCUS : CBN_KILLFOCUS);
    else if (c->kind == TU_KIND_LISTBOX) Notify(*c, gain ? LBN_SETFOCUS : LBN_KILLFOCUS);
  };
  // The new focus is recorded before any notification, and a control is kept as its dialog's last
  // focused control.
  SetFocusWindow(window);
  if (WindowPtr w = FindQuiet(window); w && !w->dialog)
    if (WindowPtr d = FindQuiet(w->parent)) d->focus = window;
  if (old) notify(old, false);
  // The gain is reported only if the old control's kill-focus handler did not move the focus
  // elsewhere.
  if (window && FocusWindow() == window) notify(window, true);
  return old;
}

HWND WINAPI GetFocus(void) { return FocusWindow(); }

// Rect and erase are ignored. The window and its direct controls are marked dirty and painted
// later by UpdateWindow or the modal loop.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  w->dirty = true;
  for (HWND h : w->children)
    if (auto c = FindQuiet(h)) c->dirty = true;
  return TRUE;
}

// A dialog paints its owner-drawn controls that need it, a lone owner-drawn control paints only
// when dirty, and other controls have nothing to paint.
BOOL WINAPI UpdateWindow(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  if (w->dialog) {
    PaintDirty(window);
  } else if (w->dirty && w->kind == TU_KIND_OWNERDRAW) {
    PaintOwnerDraw(w);
  }
  return TRUE;
}

}  // extern "C"
