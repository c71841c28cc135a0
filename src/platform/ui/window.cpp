// Windows and controls: the handle table, the controls' own message handling and the window API.
#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "internal.h"

namespace tu::ui::detail {
namespace {

std::mutex g_mutex;
std::map<HWND, WindowPtr>& Table() {
  static std::map<HWND, WindowPtr> t;
  return t;
}
uintptr_t g_next = 0x5A000010;  // handles are never reused
thread_local HWND t_focus = nullptr;

bool IsButtonKind(int k) { return k >= TU_KIND_PUSHBUTTON && k <= TU_KIND_GROUPBOX; }
bool IsList(const Window& w) { return w.kind == TU_KIND_LISTBOX; }
bool IsCombo(const Window& w) { return w.kind == TU_KIND_COMBOBOX; }
bool MultiSel(const Window& w) { return IsList(w) && (w.flags & (TU_FLAG_MULTISEL | TU_FLAG_EXTENDEDSEL)); }
bool EditableCombo(const Window& w) { return IsCombo(w) && (w.flags & TU_FLAG_DROPDOWN); }

char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 32;
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9) || (c >= 0x410 && c <= 0x42F)) return c + 32;
  if (c >= 0x400 && c <= 0x40F) return c + 80;
  if (((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) && !(c & 1)) return c + 1;
  if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && (c & 1)) return c + 1;
  return c;
}

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && CompareNoCase(s.substr(0, prefix.size()), prefix) == 0;
}

std::u16string ArgText(LPARAM lp, bool ansi) {
  if (!lp) return {};
  return ansi ? FromAnsi(reinterpret_cast<LPCSTR>(lp)) : Str(reinterpret_cast<LPCWSTR>(lp));
}

LRESULT CopyText(std::u16string_view text, WPARAM max, LPARAM buffer, bool ansi) {
  if (!buffer) return 0;
  return ansi ? CopyOutA(text, reinterpret_cast<LPSTR>(buffer), static_cast<int>(std::min<WPARAM>(max, 0x7FFFFFFF)))
              : CopyOutW(text, reinterpret_cast<LPWSTR>(buffer), static_cast<int>(std::min<WPARAM>(max, 0x7FFFFFFF)));
}

