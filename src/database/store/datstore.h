// The printer database: every read goes through ReadDATString / ReadDATInt with a database
// source that names either a model of the compiled database (exported by the rendering driver)
// or the printer's INI-format data file.
#pragma once

#include "database/store/dattable.h"
#include "platform/platform.h"

// A source below 65536 is a 1-based model index of the compiled database; anything else points
// to the NUL-terminated ANSI path of a database file (user-space pointers are never below 65536).
typedef ULONG_PTR DatSource;
inline bool IsModelIndex(DatSource src) { return (src >> 16) == 0; }

// The loaded rendering driver, null until the driver frame loads it; without it every lookup
// uses this module's own (empty) table and install defines.
extern HMODULE hDatModule;
// Which loading of the rendering driver is in use: counted up each time the driver frame loads or
// unloads it, so that what was built from an earlier loading is never reused.
void DatModuleChanged(void);
unsigned long long DatModuleGeneration(void);

// Value of `key` in `section`: 0 when not found. Compiled back end: the copied length including
// the terminator, plus one (1 for a presence test); file back end: the value's length (0 also for
// an empty value). `size` is taken as 16 bits; null buffer with size 0 is a presence test.
DWORD ReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, DatSource src);
// The value parsed by MyAtoL, or `def` when the key is not found.
LONG ReadDATInt(LPCSTR section, LPCSTR key, LONG def, DatSource src);

// The model index whose name is the base name of the data file, or the path itself. A source
// below 65536 is returned unchanged.
DatSource GetMemDAT(DatSource fileNameOrSource);
// The printer's data file (ANSI), in a per-thread buffer overwritten by each call; the empty
// string on any failure. `printer` points to a record whose first field is the printer handle.
LPSTR GetDATFileName(void* printer);

// The install define `id` of the rendering driver (or of this module): the empty string when not
// defined.
LPCSTR GetInstallDefine(LONG id);

// Compiled back end, model index m (1 <= m <= N-1).
DWORD memReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, DatSource m);
// File back end.
DWORD localReadDATString(LPCSTR section, LPCSTR key, LPSTR buffer, DWORD size, LPCSTR fileName);
// The compiled database of the rendering driver, or this module's own when no driver is loaded.
// A driver without the export gives an empty table (count 0) and 0.
BOOL localGetCDatStructure(const DATMODEL* const** table, LONG* count);

// This module's own exports ("_GetCDatStructure@8", "_InstallDefine@8").
TU_EXPORT BOOL WINAPI GetCDatStructure(const DATMODEL* const** table, LONG* count);
TU_EXPORT BOOL WINAPI InstallDefine(LONG id, const CHAR** value);
