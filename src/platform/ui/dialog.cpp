// Dialogs built from templates: creation, WM_INITDIALOG and the first focus, ending and
// destroying. The modal loop is in modal_loop.cpp.
#include "ui_internal.h"

namespace tu::ui::detail {
namespace {

// Builds dialogs from a template, runs their initialisation, and ends or tears them down.
// BuildDialog registers the dialog hidden, then registers one child per control entry and keeps
// the child handles in template order. CreateAndInit sends WM_INITDIALOG with the first focusable
// control, and shows the dialog unless the procedure already ended it. EndDialog only marks the
// dialog ended with its code and hides it; DestroyWindow removes windows. A control counts as
// focusable when it is visible, enabled, and not a static text, group box, icon or picture.
bool Focusable(const Window& c) {
  return c.visible && c.enabled && c.kind != TU_KIND_LTEXT && c.kind != TU_KIND_RTEXT && c.kind != TU_KIND_CTEXT &&
         c.kind != TU_KIND_GROUPBOX && c.kind != TU_KIND_ICON && c.kind != TU_KIND_BITMAP;
}

}  // namespace

// Rectangles stay in the template's dialog units. The dialog is registered before its controls
// because each control needs its handle as parent.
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
    // Template text is dropped for list boxes and for combo boxes without an edit field. Only a
    // drop-down combo keeps it as its edit text.
    if (r.kind == TU_KIND_COMBOBOX && !(r.flags & TU_FLAG_DROPDOWN)) c->text.clear();
    if (r.kind == TU_KIND_LISTBOX) c->text.clear();
    // Owner-drawn controls start marked dirty; every other kind starts clean.
    c->dirty = r.kind == TU_KIND_OWNERDRAW;
    d->children.push_back(Register(c));
  }
  return d;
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
  // The first focusable control goes in wParam, which is null when there is none. A nonzero result
  // asks for the default focus.
  LRESULT r = Send(dh, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param, false);
  // The procedure may have destroyed the dialog during WM_INITDIALOG, so the handle is looked up
  // again. If the dialog is gone, creation returns null.
  d = FindQuiet(dh);
  if (!d) return nullptr;
  // Focus is set only when the procedure returned nonzero and the control first found still
  // exists.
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
  // A dialog ended inside WM_INITDIALOG is never shown.
  if (!d->ended) {
    d->visible = true;
    PaintDirty(dh);
  }
  return dh;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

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

BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
  WindowPtr d = Find(dialog);
  // A handle that is not a dialog fails. Only a window that exists but is not a dialog sets
  // ERROR_INVALID_WINDOW_HANDLE here.
  if (!d || !d->dialog) {
    if (d) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Ending does not destroy: the dialog stays registered with ended and endCode set.
  d->ended = true;
  d->endCode = result;
  d->visible = false;
  return TRUE;
}

BOOL WINAPI DestroyWindow(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  // A dialog goes with all its controls through DestroyTree. A single window is first erased from
  // its parent's child list and then unregistered, so the parent keeps no stale handle.
  if (w->dialog) {
    DestroyTree(window);
  } else {
    if (WindowPtr d = FindQuiet(w->parent)) std::erase(d->children, window);
    Unregister(window);
  }
  return TRUE;
}

}  // extern "C"