// The whole item text into a buffer without size, as LB_GETTEXT and CB_GETLBTEXT do.
LRESULT CopyItem(const std::u16string& text, LPARAM buffer, bool ansi) {
  if (!buffer) return -1;
  if (ansi) {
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

int FindItem(const Window& w, WPARAM start, std::u16string_view s, bool exact) {
  int n = static_cast<int>(w.items.size());
  if (n == 0) return -1;
  int from = static_cast<int>(static_cast<LONG_PTR>(start));
  if (from < -1 || from >= n) from = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (from + k) % n;
    const auto& t = w.items[i].text;
    if (exact ? CompareNoCase(t, s) == 0 : StartsWithNoCase(t, s)) return i;
  }
  return -1;
}

void SetComboSelection(Window& w, int index) {
  w.selection = index;
  if (index >= 0) w.text = w.items[index].text;
  else if (!EditableCombo(w)) w.text.clear();
}

int ClampPos(const Window& w, int pos) {
  int lo = std::min(w.scrollMin, w.scrollMax), hi = std::max(w.scrollMin, w.scrollMax);
  return std::clamp(pos, lo, hi);
}

// The messages a control answers itself.
LRESULT ControlProc(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  Window& w = *wp;
  const bool list = IsList(w), combo = IsCombo(w);
  const LRESULT err = -1;
  const int count = static_cast<int>(w.items.size());
  const int index = static_cast<int>(static_cast<LONG_PTR>(wParam));
  switch (msg) {
    case WM_SETTEXT: {
      std::u16string t = ArgText(lParam, ansi);
      if (combo && !EditableCombo(w)) {
        int i = FindItem(w, static_cast<WPARAM>(-1), t, true);
        if (i < 0) return err;
        SetComboSelection(w, i);
        return TRUE;
      }
      w.text = std::move(t);
      if (w.kind == TU_KIND_EDITTEXT) {
        w.modified = false;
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
      return reinterpret_cast<LRESULT>(w.font ? w.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  }
  if (IsButtonKind(w.kind) || w.kind == TU_KIND_OWNERDRAW) {
    switch (msg) {
      case BM_GETCHECK:
        return w.check;
      case BM_SETCHECK: {
        int state = static_cast<int>(wParam);
        bool three = w.kind == TU_KIND_AUTO3STATE;
        bool radio = w.kind == TU_KIND_RADIOBUTTON || w.kind == TU_KIND_AUTORADIOBUTTON;
        // as Windows: a two-state box takes 2 as checked; only three-state boxes keep it
        w.check = std::clamp(state, 0, three ? 2 : 1);
        if (radio) w.check = state != 0;
        w.dirty = true;
        return 0;
      }
      case BM_GETSTATE:
        return w.check | (FocusWindow() == w.handle ? 0x0008 : 0);
      case BM_CLICK: {
        if (!w.enabled) return 0;
        SetFocus(w.handle);
        ButtonClicked(wp);
        return 0;
      }
    }
    return 0;
  }
  if (w.kind == TU_KIND_EDITTEXT || combo) {
    switch (msg) {
      case EM_LIMITTEXT:
      case CB_LIMITTEXT:
        if (msg == EM_LIMITTEXT && combo) break;
        w.limit = wParam == 0 ? 0x7FFFFFFE : static_cast<int>(std::min<WPARAM>(wParam, 0x7FFFFFFE));
        return combo ? TRUE : 0;
      case EM_GETLIMITTEXT:
        return w.limit;
      case EM_SETSEL: {
        LONG_PTR s = static_cast<LONG_PTR>(wParam), e = lParam;
        LONG_PTR len = static_cast<LONG_PTR>(w.text.size());
        if (s == -1) { w.selStart = w.selEnd = static_cast<DWORD>(len); return 0; }
        if (e < 0 || e > len) e = len;
        if (s > len) s = len;
        w.selStart = static_cast<DWORD>(std::min(s, e));
        w.selEnd = static_cast<DWORD>(std::max(s, e));
        return 0;
      }
      case EM_GETSEL:
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = w.selStart;
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = w.selEnd;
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
  }
  if (list || combo) {
    // Combo and list messages share their meaning; map the combo codes onto the list codes.
    UINT m = msg;
    if (combo) {
      static const std::map<UINT, UINT> kMap = {
          {CB_ADDSTRING, LB_ADDSTRING},       {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_DELETESTRING, LB_DELETESTRING},
          {CB_RESETCONTENT, LB_RESETCONTENT}, {CB_GETCOUNT, LB_GETCOUNT},         {CB_GETCURSEL, LB_GETCURSEL},
          {CB_SETCURSEL, LB_SETCURSEL},       {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
          {CB_FINDSTRING, LB_FINDSTRING},     {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT},
          {CB_SELECTSTRING, LB_SELECTSTRING}, {CB_SETITEMDATA, LB_SETITEMDATA},   {CB_GETITEMDATA, LB_GETITEMDATA}};
      if (msg == CB_SHOWDROPDOWN) return TRUE;
      if (msg == CB_GETDROPPEDSTATE) return FALSE;
      auto it = kMap.find(msg);
      if (it == kMap.end()) return 0;
      m = it->second;
    }
    w.dirty = true;
    switch (m) {
      case LB_ADDSTRING:
      case LB_INSERTSTRING: {
        Item item{ArgText(lParam, ansi), 0, false};
        int at;
        if (m == LB_ADDSTRING) {
          at = count;
          if (w.flags & TU_FLAG_SORT) {
            at = 0;
            while (at < count && CompareNoCase(w.items[at].text, item.text) <= 0) ++at;
          }
        } else {
          at = index == -1 ? count : index;
          if (at < 0 || at > count) return err;
        }
        w.items.insert(w.items.begin() + at, std::move(item));
        if (w.selection >= at) ++w.selection;
        return at;
      }
      case LB_DELETESTRING:
        if (index < 0 || index >= count) return err;
        w.items.erase(w.items.begin() + index);
        if (w.selection == index) {
          if (combo) SetComboSelection(w, -1);
          else w.selection = -1;
        } else if (w.selection > index) {
          --w.selection;
        }
        if (w.caret >= static_cast<int>(w.items.size())) w.caret = std::max(0, static_cast<int>(w.items.size()) - 1);
        if (w.top >= static_cast<int>(w.items.size())) w.top = std::max(0, static_cast<int>(w.items.size()) - 1);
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
        if (MultiSel(w)) return w.caret;
        return w.selection >= 0 ? w.selection : err;
      case LB_SETCURSEL:
        if (MultiSel(w)) return err;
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
    if (combo) return 0;
    switch (msg) {
      case LB_GETSEL: {
        if (index < 0 || index >= count) return err;
        return MultiSel(w) ? w.items[index].selected : w.selection == index;
      }
      case LB_SETSEL: {
        if (!MultiSel(w)) return err;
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
        for (int i = 0; i < count && n < static_cast<int>(wParam); ++i)
          if (w.items[i].selected) out[n++] = i;
        return n;
      }
      case LB_SETTOPINDEX:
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
  if (w.kind == TU_KIND_SCROLLBAR) {
    switch (msg) {
      case SBM_SETPOS: {
        int old = w.scrollPos;
        w.scrollPos = ClampPos(w, static_cast<int>(wParam));
        w.dirty = true;
        return old;
      }
      case SBM_GETPOS:
        return w.scrollPos;
      case SBM_SETRANGE:
      case SBM_SETRANGEREDRAW: {
        int old = w.scrollPos;
        w.scrollMin = static_cast<int>(wParam);
        w.scrollMax = static_cast<int>(lParam);
        w.scrollPos = ClampPos(w, w.scrollPos);
        w.dirty = true;
        return old != w.scrollPos ? old : 0;
      }
      case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<LPINT>(wParam) = w.scrollMin;
        if (lParam) *reinterpret_cast<LPINT>(lParam) = w.scrollMax;
        return 0;
    }
  }
  return 0;
}

bool ReturnsValueDirectly(UINT msg) {
  return (msg >= WM_CTLCOLOREDIT && msg <= WM_CTLCOLORSTATIC) || msg == WM_INITDIALOG;
}

// Default handling of a dialog whose procedure returned FALSE.
LRESULT DefDialog(const WindowPtr& wp, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  Window& w = *wp;
  switch (msg) {
    case WM_CLOSE: {
      HWND cancel = nullptr;
      for (HWND h : w.children)
        if (auto k = FindQuiet(h); k && k->id == IDCANCEL) cancel = h;
      Send(w.handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel), false);
      return 0;
    }
    case WM_SETTEXT:
      w.text = ArgText(lParam, ansi);
      return TRUE;
    case WM_GETTEXT:
      return CopyText(w.text, wParam, lParam, ansi);
    case WM_GETTEXTLENGTH:
      return ItemLength(w.text, ansi);
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_ARROW));
      return TRUE;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w.font ? w.font : reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    case WM_SETFONT:
      w.font = reinterpret_cast<HFONT>(wParam);
      return 0;
  }
  return 0;
}

}  // namespace

WindowPtr FindQuiet(HWND window) {
  std::lock_guard lock(g_mutex);
  auto it = Table().find(window);
  return it == Table().end() ? nullptr : it->second;
}

WindowPtr Find(HWND window) {
  WindowPtr w = FindQuiet(window);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

HWND Register(const WindowPtr& window) {
  std::lock_guard lock(g_mutex);
  window->handle = reinterpret_cast<HWND>(g_next);
  g_next += 16;
  Table()[window->handle] = window;
  return window->handle;
}

void Unregister(HWND window) {
  std::lock_guard lock(g_mutex);
  Table().erase(window);
}

WindowPtr Child(HWND dialog, int id) {
  WindowPtr d = Find(dialog);
  if (!d) return nullptr;
  for (HWND h : d->children)
    if (auto c = FindQuiet(h); c && c->id == (id & 0xFFFF)) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

HWND FocusWindow() {
  if (t_focus && !FindQuiet(t_focus)) t_focus = nullptr;
  return t_focus;
}

void SetFocusWindow(HWND window) { t_focus = window; }

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string Str(LPCWSTR text) {
  if (!text) return {};
  std::u16string s;
  while (*text) s.push_back(*text++);
  return s;
}

std::u16string FromAnsi(LPCSTR text, int length) {
  if (!text) return {};
  int len = length < 0 ? static_cast<int>(std::char_traits<char>::length(text)) : length;
  if (len == 0) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text, len, nullptr, 0);
  if (n <= 0) return {};
  std::u16string out(static_cast<size_t>(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, len, out.data(), n);
  return out;
}

std::string ToAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

int CopyOutW(std::u16string_view text, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  size_t n = std::min(text.size(), static_cast<size_t>(bufferMax - 1));
  // never leave half of a surrogate pair
  if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
  std::copy(text.begin(), text.begin() + n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

int CopyOutA(std::u16string_view text, LPSTR buffer, int bufferMax) {
  if (!buffer || bufferMax <= 0) return 0;
  std::string a = ToAnsi(text);
  size_t n = std::min(a.size(), static_cast<size_t>(bufferMax - 1));
  if (GetACP() == CP_UTF8 && n < a.size())  // never cut a UTF-8 sequence
    while (n > 0 && (static_cast<unsigned char>(a[n]) & 0xC0) == 0x80) --n;
  std::copy(a.begin(), a.begin() + n, buffer);
  buffer[n] = 0;
  return static_cast<int>(n);
}

LRESULT Send(HWND window, UINT msg, WPARAM wParam, LPARAM lParam, bool ansi) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  if (!w->dialog) return ControlProc(w, msg, wParam, lParam, ansi);
  INT_PTR r = w->proc ? w->proc(window, msg, wParam, lParam) : FALSE;
  if (!FindQuiet(window)) return r;
  if (r == FALSE) {
    LRESULT d = DefDialog(w, msg, wParam, lParam, ansi);
    return ReturnsValueDirectly(msg) ? r : d;
  }
  if (ReturnsValueDirectly(msg)) return r;
  return w->msgResult;
}

void Notify(const Window& control, int code) {
  if (!FindQuiet(control.parent)) return;
  Send(control.parent, WM_COMMAND, MAKEWPARAM(control.id, code), reinterpret_cast<LPARAM>(control.handle), false);
}

void ButtonClicked(const WindowPtr& c) {
  switch (c->kind) {
    case TU_KIND_AUTOCHECKBOX:
      c->check = c->check ? 0 : 1;
      break;
    case TU_KIND_AUTO3STATE:
      c->check = (c->check + 1) % 3;
      break;
    case TU_KIND_AUTORADIOBUTTON: {
      // uncheck the other automatic radio buttons of its group (bounded by GROUP controls)
      WindowPtr d = FindQuiet(c->parent);
      if (d) {
        auto& kids = d->children;
        auto me = std::find(kids.begin(), kids.end(), c->handle) - kids.begin();
        long first = me, last = me;
        while (first > 0) {
          auto k = FindQuiet(kids[first]);
          if (k && (k->flags & TU_FLAG_GROUP)) break;
          --first;
        }
        while (last + 1 < static_cast<long>(kids.size())) {
          auto k = FindQuiet(kids[last + 1]);
          if (k && (k->flags & TU_FLAG_GROUP)) break;
          ++last;
        }
        for (long i = first; i <= last; ++i)
          if (auto k = FindQuiet(kids[i]); k && k != c && k->kind == TU_KIND_AUTORADIOBUTTON) k->check = 0;
      }
      c->check = 1;
      break;
    }
    default:
      break;
  }
  c->dirty = true;
  Notify(*c, BN_CLICKED);
}

void DestroyTree(HWND window) {
  WindowPtr w = FindQuiet(window);
  if (!w) return;
  if (w->dialog && w->proc) w->proc(window, WM_DESTROY, 0, 0);
  for (HWND h : w->children) Unregister(h);
  if (t_focus == window || std::find(w->children.begin(), w->children.end(), t_focus) != w->children.end())
    t_focus = nullptr;
  Unregister(window);
}

}  // namespace tu::ui::detail

using namespace tu::ui::detail;

extern "C" {

BOOL WINAPI IsWindow(HWND window) { return FindQuiet(window) != nullptr; }

HWND WINAPI GetDlgItem(HWND dialog, int id) {
  WindowPtr c = Child(dialog, id);
  return c ? c->handle : nullptr;
}

int WINAPI GetDlgCtrlID(HWND window) {
  WindowPtr w = Find(window);
  return w && !w->dialog ? w->id : 0;
}

HWND WINAPI GetParent(HWND window) {
  WindowPtr w = Find(window);
  return w ? w->parent : nullptr;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND window, int index) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  switch (index) {
    case GWL_ID: return w->dialog ? 0 : w->id;
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWL_STYLE: return (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED) | static_cast<LONG_PTR>(w->flags);
  }
  if (w->dialog) {
    if (index == DWLP_USER) return w->user;
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->proc);
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND window, int index, LONG_PTR value) {
  WindowPtr w = Find(window);
  if (!w) return 0;
  LONG_PTR old = 0;
  switch (index) {
    case GWL_ID:
      if (w->dialog) break;
      old = w->id;
      w->id = static_cast<int>(value & 0xFFFF);
      return old;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      return old;
  }
  if (w->dialog) {
    if (index == DWLP_USER) { old = w->user; w->user = value; SetLastError(0); return old; }
    if (index == DWLP_MSGRESULT) { old = w->msgResult; w->msgResult = value; SetLastError(0); return old; }
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND window, int index) { return GetWindowLongPtrW(window, index); }
LONG_PTR WINAPI SetWindowLongPtrA(HWND window, int index, LONG_PTR value) { return SetWindowLongPtrW(window, index, value); }
LONG WINAPI GetWindowLongW(HWND window, int index) { return static_cast<LONG>(GetWindowLongPtrW(window, index)); }
LONG WINAPI SetWindowLongW(HWND window, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrW(window, index, value));
}
LONG WINAPI GetWindowLongA(HWND window, int index) { return GetWindowLongW(window, index); }
LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) { return SetWindowLongW(window, index, value); }

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  WindowPtr w = Find(parent);
  if (!w || !proc) return FALSE;
  std::vector<HWND> kids = w->children;  // the callback may change the window
  for (HWND h : kids)
    if (FindQuiet(h) && !proc(h, param)) break;
  return TRUE;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  BOOL wasDisabled = !w->enabled;
  w->enabled = enable != FALSE;
  w->dirty = true;
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND window) {
  WindowPtr w = Find(window);
  return w && w->enabled;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  BOOL was = w->visible;
  w->visible = command != SW_HIDE;
  w->dirty = true;
  return was;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  for (WindowPtr p = w; p; p = p->dialog ? nullptr : FindQuiet(p->parent))
    if (!p->visible) return FALSE;
  return TRUE;
}

LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, false);
}
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Send(window, message, wParam, lParam, true);
}

LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr c = Child(dialog, id);
  return c ? Send(c->handle, message, wParam, lParam, false) : 0;
}
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr c = Child(dialog, id);
  return c ? Send(c->handle, message, wParam, lParam, true) : 0;
}

