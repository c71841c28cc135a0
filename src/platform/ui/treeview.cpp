// Tree views: items in tree order, each with its level (depth) and state (disabled, stop mark,
// heading); the caret (selection) is the item chosen. Moving the caret tells the parent
// (TVN_SELCHANGEDW).
#include "controls.h"

namespace tu::ui::detail {

LRESULT TreeViewProc(const WindowPtr& wp, UINT msg, WPARAM, LPARAM, bool) {
  if (msg == TVM_GETCOUNT) return static_cast<LRESULT>(wp->items.size());
  return 0;
}

bool SelectTreeItem(const WindowPtr& tree, int index, std::string* why) {
  if (tree->items[static_cast<size_t>(index)].state & TU_TREE_DISABLED) {
    if (why) *why = "tree item " + std::to_string(index) + " is disabled";
    return false;
  }
  tree->selection = index;
  tree->dirty = true;
  NMHDR h{tree->handle, static_cast<UINT_PTR>(tree->id), TVN_SELCHANGEDW};
  Send(tree->parent, WM_NOTIFY, static_cast<WPARAM>(tree->id), reinterpret_cast<LPARAM>(&h), false);
  return true;
}

}  // namespace tu::ui::detail
