// Painting: owner-drawn frames get WM_DRAWITEM when they need drawing (the rest of a dialog is
// drawn by the SVG renderer from the controls' state).
#include "ui_internal.h"

namespace tu::ui::detail {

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

}  // namespace tu::ui::detail
