// Tab controls: a row of tabs (the items), one of them chosen. Choosing another tab asks the
// parent first (TCN_SELCHANGING, which may refuse) and then tells it (TCN_SELCHANGE).
#include "controls.h"

namespace tu::ui::detail {

LRESULT TabProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM, bool) {
  Window& w = *wp;
  const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  switch (msg) {
    case TCM_GETITEMCOUNT:
      return static_cast<LRESULT>(w.items.size());
    case TCM_GETCURSEL:
      return w.selection;
    case TCM_SETCURSEL: {  // no notification, as Windows
      if (index < 0 || index >= static_cast<int>(w.items.size())) return -1;
      int old = w.selection;
      w.selection = index;
      w.dirty = true;
      return old;
    }
  }
  return 0;
}

bool SelectTab(const WindowPtr& tab, int index, std::string* why) {
  if (tab->selection == index) return true;
  NMHDR h{tab->handle, static_cast<UINT_PTR>(tab->id), TCN_SELCHANGING};
  if (Send(tab->parent, WM_NOTIFY, static_cast<WPARAM>(tab->id), reinterpret_cast<LPARAM>(&h), false)) {
    if (why) *why = "the page shown refuses to be left";
    return false;
  }
  if (!FindQuiet(tab->handle)) return true;
  tab->selection = index;
  tab->dirty = true;
  h.code = TCN_SELCHANGE;
  Send(tab->parent, WM_NOTIFY, static_cast<WPARAM>(tab->id), reinterpret_cast<LPARAM>(&h), false);
  return true;
}

}  // namespace tu::ui::detail
