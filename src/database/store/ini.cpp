// INI reader of the file back end, MAPFILE and the growable pointer array.
#include "database/store/ini.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "database/store/filecap.h"
#include "database/store/text.h"
#include "database/store/words.h"

// ---------------------------------------------------------------------------------------------
// Growable array

BOOL ArrayInit(HANDLE heap, Array* array, LONG initialCapacity, LONG growth) {
  array->heap = heap;
  array->growth = growth;
  array->capacity = initialCapacity > 0 ? initialCapacity : 0;
  array->count = 0;
  array->items = nullptr;
  if (array->capacity > 0) {
    array->items = static_cast<LPVOID*>(
        HeapAlloc(heap, HEAP_ZERO_MEMORY, static_cast<SIZE_T>(array->capacity) * sizeof(LPVOID)));
  }
  if (array->items == nullptr) {
    array->capacity = 0;
    return FALSE;
  }
  return TRUE;
}

BOOL ArrayRealloc(Array* array, LONG newCapacity) {
  if (newCapacity < 1) return FALSE;
  LPVOID* items = static_cast<LPVOID*>(
      HeapAlloc(array->heap, 0, static_cast<SIZE_T>(newCapacity) * sizeof(LPVOID)));
  if (items == nullptr) return FALSE;
  LONG keep = array->capacity < newCapacity ? array->capacity : newCapacity;
  for (LONG i = 0; i < keep; ++i) items[i] = array->items[i];
  if (array->items != nullptr) HeapFree(array->heap, 0, array->items);
  array->items = items;
  array->capacity = newCapacity;
  if (array->count > newCapacity) array->count = newCapacity;
  return TRUE;
}

BOOL ArrayAddItem(Array* array, LPVOID item) {
  if (array->items == nullptr) return FALSE;
  if (array->count >= array->capacity) {
    LONG growth = array->growth > 0 ? array->growth : 1;  // a full array always gains a slot
    if (!ArrayRealloc(array, array->count + growth)) return FALSE;
  }
  array->items[array->count++] = item;
  return TRUE;
}

BOOL ArrayDeleteItem(Array* array, LONG index) {
  if (array->items == nullptr || index < 0 || index >= array->count) return FALSE;
  if (array->items[index] == nullptr) return FALSE;
  HeapFree(array->heap, 0, array->items[index]);
  array->items[index] = nullptr;
  return TRUE;
}

BOOL ArrayEmpty(Array* array) {
  for (LONG i = 0; i < array->count; ++i) ArrayDeleteItem(array, i);
  array->count = 0;
  return TRUE;
}

BOOL ArrayDestroy(Array* array) {
  ArrayEmpty(array);
  if (array->items != nullptr) HeapFree(array->heap, 0, array->items);
  array->heap = nullptr;
  array->items = nullptr;
  array->capacity = 0;
  array->count = 0;
  return TRUE;
}

LPVOID ArrayGetItem(const Array* array, LONG index) {
  if (array->items == nullptr || index < 0 || index >= array->count) return nullptr;
  return array->items[index];
}

// ---------------------------------------------------------------------------------------------
// Comparison

namespace {

inline int AsciiUpper(CHAR ch) { return ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch; }

}  // namespace

// One pass over both strings: with n < 0 they must end together (equal lengths) and agree
// throughout; otherwise the first min(n, length a, length b) characters must agree.
int mystrncmpi(LPCSTR a, LPCSTR b, int n) {
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  if (n < 0) {
    for (;; ++a, ++b) {
      if (*a == '\0' || *b == '\0') return *a == *b ? 0 : 1;
      if (AsciiUpper(*a) != AsciiUpper(*b)) return 1;
    }
  }
  for (int i = 0; i < n && a[i] != '\0' && b[i] != '\0'; ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return 1;
  }
  return 0;
}

int mystrcmpi_(LPCSTR a, LPCSTR b) { return mystrncmpi(a, b, -1); }

// ---------------------------------------------------------------------------------------------
// Mapping a file

