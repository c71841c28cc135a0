// Text conversions of the spooler: UTF-16 (the Windows shapes) to UTF-8 (the store) and back,
// and the ANSI code page of the A functions (the platform's code page setting).
#include "spooler_internal.h"
#include "platform/core.h"
#include "../core/utf8.h"

namespace thermalui::spooler {

size_t WideLength(const WCHAR* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

std::string Utf8FromWide(std::u16string_view s) { return tu::platform::Utf8FromWide(s); }

void Utf8FromWide(std::u16string_view s, std::string* out) { tu::platform::Utf8FromWide(s, out); }

std::u16string WideFromUtf8(std::string_view s) { return tu::platform::WideFromUtf8(s); }

std::u16string WideFromAnsi(std::string_view s) {
  const int n = s.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string AnsiFromWide(std::u16string_view s) {
  const int size = static_cast<int>(s.size());
  const int n = s.empty() ? 0 : WideCharToMultiByte(CP_ACP, 0, s.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, s.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace thermalui::spooler
