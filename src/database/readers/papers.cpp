// Papers and the forms table, the tokeniser of comma-separated values and the companion files.
#include "database/readers/papers.h"

#include <algorithm>
#include <cstring>

#include "database/store/datstore.h"
#include "database/store/datfile.h"
#include "database/store/ini.h"
#include "database/store/text.h"

namespace {

// Largest value any reader asks for, and so the longest field a number is parsed from.
constexpr LONG kFieldScratch = 600;
constexpr LONG kKindValueSize = 100;  // [PaperKinds] KINDn: at most 98 characters of a file's value
constexpr LONG kAreaValueSize = 100;  // AREAn: at most 99 characters

inline DatSource FileSource(LPCSTR name) { return reinterpret_cast<DatSource>(name); }

inline BOOL KeyPresent(LPCSTR section, LPCSTR key, DatSource src) {
  return ReadDATString(section, key, nullptr, 0, src) != 0;
}

// Global-heap block of `count` zero-filled records; none for a count of 0.
template <typename T>
bool AllocRecords(LONG count, HGLOBAL* owner, T** records) {
  *owner = nullptr;
  *records = nullptr;
  if (count < 0) return false;
  if (count == 0) return true;
  *owner = GlobalAlloc(GPTR, static_cast<SIZE_T>(count) * sizeof(T));
  *records = static_cast<T*>(*owner);
  return *owner != nullptr;
}

void FreeBlock(HGLOBAL* owner) {
  if (*owner != nullptr) GlobalFree(*owner);
  *owner = nullptr;
}

void ReadPaper(PaperInfo* paper, LPCSTR section, DatSource src) {
  ReadDATText(section, "Name", paper->name, sizeof paper->name, src);
  for (const PaperWordKey& w : PaperWordKeys) paper->*w.field = static_cast<WORD>(ReadDATInt(section, w.key, 0, src));

  // Areas: the consecutive keys AREA0, AREA1, ...; only the first PAPER_AREAS are kept.
  CHAR key[16];
  SHORT count = 0;
  for (; count < PAPER_AREAS; ++count) {
    BuildKey(key, "AREA", count);
    CHAR value[kAreaValueSize];
    if (ReadDATString(section, key, value, sizeof value, src) == 0) break;
    LONG pos = 0;
    PaperArea& area = paper->areas[count];
    for (WORD& v : area.values) v = static_cast<WORD>(GetNextBufferShort(value, &pos));
    area.value = static_cast<DWORD>(GetNextBufferLong(value, &pos));
  }
  paper->areaCount = count;
  paper->flags = static_cast<DWORD>(ReadDATInt(section, "Flags", 0, src));
}

}  // namespace

const PaperWordKey PaperWordKeys[PAPER_WORD_KEYS] = {
    {"ID", &PaperInfo::id},
    {"Kind", &PaperInfo::kind},
    {"Darkness", &PaperInfo::darkness},
    {"Speed", &PaperInfo::speed},
    {"Sensor", &PaperInfo::sensor},
    {"Unit", &PaperInfo::unit},
    {"Width", &PaperInfo::width},
    {"Height", &PaperInfo::height},
    {"Gap", &PaperInfo::gap},
    {"Mark", &PaperInfo::mark},
    {"LeftMargin", &PaperInfo::leftMargin},
    {"TopMargin", &PaperInfo::topMargin},
    {"PrintWidth", &PaperInfo::printWidth},
    {"PrintHeight", &PaperInfo::printHeight},
};

// ---------------------------------------------------------------------------------------------
// Companion files and values

BOOL MakeCompanionName(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension) {
  if (out == nullptr || size < 1) return FALSE;
  out[0] = '\0';
  if (dataFile == nullptr || extension == nullptr) return FALSE;
  const LONG length = lstrlenA(dataFile);
  // The extension is the part after the last "." of the base name: a dot in a folder's name is
  // no extension.
  LONG dot = -1;
  for (LONG i = length - 1; i >= 0 && dataFile[i] != '\\' && dataFile[i] != '/'; --i) {
    if (dataFile[i] == '.') {
      dot = i;
      break;
    }
  }
  const LONG needed = dot < 0 ? length + 1 : dot + 1 + lstrlenA(extension) + 1;
  if (needed > size) return FALSE;
  if (dot < 0) {
    lstrcpynA(out, dataFile, size);
  } else {
    lstrcpynA(out, dataFile, dot + 2);
    lstrcpynA(out + dot + 1, extension, size - dot - 1);
  }
  return TRUE;
}

