// This module's strings in the user-interface language, and the job-check message formatter.
#include "entry/uistrings.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>

#include "database/readers/language.h"
#include "records/modstate.h"

namespace {

// The number directives and their wide formats (the Windows 32-bit long).
const WCHAR* const pNumFmt[4] = {u"%lX", u"%lx", u"%lu", u"%ld"};

// A %! text longer than 255 characters is cut here, and the count in *needed then holds only the
// part that was loaded.
constexpr int kLoadedStringSize = 256;  // %! texts, terminator included
// Enough for any 32-bit value in these formats: eleven characters at most, as in "-2147483648",
// plus the terminator.
constexpr int kNumberSize = 16;

// The id is first tried shifted by the thread's language offset, then as the plain English id if
// that gives nothing and the offset is nonzero. For example, offset 1000 and id 12 try 1012, then
// 12.
template <typename C, typename Load>
int LoadWithFallBack(HINSTANCE instance, UINT id, C* buffer, int size, Load load) {
  if (buffer == nullptr || size < 1) return 0;  // size 0 would ask for a pointer into the table
  buffer[0] = 0;
  if (instance == nullptr) instance = hModule;
  const LONG offset = LanguageOffset();
  int length = load(instance, static_cast<UINT>(offset) + id, buffer, size);
  if (length < 1 && offset != 0) length = load(instance, id, buffer, size);
  // A zero or negative result from the last attempt leaves an empty string, and 0 is returned.
  if (length < 1) buffer[0] = 0;
  return std::max(length, 0);
}

}  // namespace

int UILOADSTRING(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  return LoadWithFallBack(instance, id, buffer, size, LoadStringA);
}

int UILOADSTRINGW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  return LoadWithFallBack(instance, id, buffer, size, LoadStringW);
}

int DQPsprintf(HINSTANCE instance, LPWSTR buffer, int size, LPDWORD needed, LPCWSTR format, ...) {
  // No room for even the terminator counts as no buffer.
  if (size < 1) buffer = nullptr;
  // One slot is kept for the terminator. With no buffer the limit is 0, so nothing is copied and
  // only the count grows.
  const int limit = buffer != nullptr ? size - 1 : 0;
  int position = 0;
  DWORD count = 1;  // the terminator

  va_list args;
  va_start(args, format);
  for (const WCHAR* f = format; f != nullptr && *f != 0;) {
    if (needed == nullptr && position >= limit) break;  // full, and nobody asks for the count

    // Each step yields one piece: by default the single character in `one`, while text-giving
    // directives point `piece` elsewhere and set `length`.
    WCHAR one = 0;
    const WCHAR* piece = &one;
    int length = 1;
    std::array<WCHAR, kLoadedStringSize> loaded;
    std::array<WCHAR, kNumberSize> number;

    if (*f != u'%') {
      one = *f++;
    } else if (f[1] == 0) {
      one = *f++;  // a lone % at the end stands for itself
    } else {
      const WCHAR directive = f[1];
      f += 2;
      switch (directive) {
        case u'!':
          length = UILOADSTRINGW(instance, static_cast<UINT>(va_arg(args, int)), loaded.data(), kLoadedStringSize);
          piece = loaded.data();
          break;
        case u'd':
        case u'u':
        case u'x':
        case u'X': {
          const WCHAR* numFormat = directive == u'X' ? pNumFmt[0]
                                   : directive == u'x' ? pNumFmt[1]
                                   : directive == u'u' ? pNumFmt[2]
                                                       : pNumFmt[3];
          // The argument is always read as an int; %u and %x show its bits as unsigned.
          length = wsprintfW(number.data(), numFormat, va_arg(args, int));
          piece = number.data();
          break;
        }
        case u'c':
          one = static_cast<WCHAR>(va_arg(args, int) & 0xFFFF);
          break;
        case u's': {
          const WCHAR* text = va_arg(args, const WCHAR*);
          if (text == nullptr) {
            one = u' ';
          } else {
            piece = text;
            length = lstrlenW(text);
          }
          break;
        }
        default:
          one = directive;
          break;
      }
    }

    // Counted in full even when the text is cut. For example, ten characters into size 5 write 4
    // and set *needed to 11.
    count += static_cast<DWORD>(length);
    if (buffer != nullptr && position < limit) {
      // Only what fits is copied, and later pieces are still walked for the count.
      const int written = std::min(length, limit - position);
      std::memcpy(buffer + position, piece, static_cast<size_t>(written) * sizeof(WCHAR));
      position += written;
    }
  }
  va_end(args);

  if (buffer != nullptr) {
    buffer[position] = 0;
    buffer[size - 1] = 0;
  }
  if (needed != nullptr) *needed = count;
  return position;
}
