// Layout of the compiled printer database, shared by the module's lookup, the database compiler
// (datc) and the rendering driver that exports the table.
//
// A compiled database is an array of N pointers to model records; the last record is the shared
// record, searched before the model for every read and never selected by name. Sections of a
// record are sorted by name, the keys of each section by key name, both with `_strcmp` (bytes as
// signed 8-bit characters, case-sensitive). The key table holds one record more than there are
// keys: the pool offset just past the last value, so every value's length is known from the
// offsets and a value may hold any bytes (binary width tables under keys ending in "_bin").
#pragma once

#include "platform/wintypes.h"

extern "C" {

typedef struct _DATSECTION {
  DWORD nameOffset;  // pool offset of the NUL-terminated section name
  DWORD firstKey;    // index of the section's first key record
  DWORD endKey;      // one past its last key record
} DATSECTION;
static_assert(sizeof(DATSECTION) == 12, "section record is 12 bytes");

typedef struct _DATMODEL {
  const CHAR* name;             // model name: base name of the data file that selects it
  const BYTE* pool;             // string pool; every offset is from here
  const DATSECTION* sections;   // sorted sections
  LONG sectionCount;
  const DWORD* keys;            // pool offset of "key\0value\0" for every key, plus the end record
} DATMODEL;

typedef struct _INSTALLDEFINE {
  LONG id;
  const CHAR* value;  // null ends the table
} INSTALLDEFINE;

// The two exports of a database source ("_GetCDatStructure@8", "_InstallDefine@8").
typedef BOOL(WINAPI* PFN_GETCDATSTRUCTURE)(const DATMODEL* const** table, LONG* count);
typedef BOOL(WINAPI* PFN_INSTALLDEFINE)(LONG id, const CHAR** value);

}  // extern "C"