BOOL ChooseCompanionFile(LPSTR out, LONG size, LPCSTR dataFile, LPCSTR extension, LPCSTR fallback,
                         LPCSTR section1, LPCSTR key1, LPCSTR section2, LPCSTR key2, LPCSTR section3,
                         LPCSTR key3) {
  if (!MakeCompanionName(out, size, dataFile, extension)) return FALSE;
  const DatSource src = FileSource(out);
  // A missing file has no keys: it is not read, so the reader keeps the file it holds.
  if (ProbeDatFile(out) && (KeyPresent(section1, key1, src) || KeyPresent(section2, key2, src) ||
                            (section3 != nullptr && KeyPresent(section3, key3, src)))) {
    return TRUE;
  }
  return MakeCompanionName(out, size, dataFile, fallback);
}

namespace {

// The value through the scratch buffer, cut to at most `keep` characters.
DWORD ReadTextKeeping(LPCSTR section, LPCSTR key, LPSTR dest, LONG size, DatSource src, LONG keep) {
  if (dest == nullptr || size < 1) return 0;
  CHAR value[kFieldScratch];
  value[0] = '\0';
  const DWORD result = ReadDATString(section, key, value, sizeof value, src);
  if (result == 0) value[0] = '\0';
  lstrcpynA(dest, value, std::clamp<LONG>(keep, 0, size - 1) + 1);
  return result;
}

}  // namespace

DWORD ReadDATText(LPCSTR section, LPCSTR key, LPSTR dest, LONG size, DatSource src) {
  return ReadTextKeeping(section, key, dest, size, src, IsModelIndex(src) ? size - 1 : size - 2);
}

DWORD ReadDATTextFull(LPCSTR section, LPCSTR key, LPSTR dest, LONG size, DatSource src) {
  return ReadTextKeeping(section, key, dest, size, src, size - 1);
}

// ---------------------------------------------------------------------------------------------
// Tokeniser

namespace {

// Gathers the field that starts at `p` (at or before the text's terminator) into `token` (at most
// tokenSize - 1 characters, tokenSize >= 1, and a terminator); where the next field starts.
LPCSTR ScanField(LPCSTR p, LPSTR token, LONG tokenSize) {
  LONG length = 0;
  auto put = [&](CHAR c) {
    if (length < tokenSize - 1) token[length++] = c;
  };
  bool quoted = false;
  for (;;) {
    const CHAR c = *p;
    if (c == '\0') break;
    ++p;
    if (!quoted) {
      if (c == ',') break;
      if (c == '"') {
        length = 0;
        quoted = true;
      } else {
        put(c);
      }
      continue;
    }
    if (c == '\\') {
      const CHAR next = *p;
      if (next == '"') {
        put('"');
        ++p;
      } else {
        put(c);
        if (next != '\0') {
          put(next);
          ++p;
        }
      }
    } else if (c == '"') {
      // The closing quote ends the field; the rest up to the next comma is skipped.
      while (*p != '\0' && *p != ',') ++p;
      if (*p == ',') ++p;
      break;
    } else {
      put(c);
    }
  }
  token[length] = '\0';
  return p;
}

}  // namespace

LPSTR GetNextBufferString(LPCSTR buffer, LPSTR token, LONG* position, LONG tokenSize) {
  if (token == nullptr || tokenSize < 1) return token;
  token[0] = '\0';
  if (buffer == nullptr || position == nullptr) return token;
  LONG pos = *position < 0 ? 0 : *position;
  // Never start past the terminator: a position beyond it gives an empty field.
  if (pos > 0) pos = static_cast<LONG>(strnlen(buffer, static_cast<size_t>(pos)));
  *position = static_cast<LONG>(ScanField(buffer + pos, token, tokenSize) - buffer);
  return token;
}

LONG GetNextBufferLong(LPCSTR buffer, LONG* position) {
  CHAR token[kFieldScratch];
  return MyAtoL(GetNextBufferString(buffer, token, position, sizeof token));
}

LPSTR FieldReader::String(LPSTR token, LONG tokenSize) {
  if (token == nullptr || tokenSize < 1) return token;
  token[0] = '\0';
  if (at_ != nullptr) at_ = ScanField(at_, token, tokenSize);
  return token;
}

LONG FieldReader::Long() {
  CHAR token[kFieldScratch];
  return MyAtoL(String(token, sizeof token));
}