namespace {

thread_local DatFileWatch g_watch = {nullptr, nullptr};

void StampOf(HANDLE file, DatFileStamp* stamp) {
  *stamp = DatFileStamp{};
  BY_HANDLE_FILE_INFORMATION info;
  if (file == INVALID_HANDLE_VALUE || file == nullptr || !GetFileInformationByHandle(file, &info)) return;
  stamp->present = TRUE;
  stamp->volume = info.dwVolumeSerialNumber;
  stamp->indexHigh = info.nFileIndexHigh;
  stamp->indexLow = info.nFileIndexLow;
  stamp->sizeHigh = info.nFileSizeHigh;
  stamp->sizeLow = info.nFileSizeLow;
  stamp->lastWrite = info.ftLastWriteTime;
  stamp->links = info.nNumberOfLinks;
  stamp->throughLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

HANDLE OpenForReading(LPCWSTR name) {
  return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The size of the file open as `file` (64 bits), when the readers take it: at most
// kMaxDatabaseFileBytes. Else false, with ERROR_FILE_TOO_LARGE for a longer file.
bool TakenSize(HANDLE file, DWORD* size) {
  DWORD high = 0;
  SetLastError(NO_ERROR);
  const DWORD low = GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return false;
  const uint64_t whole = (uint64_t{high} << 32) | low;
  if (whole > kMaxDatabaseFileBytes) {
    SetLastError(ERROR_FILE_TOO_LARGE);
    return false;
  }
  *size = static_cast<DWORD>(whole);
  return true;
}

// Tells the thread's watch, if any, of the file just opened (or not) as `file`.
void TellWatch(LPCWSTR name, HANDLE file) {
  if (g_watch.seen == nullptr) return;
  DatFileStamp stamp;
  StampOf(file, &stamp);
  g_watch.seen(name, &stamp, g_watch.context);
}

}  // namespace

void GetDatFileStamp(LPCWSTR name, DatFileStamp* stamp) {
  HANDLE file = OpenForReading(name);
  StampOf(file, stamp);
  if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
}

DatFileWatch SetDatFileWatch(DatFileWatch watch) {
  const DatFileWatch previous = g_watch;
  g_watch = watch;
  return previous;
}

BOOL ProbeDatFile(LPCSTR name) {
  if (name == nullptr) return FALSE;
  WCHAR wide[INI_FILENAME_SIZE];
  CopyStr2Unicode(wide, name, INI_FILENAME_SIZE);
  DatFileStamp stamp;
  GetDatFileStamp(wide, &stamp);
  if (g_watch.seen != nullptr) g_watch.seen(wide, &stamp, g_watch.context);
  return stamp.present;
}

BOOL ReadDatFileStart(LPCWSTR name, LPVOID out, DWORD size, LPDWORD read, LPDWORD fileSize) {
  *read = 0;
  *fileSize = 0;
  HANDLE file = OpenForReading(name);
  TellWatch(name, file);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return FALSE;
  const BOOL ok = TakenSize(file, fileSize) && ReadFile(file, out, size, read, nullptr);
  CloseHandle(file);
  return ok;
}

void NoteDatUnstamped(void) {
  if (g_watch.seen == nullptr) return;
  DatFileStamp none{};
  g_watch.seen(nullptr, &none, g_watch.context);
}

BOOL MAPFILE(LPCWSTR name, LPVOID* view, LPCSTR* cursor, LPDWORD size) {
  HANDLE file = OpenForReading(name);
  TellWatch(name, file);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return FALSE;
  DWORD fileSize = 0;
  const bool taken = TakenSize(file, &fileSize);
  if (size != nullptr) *size = fileSize;
  // An empty file cannot be mapped.
  if (!taken || fileSize == 0) {
    CloseHandle(file);
    return FALSE;
  }
  BOOL ok = FALSE;
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (mapping != nullptr) {
    LPVOID address = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
    if (address != nullptr) {
      *view = address;
      *cursor = static_cast<LPCSTR>(address);
      ok = TRUE;
    }
    CloseHandle(mapping);
  }
  CloseHandle(file);
  return ok;
}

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
void FreeIndex(IniBuffer* buffer);
}  // namespace

namespace {

// Stores the line [start, end) of the buffer's text, ended in place: as AddLine, without a copy.
void AddTextLine(IniBuffer* buffer, CHAR* start, CHAR* end) {
  LPCSTR p = start;
  while (p < end && *p == ' ') ++p;
  if (p < end && *p == ';') return;  // comment
  *end = '\0';                       // the line end (CR or LF), or the byte past the file
  Array& lines = buffer->lines;
  if (lines.items != nullptr && lines.count < lines.capacity) {
    lines.items[lines.count++] = start;
  } else {
    AppendLine(lines, start);
  }
}

// Splits [text, end) into lines as GetNextIniLine does (a line ends at a CR or LF, and runs of them
// make no lines) and stores each. Where the processor can, sixteen bytes are looked at together
// and every line end among them is taken from one mask: a line costs a few steps, not a search.
// The byte at `end` must be writable: the last line is ended there.
void SplitText(IniBuffer* buffer, CHAR* text, CHAR* const end) {
  CHAR* lineStart = text;
  CHAR* p = text;
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    for (unsigned ends = LineEnds16(p); ends != 0; ends &= ends - 1) {
      CHAR* const at = p + __builtin_ctz(ends);
      if (at > lineStart) AddTextLine(buffer, lineStart, at);
      lineStart = at + 1;
    }
  }
#endif
  for (; p < end; ++p) {
    if (*p != '\n' && *p != '\r') continue;
    if (p > lineStart) AddTextLine(buffer, lineStart, p);
    lineStart = p + 1;
  }
  if (end > lineStart) AddTextLine(buffer, lineStart, end);
}

// Reads the file open as `file` into the buffer and splits it into lines.
void ReadOpened(IniBuffer* buffer, HANDLE file) {
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return;
  DWORD size = 0;
  CHAR* text = nullptr;
  if (TakenSize(file, &size) && size > 0 && buffer->heap != nullptr && buffer->text == nullptr) {
    // One byte before the text, so that no line starts where the block does.
    text = static_cast<CHAR*>(HeapAlloc(buffer->heap, 0, static_cast<SIZE_T>(size) + 2));
  }
  DWORD read = 0;
  if (text != nullptr && ReadFile(file, text + 1, size, &read, nullptr) && read == size) {
    buffer->text = text;
    SplitText(buffer, text + 1, text + 1 + size);
  } else if (text != nullptr) {
    HeapFree(buffer->heap, 0, text);
  }
}

// A buffer whose searches start afresh, as after loading.
void ResetSearch(IniBuffer* buffer);

}  // namespace

