// Text and number helpers of the printer database readers and the dialogs: fixed, simple rules
// in place of the C runtime's parsing and formatting. ANSI strings unless named otherwise; none
// of them allocates.
#pragma once

#include <cstdarg>

#include "platform/platform.h"

// Leading spaces (the space character only), an optional "-", then decimal digits; the first
// other character ends the number. No digits give 0; overflow wraps around modulo 2^32.
LONG MyAtoL(LPCSTR text);

// Decimal digits of |value|, zero-padded on the left to `width` digits (capped at 30), with a
// leading "-" for a negative value. `dest` must hold 32 bytes. Returns the characters written.
int MyLtoA(LONG value, LPSTR dest, int width);

// Leading spaces, then binary digits (most significant first) up to the first other character.
DWORD BinToInt(LPCSTR text);

// Four characters at 4*index .. 4*index+3, each through ChToHex, first one most significant.
// `text` must hold at least 4*index+4 characters.
WORD GetHex(LPCSTR text, int index);

// 0-9, A-F, a-f give 0 to 15; anything else 0.
int ChToHex(CHAR ch);

// dest = prefix + decimal n without leading zeros; only the last four digits of n are kept.
// `dest` must hold lstrlenA(prefix) + 6 bytes.
void BuildKey(LPSTR dest, LPCSTR prefix, int n);

// 1 for '0'..'9' and '-', else 0.
int myisdigit(int ch);
// 1 for the space character (32) only.
int myisspace(int ch);

// Minimal formatter: %d %l %u %x %X %c %s %b %f (8.8... fixed point), any other character after
// "%" stands for itself; no flags, widths or precisions. Unbounded: the caller's destination must
// hold the result. Returns the length written (terminator not counted).
int VSPRINTF(LPSTR dest, LPCSTR format, va_list args);
int SPRINTF(LPSTR dest, LPCSTR format, ...);

// ANSI (system code page) to UTF-16 into at most `count` wide characters (count <= 0: the source
// length + 1); wide character count-1 is always 0. Returns dest.
LPWSTR CopyStr2Unicode(LPWSTR dest, LPCSTR source, int count);
// UTF-16 to ANSI into at most `count` bytes (count <= 0: the source length + 1); byte count-1 is
// always 0. Returns dest.
LPSTR CopyUnicode2Str(LPSTR dest, LPCWSTR source, int count);
// Copies at most count-1 wide characters and the terminator into a fixed field of `count`
// characters and zero-fills the rest of the field. count 0: nothing happens. Returns dest.
LPWSTR CopyStringW(LPWSTR dest, LPCWSTR source, int count);

// ASCII upper case of one character; other characters stand as they are.
inline int AsciiUpper(CHAR ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

// ASCII case-insensitive comparison, 0 equal, 1 different. n < 0: the lengths must be equal and
// the whole strings are compared; n >= 0: the first min(n, len a, len b) characters.
int mystrncmpi(LPCSTR a, LPCSTR b, int n);
int mystrcmpi_(LPCSTR a, LPCSTR b);
