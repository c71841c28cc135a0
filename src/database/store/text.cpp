// Text and number helpers.
#include "database/store/text.h"

namespace {

// Decimal digits of an unsigned value, zero-padded on the left to `minDigits` (at most 30);
// returns the number written. No terminator.
int PutDigits(LPSTR dest, DWORD value, int minDigits) {
  char digits[32];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  while (n < minDigits && n < 30) digits[n++] = '0';
  int len = 0;
  while (n > 0) dest[len++] = digits[--n];
  return len;
}

}  // namespace

LONG MyAtoL(LPCSTR text) {
  while (*text == ' ') ++text;
  bool negative = false;
  if (*text == '-') {
    negative = true;
    ++text;
  }
  // Accumulated unsigned: the value wraps around modulo 2^32 without undefined behaviour.
  DWORD value = 0;
  while (*text >= '0' && *text <= '9') {
    value = value * 10u + static_cast<DWORD>(*text - '0');
    ++text;
  }
  if (negative) value = 0u - value;
  return static_cast<LONG>(value);
}

int MyLtoA(LONG value, LPSTR dest, int width) {
  if (width > 30) width = 30;
  // The magnitude in unsigned arithmetic, so that the most negative value has one too.
  DWORD magnitude = static_cast<DWORD>(value);
  if (value < 0) magnitude = 0u - magnitude;
  int len = 0;
  if (value < 0) dest[len++] = '-';
  len += PutDigits(dest + len, magnitude, width);
  dest[len] = '\0';
  return len;
}

DWORD BinToInt(LPCSTR text) {
  while (*text == ' ') ++text;
  DWORD value = 0;
  while (*text == '0' || *text == '1') {
    value = (value << 1) | static_cast<DWORD>(*text - '0');
    ++text;
  }
  return value;
}

int ChToHex(CHAR ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

WORD GetHex(LPCSTR text, int index) {
  LPCSTR p = text + 4 * index;
  unsigned value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 4) | static_cast<unsigned>(ChToHex(p[i]));
  return static_cast<WORD>(value);
}

void BuildKey(LPSTR dest, LPCSTR prefix, int n) {
  while (*prefix) *dest++ = *prefix++;
  // Only the last four digits are kept; a negative number counts by its magnitude.
  DWORD number = static_cast<DWORD>(n < 0 ? -(n % 10000) : n % 10000);
  dest += PutDigits(dest, number, 0);
  *dest = '\0';
}

int myisdigit(int ch) { return (ch >= '0' && ch <= '9') || ch == '-' ? 1 : 0; }

int myisspace(int ch) { return ch == ' ' ? 1 : 0; }

namespace {

int PutUnsigned(LPSTR dest, DWORD value) { return PutDigits(dest, value, 0); }

int PutSigned(LPSTR dest, LONG value) {
  if (value >= 0) return PutUnsigned(dest, static_cast<DWORD>(value));
  dest[0] = '-';
  return 1 + PutUnsigned(dest + 1, 0u - static_cast<DWORD>(value));
}

// Upper-case hexadecimal without leading zeros, at least two digits.
int PutHex(LPSTR dest, DWORD value) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 0xFu];
    value >>= 4;
  } while (value != 0);
  if (n < 2) digits[n++] = '0';
  int len = 0;
  while (n > 0) dest[len++] = digits[--n];
  return len;
}

// Fixed point with 8 fraction bits: integer part, then up to three decimals.
int PutFixed(LPSTR dest, LONG value) {
  int len = 0;
  DWORD magnitude = static_cast<DWORD>(value);
  if (value < 0) {
    dest[len++] = '-';
    magnitude = 0u - magnitude;
  }
  len += PutUnsigned(dest + len, magnitude >> 8);
  DWORD fraction = magnitude & 0xFFu;
  if (fraction != 0) {
    DWORD d = ((fraction * 100000u) / 256u + 50u) / 100u;  // 0 to 996
    dest[len++] = '.';
    DWORD place = 100;
    while (place != 0 && d != 0) {
      dest[len++] = static_cast<char>('0' + d / place);
      d %= place;
      place /= 10;
    }
  }
  return len;
}

}  // namespace

int VSPRINTF(LPSTR dest, LPCSTR format, va_list args) {
  int len = 0;
  for (LPCSTR f = format; *f; ++f) {
    if (*f != '%') {
      dest[len++] = *f;
      continue;
    }
    ++f;
    switch (*f) {
      case '\0':
        --f;  // a percent sign at the very end produces nothing
        break;
      case 'd':
      case 'l':
        len += PutSigned(dest + len, va_arg(args, LONG));
        break;
      case 'u':
        len += PutUnsigned(dest + len, va_arg(args, DWORD));
        break;
      case 'x':
      case 'X':
        len += PutHex(dest + len, va_arg(args, DWORD));
        break;
      case 'c':
        dest[len++] = static_cast<char>(va_arg(args, int) & 0xFF);
        break;
      case 's': {
        LPCSTR s = va_arg(args, LPCSTR);
        if (s != nullptr) {
          while (*s) dest[len++] = *s++;
        }
        break;
      }
      case 'b':
        for (LPCSTR s = va_arg(args, int) != 0 ? "true" : "false"; *s; ++s) dest[len++] = *s;
        break;
      case 'f':
        len += PutFixed(dest + len, va_arg(args, LONG));
        break;
      default:
        dest[len++] = *f;
        break;
    }
  }
  dest[len] = '\0';
  return len;
}

int SPRINTF(LPSTR dest, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int len = VSPRINTF(dest, format, args);
  va_end(args);
  return len;
}

LPWSTR CopyStr2Unicode(LPWSTR dest, LPCSTR source, int count) {
  int n = count > 0 ? count : lstrlenA(source) + 1;
  ULONG written = 0;
  RtlMultiByteToUnicodeN(dest, static_cast<ULONG>(n) * sizeof(WCHAR), &written, source,
                         static_cast<ULONG>(lstrlenA(source) + 1));
  dest[n - 1] = 0;
  return dest;
}

LPSTR CopyUnicode2Str(LPSTR dest, LPCWSTR source, int count) {
  int n = count > 0 ? count : lstrlenW(source) + 1;
  ULONG written = 0;
  RtlUnicodeToMultiByteN(dest, static_cast<ULONG>(n), &written, source,
                         static_cast<ULONG>(lstrlenW(source) + 1) * sizeof(WCHAR));
  dest[n - 1] = '\0';
  return dest;
}

LPWSTR CopyStringW(LPWSTR dest, LPCWSTR source, int count) {
  if (count <= 0) return dest;
  int i = 0;
  for (; i < count - 1 && source[i] != 0; ++i) dest[i] = source[i];
  for (; i < count; ++i) dest[i] = 0;
  return dest;
}

// One pass over both strings: with n < 0 they must end together (equal lengths) and agree
// throughout; otherwise the first min(n, length a, length b) characters must agree.
int mystrncmpi(LPCSTR a, LPCSTR b, int n) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (n < 0) {
    for (;; ++a, ++b) {
      if (*a == '\0' || *b == '\0') return *a == *b ? 0 : 1;
      if (AsciiUpper(*a) != AsciiUpper(*b)) return 1;
    }
  }
  for (int i = 0; i < n && a[i] != '\0' && b[i] != '\0'; ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return 1;
  }
  return 0;
}

int mystrcmpi_(LPCSTR a, LPCSTR b) { return mystrncmpi(a, b, -1); }
