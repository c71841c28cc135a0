// The option tree page: the caller's items in a tree (each with its value), an editor for the item
// chosen (a number with arrows and postfix, a list, a pair of choices, a button), the callbacks
// the caller asked for, and the sheet's actions and view.
#include <algorithm>

#include "sheet.h"

namespace tu::cps {

using namespace tu::ui::detail;
using tu::ui::Action;

namespace {

// Parameters flagged OPTPF_HIDE are left out of editor lists, scripted choices and view choices.
bool Visible(const OPTPARAM& p) { return !(p.Flags & OPTPF_HIDE); }

// Digits and the minus sign are ASCII, so widening each byte gives the exact text.
std::u16string Number(LONG v) {
  std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

// Stores the reason when one is asked for and returns false, so callers can end with return
// Fail(...).
bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

}  // namespace

// This is the text shown after an item's name in the tree and in the view. Number types give Sel
// plus the postfix from parameter 0, for example Sel 300 with postfix "dpi" gives "300 dpi". List
// and state types give the text of parameter Sel. An edit box gives pSel, a check box gives a
// check mark or nothing, and any other type gives nothing.
std::u16string Sheet::ValueText(const OPTITEM& item) const {
  const OPTTYPE* t = item.pOptType;
  if (!t) return {};
  switch (t->Type) {
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR: {
      std::u16string v = Number(item.Sel);
      // The postfix is added only when parameter 0 has non-empty text. The space before it is
      // dropped under OPTTF_NOSPACE_BEFORE_POSTFIX.
      if (t->Count > 0 && t->pOptParam[0].pData && *t->pOptParam[0].pData)
        v += ((t->Flags & OPTTF_NOSPACE_BEFORE_POSTFIX) ? u"" : u" ") + Str(t->pOptParam[0].pData);
      return v;
    }
    case TVOT_2STATES:
    case TVOT_3STATES:
    case TVOT_LISTBOX:
    case TVOT_COMBOBOX:
      // A Sel outside 0 .. Count - 1, or a parameter without text, shows no value.
      if (item.Sel >= 0 && item.Sel < t->Count && t->pOptParam[item.Sel].pData) return Str(t->pOptParam[item.Sel].pData);
      return {};
    case TVOT_EDITBOX:
      return Str(item.pSel);
    case TVOT_CHKBOX:
      return item.Sel ? u"\u2713" : u"";
  }
  return {};
}

// Disabled or hidden items and disabled types are never editable. Push buttons are editable even
// without update permission. Every other item is editable only when its sheet carries
// CPSUIF_UPDATE_PERMISSION.
bool Sheet::Editable(const Group& g, const OPTITEM& item) const {
  if (item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) return false;
  if (item.pOptType && (item.pOptType->Flags & OPTTF_TYPE_DISABLED)) return false;
  if (item.pOptType && item.pOptType->Type == TVOT_PUSHBUTTON) return true;
  return (g.cps->Flags & CPSUIF_UPDATE_PERMISSION) != 0;
}

// Rebuilds the tree rows from the group's items. page.rows maps each row to its item index, and
// every other lookup (CurrentItem, BringForward, View) relies on that mapping. OPTIF_CHANGED is
// cleared on every item, shown or hidden.
void Sheet::FillTree(Page& page) {
  WindowPtr tree = Child(page.window, kTreeId);
  if (!tree) return;
  Group& g = groups_[static_cast<size_t>(page.group)];
  const int previous = tree->selection >= 0 && tree->selection < static_cast<int>(page.rows.size())
                           ? page.rows[static_cast<size_t>(tree->selection)]
                           : -1;
  tree->items.clear();
  page.rows.clear();
  // Items are in tree order. A hidden item hides every following item of a greater Level, up to
  // the next one at its level or above. For levels 1 (hidden), 2, 2, 1, the two level-2 items are
  // skipped and the last item is judged on its own flags.
  int hiddenBelow = -1;  // the level of a hidden item whose children are hidden with it
  for (WORD i = 0; i < g.cps->cOptItem; ++i) {
    OPTITEM& it = g.cps->pOptItem[i];
    it.Flags &= ~static_cast<DWORD>(OPTIF_CHANGED);
    if (hiddenBelow >= 0 && it.Level > hiddenBelow) continue;
    hiddenBelow = -1;
    if (it.Flags & OPTIF_HIDE) {
      hiddenBelow = it.Level;
      continue;
    }
    Item row;
    row.text = Str(it.pName);
    std::u16string value = ValueText(it);
    if (!value.empty()) row.text += u": " + value;
    row.data = i;
    row.level = it.Level;
    // Typed rows are greyed when they are not editable. Header rows (items without a type) are
    // greyed only by OPTIF_DISABLED, on the next line.
    row.state = (it.pOptType ? 0 : TU_TREE_HEADER) | (Editable(g, it) || !it.pOptType ? 0 : TU_TREE_DISABLED) |
                ((it.Flags & OPTIF_OVERLAY_STOP_ICON) ? TU_TREE_STOP : 0);
    if (!it.pOptType && (it.Flags & OPTIF_DISABLED)) row.state |= TU_TREE_DISABLED;
    tree->items.push_back(row);
    page.rows.push_back(i);
  }
  // The selection is found again by item index, not by row, so it stays on the same item when
  // hiding shifts the rows. If that item is no longer shown, nothing is selected.
  tree->selection = -1;
  for (size_t r = 0; r < page.rows.size(); ++r)
    if (page.rows[r] == previous) tree->selection = static_cast<int>(r);
  tree->dirty = true;
}

// Null when there is no tree, no selected row, or a row whose item index is at or beyond the
// current item count, as can happen after the items are reinitialised.
OPTITEM* Sheet::CurrentItem(const Page& page) const {
  WindowPtr tree = Child(page.window, kTreeId);
  if (!tree || tree->selection < 0 || tree->selection >= static_cast<int>(page.rows.size())) return nullptr;
  const Group& g = groups_[static_cast<size_t>(page.group)];
  const int i = page.rows[static_cast<size_t>(tree->selection)];
  return i < g.cps->cOptItem ? &g.cps->pOptItem[i] : nullptr;
}

// Every editor control is hidden first, so only the controls of the chosen item's type show.
// Three-state items, edit boxes and check boxes get the label only. Controls are enabled according
// to Editable.
void Sheet::ShowEditor(Page& page) {
  const HWND w = page.window;
  for (int id : {kEditId, kUpDownId, kPostfixId, kListId, kFirstChoiceId, kSecondChoiceId, kPushId})
    ShowWindow(GetDlgItem(w, id), SW_HIDE);
  OPTITEM* item = CurrentItem(page);
  // The temporary string lives until the end of the full expression, so its pointer stays valid
  // for the call.
  SetDlgItemTextW(w, kLabelId, item && item->pOptType ? reinterpret_cast<LPCWSTR>((Str(item->pName) + u":").c_str()) : u"");
  if (!item || !item->pOptType) return;
  const Group& g = groups_[static_cast<size_t>(page.group)];
  const OPTTYPE& t = *item->pOptType;
  const BOOL enable = Editable(g, *item);
  auto show = [&](int id) {
    ShowWindow(GetDlgItem(w, id), SW_SHOW);
    EnableWindow(GetDlgItem(w, id), enable);
  };
  switch (t.Type) {
    case TVOT_UDARROW:
    case TVOT_TRACKBAR:
    case TVOT_SCROLLBAR: {
      // The range comes from parameter 1: IconID is the low end and lParam the high end. It is 0
      // to 0 when there are fewer than two parameters.
      const LONG low = t.Count > 1 ? static_cast<LONG>(t.pOptParam[1].IconID) : 0;
      const LONG high = t.Count > 1 ? static_cast<LONG>(t.pOptParam[1].lParam) : 0;
      SendDlgItemMessageW(w, kUpDownId, UDM_SETRANGE32, static_cast<WPARAM>(low), high);
      SendDlgItemMessageW(w, kUpDownId, UDM_SETPOS32, 0, item->Sel);
      SetDlgItemInt(w, kEditId, static_cast<UINT>(item->Sel), TRUE);
      SetDlgItemTextW(w, kPostfixId, t.Count > 0 && t.pOptParam[0].pData ? t.pOptParam[0].pData : u"");
      show(kEditId);
      show(kUpDownId);
      show(kPostfixId);
      break;
    }
    case TVOT_LISTBOX:
    case TVOT_COMBOBOX:
      SendDlgItemMessageW(w, kListId, CB_RESETCONTENT, 0, 0);
      // Hidden parameters are not listed, and each entry keeps its parameter index as item data,
      // so list positions and Sel differ once one is hidden. For parameters 0 (hidden), 1 and 2,
      // list rows 0 and 1 carry 1 and 2.
      for (WORD k = 0; k < t.Count; ++k) {
        if (!Visible(t.pOptParam[k])) continue;
        LRESULT at = SendDlgItemMessageW(w, kListId, CB_ADDSTRING, 0,
                                         reinterpret_cast<LPARAM>(t.pOptParam[k].pData ? t.pOptParam[k].pData : u""));
        SendDlgItemMessageW(w, kListId, CB_SETITEMDATA, static_cast<WPARAM>(at), k);
        if (k == item->Sel) SendDlgItemMessageW(w, kListId, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
      }
      show(kListId);
      break;
    case TVOT_2STATES:
      SetDlgItemTextW(w, kFirstChoiceId, t.Count > 0 && t.pOptParam[0].pData ? t.pOptParam[0].pData : u"");
      SetDlgItemTextW(w, kSecondChoiceId, t.Count > 1 && t.pOptParam[1].pData ? t.pOptParam[1].pData : u"");
      // Any non-zero Sel checks the second button.
      CheckRadioButton(w, kFirstChoiceId, kSecondChoiceId, item->Sel ? kSecondChoiceId : kFirstChoiceId);
      show(kFirstChoiceId);
      show(kSecondChoiceId);
      break;
    case TVOT_PUSHBUTTON:
      SetDlgItemTextW(w, kPushId, item->pName);
      show(kPushId);
      break;
  }
}

// A push button's own callback, when given, takes the place of the group's. Without either, the
// answer is ACTION_NONE. hDlg is the current page's window, else the frame. Result is CPSUI_OK
// only for APPLYNOW.
LONG Sheet::Callback(const Group& g, WORD reason, OPTITEM* item, LONG oldSel, _CPSUICALLBACK fn) {
  if (!fn) fn = g.cps->pfnCallBack;
  if (!fn) return CPSUICB_ACTION_NONE;
  CPSUICBPARAM p{};
  p.cbSize = sizeof p;
  p.Reason = reason;
  p.hDlg = current_ >= 0 && pages_[static_cast<size_t>(current_)]->window ? pages_[static_cast<size_t>(current_)]->window
                                                                           : frame_;
  p.pOptItem = g.cps->pOptItem;
  p.cOptItem = g.cps->cOptItem;
  p.pCurItem = item;
  p.OldSel = oldSel;
  p.UserData = g.cps->UserData;
  p.Result = reason == CPSUICB_REASON_APPLYNOW ? CPSUI_OK : 0;
  return fn(&p);
}

// Returns quietly when the page window is gone, since the callback may have closed the sheet.
// After REINIT_ITEMS the item count may have changed, so the applied selections are resized to
// match, with new entries 0. The tree and editor are redrawn whatever the action.
void Sheet::AfterCallback(Page& page, LONG action) {
  if (!page.window || !FindQuiet(page.window)) return;
  Group& g = groups_[static_cast<size_t>(page.group)];
  if (action == CPSUICB_ACTION_REINIT_ITEMS && g.applied.size() != g.cps->cOptItem)
    g.applied.resize(g.cps->cOptItem, 0);
  FillTree(page);
  ShowEditor(page);
}

// An unchanged value does nothing, so no callback follows. The callback runs only for items
// flagged OPTIF_CALLBACK, but the page is refreshed either way.
void Sheet::ChangeSel(Page& page, OPTITEM* item, LONG sel) {
  if (!item || item->Sel == sel) return;
  Group& g = groups_[static_cast<size_t>(page.group)];
  const LONG old = item->Sel;
  item->Sel = sel;
  LONG action = CPSUICB_ACTION_NONE;
  if (item->Flags & OPTIF_CALLBACK) action = Callback(g, CPSUICB_REASON_SEL_CHANGED, item, old);
  AfterCallback(page, action);
}

INT_PTR Sheet::TreeMessage(Page& page, HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      page.window = window;
      FillTree(page);
      // If several items are marked, the last one shown wins.
      for (size_t r = 0; r < page.rows.size(); ++r)  // the item the caller marked, else the first
        if (groups_[static_cast<size_t>(page.group)].cps->pOptItem[page.rows[r]].Flags & OPTIF_INITIAL_TVITEM)
          if (WindowPtr tree = Child(window, kTreeId)) tree->selection = static_cast<int>(r);
      if (WindowPtr tree = Child(window, kTreeId); tree && tree->selection < 0 && !tree->items.empty()) tree->selection = 0;
      ShowEditor(page);
      return TRUE;
    case WM_NOTIFY: {
      const auto* h = reinterpret_cast<const NMHDR*>(lParam);
      // Other notifications are ignored but still reported as handled.
      if (h->idFrom == static_cast<UINT_PTR>(kTreeId) && h->code == TVN_SELCHANGEDW) ShowEditor(page);
      return TRUE;
    }
    case WM_VSCROLL:
      if (reinterpret_cast<HWND>(lParam) == GetDlgItem(window, kUpDownId))
        ChangeSel(page, CurrentItem(page), static_cast<SHORT>(HIWORD(wParam)));
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      OPTITEM* item = CurrentItem(page);
      Group& g = groups_[static_cast<size_t>(page.group)];
      // Edits take effect when the box loses focus. Text that is not a number keeps Sel, so
      // ChangeSel does nothing. A number is clamped to the parameter-1 range when there is one,
      // for example 1000 in 72 .. 600 becomes 600.
      if (id == kEditId && code == EN_KILLFOCUS && item && item->pOptType) {
        BOOL ok = FALSE;
        LONG v = static_cast<LONG>(GetDlgItemInt(window, kEditId, &ok, TRUE));
        const OPTTYPE& t = *item->pOptType;
        if (ok && t.Count > 1) v = std::clamp<LONG>(v, static_cast<LONG>(t.pOptParam[1].IconID), static_cast<LONG>(t.pOptParam[1].lParam));
        if (!ok) v = item->Sel;
        ChangeSel(page, item, v);
        // Shows the clamped value again, but only while the window exists and the same item is
        // still chosen after the callback.
        if (FindQuiet(window) && CurrentItem(page) == item) SetDlgItemInt(window, kEditId, static_cast<UINT>(item->Sel), TRUE);
      } else if (id == kListId && code == CBN_SELCHANGE && item) {
        LRESULT at = SendDlgItemMessageW(window, kListId, CB_GETCURSEL, 0, 0);
        // The item data gives the parameter index, not the list position.
        if (at >= 0) ChangeSel(page, item, static_cast<LONG>(SendDlgItemMessageW(window, kListId, CB_GETITEMDATA, static_cast<WPARAM>(at), 0)));
      } else if ((id == kFirstChoiceId || id == kSecondChoiceId) && code == BN_CLICKED && item) {
        ChangeSel(page, item, id == kSecondChoiceId ? 1 : 0);
      } else if (id == kPushId && code == BN_CLICKED && item && item->pOptType) {
        const OPTPARAM* p = item->pOptType->Count ? &item->pOptType->pOptParam[0] : nullptr;
        // A PUSHBUTTON_TYPE_CALLBACK button carries its own callback in pData. Any other button
        // falls back to the group's callback.
        _CPSUICALLBACK fn = p && p->Style == PUSHBUTTON_TYPE_CALLBACK && p->pData
                                ? reinterpret_cast<_CPSUICALLBACK>(reinterpret_cast<void*>(p->pData))
                                : nullptr;
        AfterCallback(page, Callback(g, CPSUICB_REASON_PUSHBUTTON, item, item->Sel, fn));
      } else if (id == kUndoId && code == BN_CLICKED) {
        // Restores the applied selections for as many items as both arrays hold. The
        // ITEMS_REVERTED callback then runs whatever the items' flags are.
        for (WORD i = 0; i < g.cps->cOptItem && i < g.applied.size(); ++i) g.cps->pOptItem[i].Sel = g.applied[i];
        AfterCallback(page, Callback(g, CPSUICB_REASON_ITEMS_REVERTED, item, item ? item->Sel : 0));
      } else if (id == kAboutId && code == BN_CLICKED) {
        // The About answer is ignored and the page is not refreshed.
        Callback(g, CPSUICB_REASON_ABOUT, item, item ? item->Sel : 0);
      }
      return TRUE;
    }
  }
  // Every other message is left to the default handling.
  return FALSE;
}

// ---- Actions and views ----

bool Sheet::FindOption(int id, int& page, int& item, std::string* why) {
  // Pages are searched in order, and pages without a group are skipped. The first typed item with
  // the id decides: if it is hidden or disabled, the search fails rather than looking further.
  for (size_t p = 0; p < pages_.size(); ++p) {
    if (pages_[p]->group < 0) continue;
    const Group& g = groups_[static_cast<size_t>(pages_[p]->group)];
    for (WORD i = 0; i < g.cps->cOptItem; ++i)
      if (g.cps->pOptItem[i].pOptType && g.cps->pOptItem[i].DMPubID == id) {
        page = static_cast<int>(p);
        item = i;
        const OPTITEM& it = g.cps->pOptItem[i];
        if (it.Flags & OPTIF_HIDE) return Fail(why, "option item " + std::to_string(id) + " is hidden");
        if (!Editable(g, it)) return Fail(why, "option item " + std::to_string(id) + " is disabled");
        return true;
      }
  }
  return Fail(why, "the sheet has no option item " + std::to_string(id));
}

// The item's page forward and the item chosen in its tree, as a person would.
bool Sheet::BringForward(int page, int item, std::string* why) {
  // Pages are switched through the same action path as a script's page action, so the tab change
  // goes through the frame as a click would.
  if (current_ != page) {
    Action a;
    a.kind = Action::Kind::Page;
    a.index = page;
    if (!Perform(a, why)) return false;
  }
  Page& p = *pages_[static_cast<size_t>(page)];
  auto row = std::find(p.rows.begin(), p.rows.end(), item);
  if (row == p.rows.end()) return Fail(why, "the option item is not shown");
  WindowPtr tree = Child(p.window, kTreeId);
  // An item that is already selected is not selected again, so no change notification is sent.
  if (tree && tree->selection == static_cast<int>(row - p.rows.begin())) return true;
  return tu::ui::Select(p.window, kTreeId, static_cast<int>(row - p.rows.begin()), why);
}

bool Sheet::Perform(const Action& a, std::string* why) {
  using K = Action::Kind;
  // Every action needs the frame window to exist.
  if (!frame_ || !FindQuiet(frame_)) return Fail(why, "the property sheet is not open");
  switch (a.kind) {
    case K::Page:
      if (a.index < 0 || a.index >= static_cast<int>(pages_.size()))
        return Fail(why, "the sheet has no page " + std::to_string(a.index) + " (pages 0 to " +
                             std::to_string(pages_.size() - 1) + ")");
      return tu::ui::Select(frame_, kTabId, a.index, why);
    case K::Ok:
      return tu::ui::Click(frame_, IDOK, why);
    case K::Cancel:
      return tu::ui::Click(frame_, IDCANCEL, why);
    case K::Apply:
      // Sheets shown without an Apply button refuse the action.
      if (noApply_) return Fail(why, "the sheet has no Apply button");
      return tu::ui::Click(frame_, kApplyId, why);
    case K::Push:
    case K::Item: {
      int page = -1, index = -1;
      if (!FindOption(a.id, page, index, why)) return false;
      Page& p = *pages_[static_cast<size_t>(page)];
      const OPTITEM& it = groups_[static_cast<size_t>(p.group)].cps->pOptItem[index];
      const OPTTYPE& t = *it.pOptType;
      const std::string name = "option item " + std::to_string(a.id);
      // A push action needs a push button, and an item action must not target one.
      if ((a.kind == K::Push) != (t.Type == TVOT_PUSHBUTTON))
        return Fail(why, a.kind == K::Push ? name + " is no button" : name + " is a button (push it)");
      if (!BringForward(page, index, why)) return false;
      const HWND w = p.window;
      if (a.kind == K::Push) return tu::ui::Click(w, kPushId, why);
      switch (t.Type) {
        case TVOT_UDARROW:
        case TVOT_TRACKBAR:
        case TVOT_SCROLLBAR: {
          // a.index carries the number. Typing and then leaving the box goes through the
          // EN_KILLFOCUS path, which clamps the value and commits it.
          if (a.byText) return Fail(why, name + " takes a number");
          std::u16string text = Number(a.index);
          return tu::ui::Type(w, kEditId, text, why) && tu::ui::Leave(w, kEditId, why);
        }
        case TVOT_LISTBOX:
        case TVOT_COMBOBOX:
        case TVOT_2STATES: {
          int choice = -1;
          // Hidden parameters are skipped. Text matches ignore case, and index matches compare
          // parameter indices, not list positions. The first match wins.
          for (WORD k = 0; k < t.Count; ++k) {
            if (!Visible(t.pOptParam[k])) continue;
            if (a.byText ? CompareNoCase(Str(t.pOptParam[k].pData), a.text) == 0 : k == a.index) choice = k;
            if (choice >= 0) break;
          }
          if (choice < 0)
            return Fail(why, name + " has no " + (a.byText ? "entry \"" + tu::ui::ToUtf8(a.text) + "\""
                                                          : "entry " + std::to_string(a.index)));
          // Choice 1 clicks the second button, and 0 the first.
          if (t.Type == TVOT_2STATES) return tu::ui::Click(w, choice ? kSecondChoiceId : kFirstChoiceId, why);
          WindowPtr list = Child(w, kListId);
          // The list row is found by its data, which holds the parameter index that ShowEditor
          // stored.
          for (size_t k = 0; list && k < list->items.size(); ++k)
            if (list->items[k].data == choice) return tu::ui::Select(w, kListId, static_cast<int>(k), why);
          return Fail(why, name + " does not show entry " + std::to_string(choice));
        }
      }
      // Check boxes, edit boxes and three-state items cannot be set this way.
      return Fail(why, name + " cannot be set from a script");
    }
    default:
      return Fail(why, "the action is not one of a property sheet");
  }
}

// Describes the current page for scripts: the page titles, the current page, its template id, and
// then every item of its group, including items the tree hides. The visible flag tells whether a
// row shows the item.
void Sheet::View(tu::ui::DialogView& out) const {
  out.sheet = true;
  for (const auto& p : pages_) out.pages.push_back(p->title);
  out.page = current_;
  if (current_ < 0) return;
  const Page& page = *pages_[static_cast<size_t>(current_)];
  out.pageTemplateId = page.tmpl ? page.tmpl->id : -1;
  if (page.group < 0) return;
  const Group& g = groups_[static_cast<size_t>(page.group)];
  const OPTITEM* chosen = CurrentItem(page);
  for (WORD i = 0; i < g.cps->cOptItem; ++i) {
    const OPTITEM& it = g.cps->pOptItem[i];
    tu::ui::OptionView v;
    v.id = it.DMPubID;
    v.level = it.Level;
    v.type = it.pOptType ? it.pOptType->Type : -1;
    v.name = Str(it.pName);
    v.value = ValueText(it);
    v.sel = it.Sel;
    // Header items count as enabled unless they carry OPTIF_DISABLED.
    v.enabled = it.pOptType ? Editable(g, it) : !(it.Flags & OPTIF_DISABLED);
    v.visible = std::find(page.rows.begin(), page.rows.end(), i) != page.rows.end();
    v.stop = (it.Flags & OPTIF_OVERLAY_STOP_ICON) != 0;
    v.selected = &it == chosen;
    if (it.pOptType) {
      const OPTTYPE& t = *it.pOptType;
      // Only up-down items with two or more parameters report a range. Every other typed item
      // except a push button lists its visible parameters' texts as choices.
      if (t.Type == TVOT_UDARROW && t.Count > 1) {
        v.low = static_cast<LONG>(t.pOptParam[1].IconID);
        v.high = static_cast<LONG>(t.pOptParam[1].lParam);
      } else if (t.Type != TVOT_PUSHBUTTON) {
        for (WORD k = 0; k < t.Count; ++k)
          if (Visible(t.pOptParam[k])) v.choices.push_back(Str(t.pOptParam[k].pData));
      }
    }
    out.options.push_back(std::move(v));
  }
}

}  // namespace tu::cps
