// Up-down controls: two arrows that step a number within a range and show it in their buddy, the
// edit field before them in the dialog. The parent may refuse a step (UDN_DELTAPOS); the buddy's
// text change reaches it as EN_CHANGE, and the new position as WM_VSCROLL (SB_THUMBPOSITION).
#include <algorithm>

#include "controls.h"

namespace tu::ui::detail {

namespace {
WindowPtr Buddy(const Window& updown) {
  WindowPtr d = FindQuiet(updown.parent);
  if (!d) return nullptr;
  WindowPtr before;
  for (HWND h : d->children) {
    if (h == updown.handle) return before && before->kind == TU_KIND_EDITTEXT ? before : nullptr;
    before = FindQuiet(h);
  }
  return nullptr;
}
int Clamp(const Window& w, int pos) {
  return std::clamp(pos, std::min(w.scrollMin, w.scrollMax), std::max(w.scrollMin, w.scrollMax));
}
}  // namespace

LRESULT UpDownProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool) {
  Window& w = *wp;
  switch (msg) {
    case UDM_SETRANGE32:
      w.scrollMin = static_cast<int>(wParam);
      w.scrollMax = static_cast<int>(lParam);
      w.dirty = true;
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = w.scrollMin;
      if (lParam) *reinterpret_cast<int*>(lParam) = w.scrollMax;
      return 0;
    case UDM_SETPOS32: {
      int old = w.scrollPos;
      w.scrollPos = Clamp(w, static_cast<int>(lParam));
      w.dirty = true;
      return old;
    }
    case UDM_GETPOS32:
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = FALSE;
      return w.scrollPos;
  }
  return 0;
}

bool ScrollUpDown(const WindowPtr& c, int code, int position, std::string* why) {
  int target = c->scrollPos;
  if (WindowPtr buddy = Buddy(*c)) {  // the arrows step from the number the field shows
    BOOL ok = FALSE;
    int shown = static_cast<int>(GetDlgItemInt(c->parent, buddy->id, &ok, TRUE));
    if (ok) target = shown;
  }
  switch (code) {
    case SB_LINEUP: ++target; break;
    case SB_LINEDOWN: --target; break;
    case SB_THUMBPOSITION: case SB_THUMBTRACK: target = position; break;
    default:
      if (why) *why = "up-down control " + std::to_string(c->id) + " takes only line up, line down or a position";
      return false;
  }
  target = Clamp(*c, target);
  NMUPDOWN n{{c->handle, static_cast<UINT_PTR>(c->id), UDN_DELTAPOS}, c->scrollPos, target - c->scrollPos};
  if (Send(c->parent, WM_NOTIFY, static_cast<WPARAM>(c->id), reinterpret_cast<LPARAM>(&n), false)) return true;
  if (!FindQuiet(c->handle)) return true;
  c->scrollPos = target;
  c->dirty = true;
  if (WindowPtr buddy = Buddy(*c)) SetDlgItemInt(c->parent, buddy->id, static_cast<UINT>(target), TRUE);
  if (FindQuiet(c->handle))
    Send(c->parent, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, target), reinterpret_cast<LPARAM>(c->handle), false);
  return true;
}

}  // namespace tu::ui::detail
