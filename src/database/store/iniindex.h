// The hash index of an INI buffer's section headers and keys, kept in the buffer's heap. The
// reader asks it first; where it cannot answer (no heap, no memory, a key that holds "=" or ends
// in a space) the reader searches line by line, with the same result.
#pragma once

#include "database/store/ini.h"

// Drops the buffer's index. Safe without one.
void FreeIniIndex(IniBuffer* buffer);
// Forgets the line the last indexed search found: searches start afresh.
void ForgetIndexedFind(IniBuffer* buffer);
// The section whose header line is `header` ("[name]", `length` characters), compared without
// case: 1 found (sectionLine set), 0 not there, -1 when the index cannot answer.
int FindIndexedSection(IniBuffer* buffer, LPCSTR header, SIZE_T length);
// `key` in the current section (sectionLine): 1 found (entryLine set), 0 not there (entryLine
// where the line-by-line search would stop), -1 when the index cannot answer.
int FindIndexedEntry(IniBuffer* buffer, LPCSTR key);
// The first "=" of the entry line when the index found it, so that the value is read without
// looking for the "=" again; else null.
LPCSTR IndexedEntryEquals(const IniBuffer* buffer);
