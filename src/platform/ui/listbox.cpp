// List boxes (single, multiple and extended selection, sorted or not) and the entries of the list
// of a combo box, which answer the same messages under other codes (combobox.cpp maps them).
#include <algorithm>

#include "controls.h"

namespace tu::ui::detail {

namespace {
// True when s begins with prefix, ignoring case. A prefix longer than s never matches, and an
// empty prefix matches every string.
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}
}  // namespace

// Searches in a circle, starting just after index start and wrapping past the end, so the item at
// start is tested last. A start of -1, or any start out of range, searches from item 0. Example
// with 5 items and start 3: it tests 4, 0, 1, 2, 3. Returns the first match, or -1 if none.
int FindItem(const Window& w, WPARAM start, std::u16string_view s, bool exact) {
  int n = static_cast<int>(w.items.size());
  if (n == 0) return -1;
  // The cast goes through LONG_PTR so that a wParam of -1 arrives as -1 and not as a huge unsigned
  // value.
  int from = static_cast<int>(static_cast<LONG_PTR>(start));
  if (from < -1 || from >= n) from = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (from + k) % n;
    const auto& t = w.items[i].text;
    if (exact ? CompareNoCase(t, s) == 0 : StartsWithNoCase(t, s)) return i;
  }
  return -1;
}

// Handles the item messages shared by list boxes and the list of a combo box, and returns -1 on
// failure. For any other message it sets handled to false so the caller can go on with its own
// cases.
LRESULT ListItemsProc(const WindowPtr& wp, UINT m, WPARAM wParam, LPARAM lParam, bool ansi, bool& handled) {
  Window& w = *wp;
  const bool combo = IsCombo(w);
  const LRESULT err = -1;
  const int count = static_cast<int>(w.items.size());
  const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  handled = true;
  switch (m) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      Item item{ArgText(lParam, ansi), 0, false};
      int at;
      if (m == LB_ADDSTRING) {
        at = count;
        // A sorted insert goes after every item that compares equal, so equal strings keep their
        // order of arrival. Example: adding "B" to a, b, b, c gives index 3.
        if (w.flags & TU_FLAG_SORT) {
          at = 0;
          while (at < count && CompareNoCase(w.items[at].text, item.text) <= 0) ++at;
        }
      } else {
        // LB_INSERTSTRING never sorts. An index of -1 appends, and an index equal to the count
        // also appends.
        at = index == -1 ? count : index;
        if (at < 0 || at > count) return err;
      }
      w.items.insert(w.items.begin() + at, std::move(item));
      // The items from at onward shift down by one, so this keeps the selection on the same item.
      // A selection of -1 is left as it is.
      if (w.selection >= at) ++w.selection;
      return at;
    }
    case LB_DELETESTRING:
      if (index < 0 || index >= count) return err;
      w.items.erase(w.items.begin() + index);
      // In a combo box the selection changes only through SetComboSelection; in a list box the
      // field is written directly.
      if (w.selection == index) {
        if (combo) SetComboSelection(w, -1);
        else w.selection = -1;
      } else if (w.selection > index) {
        --w.selection;
      }
      // Caret and top are pulled back to the last remaining item, or to 0 when the list is now
      // empty.
      if (w.caret >= static_cast<int>(w.items.size())) w.caret = std::max(0, static_cast<int>(w.items.size()) - 1);
      if (w.top >= static_cast<int>(w.items.size())) w.top = std::max(0, static_cast<int>(w.items.size()) - 1);
      // Returns the number of items left.
      return static_cast<LRESULT>(w.items.size());
    case LB_RESETCONTENT:
      w.items.clear();
      w.top = w.caret = 0;
      if (combo) SetComboSelection(w, -1);
      else w.selection = -1;
      return combo ? CB_OKAY : 0;
    case LB_GETCOUNT:
      return count;
    case LB_GETCURSEL:
      // A multiple-selection list has no single selection, so the caret index is returned instead.
      if (MultiSel(w)) return w.caret;
      return w.selection >= 0 ? w.selection : err;
    case LB_SETCURSEL:
      if (MultiSel(w)) return err;
      // An out-of-range index such as -1 clears the selection and still reports -1.
      if (index < 0 || index >= count) {
        if (combo) SetComboSelection(w, -1);
        else w.selection = -1;
        return err;
      }
      if (combo) SetComboSelection(w, index);
      else w.selection = w.caret = index;
      return index;
    case LB_GETTEXT:
      if (index < 0 || index >= count) return err;
      return CopyItem(w.items[index].text, lParam, ansi);
    case LB_GETTEXTLEN:
      if (index < 0 || index >= count) return err;
      return ItemLength(w.items[index].text, ansi);
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
    case LB_SELECTSTRING: {
      int i = FindItem(w, wParam, ArgText(lParam, ansi), m == LB_FINDSTRINGEXACT);
      if (i < 0) return err;
      // Only LB_SELECTSTRING selects the found item; the two find messages just report it.
      // Multiple-selection lists refuse it.
      if (m == LB_SELECTSTRING) {
        if (MultiSel(w)) return err;
        if (combo) SetComboSelection(w, i);
        else w.selection = w.caret = i;
      }
      return i;
    }
    case LB_SETITEMDATA:
      if (index < 0 || index >= count) return err;
      w.items[index].data = lParam;
      return combo ? CB_OKAY : 0;
    case LB_GETITEMDATA:
      if (index < 0 || index >= count) return err;
      return w.items[index].data;
  }
  handled = false;
  return 0;
}

LRESULT ListBoxProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  Window& w = *wp;
  // Every message marks the list for repainting, whether or not it changes anything.
  w.dirty = true;
  bool handled = false;
  LRESULT r = ListItemsProc(wp, msg, wParam, lParam, ansi, handled);
  if (handled) return r;
  const LRESULT err = -1;
  const int count = static_cast<int>(w.items.size());
  const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  switch (msg) {
    case LB_GETSEL: {
      if (index < 0 || index >= count) return err;
      // Multiple-selection lists answer from each item's own flag; the others compare the index
      // with the single selection.
      return MultiSel(w) ? w.items[index].selected : w.selection == index;
    }
    case LB_SETSEL: {
      if (!MultiSel(w)) return err;
      // For LB_SETSEL, wParam is the new state and lParam the index. An index of -1 applies the
      // state to every item.
      int at = static_cast<int>(lParam);
      if (at == -1) {
        for (auto& it : w.items) it.selected = wParam != 0;
        return 0;
      }
      if (at < 0 || at >= count) return err;
      w.items[at].selected = wParam != 0;
      return 0;
    }
    case LB_GETSELCOUNT:
      if (!MultiSel(w)) return err;
      return std::count_if(w.items.begin(), w.items.end(), [](const Item& i) { return i.selected; });
    case LB_GETSELITEMS: {
      if (!MultiSel(w)) return err;
      if (!lParam) return 0;
      int* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // Writes at most wParam indexes, in ascending order, and returns how many were written.
      for (int i = 0; i < count && n < static_cast<int>(wParam); ++i)
        if (w.items[i].selected) out[n++] = i;
      return n;
    }
    case LB_SETTOPINDEX:
      // An empty list accepts only a top index of 0.
      if (index < 0 || (index >= count && count > 0) || (count == 0 && index != 0)) return err;
      w.top = index;
      return 0;
    case LB_GETTOPINDEX:
      return w.top;
    case LB_SETCARETINDEX:
      if (index < 0 || index >= count) return err;
      w.caret = index;
      return 0;
    case LB_GETCARETINDEX:
      return w.caret;
  }
  return 0;
}

}  // namespace tu::ui::detail
