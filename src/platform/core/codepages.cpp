// ANSI code pages 1250, 1251, 1252 and 1257, UTF-8, and the conversions between them and UTF-16.
// A byte that a single-byte code page leaves undefined maps to the C1 control of the same value
// (and back), as Windows does; a wide character a code page cannot show becomes '?' (or the
// caller's default character).
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core_internal.h"

namespace {

using HighHalf = std::array<char16_t, 128>;  // bytes 0x80..0xFF; 0 marks an undefined position

// Indexed by the byte minus 0x80. SingleByte turns a 0 entry into the byte's own value, so byte
// 0x81 here becomes U+0081.
constexpr HighHalf kCp1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// Central European
constexpr HighHalf kCp1250 = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

// Cyrillic
constexpr HighHalf kCp1251 = [] {
  // Only the first 64 positions (bytes 0x80..0xBF) are listed here; the other 64 start at zero and
  // are set by the loop below.
  HighHalf t = {
      0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
      0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
      0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
      0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
      0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
      0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
      0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
      0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
  };
  // Worked: byte 0xC0 is index 0x40 and gets 0x0410; byte 0xFF is index 0x7F and gets 0x0410 + 63
  // = 0x044F.
  for (int i = 0; i < 64; ++i) t[0x40 + i] = static_cast<char16_t>(0x0410 + i);  // C0..FF: А..я
  return t;
}();

// Baltic
constexpr HighHalf kCp1257 = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0,      0x2030, 0,      0x2039, 0,      0x00A8, 0x02C7, 0x00B8,  // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0,      0x2122, 0,      0x203A, 0,      0x00AF, 0x02DB, 0,       // 98
    0x00A0, 0,      0x00A2, 0x00A3, 0x00A4, 0,      0x00A6, 0x00A7,  // A0
    0x00D8, 0x00A9, 0x0156, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00C6,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00F8, 0x00B9, 0x0157, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00E6,  // B8
    0x0104, 0x012E, 0x0100, 0x0106, 0x00C4, 0x00C5, 0x0118, 0x0112,  // C0
    0x010C, 0x00C9, 0x0179, 0x0116, 0x0122, 0x0136, 0x012A, 0x013B,  // C8
    0x0160, 0x0143, 0x0145, 0x00D3, 0x014C, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x0172, 0x0141, 0x015A, 0x016A, 0x00DC, 0x017B, 0x017D, 0x00DF,  // D8
    0x0105, 0x012F, 0x0101, 0x0107, 0x00E4, 0x00E5, 0x0119, 0x0113,  // E0
    0x010D, 0x00E9, 0x017A, 0x0117, 0x0123, 0x0137, 0x012B, 0x013C,  // E8
    0x0161, 0x0144, 0x0146, 0x00F3, 0x014D, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x0173, 0x0142, 0x015B, 0x016B, 0x00FC, 0x017C, 0x017E, 0x02D9,  // F8
};

// One single-byte code page: bytes to UTF-16 and back.
struct SingleByte {
  // Indexed by byte; all 256 entries are filled, so decoding a single-byte page cannot fail.
  std::array<char16_t, 256> toWide{};
  // Reverse map. emplace keeps the first byte when two bytes give the same character, so the lower
  // byte wins.
  std::unordered_map<char16_t, unsigned char> toByte;

  // Builds both directions from the high half; the low half 0x00..0x7F is ASCII in every page.
  explicit SingleByte(const HighHalf& high) {
    for (unsigned b = 0; b < 256; ++b) {
      char16_t w = b < 0x80 ? static_cast<char16_t>(b) : high[b - 0x80];
      if (w == 0 && b >= 0x80) w = static_cast<char16_t>(b);  // undefined: the C1 control / Latin-1 point
      toWide[b] = w;
      toByte.emplace(w, static_cast<unsigned char>(b));
    }
  }
  // -1 when the code page cannot show `w`
  int Encode(char16_t w) const {
    // ASCII skips the lookup; the map would give the same byte anyway.
    if (w < 0x80) return w;
    auto it = toByte.find(w);
    // Undefined positions round-trip as well: in 1252, U+0081 maps back to byte 0x81.
    return it == toByte.end() ? -1 : it->second;
  }
};

// The four tables are built once, on the first call; function-local statics are initialized once
// even across threads. Any other page gives null, so callers must resolve the code page first.
const SingleByte* TableFor(UINT cp) {
  static const SingleByte t1250(kCp1250), t1251(kCp1251), t1252(kCp1252), t1257(kCp1257);
  switch (cp) {
    case 1250: return &t1250;
    case 1251: return &t1251;
    case 1252: return &t1252;
    case 1257: return &t1257;
    default: return nullptr;
  }
}

