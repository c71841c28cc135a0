// Combo boxes: a drop-down list (combobox messages mapped onto the list-box codes of listbox.cpp)
// with, for drop-down combos, an edit field (edit.cpp).
#include <map>

#include "controls.h"

namespace tu::ui::detail {

// A non-negative index is used without a bounds check. A negative one clears the selection, and
// clears the text only when the combo is not editable, so text typed into an editable combo stays.
void SetComboSelection(Window& w, int index) {
  w.selection = index;
  if (index >= 0) w.text = w.items[index].text;
  else if (!EditableCombo(w)) w.text.clear();
}

LRESULT ComboBoxProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  // Each combo message is translated to its list-box twin, and ListItemsProc works on the combo's
  // own items.
  static const std::map<UINT, UINT> kMap = {
      {CB_ADDSTRING, LB_ADDSTRING},       {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_DELETESTRING, LB_DELETESTRING},
      {CB_RESETCONTENT, LB_RESETCONTENT}, {CB_GETCOUNT, LB_GETCOUNT},         {CB_GETCURSEL, LB_GETCURSEL},
      {CB_SETCURSEL, LB_SETCURSEL},       {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
      {CB_FINDSTRING, LB_FINDSTRING},     {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT},
      {CB_SELECTSTRING, LB_SELECTSTRING}, {CB_SETITEMDATA, LB_SETITEMDATA},   {CB_GETITEMDATA, LB_GETITEMDATA}};
  // The drop-down is never shown: showing it reports success and the dropped state is always
  // FALSE.
  if (msg == CB_SHOWDROPDOWN) return TRUE;
  if (msg == CB_GETDROPPEDSTATE) return FALSE;
  auto it = kMap.find(msg);
  if (it == kMap.end()) return 0;
  // Set for every mapped message, including queries such as CB_GETCOUNT.
  wp->dirty = true;
  bool handled = false;
  LRESULT r = ListItemsProc(wp, it->second, wParam, lParam, ansi, handled);
  // Messages ListItemsProc leaves unhandled return 0, as unmapped ones do.
  return handled ? r : 0;
}

}  // namespace tu::ui::detail
