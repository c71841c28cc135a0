// Where windows are: dialog units to pixels, window and client rectangles, point mapping.
#include "ui_internal.h"

namespace tu::ui::detail {

// The screen position of a window's client area.
POINT Origin(const Window& w) {
  // Converts the dialog-unit rectangles that windows store into pixel coordinates by multiplying
  // by kPxPerDlu. Origin gives a window's screen position. For a top-level dialog that is its own
  // offset; for any other window it is its offset added recursively to its parent's origin. For
  // example, a control at (10,5) in a dialog at (20,20) sits at (30,25) units before scaling. The
  // exported functions build rectangles and map points from these origins.
  if (w.dialog && !w.childDialog) return {w.dlu.left * kPxPerDlu, w.dlu.top * kPxPerDlu};
  POINT p{w.dlu.left * kPxPerDlu, w.dlu.top * kPxPerDlu};
  if (WindowPtr d = FindQuiet(w.parent)) {
    POINT o = Origin(*d);
    p.x += o.x;
    p.y += o.y;
  }
  return p;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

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
  // Points move by the difference of the two origins. A null handle stands for the screen, with
  // origin 0,0.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The offsets are returned as 16-bit words, x in the low word and y in the high word.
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

BOOL WINAPI PtInRect(const RECT* r, POINT p) {
  // The right and bottom edges are exclusive, and a null rectangle contains no point.
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  // Every edge is scaled by kPxPerDlu alone; the dialog only has to exist.
  if (!Find(dialog) || !rect) return FALSE;
  rect->left *= kPxPerDlu;
  rect->right *= kPxPerDlu;
  rect->top *= kPxPerDlu;
  rect->bottom *= kPxPerDlu;
  return TRUE;
}

}  // extern "C"
