// Text of the window manager: A/W conversion through the ANSI code page, bounded copies into
// callers' buffers, and comparison without regard to case (the platform's one folding rule, as
// lstrcmpi uses).
#include <algorithm>

#include "../core/fold.h"
#include "ui_internal.h"

namespace tu::ui::detail {


int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char16_t x = tu::core::FoldCase(a[i]), y = tu::core::FoldCase(b[i]);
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

}  // namespace tu::ui::detail
