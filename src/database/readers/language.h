// The user-interface language: a number kept in the language file QXLANG.DAT beside the printer's
// database file (four bytes, little-endian: 16-bit 1, then the 16-bit language number), the table
// of the languages derived from the system's user language, and the resource offset they select.
#pragma once

#include "platform/platform.h"
#include "records/langoffset.h"
#include "records/thdevmode.h"

#define LANG_FILE_NAME "QXLANG.DAT"
#define LANG_FILE_SIZE 4
#define LANG_FILE_MARK 1
#define LANG_TABLE_ROWS 18
#define LANG_NUMBER_MAX 21    // the last language number that can have a resource set
#define LANG_OFFSET_STEP 1000
#define LANG_PATH_MIN 100     // datLangFile wants a destination of at least this many bytes
#define LANG_PATH_WIDE 300    // the path is mapped through a UTF-16 copy of this many characters
#define LANG_DM_MINOR_MIN 7   // device modes of format minor version 7 on carry a language

// A row of the language table: the row number (1-based) is the language number.
typedef struct _LangAbr {
  WORD langId;
  CHAR abbr[4];  // NUL-padded
} LangAbr;
static_assert(sizeof(LangAbr) == 6);

extern const LangAbr NumToAbr[LANG_TABLE_ROWS];

// The language number of the user's default language (an exact match of the language id, or the
// same primary language in a row of sublanguage 1), 0 when it is not in the table. Slovak and
// Lithuanian, whose sets lie past the table's rows, give 20 and 21 only for a language the host
// chose for the thread (PlatformSetThreadLangID), never for the system's.
//
// A thread the host set a language for (PlatformSetThreadLangID) shows that language whatever the
// language file or a device mode say: datReadLanguage and datUseLanguage return its number and
// setParamLanguage changes nothing there, leaving iDrvLanguageOffset to the other threads.
LONG GetCurrentLanguage(void);

// The language file's path: the folder of the printer's data file (GetDATFileName of `printer`,
// a record whose first field is the printer handle), cut to fit size - 10 characters, then
// "QXLANG.DAT"; without a folder the bare file name. 0 (and an empty destination) when size is
// below 100.
BOOL datLangFile(void* printer, LPSTR dest, LONG size);

// The language number in use: the language file's number (1 to 21), else that of the user's
// language, else 1. Sets iDrvLanguageOffset. With a null `printer` a record holding `hPrinter` is used.
LONG datReadLanguage(void* printer, HANDLE hPrinter);

// The steps of datReadLanguage for a known data file (a Windows path): the number the language
// file beside it holds (0 when it holds none of 1 to 21, or cannot be read), then the language in
// use for that number, with iDrvLanguageOffset set.
LONG datLanguageFileNumber(LPCSTR dataFile);
LONG datUseLanguage(LONG fileNumber);

// Writes the language file whole beside the old one and renames it over: 1 on success; 0 when no
// path can be made or the file cannot be written (the old file stays, the last error says why).
// The offset is left alone.
LONG datWriteLanguage(void* printer, HANDLE hPrinter, LONG language);

// Sets iDrvLanguageOffset from a device mode whose format carries a language (minor version 7 or
// more) holding a number of at least 1, and returns that offset; otherwise leaves the offset and
// returns the format's major version (0 for an invalid device mode).
LONG setParamLanguage(const THDEVMODE* dm);

// The offset this thread's resources are looked up with: that of the language the host set for the
// thread (PlatformSetThreadLangID: a browser page shows the sheet in its own language), else
// iDrvLanguageOffset.
LONG LanguageOffset(void);
