// Buttons (push, check, three-state, radio, group box) and owner-drawn frames: check state, the
// click, and the dialog functions that set and read check marks.
#include <algorithm>

#include "controls.h"

namespace tu::ui::detail {

// Relies on every button kind lying between TU_KIND_PUSHBUTTON and TU_KIND_GROUPBOX in the kind
// numbering.
bool IsButtonKind(int k) { return k >= TU_KIND_PUSHBUTTON && k <= TU_KIND_GROUPBOX; }

LRESULT ButtonProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM, bool) {
  Window& w = *wp;
  switch (msg) {
    case BM_GETCHECK:
      return w.check;
    case BM_SETCHECK: {
      int state = static_cast<int>(wParam);
      bool three = w.kind == TU_KIND_AUTO3STATE;
      bool radio = w.kind == TU_KIND_RADIOBUTTON || w.kind == TU_KIND_AUTORADIOBUTTON;
      // as Windows: a two-state box takes 2 as checked; only three-state boxes keep it
      w.check = std::clamp(state, 0, three ? 2 : 1);
      // A radio button is checked by any nonzero state, overriding the clamp.
      if (radio) w.check = state != 0;
      w.dirty = true;
      return 0;
    }
    case BM_GETSTATE:
      // 0x0008 is added when this button has the focus.
      return w.check | (FocusWindow() == w.handle ? 0x0008 : 0);
    case BM_CLICK: {
      // A disabled button ignores BM_CLICK and sends nothing.
      if (!w.enabled) return 0;
      SetFocus(w.handle);
      ButtonClicked(wp);
      return 0;
    }
  }
  return 0;
}

// An automatic check box toggles between 0 and 1, and a three-state box cycles 0, 1, 2, 0. An
// automatic radio checks itself and clears its group. Other kinds only send BN_CLICKED.
void ButtonClicked(const WindowPtr& c) {
  switch (c->kind) {
    case TU_KIND_AUTOCHECKBOX:
      c->check = c->check ? 0 : 1;
      break;
    case TU_KIND_AUTO3STATE:
      c->check = (c->check + 1) % 3;
      break;
    case TU_KIND_AUTORADIOBUTTON: {
      // uncheck the other automatic radio buttons of its group (bounded by GROUP controls)
      WindowPtr d = FindQuiet(c->parent);
      if (d) {
        auto& kids = d->children;
        // The backward scan stops on a GROUP child and includes it; the forward scan stops before
        // the next one. For children [A(group), B, C, D(group)], clicking C clears A and B, not D.
        auto me = std::find(kids.begin(), kids.end(), c->handle) - kids.begin();
        long first = me, last = me;
        while (first > 0) {
          auto k = FindQuiet(kids[first]);
          if (k && (k->flags & TU_FLAG_GROUP)) break;
          --first;
        }
        while (last + 1 < static_cast<long>(kids.size())) {
          auto k = FindQuiet(kids[last + 1]);
          if (k && (k->flags & TU_FLAG_GROUP)) break;
          ++last;
        }
        for (long i = first; i <= last; ++i)
          if (auto k = FindQuiet(kids[i]); k && k != c && k->kind == TU_KIND_AUTORADIOBUTTON) k->check = 0;
      }
      c->check = 1;
      break;
    }
    default:
      break;
  }
  c->dirty = true;
  Notify(*c, BN_CLICKED);
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

// Goes through BM_SETCHECK, so that handler's clamping rules apply.
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  WindowPtr c = Child(dialog, id);
  if (!c) return FALSE;
  Send(c->handle, BM_SETCHECK, check, 0, false);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  WindowPtr c = Child(dialog, id);
  return c ? static_cast<UINT>(Send(c->handle, BM_GETCHECK, 0, 0, false)) : 0;
}

// Sets every child whose id lies in the range, whatever its kind, and returns TRUE even when none
// match.
BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  WindowPtr d = Find(dialog);
  if (!d) return FALSE;
  for (HWND h : d->children) {
    WindowPtr c = FindQuiet(h);
    if (c && c->id >= firstId && c->id <= lastId) Send(h, BM_SETCHECK, c->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0, false);
  }
  return TRUE;
}

}  // extern "C"