LONG GetNextBufferShort(LPCSTR buffer, LONG* position) { return GetNextBufferLong(buffer, position); }

// ---------------------------------------------------------------------------------------------
// The forms table

void FormConstInit(FormTable* table) {
  if (table == nullptr) return;
  *table = FormTable{};
  table->paperLocks = FORM_LOCK_DARKNESS | FORM_LOCK_SPEED;
  table->paperProps = FORM_PROP_DARKNESS | FORM_PROP_SPEED;
}

BOOL FormAlloc(FormTable* table) {
  if (table == nullptr) return FALSE;
  if (!AllocRecords(table->kindCount, &table->kindsOwner, &table->kinds)) return FALSE;
  if (!AllocRecords(table->paperCount, &table->papersOwner, &table->papers)) {
    FreeBlock(&table->kindsOwner);
    table->kinds = nullptr;
    return FALSE;
  }
  return TRUE;
}

void FormCopyOnePaper(const PaperInfo* source, PaperInfo* destination) {
  if (source != nullptr && destination != nullptr && source != destination) *destination = *source;
}

void FormCopyPapers(const FormTable* source, FormTable* destination) {
  if (source == nullptr || destination == nullptr) return;
  if (source->kinds != nullptr && destination->kinds != nullptr) {
    const LONG kinds = source->kindCount < destination->kindCount ? source->kindCount : destination->kindCount;
    for (LONG i = 0; i < kinds; ++i) destination->kinds[i] = source->kinds[i];
  }
  if (source->papers != nullptr && destination->papers != nullptr) {
    const LONG papers = source->paperCount < destination->paperCount ? source->paperCount : destination->paperCount;
    for (LONG i = 0; i < papers; ++i) FormCopyOnePaper(&source->papers[i], &destination->papers[i]);
  }
}

BOOL FormRealloc(FormTable* table, LONG paperCount) {
  if (table == nullptr || paperCount < table->paperCount || !FormValid(table)) return FALSE;
  FormTable copy = *table;
  copy.paperCount = paperCount;
  if (!FormAlloc(&copy)) return FALSE;
  FormCopyPapers(table, &copy);
  FormDestroy(table);
  *table = copy;
  return TRUE;
}

BOOL FormDelete(FormTable* table, LONG index) {
  if (table == nullptr || index < 0 || index >= table->paperCount || table->papers == nullptr) return FALSE;
  FormTable copy = *table;
  copy.paperCount = table->paperCount - 1;
  if (!FormAlloc(&copy)) return FALSE;
  for (LONG i = 0; i < table->kindCount && copy.kinds != nullptr && table->kinds != nullptr; ++i) {
    copy.kinds[i] = table->kinds[i];
  }
  for (LONG i = 0, j = 0; i < table->paperCount; ++i) {
    if (i != index) FormCopyOnePaper(&table->papers[i], &copy.papers[j++]);
  }
  FormDestroy(table);
  *table = copy;
  return TRUE;
}

void FormDestroy(FormTable* table) {
  if (table == nullptr) return;
  FreeBlock(&table->kindsOwner);
  FreeBlock(&table->papersOwner);
  table->kinds = nullptr;
  table->papers = nullptr;
}

BOOL FormValid(const FormTable* table) {
  if (table == nullptr) return FALSE;
  return table->paperCount == 0 || table->papers != nullptr;
}

LONG FormNum(const FormTable* table) { return table == nullptr ? 1 : table->paperCount + 1; }

LONG FormKindNum(const FormTable* table) { return table == nullptr ? 0 : table->kindCount; }

PaperKind* FormKindData(FormTable* table, LONG i) {
  if (table == nullptr || table->kinds == nullptr || i < 0 || i >= table->kindCount) return nullptr;
  return &table->kinds[i];
}

PaperInfo* FormData(FormTable* table, const DEVMODEW* dm, LONG index) {
  // One per thread: sheets on several spooler threads each get their own.
  static thread_local PaperInfo userDefined;
  userDefined = PaperInfo{};
  CopyUnicode2Str(userDefined.name, PAPER_USER_DEFINED_NAME, PAPER_USER_NAME_CHARS + 1);
  userDefined.id = PAPER_USER_DEFINED;
  if (dm != nullptr) {
    userDefined.width = userDefined.printWidth = static_cast<WORD>(dm->dmPaperWidth);
    userDefined.height = userDefined.printHeight = static_cast<WORD>(dm->dmPaperLength);
  }
  if (table == nullptr || table->papers == nullptr || index < 1 || index > table->paperCount) return &userDefined;
  PaperInfo* paper = &table->papers[index - 1];
  paper->id = static_cast<WORD>(PAPER_USER_DEFINED + index);
  return paper;
}

