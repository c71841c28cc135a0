// Looking at a dialog: its controls' state, its template and caption.
#include "../core/utf8.h"
#include "internal.h"

using namespace tu::ui::detail;

namespace tu::ui {

bool GetControl(HWND dialog, int id, ControlView& out) {
  WindowPtr c = Child(dialog, id);
  if (!c) return false;
  out = ControlView{};
  out.id = c->id;
  out.kind = c->kind;
  out.text = c->text;
  out.enabled = c->enabled;
  out.visible = c->visible;
  out.check = c->check;
  for (const auto& it : c->items)
    out.items.push_back({it.text, it.data, it.selected || (c->kind == TU_KIND_LISTBOX && !(c->flags & (TU_FLAG_MULTISEL | TU_FLAG_EXTENDEDSEL)) && &it - c->items.data() == c->selection)});
  out.selection = c->selection;
  out.scrollMin = c->scrollMin;
  out.scrollMax = c->scrollMax;
  out.scrollPos = c->scrollPos;
  out.limit = c->limit;
  out.rect = c->dlu;
  return true;
}

std::vector<ControlView> GetControls(HWND dialog) {
  std::vector<ControlView> all;
  WindowPtr d = FindQuiet(dialog);
  if (!d) return all;
  for (HWND h : d->children)
    if (WindowPtr c = FindQuiet(h)) {
      ControlView v;
      if (GetControl(dialog, c->id, v)) {
        v.id = c->id;
        all.push_back(std::move(v));
      }
    }
  return all;
}

int DialogTemplateId(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d && d->tmpl ? d->tmpl->id : -1;
}

int DialogEnglishId(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d && d->tmpl ? d->tmpl->id - d->tmpl->languageOffset : -1;
}

std::u16string DialogCaption(HWND dialog) {
  WindowPtr d = FindQuiet(dialog);
  return d ? d->text : std::u16string();
}

std::string ToUtf8(std::u16string_view s) { return tu::platform::Utf8FromWide(s); }

std::u16string FromUtf8(std::string_view s) { return tu::platform::WideFromUtf8(s); }

}  // namespace tu::ui
