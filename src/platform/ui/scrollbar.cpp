// Scroll bars: range and position, and the window functions that set and read them.
#include <algorithm>

#include "controls.h"

namespace tu::ui::detail {

namespace {
// Orders the two ends before clamping, so a reversed range still works. With scrollMin 100 and
// scrollMax 0, lo is 0 and hi is 100, and a request for 150 becomes 100.
int ClampPos(const Window& w, int pos) {
  int lo = std::min(w.scrollMin, w.scrollMax), hi = std::max(w.scrollMin, w.scrollMax);
  return std::clamp(pos, lo, hi);
}
}  // namespace

// Handles only the four SBM messages below and returns 0 for every other message. The trailing
// bool is not read.
LRESULT ScrollBarProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool) {
  Window& w = *wp;
  switch (msg) {
    case SBM_SETPOS: {
      int old = w.scrollPos;
      // The new position is clamped to the current range, and the caller receives the position
      // that was there before.
      w.scrollPos = ClampPos(w, static_cast<int>(wParam));
      w.dirty = true;
      return old;
    }
    case SBM_GETPOS:
      return w.scrollPos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      int old = w.scrollPos;
      w.scrollMin = static_cast<int>(wParam);
      w.scrollMax = static_cast<int>(lParam);
      w.scrollPos = ClampPos(w, w.scrollPos);
      w.dirty = true;
      // Returns the previous position only when the new range moved it. From position 50, a range
      // of 0..20 clamps it to 20 and returns 50; from position 10, the same range returns 0.
      return old != w.scrollPos ? old : 0;
    }
    case SBM_GETRANGE:
      // Either pointer may be null, and the end it would receive is then skipped.
      if (wParam) *reinterpret_cast<LPINT>(wParam) = w.scrollMin;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = w.scrollMax;
      return 0;
  }
  return 0;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  if (bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // An unknown window gives 0. The redraw flag travels as lParam, which SBM_SETPOS does not read.
  return Find(window) ? static_cast<int>(Send(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw, false)) : 0;
}
int WINAPI GetScrollPos(HWND window, int bar) {
  if (bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Find(window) ? static_cast<int>(Send(window, SBM_GETPOS, 0, 0, false)) : 0;
}
BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  if (bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Find(window)) return FALSE;
  // Returns TRUE once the window is found, whether or not the new range clamped the position.
  Send(window, SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos, false);
  return TRUE;
}
BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  if (bar != SB_CTL || !Find(window)) return FALSE;
  Send(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos), false);
  return TRUE;
}

}  // extern "C"
