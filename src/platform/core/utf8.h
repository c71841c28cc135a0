// UTF-16 <-> UTF-8 for the platform's own use (the spooler's store, the UI driver's texts).
// Lenient both ways: a lone surrogate or a malformed UTF-8 sequence becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace tu::platform {

std::string Utf8FromWide(std::u16string_view s);
// The same into `out`, which keeps its room: no allocation once it has grown.
void Utf8FromWide(std::u16string_view s, std::string* out);
std::u16string WideFromUtf8(std::string_view s);
// Appends the UTF-8 bytes of one code point (at most U+10FFFF) to `out`.
void AppendUtf8(char32_t c, std::string* out);

}  // namespace tu::platform
