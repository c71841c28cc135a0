// Papers (label stocks) and the forms table, the comma-separated value tokeniser shared by the
// database readers, and the names of the companion files kept beside a printer's data file.
//
// The papers file is the data file's name with the extension "PPR" (written once the user edits
// the stocks), falling back to "PP0" (the stocks the printer comes with). Papers are numbered as
// paper sizes: 256 is the user-defined paper, 256 + i the printer's paper i (1-based).
#pragma once

#include "database/store/datstore.h"
#include "platform/platform.h"
#include "records/prndata.h"

#define PAPERS_EXTENSION "PPR"
#define PAPERS_DEFAULT_EXTENSION "PP0"
#define PAPERS_EMPTY_SECTION "NULL"  // [NULL] ID: the user's papers file holds no papers, by choice
#define PAPER_USER_DEFINED_NAME u"User defined"
#define PAPER_USER_NAME_CHARS 32  // the user-defined paper's name holds at most 32 characters

// Series of keys or sections ("PAPER" + n, "Barcode" + i, ...) can be named up to this count:
// BuildKey keeps only the last four digits of the number.
#define SERIES_MAX 10000

// ---------------------------------------------------------------------------------------------
// Companion files

// The data file's name with the extension after the last "." of its base name replaced by
// `extension`; a name without one is used unchanged. 1 on success; 0 (and `out` empty) when the
// name does not fit `size` bytes: a name is never cut into another path.
BOOL MakeCompanionName(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension);

// The companion file `extension` of the data file when it answers the presence test of key
// `key1` in `section1`, of `key2` in `section2` or (when given) of `key3` in `section3`, else the
// one with `fallback`. 0 (and `out` empty) when a name does not fit.
BOOL ChooseCompanionFile(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension, LPCSTR fallback,
                         LPCSTR section1, LPCSTR key1, LPCSTR section2, LPCSTR key2, LPCSTR section3 = nullptr,
                         LPCSTR key3 = nullptr);

// A string value into `size` bytes, cut as each back end cuts it: at most size - 1 characters
// from the compiled database, size - 2 from a file. `dest` is empty when the key is missing.
// Returns what ReadDATString returned for the whole value (read through a 600-byte buffer).
DWORD ReadDATText(LPCSTR section, LPCSTR key, LPSTR dest, LONG size, DatSource src);
// The same, cut to at most size - 1 characters on both back ends.
DWORD ReadDATTextFull(LPCSTR section, LPCSTR key, LPSTR dest, LONG size, DatSource src);

// ---------------------------------------------------------------------------------------------
// Tokeniser

// Reads the field of `buffer` that starts at *position and leaves *position after the comma that
// ends it (at the terminator after the last field). A "," outside quotes ends the field; a double
// quote outside quotes drops what was gathered and opens a quoted field, in which a comma is an
// ordinary character, backslash + double quote gives a double quote, any other backslash is kept
// with its character, and the closing quote ends the field (what follows it up to the next comma
// is skipped). Spaces are kept. `token` receives at most tokenSize - 1 characters of the field
// and always a terminator (tokenSize >= 1); the rest of a longer field is skipped. Returns token.
LPSTR GetNextBufferString(LPCSTR buffer, LPSTR token, LONG* position, LONG tokenSize);
// The next field parsed by MyAtoL as a 32-bit value (an empty or missing field gives 0).
LONG GetNextBufferLong(LPCSTR buffer, LONG* position);
// The same value; callers keep its low 16 bits.
LONG GetNextBufferShort(LPCSTR buffer, LONG* position);

// The fields of one text in turn, each read as GetNextBufferString / GetNextBufferLong read it from
// the position the one before left: a reader of many fields keeps its place in the text instead
// of finding it again from the start for each field.
class FieldReader {
 public:
  explicit FieldReader(LPCSTR text) : at_(text) {}
  LPSTR String(LPSTR token, LONG tokenSize);
  LONG Long();

 private:
  LPCSTR at_;  // null for a null text
};

// ---------------------------------------------------------------------------------------------
// The forms table

// All fields zero, paperLocks FORM_LOCK_DARKNESS | FORM_LOCK_SPEED, paperProps
// FORM_PROP_DARKNESS | FORM_PROP_SPEED.
void FormConstInit(FormTable* table);
// Allocates kindCount kind records and paperCount paper records (zero-filled; no block for a
// count of 0) into a table that holds no blocks. 0 when a count is negative or a block cannot be
// had; the table is then left without blocks.
BOOL FormAlloc(FormTable* table);
// Copies the source's kind and paper records into the destination's blocks, as many as both
// tables count.
void FormCopyPapers(const FormTable* source, FormTable* destination);
void FormCopyOnePaper(const PaperInfo* source, PaperInfo* destination);
// Gives the table room for `paperCount` papers (not fewer than it has); the papers kept and the
// kinds are copied, new records are zero-filled. 0 and the table unchanged on failure.
BOOL FormRealloc(FormTable* table, LONG paperCount);
// Removes paper `index` (0-based). 0 and the table unchanged for an index outside the papers or
// when memory cannot be had.
BOOL FormDelete(FormTable* table, LONG index);
// Frees both blocks and clears the four pointers; the counts stay. Safe on a destroyed table.
void FormDestroy(FormTable* table);
// 1 when the table has no papers or its papers block is set.
BOOL FormValid(const FormTable* table);
// Papers + 1 (the user-defined paper counts as one).
LONG FormNum(const FormTable* table);
LONG FormKindNum(const FormTable* table);
// Kind record i (0-based); null outside the kinds.
PaperKind* FormKindData(FormTable* table, LONG i);
// Paper `index` (1-based) with its id set to 256 + index; for 0, an index past the papers or a
// table without papers, the user-defined record "User defined" (id 256), sized from the device
// mode's dmPaperWidth and dmPaperLength when one is given. The user-defined record belongs to the
// calling thread and is overwritten by its next call.
PaperInfo* FormData(FormTable* table, const DEVMODEW* dm, LONG index);
// FormData without a device mode: the paper's name.
LPSTR FormName(FormTable* table, LONG index);
// 256 + i for 1 <= i <= paperCount, else 256.
LONG FormIndex(const FormTable* table, LONG i);

// The 16-bit fields of a paper with their keys in the papers file, in the file's order: ID first,
// then Kind to PrintHeight.
typedef struct _PaperWordKey {
  LPCSTR key;
  WORD PaperInfo::*field;
} PaperWordKey;
#define PAPER_WORD_KEYS 14
extern const PaperWordKey PaperWordKeys[PAPER_WORD_KEYS];

// ---------------------------------------------------------------------------------------------
// Reading the papers file

// FormConstInit, a counting pass, FormAlloc and a filling pass. Always 1: a missing file gives an
// empty table; a failed allocation, or a papers file the reader could not hold for want of memory,
// leaves a table that FormValid reports invalid.
BOOL ReadPapers(FormTable* table, LPCSTR dataFile);
// One pass over the papers file of `dataFile`: kinds and papers are counted while their record
// pointers are null and filled (at most as many as counted before) when they are set. 1.
BOOL ReadPapersHelper(FormTable* table, LPCSTR dataFile);
