// The INI reader of the file back end: a file read whole into its buffer's heap, split into
// lines, and searched for sections and keys.
#include "database/store/ini.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/store/datfile.h"
#include "database/store/iniindex.h"
#include "database/store/text.h"

// ---------------------------------------------------------------------------------------------
// Loading a file

namespace {

#if defined(__SSE2__)
// Of the sixteen bytes at `p`, those that are a CR or an LF: bit i for p[i].
inline unsigned LineEnds16(LPCSTR p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
  return static_cast<unsigned>(_mm_movemask_epi8(ends));
}
#endif

// The first CR or LF in [p, end), or end. Sixteen bytes are looked at together where the processor
// can: lines are short, and a search per character of each kind costs more than the line.
LPCSTR FindLineEnd(LPCSTR p, LPCSTR end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    if (const unsigned found = LineEnds16(p)) return p + __builtin_ctz(found);
  }
#endif
  for (; p < end; ++p) {
    if (*p == '\n' || *p == '\r') return p;
  }
  return end;
}

}  // namespace

LPCSTR GetNextIniLine(LPCSTR cursor, LPCSTR* nextLine, LPCSTR end) {
  // The line ends at the first CR or LF.
  LPCSTR lineEnd = cursor < end ? FindLineEnd(cursor, end) : cursor;
  LPCSTR next = lineEnd;
  while (next < end && (*next == '\r' || *next == '\n')) ++next;
  *nextLine = next;
  return lineEnd;
}

namespace {

// Appends a line to the reader's list. A full list doubles (at least by its step): a file of n
// lines costs n slot copies in all, where growing by the fixed step copied the list n / step times.
BOOL AppendLine(Array& lines, LPVOID line) {
  if (lines.items == nullptr) return FALSE;
  if (lines.count >= lines.capacity) {
    const LONG step = lines.growth > 0 ? lines.growth : 1;
    const LONG doubled = lines.capacity <= 0x3FFFFFFF / 2 ? lines.capacity * 2 : lines.capacity + step;
    if (!ArrayRealloc(&lines, doubled > lines.count + step ? doubled : lines.count + step)) return FALSE;
  }
  TU_ASSERT(lines.count < lines.capacity);
  lines.items[lines.count++] = line;
  return TRUE;
}

}  // namespace

BOOL AddLine(IniBuffer* buffer, LPCSTR start, LPCSTR end) {
  LPCSTR p = start;
  while (p < end && *p == ' ') ++p;
  if (p < end && *p == ';') return FALSE;  // comment
  SIZE_T length = static_cast<SIZE_T>(end - start);
  CHAR* copy = static_cast<CHAR*>(HeapAlloc(buffer->heap, 0, length + 1));
  if (copy == nullptr) return FALSE;
  for (SIZE_T i = 0; i < length; ++i) copy[i] = start[i];
  copy[length] = '\0';
  if (!AppendLine(buffer->lines, copy)) {
    HeapFree(buffer->heap, 0, copy);
    return FALSE;
  }
  return TRUE;
}

namespace {

// Stores the line [start, end) of the buffer's text, ended in place: as AddLine, without a copy.
// False when the line vector could not grow.
bool AddTextLine(IniBuffer* buffer, CHAR* start, CHAR* end) {
  LPCSTR p = start;
  while (p < end && *p == ' ') ++p;
  if (p < end && *p == ';') return true;  // comment
  *end = '\0';                            // the line end (CR or LF), or the byte past the file
  Array& lines = buffer->lines;
  if (lines.items != nullptr && lines.count < lines.capacity) {
    lines.items[lines.count++] = start;
    return true;
  }
  return AppendLine(lines, start);
}

// Splits [text, end) into lines as GetNextIniLine does (a line ends at a CR or LF, and runs of them
// make no lines) and stores each. Where the processor can, sixteen bytes are looked at together
// and every line end among them is taken from one mask: a line costs a few steps, not a search.
// The byte at `end` must be writable: the last line is ended there.
bool SplitText(IniBuffer* buffer, CHAR* text, CHAR* const end) {
  bool stored = true;
  CHAR* lineStart = text;
  CHAR* p = text;
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    for (unsigned ends = LineEnds16(p); ends != 0; ends &= ends - 1) {
      CHAR* const at = p + __builtin_ctz(ends);
      if (at > lineStart) stored = AddTextLine(buffer, lineStart, at) && stored;
      lineStart = at + 1;
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p != '\n' && *p != '\r') continue;
    if (p > lineStart) stored = AddTextLine(buffer, lineStart, p) && stored;
    lineStart = p + 1;
  }
  if (end > lineStart) stored = AddTextLine(buffer, lineStart, end) && stored;
  return stored;
}

}  // namespace

BOOL ReadIniFile(IniBuffer* buffer, HANDLE file) {
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return TRUE;
  DWORD size = 0;
  if (!DatFileTakenSize(file, &size) || size == 0 || buffer->heap == nullptr || buffer->text != nullptr) return TRUE;
  // One byte before the text, so that no line starts where the block does.
  auto* text = static_cast<CHAR*>(HeapAlloc(buffer->heap, 0, static_cast<SIZE_T>(size) + 2));
  if (text == nullptr) return FALSE;
  DWORD read = 0;
  if (!ReadFile(file, text + 1, size, &read, nullptr) || read != size) {
    HeapFree(buffer->heap, 0, text);
    return TRUE;
  }
  buffer->text = text;
  if (SplitText(buffer, text + 1, text + 1 + size)) return TRUE;
  // Some lines could not be stored: none are, rather than a file with lines missing.
  buffer->lines.count = 0;
  buffer->text = nullptr;
  HeapFree(buffer->heap, 0, text);
  return FALSE;
}

