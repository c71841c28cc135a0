// Escape sequences: the pool of the resolution block and the lists of alternatives.
#include "database/readers/escapes.h"

#include <cstring>

#include "database/readers/params.h"
#include "database/store/text.h"

namespace {

// Returned for every miss, so callers always get a readable empty string rather than null.
const CHAR kEmpty[1] = {0};

// Appends `digits` zero-padded to four digits at `out`; returns the new end.
LPSTR AppendNumber(LPSTR out, LONG value) {
  CHAR digits[32];
  const int n = MyLtoA(value, digits, 4);
  // No terminator is copied; TCPDataToStr ends the buffer itself after its last part.
  std::memcpy(out, digits, static_cast<size_t>(n));
  return out + n;
}

}  // namespace

LPCSTR GetEscape(const PrnData* prn, LONG id) {
  if (prn == nullptr || prn->resolution.escPool == nullptr || id < ESC_FIRST || id > ESC_LAST) return kEmpty;
  const WORD offset = prn->resolution.escOffsets[id];
  // An offset of 0 marks an absent escape, so no stored escape starts at the pool's first byte.
  if (offset == 0) return kEmpty;
  return prn->resolution.escPool + offset;
}

LONG FindSubStr(LPCSTR text, LPSTR dest, LONG k, LONG size) {
  if (dest != nullptr && size > 0) dest[0] = 0;
  if (text == nullptr) return 1;
  LONG parts = 1;
  LPCSTR start = text;
  // Each "|" or the end closes a part. For "a|b|c" with k = 2, "b" is copied and 3 is returned.
  for (LPCSTR p = text;; ++p) {
    if (*p == '|' || *p == 0) {
      if (parts == k && dest != nullptr && size > 0) {
        const size_t len = static_cast<size_t>(p - start);
        const size_t n = len < static_cast<size_t>(size - 1) ? len : static_cast<size_t>(size - 1);
        std::memcpy(dest, start, n);
        dest[n] = 0;
      }
      if (*p == 0) break;
      ++parts;
      start = p + 1;
    }
  }
  return parts;
}

LPCSTR EscStr(const PrnData* prn, LONG n, LONG k) {
  // One buffer per thread: the spooler calls in from several threads at once.
  thread_local CHAR buffer[ESC_TEXT_SIZE];
  buffer[0] = 0;
  if (n < 1 || n > ESC_STRING_COUNT) return buffer;
  // E_String1 - 1 + n maps n = 1 to String1 and n = 10 to String10.
  FindSubStr(GetEscape(prn, E_String1 - 1 + n), buffer, k, ESC_TEXT_SIZE);
  return buffer;
}

LPCSTR TCPDataToStr(const THDEVMODE* dm, DWORD value, BOOL command) {
  thread_local CHAR buffer[TCP_TEXT_SIZE];
  buffer[0] = 0;
  if (value == 0) return buffer;
  // For example, value (3 << 30) | (100 << 15) | 50 gives a = 3, x = 100 and y = 50, and with
  // command set the result is ESC "2S2V0100Y0050".
  const DWORD a = value >> 30;
  DWORD x = (value >> 15) & 0x7FFF;
  DWORD y = value & 0x7FFF;
  LPSTR out = buffer;
  if (command) {
    static const CHAR kMode[4] = {'0', '1', '0', '2'};
    *out++ = 27;
    *out++ = '2';
    *out++ = 'S';
    *out++ = kMode[a];
    *out++ = 'V';
    out = AppendNumber(out, static_cast<LONG>(x));
    *out++ = 'Y';
    out = AppendNumber(out, static_cast<LONG>(y));
  } else {
    // Only the text form is converted; the command form sends the dot values unchanged.
    x = DUConvert(dm, x, DU_DOTS_TO_TENTHS);
    y = DUConvert(dm, y, DU_DOTS_TO_TENTHS);
    *out++ = ':';
    *out++ = ' ';
    out = AppendNumber(out, static_cast<LONG>(x));
    *out++ = ',';
    *out++ = ' ';
    out = AppendNumber(out, static_cast<LONG>(y));
  }
  *out = 0;
  return buffer;
}