BOOL WINAPI PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  w->posted.push_back({message, wParam, lParam});
  return TRUE;
}
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageW(window, message, wParam, lParam);
}

BOOL WINAPI SetWindowTextW(HWND window, LPCWSTR text) {
  if (!Find(window)) return FALSE;
  return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), false) >= 0;
}
BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
  if (!Find(window)) return FALSE;
  return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text), true) >= 0;
}
int WINAPI GetWindowTextW(HWND window, LPWSTR buffer, int bufferMax) {
  if (!Find(window) || !buffer || bufferMax <= 0) return 0;
  return static_cast<int>(Send(window, WM_GETTEXT, bufferMax, reinterpret_cast<LPARAM>(buffer), false));
}
int WINAPI GetWindowTextA(HWND window, LPSTR buffer, int bufferMax) {
  if (!Find(window) || !buffer || bufferMax <= 0) return 0;
  return static_cast<int>(Send(window, WM_GETTEXT, bufferMax, reinterpret_cast<LPARAM>(buffer), true));
}
int WINAPI GetWindowTextLengthW(HWND window) {
  return Find(window) ? static_cast<int>(Send(window, WM_GETTEXTLENGTH, 0, 0, false)) : 0;
}

BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  WindowPtr c = Child(dialog, id);
  return c ? SetWindowTextW(c->handle, text) : FALSE;
}
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  WindowPtr c = Child(dialog, id);
  return c ? SetWindowTextA(c->handle, text) : FALSE;
}
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int bufferMax) {
  WindowPtr c = Child(dialog, id);
  if (!c) {
    if (buffer && bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextW(c->handle, buffer, bufferMax));
}
UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int bufferMax) {
  WindowPtr c = Child(dialog, id);
  if (!c) {
    if (buffer && bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(c->handle, buffer, bufferMax));
}

BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char buf[16];
  if (isSigned)
    snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
  else
    snprintf(buf, sizeof buf, "%u", value);
  std::u16string w(buf, buf + std::char_traits<char>::length(buf));
  return SetDlgItemTextW(dialog, id, w.c_str());
}

UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  if (translated) *translated = FALSE;
  WindowPtr c = Child(dialog, id);
  if (!c) return 0;
  std::u16string t = c->text;
  if (c->dialog) return 0;
  size_t i = 0;
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
    negative = t[i] == u'-';
    if (negative && !isSigned) return 0;
    ++i;
  }
  size_t start = i;
  unsigned long long v = 0;
  while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
    v = v * 10 + (t[i++] - u'0');
    if (v > 0xFFFFFFFFull) return 0;
  }
  if (i == start) return 0;  // no digits: not a number
  while (i < t.size() && (t[i] == u' ' || t[i] == u'\t')) ++i;
  if (i != t.size()) return 0;  // anything after the number makes it no number
  if (isSigned) {
    if (negative ? v > 0x80000000ull : v > 0x7FFFFFFFull) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(negative ? -static_cast<long long>(v) : static_cast<long long>(v));
  }
  if (translated) *translated = TRUE;
  return static_cast<UINT>(v);
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  WindowPtr c = Child(dialog, id);
  if (!c) return FALSE;
  Send(c->handle, BM_SETCHECK, check, 0, false);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  WindowPtr c = Child(dialog, id);
  return c ? static_cast<UINT>(Send(c->handle, BM_GETCHECK, 0, 0, false)) : 0;
}

BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  WindowPtr d = Find(dialog);
  if (!d) return FALSE;
  for (HWND h : d->children) {
    WindowPtr c = FindQuiet(h);
    if (c && c->id >= firstId && c->id <= lastId) Send(h, BM_SETCHECK, c->id == checkId ? BST_CHECKED : BST_UNCHECKED, 0, false);
  }
  return TRUE;
}

HWND WINAPI SetFocus(HWND window) {
  HWND old = FocusWindow();
  if (window && !Find(window)) return nullptr;
  if (old == window) return old;
  auto notify = [](HWND h, bool gain) {
    WindowPtr c = FindQuiet(h);
    if (!c || c->dialog) return;
    if (c->kind == TU_KIND_EDITTEXT) Notify(*c, gain ? EN_SETFOCUS : EN_KILLFOCUS);
    else if (c->kind == TU_KIND_COMBOBOX) Notify(*c, gain ? CBN_SETFOCUS : CBN_KILLFOCUS);
    else if (c->kind == TU_KIND_LISTBOX) Notify(*c, gain ? LBN_SETFOCUS : LBN_KILLFOCUS);
  };
  SetFocusWindow(window);
  if (WindowPtr w = FindQuiet(window); w && !w->dialog)
    if (WindowPtr d = FindQuiet(w->parent)) d->focus = window;
  if (old) notify(old, false);
  if (window && FocusWindow() == window) notify(window, true);
  return old;
}

HWND WINAPI GetFocus(void) { return FocusWindow(); }

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  w->dirty = true;
  for (HWND h : w->children)
    if (auto c = FindQuiet(h)) c->dirty = true;
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND window) {
  WindowPtr w = Find(window);
  if (!w) return FALSE;
  if (w->dialog) {
    PaintDirty(window);
  } else if (w->dirty && w->kind == TU_KIND_OWNERDRAW) {
    PaintOwnerDraw(w);
  }
  return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  if (bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Find(window) ? static_cast<int>(Send(window, SBM_SETPOS, static_cast<WPARAM>(pos), redraw, false)) : 0;
}
int WINAPI GetScrollPos(HWND window, int bar) {
  if (bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Find(window) ? static_cast<int>(Send(window, SBM_GETPOS, 0, 0, false)) : 0;
}
BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  if (bar != SB_CTL) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!Find(window)) return FALSE;
  Send(window, SBM_SETRANGE, static_cast<WPARAM>(minPos), maxPos, false);
  return TRUE;
}
BOOL WINAPI GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
  if (bar != SB_CTL || !Find(window)) return FALSE;
  Send(window, SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos), false);
  return TRUE;
}

}  // extern "C"
