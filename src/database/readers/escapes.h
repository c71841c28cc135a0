// The printer's command strings (escape sequences) of the resolution block, the "|" lists of
// alternatives held by the free strings String1 to String10, and the packed position formatter.
// Texts are stored and returned byte for byte: no notation inside them is expanded here.
#pragma once

#include "database/readers/params.h"
#include "platform/platform.h"
#include "records/prndata.h"
#include "records/thdevmode.h"

#define ESC_TEXT_SIZE 1000   // an escape text is read into a buffer of this many bytes
#define ESC_STRING_COUNT (E_String10 - E_String1 + 1)  // the free strings String1 to String10
#define TCP_TEXT_SIZE 64     // result buffer of TCPDataToStr

// The text of escape `id` (1 to 46) in the pool of the record's resolution block; the empty string
// for a null record, no pool, another id or an empty escape.
LPCSTR GetEscape(const PrnData* prn, LONG id);

// Number of parts of `text` separated by "|" (1 for an empty text). With a destination of `size`
// bytes, copies part k (1-based) into it, cut to size - 1 characters, or the empty string when
// there is no such part.
LONG FindSubStr(LPCSTR text, LPSTR dest, LONG k, LONG size);

// Part k of the escape String<n> (n from 1 to 10); empty for another n. The result is a buffer of
// the calling thread, overwritten by its next call.
LPCSTR EscStr(const PrnData* prn, LONG n, LONG k);

// Formats a packed position (bits 30-31 a, bits 15-29 x, bits 0-14 y). command non-zero:
// ESC "2S" a' "V" xxxx "Y" yyyy with a mapped 0->0, 1->1, 2->0, 3->2; command 0: ": " xxxx ", " yyyy
// with x and y converted from dots to tenths of a millimetre at the device mode's resolution.
// 0 gives the empty string. The result is a buffer of the calling thread.
LPCSTR TCPDataToStr(const THDEVMODE* dm, DWORD value, BOOL command);