LPSTR FormName(FormTable* table, LONG index) { return FormData(table, nullptr, index)->name; }

LONG FormIndex(const FormTable* table, LONG i) {
  if (table == nullptr || i < 1 || i > table->paperCount) return PAPER_USER_DEFINED;
  return PAPER_USER_DEFINED + i;
}

// ---------------------------------------------------------------------------------------------
// Reading the papers file

namespace {

// The papers file of `dataFile`: the user's papers (also none, when [NULL] says so), or the
// printer's defaults when the user's file holds none. False when no name fits.
bool ChoosePapersFile(LPSTR name, LONG size, LPCSTR dataFile) {
  return ChooseCompanionFile(name, size, dataFile, PAPERS_EXTENSION, PAPERS_DEFAULT_EXTENSION, "PAPER0", "ID",
                             "PaperKinds", "KIND0", PAPERS_EMPTY_SECTION, "ID");
}

// One pass over the papers file `name` (none when `haveFile` is false): counts while the table's
// records are null, fills them when they are set.
void ReadPapersPass(FormTable* table, LPCSTR name, bool haveFile) {
  const DatSource src = FileSource(name);
  CHAR key[16];

  // Kinds: KIND0, KIND1, ... up to the first missing one. A filling pass fills at most the
  // records it was given room for.
  const bool fillKinds = table->kinds != nullptr;
  const LONG kindRoom = fillKinds ? table->kindCount : SERIES_MAX;
  LONG kinds = 0;
  for (; haveFile && kinds < kindRoom && kinds < SERIES_MAX; ++kinds) {
    BuildKey(key, "KIND", kinds);
    if (!fillKinds) {
      if (!KeyPresent("PaperKinds", key, src)) break;
      continue;
    }
    CHAR value[kKindValueSize];
    if (ReadDATString("PaperKinds", key, value, sizeof value, src) == 0) break;
    PaperKind& kind = table->kinds[kinds];
    kind = PaperKind{};
    kind.id = static_cast<WORD>(kinds + 1);
    LONG pos = 0;
    GetNextBufferString(value, kind.name, &pos, sizeof kind.name);
    GetNextBufferString(value, kind.text, &pos, sizeof kind.text);
    kind.value = static_cast<DWORD>(GetNextBufferLong(value, &pos));
  }
  table->kindCount = kinds;

  // Papers: sections PAPER0, PAPER1, ... up to the first without the key ID.
  const bool fillPapers = table->papers != nullptr;
  const LONG paperRoom = fillPapers ? table->paperCount : SERIES_MAX;
  LONG papers = 0;
  for (; haveFile && papers < paperRoom && papers < SERIES_MAX; ++papers) {
    BuildKey(key, "PAPER", papers);
    if (!KeyPresent(key, "ID", src)) break;
    if (fillPapers) {
      table->papers[papers] = PaperInfo{};
      ReadPaper(&table->papers[papers], key, src);
    }
  }
  table->paperCount = papers;
}

}  // namespace

BOOL ReadPapersHelper(FormTable* table, LPCSTR dataFile) {
  if (table == nullptr) return TRUE;
  CHAR name[INI_FILENAME_SIZE];
  const bool haveFile = ChoosePapersFile(name, sizeof name, dataFile);
  ReadPapersPass(table, name, haveFile);
  return TRUE;
}

BOOL ReadPapers(FormTable* table, LPCSTR dataFile) {
  if (table == nullptr) return TRUE;
  FormConstInit(table);
  // Both passes read the file chosen once: a user's papers file that appears or goes between them
  // cannot make the filling pass read another file than the one counted.
  const DWORD failures = IniReadFailures();
  CHAR name[INI_FILENAME_SIZE];
  const bool haveFile = ChoosePapersFile(name, sizeof name, dataFile);
  ReadPapersPass(table, name, haveFile);
  if (FormAlloc(table)) ReadPapersPass(table, name, haveFile);
  if (IniReadFailures() != failures) {
    // The file could not be held at some read: what was read is not the file. Invalid, as after a
    // failed allocation, so that nothing answers from it or writes it back.
    FormDestroy(table);
    table->kindCount = 0;
    table->paperCount = 1;
  }
  return TRUE;
}