void ResetIniSearch(IniBuffer* buffer) {
  buffer->sectionLine = -2;
  buffer->sectionName[0] = '\0';
  buffer->entryLine = 0;
  ForgetIndexedFind(buffer);
}

void LoadFile(IniBuffer* buffer) {
  FreeIniIndex(buffer);
  WCHAR wideName[INI_FILENAME_SIZE];
  CopyStr2Unicode(wideName, buffer->fileName, INI_FILENAME_SIZE);
  // The file is read whole into one block of the heap, and its lines ended in place: one read
  // and one allocation instead of a mapping and a copy of each line.
  HANDLE file = OpenWatchedDatFile(wideName);
  if (!ReadIniFile(buffer, file)) CountIniReadFailure();
  if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
  ResetIniSearch(buffer);
}

// ---------------------------------------------------------------------------------------------
// Searching

BOOL FindSection(IniBuffer* buffer, LPCSTR name) {
  // A name longer than the record's field is never a section of ours.
  const SIZE_T length = std::strlen(name);
  if (length > INI_SECTION_SIZE - 1) return FALSE;
  CHAR header[INI_SECTION_SIZE + 2];  // "[" + at most 99 characters + "]" + NUL
  header[0] = '[';
  std::memcpy(header + 1, name, length);
  header[length + 1] = ']';
  header[length + 2] = '\0';
  const int indexed = FindIndexedSection(buffer, header, length + 2);
  if (indexed >= 0) return indexed;
  for (LONG i = 0; i < buffer->lines.count; ++i) {
    LPCSTR line = IniLine(buffer, i);
    if (line != nullptr && mystrcmpi_(line, header) == 0) {
      buffer->sectionLine = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL FindEntry(IniBuffer* buffer, LPCSTR key) {
  const int indexed = FindIndexedEntry(buffer, key);
  if (indexed >= 0) return indexed;
  for (LONG i = buffer->sectionLine + 1; i < buffer->lines.count; ++i) {
    buffer->entryLine = i;
    LPCSTR p = IniLine(buffer, i);
    if (p == nullptr) continue;
    while (*p == ' ') ++p;
    if (*p == '\0') continue;
    if (*p == '[') return FALSE;  // next section
    LPCSTR k = key;
    while (*k != '\0' && *p != '\0' && AsciiUpper(*k) == AsciiUpper(*p)) {
      ++k;
      ++p;
    }
    while (*p == ' ') ++p;
    if (*k == '\0' && *p == '=') return TRUE;
  }
  return FALSE;
}

namespace {

LONG CopyValueText(LPCSTR p, LPSTR out, LONG size);

// The value after the "=" at `equals` (none: empty) into `out`, as GetValue gives it: its length.
LONG CopyValue(LPCSTR equals, LPSTR out, LONG size) {
  out[0] = '\0';
  if (equals == nullptr) return 0;
  return CopyValueText(equals + 1, out, size);
}

// The value text that follows the "=".
LONG CopyValueText(LPCSTR p, LPSTR out, LONG size) {
  out[0] = '\0';
  while (*p == ' ') ++p;
  if (*p == '\0') return 0;
  bool quoted = false;
  if (*p == '"') {
    quoted = true;
    ++p;
  }
  LONG n = 0;
  while (n < size - 1 && p[n] != '\0') {
    out[n] = p[n];
    ++n;
  }
  if (n == size - 1) {  // the copy hit the limit: taken as it stands
    out[n] = '\0';
    return n;
  }
  while (n > 1 && out[n - 1] == ' ') --n;
  if (quoted && n > 0 && out[n - 1] == '"') --n;
  out[n] = '\0';
  return n;
}

}  // namespace

LONG LookUpIni(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size) {
  if (section == nullptr || key == nullptr || size < 1) return -1;
  if (buffer->sectionLine == -2 || std::strcmp(section, buffer->sectionName) != 0) {
    const SIZE_T length = std::strlen(section);
    if (length > INI_SECTION_SIZE - 1) {
      // Too long to remember or to be found; the next lookup searches afresh.
      buffer->sectionName[0] = '\0';
      buffer->sectionLine = -2;
      return -1;
    }
    std::memcpy(buffer->sectionName, section, length + 1);
    if (!FindSection(buffer, section)) buffer->sectionLine = -1;
  }
  if (buffer->sectionLine < 0) return -1;
  if (!FindEntry(buffer, key)) return -1;
  TU_ASSERT(buffer->entryLine > buffer->sectionLine && buffer->entryLine < buffer->lines.count);
  if (LPCSTR equals = IndexedEntryEquals(buffer)) return CopyValue(equals, out, size);
  LPCSTR line = IniLine(buffer, buffer->entryLine);
  return CopyValue(line != nullptr ? std::strchr(line, '=') : nullptr, out, size);
}

LONG IniValueAsRead(LPCSTR written, LPSTR out, LONG size) {
  if (out == nullptr || size < 1) return 0;
  return CopyValueText(written != nullptr ? written : "", out, size);
}

void GetValue(IniBuffer* buffer, LPSTR out, LONG size) {
  LPCSTR line = IniLine(buffer, buffer->entryLine);
  CopyValue(line != nullptr ? std::strchr(line, '=') : nullptr, out, size);
}

BOOL GetIniString(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size) {
  return LookUpIni(buffer, section, key, out, size) >= 0;
}
