// The controls' own message handling, one file per control kind; shared text helpers of the
// controls' messages.
#pragma once

#include "ui_internal.h"

namespace tu::ui::detail {

// The text argument of a message (lParam), A or W.
std::u16string ArgText(LPARAM lp, bool ansi);
// WM_GETTEXT into a buffer of max characters.
LRESULT CopyText(std::u16string_view text, WPARAM max, LPARAM buffer, bool ansi);
// The whole item text into a buffer without size, as LB_GETTEXT and CB_GETLBTEXT do.
LRESULT CopyItem(const std::u16string& text, LPARAM buffer, bool ansi);
LRESULT ItemLength(const std::u16string& text, bool ansi);

bool IsButtonKind(int kind);
inline bool IsList(const Window& w) { return w.kind == TU_KIND_LISTBOX; }
inline bool IsCombo(const Window& w) { return w.kind == TU_KIND_COMBOBOX; }
inline bool MultiSel(const Window& w) { return IsList(w) && (w.flags & (TU_FLAG_MULTISEL | TU_FLAG_EXTENDEDSEL)); }
inline bool EditableCombo(const Window& w) { return IsCombo(w) && (w.flags & TU_FLAG_DROPDOWN); }

// List entries (list boxes and the list of a combo box): the first entry from after start that
// equals (exact) or begins with s, without regard to case, wrapping round; -1 when none.
int FindItem(const Window& w, WPARAM start, std::u16string_view s, bool exact);
// A combo box's selection and the text it shows.
void SetComboSelection(Window& w, int index);

// A control's messages: those common to every kind, then its kind's own.
LRESULT ControlProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);

// Each kind's messages; where given, handled is set when the message was answered.
LRESULT ButtonProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);
LRESULT EditFieldProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi, bool& handled);
LRESULT ComboBoxProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);
// The messages of list entries shared by list boxes and combo boxes (in their list-box codes),
// then those of list boxes only.
LRESULT ListItemsProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi, bool& handled);
LRESULT ListBoxProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);
LRESULT ScrollBarProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);
LRESULT TabProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);
LRESULT TreeViewProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);
LRESULT UpDownProc(const WindowPtr& w, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi);

}  // namespace tu::ui::detail