void LoadFile(IniBuffer* buffer) {
  FreeIndex(buffer);
  WCHAR wideName[INI_FILENAME_SIZE];
  CopyStr2Unicode(wideName, buffer->fileName, INI_FILENAME_SIZE);
  // The file is read whole into one block of the heap, and its lines ended in place: one read
  // and one allocation instead of a mapping and a copy of each line.
  HANDLE file = OpenForReading(wideName);
  TellWatch(wideName, file);
  ReadOpened(buffer, file);
  if (file != INVALID_HANDLE_VALUE && file != nullptr) CloseHandle(file);
  ResetSearch(buffer);
}

// ---------------------------------------------------------------------------------------------
// Searching

namespace {

// ArrayGetItem, inline: the searches call it for every line they pass.
inline LPCSTR Line(const IniBuffer* buffer, LONG index) {
  const Array& lines = buffer->lines;
  if (lines.items == nullptr || index < 0 || index >= lines.count) return nullptr;
  return static_cast<LPCSTR>(lines.items[index]);
}

// A file dropped from the cache, kept with its stamp from when it was read.
struct KeptFile {
  IniBuffer* buffer;
  DatFileStamp stamp;
};
constexpr int kKeptFiles = 3;

// Per-thread cache: spooler threads read databases at the same time, each through its own copy.
// The cached file, and the last few files dropped: the readers of one printer go back and forth
// between its data file and its companions, and a file taken back unchanged is not read again.
struct ProfileHolder {
  IniBuffer* buffer = nullptr;
  DatFileStamp stamp = {};  // the cached file when it was read
  bool keep = false;        // whether it may be kept when dropped
  KeptFile kept[kKeptFiles] = {};  // most recently dropped first
  ~ProfileHolder() {
    ClearIniBuffer();
    DropKeptIniFiles();
  }
};
thread_local ProfileHolder Profile;

void DestroyBuffer(IniBuffer* buffer) {
  // Every line, the line vector, the text and the index are blocks of the private heap: they go
  // with it at once.
  if (buffer->heap != nullptr) HeapDestroy(buffer->heap);
  GlobalFree(buffer);
}

// The kept copy of `file`, taken out of the kept files, when the file is still what it was when
// the copy was read (same stamp); null otherwise, and a copy that is out of date is destroyed.
IniBuffer* TakeKept(LPCSTR file, const DatFileStamp& stamp) {
  KeptFile* const kept = Profile.kept;
  for (int i = 0; i < kKeptFiles; ++i) {
    if (kept[i].buffer == nullptr || std::strcmp(kept[i].buffer->fileName, file) != 0) continue;
    IniBuffer* buffer = kept[i].buffer;
    const bool same = stamp.present && SameDatFileStamp(kept[i].stamp, stamp);
    for (int j = i; j + 1 < kKeptFiles; ++j) kept[j] = kept[j + 1];
    kept[kKeptFiles - 1] = KeptFile{};
    if (same) return buffer;
    DestroyBuffer(buffer);
    return nullptr;
  }
  return nullptr;
}

// Keeps a dropped buffer first among the kept files; the oldest kept file goes when all are taken.
void Keep(IniBuffer* buffer, const DatFileStamp& stamp) {
  KeptFile* const kept = Profile.kept;
  if (kept[kKeptFiles - 1].buffer != nullptr) DestroyBuffer(kept[kKeptFiles - 1].buffer);
  for (int j = kKeptFiles - 1; j > 0; --j) kept[j] = kept[j - 1];
  kept[0] = KeptFile{buffer, stamp};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Index of sections and keys
//
// A section search compares the bracketed name with whole lines, and an entry search walks the
// section's lines from its header to the next line that begins with "[". Both answer the same
// through the index: the headers are hashed once, and the keys of a section the first time it is
// searched, each by its text up to the first "=" without the spaces before it, first line first.
// A key that holds "=" or ends in a space can match other parts of a line; it is searched line by
// line as before.

namespace {

struct IniSlot {
  DWORD hash;
  LONG line;        // line index + 1; 0 for an empty slot
  WORD keyStart;    // a key's slot: where the line's key starts and how long it is, so that a
  WORD keyLength;   // match is checked without looking for the "=" again (kNoKeySpan when the
                    // line is too long for these); a header's slot: 0 and the header's length
};

constexpr WORD kNoKeySpan = 0xFFFF;

struct IniKeySpan {
  WORD start;
  WORD length;
};

constexpr DWORD kFnvOffset = 2166136261u;

constexpr uint64_t kOnes = 0x0101010101010101ull;

// The eight bytes of `word` with the ASCII letters a to z in upper case, all at once: a byte
// below 0x80 whose low seven bits lie in a..z loses 0x20; no byte borrows from its neighbour.
inline uint64_t UpperWord(uint64_t word) {
  const uint64_t low = word & (kOnes * 0x7F);
  const uint64_t atLeastA = low + kOnes * (0x80 - 'a');
  const uint64_t aboveZ = low + kOnes * (0x80 - 'z' - 1);
  const uint64_t letters = (atLeastA ^ aboveZ) & ~word & (kOnes * 0x80);
  return word - (letters >> 2);
}

struct UpperFold {
  uint64_t operator()(uint64_t word) const { return UpperWord(word); }
};

// A hash of the text as ASCII upper case, eight bytes at a time: keys and headers are short, and
// a step per character cost more than the rest of a search. The last eight bytes are read as one
// word even where they overlap the word before, and a shorter text in two overlapping halves, so
// that no byte is read past the text and none is stored to be read back.
DWORD HashUpper(LPCSTR text, SIZE_T length, DWORD seed) {
  uint64_t h = dbwords::HashWords(text, length, (static_cast<uint64_t>(seed) << 32) ^ length, UpperFold{});
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<DWORD>(h >> 32);
}

// The hash seed of the keys of the section whose header is line `header`.
DWORD BlockSeed(LONG header) { return kFnvOffset ^ (static_cast<DWORD>(header) * 0x9E3779B1u); }

// Table size for up to `entries` entries: a power of two at least half as large again, so that
// at most two thirds of it are used.
DWORD TableSize(LONG entries) {
  DWORD size = 16;
  const DWORD wanted = static_cast<DWORD>(entries) + static_cast<DWORD>(entries) / 2u;
  while (size < wanted) size *= 2u;
  return size;
}

// The text a key must equal (ignoring case) to match `line`: after its leading spaces, up to the
// first "=", without the spaces before it. False for a line without "=", an empty line and a
// line that begins with "[" (*bracket set).
bool LineKey(LPCSTR line, LPCSTR* key, SIZE_T* length, bool* bracket) {
  *bracket = false;
  while (*line == ' ') ++line;
  if (*line == '\0') return false;
  if (*line == '[') {
    *bracket = true;
    return false;
  }
  LPCSTR eq = std::strchr(line, '=');
  if (eq == nullptr) return false;
  LPCSTR end = eq;
  while (end > line && end[-1] == ' ') --end;
  *key = line;
  *length = static_cast<SIZE_T>(end - line);
  return true;
}

// Whether the two texts of `length` bytes are equal ignoring ASCII case: eight bytes at a time,
// the last eight (or a shorter text's two halves) read overlapping, as HashUpper reads them.
bool EqualUpper(LPCSTR a, LPCSTR b, SIZE_T length) { return dbwords::EqualWords(a, b, length, UpperFold{}); }

// The key of a line that a key slot stands for (LineKey, from the slot where it could be kept).
bool SlotKey(const IniSlot& s, LPCSTR line, LPCSTR* key, SIZE_T* length) {
  if (s.keyLength != kNoKeySpan) {
    *key = line + s.keyStart;
    *length = s.keyLength;
    return true;
  }
  bool bracket = false;
  return LineKey(line, key, length, &bracket);
}

}  // namespace

struct IniIndex {
  LONG lineCount;       // lines.count when built
  IniSlot* sections;    // lines that begin with "["
  DWORD sectionMask;
  IniSlot* keys;        // keys of the sections indexed so far
  DWORD keyMask;
  LONG* sectionEnd;     // per header line: 0 while its keys are not indexed, else the line that
                        // ends the section (the next "[" line, or the line count) + 1
  IniKeySpan* lineKeys; // per line of an indexed section: where its key lies when the line is the
                        // first of its key in the section, else kNoKeySpan. Readers mostly ask
                        // for the keys of a section in the order they stand, so the line after
                        // the last one found is tried before the hash.
  LONG foundLine;       // the line the last indexed search found, and its first "=", so that the
  LPCSTR foundEquals;   // value is read without looking for the "=" again; -1 and null at first
};

namespace {

void ResetSearch(IniBuffer* buffer) {
  buffer->sectionLine = -2;
  buffer->sectionName[0] = '\0';
  buffer->entryLine = 0;
  if (buffer->index != nullptr) buffer->index->foundLine = -1;
}

void FreeIndex(IniBuffer* buffer) {
  IniIndex* index = buffer->index;
  if (index == nullptr) return;
  buffer->index = nullptr;
  if (buffer->heap == nullptr) return;
  if (index->sections != nullptr) HeapFree(buffer->heap, 0, index->sections);
  HeapFree(buffer->heap, 0, index);  // with the key table and the per-line arrays
}

IniIndex* BuildIndex(IniBuffer* buffer);

// The buffer's index, built when missing or made for other lines; null when there is no heap or
// no memory (the searches then go line by line).
inline IniIndex* Index(IniBuffer* buffer) {
  IniIndex* index = buffer->index;
  if (index != nullptr && index->lineCount == buffer->lines.count) return index;
  return BuildIndex(buffer);
}

IniIndex* BuildIndex(IniBuffer* buffer) {
  const LONG count = buffer->lines.count;
  FreeIndex(buffer);
  if (buffer->heap == nullptr || count < 1) return nullptr;
  // One block for the index, its key table and its per-line arrays (allocations cost more than
  // the bytes): the key table, the section ends, the key spans and a scratch list of headers.
  const DWORD keySize = TableSize(count);
  const SIZE_T lines = static_cast<SIZE_T>(count);
  const SIZE_T bytes = sizeof(IniIndex) + keySize * sizeof(IniSlot) + lines * (2 * sizeof(LONG) + sizeof(IniKeySpan));
  auto* block = static_cast<BYTE*>(HeapAlloc(buffer->heap, HEAP_ZERO_MEMORY, bytes));
  if (block == nullptr) return nullptr;
  auto* index = reinterpret_cast<IniIndex*>(block);
  buffer->index = index;
  index->lineCount = count;
  index->foundLine = -1;
  index->keys = reinterpret_cast<IniSlot*>(block + sizeof(IniIndex));
  index->keyMask = keySize - 1;
  index->sectionEnd = reinterpret_cast<LONG*>(index->keys + keySize);
  auto* headerLines = index->sectionEnd + lines;
  index->lineKeys = reinterpret_cast<IniKeySpan*>(headerLines + lines);

  // One pass over the lines finds the headers; the table is sized for them and filled from the list.
  LONG headers = 0;
  for (LONG i = 0; i < count; ++i) {
    LPCSTR line = Line(buffer, i);
    if (line != nullptr && line[0] == '[') headerLines[headers++] = i;
  }
  const DWORD size = TableSize(headers);
  index->sections = static_cast<IniSlot*>(HeapAlloc(buffer->heap, HEAP_ZERO_MEMORY, size * sizeof(IniSlot)));
  if (index->sections == nullptr) {
    FreeIndex(buffer);
    return nullptr;
  }
  index->sectionMask = size - 1;
  for (LONG h = 0; h < headers; ++h) {
    const LONG i = headerLines[h];
    LPCSTR line = Line(buffer, i);
    const SIZE_T length = std::strlen(line);
    const DWORD hash = HashUpper(line, length, kFnvOffset);
    for (DWORD slot = hash & index->sectionMask;; slot = (slot + 1) & index->sectionMask) {
      IniSlot& s = index->sections[slot];
      if (s.line == 0) {
        // A header's slot keeps the header's length.
        s = IniSlot{hash, i + 1, 0, length < kNoKeySpan ? static_cast<WORD>(length) : kNoKeySpan};
        break;
      }
      // An equal header earlier in the file wins.
      if (s.hash == hash && mystrcmpi_(Line(buffer, s.line - 1), line) == 0) break;
    }
  }
  return index;
}

// Indexes the keys of the section whose header is line `header`.
void IndexSection(IniBuffer* buffer, IniIndex* index, LONG header) {
  const DWORD seed = BlockSeed(header);
  LONG i = header + 1;
  for (; i < index->lineCount; ++i) {
    index->lineKeys[i] = IniKeySpan{kNoKeySpan, kNoKeySpan};
    LPCSTR line = Line(buffer, i);
    if (line == nullptr) continue;
    LPCSTR key = nullptr;
    SIZE_T length = 0;
    bool bracket = false;
    if (!LineKey(line, &key, &length, &bracket)) {
      if (bracket) break;
      continue;
    }
    const DWORD hash = HashUpper(key, length, seed);
    const SIZE_T start = static_cast<SIZE_T>(key - line);
    const IniKeySpan span = start < kNoKeySpan && length < kNoKeySpan
                                ? IniKeySpan{static_cast<WORD>(start), static_cast<WORD>(length)}
                                : IniKeySpan{kNoKeySpan, kNoKeySpan};
    for (DWORD slot = hash & index->keyMask;; slot = (slot + 1) & index->keyMask) {
      IniSlot& s = index->keys[slot];
      if (s.line == 0) {
        s = IniSlot{hash, i + 1, span.start, span.length};
        index->lineKeys[i] = span;
        break;
      }
      // The first line with an equal key in this section wins.
      if (s.hash != hash || s.line - 1 <= header || s.line - 1 >= i) continue;
      LPCSTR otherKey = nullptr;
      SIZE_T otherLength = 0;
      if (SlotKey(s, Line(buffer, s.line - 1), &otherKey, &otherLength) && otherLength == length &&
          EqualUpper(otherKey, key, length)) {
        break;
      }
    }
  }
  index->sectionEnd[header] = i + 1;
}

// Notes a line found by the index, whose key ends at `keyEnd` (its "=" follows after spaces).
inline void Found(IniBuffer* buffer, IniIndex* index, LONG line, LPCSTR keyEnd) {
  while (*keyEnd == ' ') ++keyEnd;
  buffer->entryLine = line;
  index->foundLine = line;
  index->foundEquals = keyEnd;
}

// The entry search of the index: 1 found, 0 not found, -1 when the index cannot answer.
int FindIndexedEntry(IniBuffer* buffer, LPCSTR key) {
  const LONG header = buffer->sectionLine;
  SIZE_T length = 0;
  for (; key[length] != '\0'; ++length) {
    if (key[length] == '=') return -1;
  }
  if (length > 0 && key[length - 1] == ' ') return -1;
  IniIndex* index = Index(buffer);
  if (index == nullptr || header < 0 || header >= index->lineCount) return -1;
  if (index->sectionEnd[header] == 0) {
    // Only a header line begins a section that can be indexed (once indexed, it was one).
    LPCSTR headerLine = Line(buffer, header);
    if (headerLine == nullptr) return -1;
    while (*headerLine == ' ') ++headerLine;
    if (*headerLine != '[') return -1;
    IndexSection(buffer, index, header);
  }
  const LONG end = index->sectionEnd[header] - 1;

  const LONG next = buffer->entryLine + 1;
  if (next > header && next < end) {
    const IniKeySpan span = index->lineKeys[next];
    LPCSTR line = span.length == length && span.length != kNoKeySpan ? Line(buffer, next) : nullptr;
    if (line != nullptr && EqualUpper(line + span.start, key, length)) {
      Found(buffer, index, next, line + span.start + length);
      return 1;
    }
  }

  const DWORD hash = HashUpper(key, length, BlockSeed(header));
  for (DWORD slot = hash & index->keyMask; index->keys[slot].line != 0; slot = (slot + 1) & index->keyMask) {
    const IniSlot& s = index->keys[slot];
    const LONG line = s.line - 1;
    if (s.hash != hash || line <= header || line >= end) continue;
    LPCSTR lineKey = nullptr;
    SIZE_T lineLength = 0;
    if (SlotKey(s, Line(buffer, line), &lineKey, &lineLength) && lineLength == length &&
        EqualUpper(lineKey, key, length)) {
      Found(buffer, index, line, lineKey + length);
      return 1;
    }
  }
  // Where the line-by-line search would have stopped.
  if (header + 1 < index->lineCount) buffer->entryLine = end < index->lineCount ? end : index->lineCount - 1;
  return 0;
}

}  // namespace

BOOL FindSection(IniBuffer* buffer, LPCSTR name) {
  // A name longer than the record's field is never a section of ours.
  const SIZE_T length = std::strlen(name);
  if (length > INI_SECTION_SIZE - 1) return FALSE;
  CHAR header[INI_SECTION_SIZE + 2];  // "[" + at most 99 characters + "]" + NUL
  header[0] = '[';
  std::memcpy(header + 1, name, length);
  header[length + 1] = ']';
  header[length + 2] = '\0';
  if (IniIndex* index = Index(buffer)) {
    const DWORD hash = HashUpper(header, length + 2, kFnvOffset);
    for (DWORD slot = hash & index->sectionMask; index->sections[slot].line != 0;
         slot = (slot + 1) & index->sectionMask) {
      const IniSlot& s = index->sections[slot];
      if (s.hash != hash) continue;
      LPCSTR line = Line(buffer, s.line - 1);
      if (s.keyLength != kNoKeySpan ? s.keyLength == length + 2 && EqualUpper(line, header, length + 2)
                                    : mystrcmpi_(line, header) == 0) {
        buffer->sectionLine = s.line - 1;
        return TRUE;
      }
    }
    return FALSE;
  }
  for (LONG i = 0; i < buffer->lines.count; ++i) {
    LPCSTR line = Line(buffer, i);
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
    LPCSTR p = Line(buffer, i);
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

// GetIniString, telling the value's length: -1 when the section or key is not found.
LONG LookUp(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size) {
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
  const IniIndex* index = buffer->index;
  if (index != nullptr && index->foundLine == buffer->entryLine) return CopyValue(index->foundEquals, out, size);
  LPCSTR line = Line(buffer, buffer->entryLine);
  return CopyValue(line != nullptr ? std::strchr(line, '=') : nullptr, out, size);
}

}  // namespace

LONG IniValueAsRead(LPCSTR written, LPSTR out, LONG size) {
  if (out == nullptr || size < 1) return 0;
  return CopyValueText(written != nullptr ? written : "", out, size);
}

void GetValue(IniBuffer* buffer, LPSTR out, LONG size) {
  LPCSTR line = Line(buffer, buffer->entryLine);
  CopyValue(line != nullptr ? std::strchr(line, '=') : nullptr, out, size);
}

BOOL GetIniString(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size) {
  return LookUp(buffer, section, key, out, size) >= 0;
}

void ClearIniBuffer(void) {
  IniBuffer* buffer = Profile.buffer;
  if (buffer == nullptr) return;
  Profile.buffer = nullptr;
  if (Profile.keep) {
    Keep(buffer, Profile.stamp);
  } else {
    DestroyBuffer(buffer);
  }
}

void DropKeptIniFiles(void) {
  for (KeptFile& kept : Profile.kept) {
    if (kept.buffer != nullptr) DestroyBuffer(kept.buffer);
    kept = KeptFile{};
  }
}

namespace {

// The cached buffer of `file`, read now or taken back from the kept files unchanged; null when
// out of memory.
IniBuffer* OpenBuffer(LPCSTR file) {
  WCHAR wideName[INI_FILENAME_SIZE];
  CopyStr2Unicode(wideName, file, INI_FILENAME_SIZE);
  HANDLE handle = OpenForReading(wideName);
  TellWatch(wideName, handle);
  const bool open = handle != INVALID_HANDLE_VALUE && handle != nullptr;
  DatFileStamp stamp;
  StampOf(handle, &stamp);
  IniBuffer* buffer = TakeKept(file, stamp);
  if (buffer == nullptr) {
    buffer = static_cast<IniBuffer*>(GlobalAlloc(GPTR, sizeof(IniBuffer)));
    if (buffer != nullptr) {
      lstrcpynA(buffer->fileName, file, INI_FILENAME_SIZE);
      buffer->heap = HeapCreate(0, 8192, 0);
      if (buffer->heap == nullptr || !ArrayInit(buffer->heap, &buffer->lines, 500, 100)) {
        if (buffer->heap != nullptr) HeapDestroy(buffer->heap);
        GlobalFree(buffer);
        buffer = nullptr;
      }
    }
    if (buffer != nullptr) ReadOpened(buffer, handle);
  }
  if (open) CloseHandle(handle);
  if (buffer == nullptr) return nullptr;
  ResetSearch(buffer);
  // Kept when dropped only if it was read whole and had settled by then (a file written within
  // the settle time may be written again without its stamp changing).
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  Profile.buffer = buffer;
  Profile.stamp = stamp;
  Profile.keep = stamp.present && buffer->text != nullptr &&
                 FileTimeTicks(stamp.lastWrite) + kDatFileSettleTime < FileTimeTicks(now);
  return buffer;
}

}  // namespace

LONG MyGetProfileString(LPCSTR section, LPCSTR key, LPSTR out, LONG size, LPCSTR file) {
  if (size < 1 || out == nullptr) return 0;
  out[0] = '\0';
  if ((reinterpret_cast<ULONG_PTR>(file) >> 16) == 0) return 0;

  IniBuffer* buffer = Profile.buffer;
  if (buffer == nullptr || std::strcmp(buffer->fileName, file) != 0) {
    // A longer path does not fit the record; it is refused rather than cut into another path.
    // (The cached file's path fits: it was taken here.)
    if (std::strlen(file) > INI_FILENAME_SIZE - 1) return 0;
    if (buffer != nullptr) ClearIniBuffer();
    buffer = OpenBuffer(file);
    if (buffer == nullptr) return 0;
  }
  if (key == nullptr) return 0;
  const LONG length = LookUp(buffer, section, key, out, size);
  if (length < 0) {
    out[0] = '\0';
    return 0;
  }
  return length;
}
