// Controls: the messages every control kind answers alike, then each kind's own (button.cpp,
// edit.cpp, combobox.cpp, listbox.cpp, scrollbar.cpp, tab.cpp, treeview.cpp, updown.cpp). Static texts, icons and pictures answer
// only the common ones.
#include <algorithm>

#include "controls.h"

namespace tu::ui::detail {

// Answers the text and font messages every control kind shares, then routes the rest to the kind's
// own handler. ControlProc handles text and font alike for all kinds. Buttons and owner-drawn
// controls go to ButtonProc. Edit controls and combo boxes try EditFieldProc first, which reports
// through handled whether it answered. Combo boxes then go on to ComboBoxProc, and list boxes,
// scroll bars, tabs, tree views and up-down controls to their own handlers. The helpers read and
// write text in the A or W form chosen by the ansi flag.
std::u16string ArgText(LPARAM lp, bool ansi) {
  if (!lp) return {};
  return ansi ? FromAnsi(reinterpret_cast<LPCSTR>(lp)) : Str(reinterpret_cast<LPCWSTR>(lp));
}

LRESULT CopyText(std::u16string_view text, WPARAM max, LPARAM buffer, bool ansi) {
  if (!buffer) return 0;
  // A null buffer gives 0. The size is capped at 0x7FFFFFFF so that it fits the int the copy
  // functions take.
  return ansi ? CopyOutA(text, reinterpret_cast<LPSTR>(buffer), static_cast<int>(std::min<WPARAM>(max, 0x7FFFFFFF)))
              : CopyOutW(text, reinterpret_cast<LPWSTR>(buffer), static_cast<int>(std::min<WPARAM>(max, 0x7FFFFFFF)));
}

// Writes the whole text and a terminating zero with no size limit, so the caller sizes the buffer
// from ItemLength plus one. Returns the length without the terminator, or -1 for a null buffer.
LRESULT CopyItem(const std::u16string& text, LPARAM buffer, bool ansi) {
  if (!buffer) return -1;
  if (ansi) {
    // In the A form the count returned is that of the converted string, the same one ItemLength
    // gives for ansi.
    std::string a = ToAnsi(text);
    std::copy(a.begin(), a.end(), reinterpret_cast<char*>(buffer));
    reinterpret_cast<char*>(buffer)[a.size()] = 0;
    return static_cast<LRESULT>(a.size());
  }
  std::copy(text.begin(), text.end(), reinterpret_cast<WCHAR*>(buffer));
  reinterpret_cast<WCHAR*>(buffer)[text.size()] = 0;
  return static_cast<LRESULT>(text.size());
}

LRESULT ItemLength(const std::u16string& text, bool ansi) {
  return static_cast<LRESULT>(ansi ? ToAnsi(text).size() : text.size());
}

LRESULT ControlProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  Window& w = *wp;
  const bool combo = IsCombo(w);
  switch (msg) {
    case WM_SETTEXT: {
      std::u16string t = ArgText(lParam, ansi);
      // A combo box without an edit field cannot show free text. The text must equal a list entry
      // (case ignored), which becomes the selection. With no match the message fails with -1 and
      // nothing changes.
      if (combo && !EditableCombo(w)) {
        int i = FindItem(w, static_cast<WPARAM>(-1), t, true);
        if (i < 0) return -1;
        SetComboSelection(w, i);
        return TRUE;
      }
      w.text = std::move(t);
      if (w.kind == TU_KIND_EDITTEXT) {
        // Setting text this way clears the flag that EM_GETMODIFY reports.
        w.modified = false;
        // Only single-line edits notify their parent of the change. Multiline edits take the new
        // text silently.
        if (!(w.flags & TU_FLAG_MULTILINE)) {
          Notify(w, EN_UPDATE);
          Notify(w, EN_CHANGE);
        }
      }
      w.dirty = true;
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyText(w.text, wParam, lParam, ansi);
    case WM_GETTEXTLENGTH:
      return ItemLength(w.text, ansi);
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case WM_GETFONT:
      // With no font set, the stock default GUI font is reported, so the answer is never null.
      return reinterpret_cast<LRESULT>(w.font ? w.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  if (IsButtonKind(w.kind) || w.kind == TU_KIND_OWNERDRAW) return ButtonProc(wp, msg, wParam, lParam, ansi);
  // Combo boxes try the edit-field messages first, so CB_LIMITTEXT is answered there. Whatever
  // EditFieldProc leaves unhandled falls through to ComboBoxProc.
  if (w.kind == TU_KIND_EDITTEXT || combo) {
    bool handled = false;
    LRESULT r = EditFieldProc(wp, msg, wParam, lParam, ansi, handled);
    if (handled) return r;
  }
  if (combo) return ComboBoxProc(wp, msg, wParam, lParam, ansi);
  if (IsList(w)) return ListBoxProc(wp, msg, wParam, lParam, ansi);
  if (w.kind == TU_KIND_SCROLLBAR) return ScrollBarProc(wp, msg, wParam, lParam, ansi);
  if (w.kind == TU_KIND_TAB) return TabProc(wp, msg, wParam, lParam, ansi);
  if (w.kind == TU_KIND_TREEVIEW) return TreeViewProc(wp, msg, wParam, lParam, ansi);
  if (w.kind == TU_KIND_UPDOWN) return UpDownProc(wp, msg, wParam, lParam, ansi);
  // Kinds with no handler of their own, such as static texts, answer every other message with 0.
  return 0;
}

}  // namespace tu::ui::detail
