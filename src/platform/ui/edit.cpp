// Edit fields: the text limit, the selection, the modified flag and read-only state, for edit
// controls and the edit field of a drop-down combo box; the dialog functions that read and write
// numbers.
#include <algorithm>
#include <cstdio>

#include "controls.h"

namespace tu::ui::detail {

// Handles the edit-field messages of edit controls and drop-down combo boxes, plus the dialog-item
// number functions. EditFieldProc sets handled at the start and clears it only when no case
// answered, so ControlProc can pass those messages on. SetDlgItemInt formats a number and sets it
// as the item's text. GetDlgItemInt parses an item's text strictly and reports through translated
// whether a number was read.
LRESULT EditFieldProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool, bool& handled) {
  Window& w = *wp;
  const bool combo = IsCombo(w);
  handled = true;
  switch (msg) {
    case EM_LIMITTEXT:
    case CB_LIMITTEXT:
      // Combo boxes take only CB_LIMITTEXT. EM_LIMITTEXT sent to a combo leaves the switch and
      // stays unhandled.
      if (msg == EM_LIMITTEXT && combo) break;
      // Zero means no limit and is stored as 0x7FFFFFFE; larger values are capped there too.
      // CB_LIMITTEXT returns TRUE and EM_LIMITTEXT returns 0.
      w.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
      return combo ? TRUE : 0;
    case EM_GETLIMITTEXT:
      return w.limit;
    case EM_SETSEL: {
      LONG_PTR s = static_cast<LONG_PTR>(wParam), e = lParam;
      LONG_PTR len = static_cast<LONG_PTR>(w.text.size());
      // A start of -1 empties the selection and puts it at the end of the text.
      if (s == -1) {
        w.selStart = w.selEnd = static_cast<DWORD>(len);
        return 0;
      }
      // An end below zero or past the text means the end, and reversed bounds are swapped. For
      // example, EM_SETSEL(5, 2) on a ten-character text stores 2..5.
      if (e < 0 || e > len) e = len;
      if (s > len) s = len;
      w.selStart = static_cast<DWORD>(std::min(s, e));
      w.selEnd = static_cast<DWORD>(std::max(s, e));
      return 0;
    }
    case EM_GETSEL:
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = w.selStart;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = w.selEnd;
      // The packed result keeps only the low 16 bits of each bound.
      return MAKELONG(w.selStart, w.selEnd);
    case EM_GETMODIFY:
      return w.modified;
    case EM_SETMODIFY:
      w.modified = wParam != 0;
      return 0;
    case EM_SETREADONLY:
      w.readOnly = wParam != 0;
      return TRUE;
  }
  handled = false;
  return 0;
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char buf[16];
  if (isSigned)
    snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    snprintf(buf, sizeof buf, "%u", value);
  // The ASCII digits are widened one unit at a time to UTF-16.
  std::u16string w(buf, buf + std::char_traits<char>::length(buf));
  return SetDlgItemTextW(dialog, id, w.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  // translated is set TRUE only on the two success paths. Every failure returns 0 with it FALSE.
  if (translated) *translated = FALSE;
  WindowPtr c = Child(dialog, id);
  if (!c) return 0;
  std::u16string t = c->text;
  // A child that is itself a dialog is read as no number.
  if (c->dialog) return 0;
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool negative = false;
  // At most one sign is taken. A minus sign fails an unsigned read.
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    negative = t[i] == u'-';
    if (negative && !isSigned) return 0;
    ++i;
  }
  size_t start = i;
  unsigned long long v = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    v = v * 10 + (t[i++] - u'0');
    // Parsing stops as soon as the value passes 32 bits, so a long run of digits cannot overflow
    // v.
    if (v > 0xFFFFFFFFull) return 0;
  }
  if (i == start) return 0;  // no digits: not a number
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  if (i != t.size()) return 0;  // anything after the number makes it no number
  if (isSigned) {
    // Signed reads accept a magnitude up to 0x80000000 when negative and up to 0x7FFFFFFF
    // otherwise. For example, " -12 " gives v = 12, returns 0xFFFFFFF4 as a UINT, and sets
    // translated.
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(negative ? -static_cast<long long>(v) : static_cast<long long>(v));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

}  // extern "C"