// The process ANSI code page. Only PlatformSetACP changes it, and only to UTF-8 or a page TableFor
// knows, so TableFor on any other value it holds is never null.
std::atomic<UINT> g_acp{1252};

// ---- UTF-8 ----
constexpr char16_t kReplacement = 0xFFFD;

// Decodes one character at p (n > 0 bytes available). Returns the bytes consumed; `cp` gets the
// code point, or U+FFFD with `bad` set for an ill-formed sequence (which consumes its maximal
// valid prefix, at least one byte).
size_t Utf8DecodeOne(const unsigned char* p, size_t n, char32_t& cp, bool& bad) {
  bad = false;
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  size_t need;
  char32_t value;
  // Narrowed below for some lead bytes, so that overlong forms, encoded surrogates and values
  // above U+10FFFF fail at the second byte.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start an overlong two-byte form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no encoded surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    cp = kReplacement;
    bad = true;
    return 1;
  }
  size_t i = 1;
  // Worked: for E2 82 AC, value starts at 0x2, then (0x2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C =
  // 0x20AC, and 3 bytes are consumed.
  for (; i <= need; ++i) {
    // Input ended inside the sequence: what was read so far is the ill-formed prefix.
    if (i >= n) break;
    const unsigned char b = p[i];
    const unsigned char l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
    if (b < l || b > h) break;
    value = (value << 6) | (b & 0x3F);
  }
  // The loop stopped early, and i is the lead byte plus the valid continuations. For example, E2
  // 82 41 consumes two bytes and leaves 41 to be decoded next.
  if (i <= need) {
    cp = kReplacement;
    bad = true;
    return i;
  }
  cp = value;
  return need + 1;
}

