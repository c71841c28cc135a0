// Looking at a dialog or property sheet: its controls' state, its template and caption, focus and
// owners. Views are taken on the dialog's own thread.
#include "../core/utf8.h"
#include "ui_internal.h"

using namespace tu::ui::detail;

namespace tu::ui::detail {

// Builds read-only snapshots of dialogs for inspection. ViewOf copies one control's state into a
// ControlView. GetControl, GetControls and TakeView collect these views from a dialog's children
// in stored order. TakeView also records the owners and the focus. For a property sheet it adds
// the sheet's own view and, recursively, its current page dialog, whose focus then replaces the
// sheet's. Views are refused for dialogs that are not open and for calls from another thread.
ControlView ViewOf(const Window& c) {
  ControlView out;
  // An id of 0xFFFF is reported as -1.
  out.id = c.id == 0xFFFF ? -1 : c.id;
  out.kind = c.kind;
  out.handle = c.handle;
  out.flags = c.flags;
  out.text = c.text;
  out.enabled = c.enabled;
  out.visible = c.visible;
  out.focused = FocusWindow() == c.handle;
  out.readOnly = c.readOnly;
  out.check = c.check;
  // A single-selection list box keeps its choice in selection instead of in item flags, so that
  // entry is marked selected in the view as well.
  const bool single = c.kind == TU_KIND_LISTBOX && !(c.flags & (TU_FLAG_MULTISEL | TU_FLAG_EXTENDEDSEL));
  for (size_t i = 0; i < c.items.size(); ++i) {
    const Item& it = c.items[i];
    out.items.push_back({it.text, it.data, it.selected || (single && static_cast<int>(i) == c.selection)});
  }
  out.selection = c.selection;
  out.scrollMin = c.scrollMin;
  out.scrollMax = c.scrollMax;
  out.scrollPos = c.scrollPos;
  out.limit = c.limit;
  out.rect = c.dlu;
  return out;
}

}  // namespace tu::ui::detail

namespace tu::ui {

bool GetControl(HWND dialog, int id, ControlView& out) {
  WindowPtr c = Child(dialog, id);
  if (!c) return false;
  out = ViewOf(*c);
  return true;
}

std::vector<ControlView> GetControls(HWND dialog) {
  std::vector<ControlView> all;
  WindowPtr d = FindQuiet(dialog);
  if (!d) return all;
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h)) all.push_back(ViewOf(*c));
  return all;
}

int DialogTemplateId(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  // Property sheets and windows without a template report -1.
  return d && d->tmpl && !d->sheet ? d->tmpl->id : -1;
}

int DialogEnglishId(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  // The template's languageOffset is taken from its id; for example, id 1207 with offset 200 gives
  // 1007.
  return d && d->tmpl && !d->sheet ? d->tmpl->id - d->tmpl->languageOffset : -1;
}

std::u16string DialogCaption(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d ? d->text : std::u16string();
}

HWND SheetOf(HWND window) {
  // The walk goes up through child dialogs and stops after the first window that is not one. It
  // returns the first window on the way that has a sheet.
  for (WindowPtr w = FindQuiet(window); w; w = w->childDialog ? FindQuiet(w->parent) : nullptr)
    if (w->sheet) return w->handle;
  return nullptr;
}

HWND SheetPageDialog(HWND sheet) {
  WindowPtr s = FindQuiet(sheet);
  return s && s->sheet ? s->sheet->PageDialog() : nullptr;
}

bool TakeView(HWND dialog, DialogView& out, std::string* why) {
  WindowPtr d = FindQuiet(dialog);
  if (!d || !d->dialog) {
    if (why) *why = "the dialog is not open";
    return false;
  }
  if (d->thread != ThreadId()) {
    if (why) *why = "a dialog is looked at on its own thread only";
    return false;
  }
  out = DialogView{};
  out.handle = dialog;
  out.templateId = DialogTemplateId(dialog);
  out.englishId = DialogEnglishId(dialog);
  out.caption = d->text;
  out.enabled = d->enabled;
  out.visible = d->visible;
  // Owners are listed from the nearest outward, following parents while they are dialogs. The
  // first owner that is not a dialog is included and ends the walk.
  for (WindowPtr o = FindQuiet(d->parent); o; o = FindQuiet(o->parent)) {
    out.owners.push_back(o->handle);
    if (!o->dialog) break;
  }
  const HWND focus = FocusWindow();
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h)) {
      out.controls.push_back(ViewOf(*c));
      if (h == focus) {
        out.focus = focus;
        out.focusId = c->id == 0xFFFF ? -1 : c->id;
      }
    }
  if (d->sheet) {
    out.sheet = true;
    // The sheet fills in its own part of the view before the page dialog is added.
    d->sheet->View(out);
    if (HWND page = d->sheet->PageDialog()) {
      DialogView pv;
      // A page whose view cannot be taken is left out, and the call still succeeds.
      if (TakeView(page, pv, nullptr)) {
        // Focus inside the page replaces any focus found among the sheet's own controls.
        if (pv.focus) {
          out.focus = pv.focus;
          out.focusId = pv.focusId;
        }
        out.pageDialogs.push_back(std::move(pv));
      }
    }
  }
  return true;
}

std::string ToUtf8(std::u16string_view s) { return tu::platform::Utf8FromWide(s); }

std::u16string FromUtf8(std::string_view s) { return tu::platform::WideFromUtf8(s); }

}  // namespace tu::ui
