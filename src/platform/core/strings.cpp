// lstr* string functions and wsprintfA/W with Windows semantics.
// Comparisons are ordinal (by code unit). The case-insensitive ones fold ASCII letters only;
// letters of the ANSI code page beyond ASCII compare as they stand.
#include <cstdarg>
#include <cstring>
#include <string>

#include "fold.h"
#include "core_internal.h"

namespace {

// Counts code units up to the terminator and gives 0 for a null pointer; narrow strings go through
// strlen, while char16_t strings are scanned by hand.
template <typename C>
int Length(const C* s) {
  if (!s) return 0;
  if constexpr (sizeof(C) == 1) {
    return static_cast<int>(std::strlen(s));
  } else {
    int n = 0;
    while (s[n]) ++n;
    return n;
  }
}

template <typename C>
C* Copy(C* dst, const C* src) {
  // Copies the terminator too, then returns the start of `dst`; a null on either side copies
  // nothing and yields nullptr.
  if (!dst || !src) return nullptr;
  C* d = dst;
  while ((*d++ = *src++)) {
  }
  return dst;
}

template <typename C>
C* CopyN(C* dst, const C* src, int max) {
  if (!dst || !src) return nullptr;
  // `max` counts the terminator, so at most max - 1 units are copied and a terminator is always
  // written; for example, max 4 with "hello" leaves "hel". A `max` of 0 or less leaves `dst`
  // untouched.
  if (max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

template <typename C>
C* Cat(C* dst, const C* src) {
  if (!dst || !src) return nullptr;
  // Appends by copying `src` over the terminator of `dst`; the caller's buffer must hold both
  // strings.
  Copy(dst + Length(dst), src);
  return dst;
}

template <typename C>
unsigned Unit(C c) {
  // Widens through unsigned char so bytes above 0x7F order after ASCII: 0xE9 becomes 233, not -23.
  if constexpr (sizeof(C) == 1)
    return static_cast<unsigned char>(c);
  else
    return static_cast<unsigned>(c);
}

template <typename C>
int Compare(const C* a, const C* b, bool ignoreCase) {
  // Gives -1 when only `a` is null, 1 when only `b` is null, and 0 when both are null.
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);  // a null string sorts first
  if constexpr (sizeof(C) == 1) {
    if (!ignoreCase) {  // strcmp orders by unsigned char, as Unit does
      const int c = std::strcmp(a, b);
      // Results are clamped to -1, 0 or 1, matching the wide loop.
      return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    // without regard to case, ANSI text compares as its wide text, so that both forms and the
    // sorted lists of the window manager agree
    const std::u16string wa = tu::core::AcpToWide(a), wb = tu::core::AcpToWide(b);
    // Recurses into the char16_t branch with case folding on.
    return Compare(wa.c_str(), wb.c_str(), true);
  } else {
    // Each unit passes through FoldCase when case is ignored. The loop stops at the first
    // difference, or at a terminator both strings reach together, which gives 0.
    for (;; ++a, ++b) {
      unsigned x = Unit(*a), y = Unit(*b);
      if (ignoreCase) {
        x = tu::core::FoldCase(static_cast<char16_t>(x));
        y = tu::core::FoldCase(static_cast<char16_t>(y));
      }
      if (x != y) return x < y ? -1 : 1;
      if (!x) return 0;
    }
  }
}

// ---- wsprintf ----
constexpr size_t kPrintfMax = 1024;  // characters, the terminator included

template <typename C>
class Sink {
 public:
  explicit Sink(C* out) : out_(out) {}
  void Put(C c) {
    // Writes at most kPrintfMax - 1 = 1023 units and silently drops the rest, so Finish always has
    // room for the terminator.
    if (n_ < kPrintfMax - 1) out_[n_++] = c;
  }
  void Repeat(C c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  int Finish() {
    // Returns the number of units written, not counting the terminator.
    out_[n_] = 0;
    return static_cast<int>(n_);
  }

 private:
  C* out_;
  size_t n_ = 0;
};

struct Spec {
  bool left = false, zero = false, alt = false;
  int width = 0;
  // -1 means no precision was given; a bare "." sets it to 0.
  int precision = -1;
};

template <typename C, typename Text>
void PutField(Sink<C>& sink, const Spec& spec, const Text& text) {
  size_t len = text.size();
  // Pads up to the width: with width 5 and "42", 3 pad characters come first, or last when `left`
  // is set. A zero flag pads with '0' even for strings, so "%05s" of "ab" gives "000ab".
  const int pad = spec.width > static_cast<int>(len) ? spec.width - static_cast<int>(len) : 0;
  if (!spec.left) sink.Repeat(spec.zero ? C('0') : C(' '), pad);
  for (size_t i = 0; i < len; ++i) sink.Put(static_cast<C>(text[i]));
  if (spec.left) sink.Repeat(C(' '), pad);
}

template <typename C>
void PutNumber(Sink<C>& sink, Spec spec, bool negative, unsigned long long value, unsigned base, bool upper) {
  std::string digits;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // Builds the digits most significant first; the do-loop makes a value of 0 give "0".
  do {
    digits.insert(digits.begin(), set[value % base]);
    value /= base;
  } while (value);
  if (spec.precision >= 0) {
    // An explicit precision sets a minimum digit count and turns off zero padding, and "%.0d" of 0
    // prints nothing; "%.3x" of 10 gives "00a".
    if (spec.precision == 0 && digits == "0") digits.clear();
    while (digits.size() < static_cast<size_t>(spec.precision)) digits.insert(digits.begin(), '0');
    spec.zero = false;
  }
  std::string prefix = negative ? "-" : "";
  if (spec.alt && base == 16 && !digits.empty()) prefix = upper ? "0X" : "0x";
  if (spec.zero && !spec.left) {
    // zeros go between the sign (or 0x) and the digits
    while (prefix.size() + digits.size() < static_cast<size_t>(spec.width)) digits.insert(digits.begin(), '0');
  }
  PutField(sink, spec, prefix + digits);
}

template <typename C>
int Format(C* out, const C* fmt, va_list ap) {
  Sink<C> sink(out);
  if (!fmt) return sink.Finish();
  while (*fmt) {
    if (*fmt != C('%')) {
      sink.Put(*fmt++);
      continue;
    }
    const C* start = fmt++;
    Spec spec;
    for (;; ++fmt) {
      if (*fmt == C('-')) spec.left = true;
      else if (*fmt == C('0')) spec.zero = true;
      else if (*fmt == C('#')) spec.alt = true;
      else break;
    }
    while (*fmt >= C('0') && *fmt <= C('9')) spec.width = spec.width * 10 + (*fmt++ - C('0'));
    if (*fmt == C('.')) {
      ++fmt;
      spec.precision = 0;
      while (*fmt >= C('0') && *fmt <= C('9')) spec.precision = spec.precision * 10 + (*fmt++ - C('0'));
    }
    // Sizes: 'l' is the Windows 32-bit long; "I64" a 64-bit value; 'h' / 'l' also pick the narrow /
    // wide form of %c and %s.
    enum { kDefault, kShort, kLong, kWide64 } size = kDefault;
    if (*fmt == C('l')) size = kLong, ++fmt;
    else if (*fmt == C('h')) size = kShort, ++fmt;
    else if (fmt[0] == C('I') && fmt[1] == C('6') && fmt[2] == C('4')) size = kWide64, fmt += 3;
    const C type = *fmt;
    // A format ending inside a conversion, such as "abc%5", stops output there.
    if (!type) break;
    ++fmt;
    constexpr bool kWideFormat = sizeof(C) == 2;
    // %c / %s take the format's own width, %C / %S the other one; 'l' forces wide, 'h' narrow
    auto WideArgument = [size](bool lowerCase) {
      if (size == kLong) return true;
      if (size == kShort) return false;
      // Without a size, %c or %s in wsprintfW reads a wide argument and in wsprintfA a narrow one;
      // the uppercase forms read the opposite width.
      return lowerCase == kWideFormat;
    };
    switch (type) {
      case C('%'):
        sink.Put(C('%'));
        break;
      case C('d'):
      case C('i'): {
        // 'l' and 'h' still read an int, since the Windows long is 32 bits and shorter arguments
        // are promoted to int.
        const long long v = size == kWide64 ? va_arg(ap, long long) : va_arg(ap, int);
        const bool neg = v < 0;
        // Takes the magnitude in unsigned arithmetic so the most negative value needs no negation
        // of a signed number: -5 becomes 5 with `neg` set.
        PutNumber(sink, spec, neg, neg ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v),
                  10, false);
        break;
      }
      case C('u'):
      case C('x'):
      case C('X'): {
        const unsigned long long v =
            size == kWide64 ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned int);
        PutNumber(sink, spec, false, v, type == C('u') ? 10 : 16, type == C('X'));
        break;
      }
      case C('p'): {
        spec.zero = true;
        // Zero-pads to two hex digits per pointer byte, so 8-byte pointers print as 16 uppercase
        // digits.
        spec.width = static_cast<int>(2 * sizeof(void*));
        PutNumber(sink, spec, false, reinterpret_cast<uintptr_t>(va_arg(ap, void*)), 16, true);
        break;
      }
      case C('c'):
      case C('C'): {
        // %c is the format's own width; %C or an 'l'/'h' size picks the other one
        const bool wideArg = WideArgument(type == C('c'));
        // Character arguments arrive promoted to int, whichever width they have.
        const int v = va_arg(ap, int);
        std::basic_string<C> one;
        if (wideArg == kWideFormat) {
          one.push_back(static_cast<C>(v));
        } else if constexpr (kWideFormat) {
          const char c = static_cast<char>(v);
          one = tu::core::AcpToWide(std::string_view(&c, 1));
        } else {
          const char16_t w = static_cast<char16_t>(v);
          one = tu::core::WideToAcp(std::u16string_view(&w, 1));
        }
        PutField(sink, spec, one);
        break;
      }
      case C('s'):
      case C('S'): {
        const bool wideArg = WideArgument(type == C('s'));
        std::basic_string<C> text;
        if (wideArg) {
          const char16_t* s = va_arg(ap, const char16_t*);
          // A null string prints "(null)". The precision cuts the text in units of the argument's
          // width, before any code page conversion.
          std::u16string w = s ? std::u16string(s) : u"(null)";
          if (spec.precision >= 0 && w.size() > static_cast<size_t>(spec.precision)) w.resize(spec.precision);
          if constexpr (kWideFormat) text = w;
          else text = tu::core::WideToAcp(w);
        } else {
          const char* s = va_arg(ap, const char*);
          std::string n = s ? std::string(s) : "(null)";
          if (spec.precision >= 0 && n.size() > static_cast<size_t>(spec.precision)) n.resize(spec.precision);
          if constexpr (kWideFormat) text = tu::core::AcpToWide(n);
          else text = n;
        }
        PutField(sink, spec, text);
        break;
      }
      default:
        // an unknown conversion is copied as it stands
        for (const C* p = start; p < fmt; ++p) sink.Put(*p);
        break;
    }
  }
  return sink.Finish();
}

}  // namespace

namespace tu::core {
bool EqualsNoCase(std::string_view a, std::string_view b) {
  // Strings of different lengths differ at once; otherwise each byte is compared after FoldAscii.
  // The profile code uses this for section and key names.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace tu::core

extern "C" {

int WINAPI lstrlenA(LPCSTR s) { return Length(s); }
int WINAPI lstrlenW(LPCWSTR s) { return Length(s); }
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) { return Copy(dst, src); }
LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) { return Copy(dst, src); }
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) { return CopyN(dst, src, max); }
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) { return CopyN(dst, src, max); }
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) { return Cat(dst, src); }
LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) { return Cat(dst, src); }
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) { return Compare(a, b, false); }
int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, false); }
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) { return Compare(a, b, true); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return Compare(a, b, true); }

// The output buffer has no size argument: Format writes up to 1024 units including the terminator,
// so `out` must hold that many. A null `fmt` writes an empty string and returns 0.
int WINAPIV wsprintfA(LPSTR out, LPCSTR fmt, ...) {
  if (!out) return 0;
  va_list ap;
  va_start(ap, fmt);
  const int n = Format(out, fmt, ap);
  va_end(ap);
  return n;
}

// Wide form of the same behavior; the 1024 limit counts char16_t units.
int WINAPIV wsprintfW(LPWSTR out, LPCWSTR fmt, ...) {
  if (!out) return 0;
  va_list ap;
  va_start(ap, fmt);
  const int n = Format(out, fmt, ap);
  va_end(ap);
  return n;
}

}  // extern "C"