// out needs room for four bytes. The decoders in this file give at most 0x10FFFF and never a
// surrogate, so every value they pass fits one of these forms.
size_t Utf8EncodeOne(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    // Worked: 0xE9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// Reads one character from UTF-16 at p (n > 0 units). Returns the units consumed; a lone
// surrogate gives U+FFFD.
size_t Utf16DecodeOne(const char16_t* p, size_t n, char32_t& cp) {
  const char16_t w = p[0];
  if (w >= 0xD800 && w <= 0xDBFF) {
    // The n >= 2 test keeps a high surrogate in the last unit from reading past the input.
    if (n >= 2 && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      // Worked: D83D DE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((char32_t(w) - 0xD800) << 10) + (char32_t(p[1]) - 0xDC00);
      return 2;
    }
    cp = kReplacement;
    return 1;
  }
  // A low surrogate with no high one before it is replaced as well.
  cp = (w >= 0xDC00 && w <= 0xDFFF) ? kReplacement : w;
  return 1;
}

// Appends the UTF-16 form of `cp`; returns the number of units (1 or 2).
size_t Utf16EncodeOne(char32_t cp, char16_t* out) {
  // out needs room for two units.
  if (cp < 0x10000) {
    out[0] = static_cast<char16_t>(cp);
    return 1;
  }
  cp -= 0x10000;
  // Worked: 0x1F600 - 0x10000 = 0xF600, so the units are 0xD800+0x3D = D83D and 0xDC00+0x200 =
  // DE00.
  out[0] = static_cast<char16_t>(0xD800 + (cp >> 10));
  out[1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return 2;
}

// Full conversions; `bad` reports ill-formed input, `usedDefault` an unmappable character.
std::u16string Decode(UINT cp, std::string_view in, bool* bad) {
  std::u16string out;
  // At most one unit per byte (a 4-byte UTF-8 character gives 2 units), so this capacity is never
  // exceeded.
  out.reserve(in.size());
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  if (cp == CP_UTF8) {
    for (size_t i = 0; i < in.size();) {
      char32_t c;
      bool b;
      i += Utf8DecodeOne(p + i, in.size() - i, c, b);
      // bad is only ever set, never cleared, so the caller must start it at false.
      if (b && bad) *bad = true;
      char16_t units[2];
      out.append(units, Utf16EncodeOne(c, units));
    }
    return out;
  }
  // cp must be a page TableFor knows; the callers pass a resolved value or 1252.
  const SingleByte* t = TableFor(cp);
  // Every byte has a mapping, so this path never reports bad input.
  for (size_t i = 0; i < in.size(); ++i) out.push_back(t->toWide[p[i]]);
  return out;
}

std::string Encode(UINT cp, std::u16string_view in, char defaultChar, bool* usedDefault) {
  std::string out;
  // Exact for single-byte pages; for UTF-8 it is only a lower bound.
  out.reserve(in.size());
  if (cp == CP_UTF8) {
    for (size_t i = 0; i < in.size();) {
      char32_t c;
      // A lone surrogate arrives as U+FFFD and is written as EF BF BD; no default character is
      // involved.
      i += Utf16DecodeOne(in.data() + i, in.size() - i, c);
      char bytes[4];
      out.append(bytes, Utf8EncodeOne(c, bytes));
    }
    return out;
  }
  const SingleByte* t = TableFor(cp);
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c;
    const size_t used = Utf16DecodeOne(in.data() + i, in.size() - i, c);
    // The loop's ++i adds the last unit, so a surrogate pair advances the index by two.
    i += used - 1;
    // No single-byte page holds a surrogate pair or a lone surrogate, so either one becomes a
    // single default character.
    const int b = (used == 1 && c != kReplacement) ? t->Encode(static_cast<char16_t>(c)) : -1;
    if (b < 0) {
      out.push_back(defaultChar);
      if (usedDefault) *usedDefault = true;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace

namespace tu::core {

UINT ResolveCodePage(UINT codePage) {
  // The calling thread's page wins when it is nonzero; otherwise the process's page is used.
  if (codePage == CP_ACP || codePage == CP_THREAD_ACP) codePage = ThreadAcp() != 0 ? ThreadAcp() : g_acp.load();
  // Any other value, including the other CP_ constants, resolves to 0.
  if (codePage == CP_UTF8 || TableFor(codePage)) return codePage;
  return 0;
}

std::u16string MultiToWide(UINT codePage, std::string_view in) {
  const UINT cp = ResolveCodePage(codePage);
  // A page that does not resolve is decoded as 1252 instead of failing.
  return Decode(cp ? cp : 1252, in, nullptr);
}

std::string WideToMulti(UINT codePage, std::u16string_view in) {
  const UINT cp = ResolveCodePage(codePage);
  // As above: an unresolved page is encoded as 1252, with '?' for characters it cannot show.
  return Encode(cp ? cp : 1252, in, '?', nullptr);
}

}  // namespace tu::core

extern "C" {

void PlatformSetACP(UINT codePage) {
  // Unsupported values are ignored without an error, and the previous page stays.
  if (codePage == CP_UTF8 || TableFor(codePage)) g_acp.store(codePage);
}

// Reports the calling thread's own page when one is set.
UINT WINAPI GetACP(void) { return tu::core::ResolveCodePage(CP_ACP); }

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int inLen, LPWSTR out, int outLen) {
  const UINT cp = tu::core::ResolveCodePage(codePage);
  // Only MB_ERR_INVALID_CHARS is accepted as a flag, and inLen 0 is an error rather than an empty
  // result.
  if (!cp || !in || inLen == 0 || inLen < -1 || outLen < 0 || (outLen > 0 && !out) ||
      (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1, the terminating null is converted and counted as well.
  const size_t n = inLen == -1 ? std::strlen(in) + 1 : static_cast<size_t>(inLen);
  bool bad = false;
  const std::u16string wide = Decode(cp, std::string_view(in, n), &bad);
  // Single-byte decoding never sets bad, so this flag only has an effect for UTF-8.
  if (bad && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  // outLen 0 asks only for the number of units needed.
  if (outLen == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(outLen)) {
    // The buffer still receives the first outLen units before the call fails.
    std::copy_n(wide.data(), outLen, out);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(wide.begin(), wide.end(), out);
  return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int inLen, LPSTR out, int outLen,
                               LPCSTR defaultChar, LPBOOL usedDefault) {
  const UINT cp = tu::core::ResolveCodePage(codePage);
  const bool utf8 = cp == CP_UTF8;
  // For UTF-8, any defaultChar or usedDefault pointer is refused. The only flag accepted is
  // WC_NO_BEST_FIT_CHARS, and Encode only maps exact matches.
  if (!cp || !in || inLen == 0 || inLen < -1 || outLen < 0 || (outLen > 0 && !out) ||
      (utf8 && (defaultChar || usedDefault)) || (flags & ~static_cast<DWORD>(WC_NO_BEST_FIT_CHARS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = static_cast<size_t>(inLen);
  // Counts the units up to the null and adds one, so the null is converted and counted too.
  if (inLen == -1) {
    n = 0;
    while (in[n]) ++n;
    ++n;
  }
  bool used = false;
  // For UTF-8, Encode never sets used, and usedDefault was already required to be null.
  const std::string bytes = Encode(cp, std::u16string_view(in, n), defaultChar ? *defaultChar : '?', &used);
  // Set before the buffer size is checked, so it is filled in even when the call fails for a short
  // buffer.
  if (usedDefault) *usedDefault = used ? TRUE : FALSE;
  if (outLen == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(outLen)) {
    // Never leave half a UTF-8 character at the end of what was written.
    size_t keep = static_cast<size_t>(outLen);
    // Worked: for bytes 61 E2 82 AC and outLen 3, keep starts at 3. bytes[3] (AC) and bytes[2]
    // (82) are continuations and bytes[1] (E2) is not, so only "a" is written.
    if (utf8)
      while (keep > 0 && (static_cast<unsigned char>(bytes[keep]) & 0xC0) == 0x80) --keep;
    std::memcpy(out, bytes.data(), keep);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

NTSTATUS WINAPI RtlMultiByteToUnicodeN(PWCH out, ULONG outBytes, PULONG resultBytes, PCCH in, ULONG inBytes) {
  // A null pointer is accepted only together with a zero count.
  if ((!out && outBytes) || (!in && inBytes)) return STATUS_INVALID_PARAMETER;
  // Uses the process page only; a thread's own page does not apply here.
  const UINT cp = g_acp.load();
  // An odd byte count leaves the last output byte unused.
  const size_t outChars = outBytes / sizeof(WCHAR);
  size_t written = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(in);
  if (cp == CP_UTF8) {
    // Stops when the output is full and still returns success, dropping the rest of the input;
    // resultBytes tells how much was written. Ill-formed UTF-8 becomes U+FFFD, and bad is not
    // reported.
    for (size_t i = 0; i < inBytes && written < outChars;) {
      char32_t c;
      bool bad;
      const size_t used = Utf8DecodeOne(p + i, inBytes - i, c, bad);
      char16_t units[2];
      const size_t count = Utf16EncodeOne(c, units);
      if (written + count > outChars) break;  // a pair is never split
      std::copy_n(units, count, out + written);
      written += count;
      i += used;
    }
  } else {
    const SingleByte* t = TableFor(cp);
    // One unit per byte, so the count written is the smaller of the two counts.
    written = std::min<size_t>(inBytes, outChars);
    for (size_t i = 0; i < written; ++i) out[i] = t->toWide[p[i]];
  }
  // Reported in bytes, which is two per unit.
  if (resultBytes) *resultBytes = static_cast<ULONG>(written * sizeof(WCHAR));
  return STATUS_SUCCESS;
}

NTSTATUS WINAPI RtlUnicodeToMultiByteN(PCHAR out, ULONG outBytes, PULONG resultBytes, PCWCH in, ULONG inBytes) {
  if ((!out && outBytes) || (!in && inBytes)) return STATUS_INVALID_PARAMETER;
  const UINT cp = g_acp.load();
  // An odd byte count drops the last byte.
  const size_t inChars = inBytes / sizeof(WCHAR);
  size_t written = 0;
  if (cp == CP_UTF8) {
    for (size_t i = 0; i < inChars;) {
      char32_t c;
      // A surrogate pair becomes one 4-byte character, and a lone surrogate becomes EF BF BD.
      const size_t used = Utf16DecodeOne(in + i, inChars - i, c);
      char bytes[4];
      const size_t count = Utf8EncodeOne(c, bytes);
      if (written + count > outBytes) break;  // a character is never cut
      std::memcpy(out + written, bytes, count);
      written += count;
      i += used;
    }
  } else {
    const SingleByte* t = TableFor(cp);
    // One byte per unit; input beyond the output size is dropped.
    written = std::min<size_t>(inChars, outBytes);
    for (size_t i = 0; i < written; ++i) {
      // Each unit is encoded on its own, and no table holds a surrogate, so a pair becomes two
      // '?'.
      const int b = t->Encode(in[i]);
      out[i] = b < 0 ? '?' : static_cast<char>(b);
    }
  }
  // The count of bytes written; input that did not fit is dropped while the status stays success.
  if (resultBytes) *resultBytes = static_cast<ULONG>(written);
  return STATUS_SUCCESS;
}

}  // extern "C"
