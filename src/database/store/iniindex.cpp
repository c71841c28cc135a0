// The hash index of an INI buffer's lines.
//
// A section search compares the bracketed name with whole lines, and an entry search walks the
// section's lines from its header to the next line that begins with "[". Both answer the same
// through the index: the headers are hashed once, and the keys of a section the first time it is
// searched, each by its text up to the first "=" without the spaces before it, first line first.
// A key that holds "=" or ends in a space can match other parts of a line; it is searched line by
// line.
#include "database/store/iniindex.h"

#include <cstdint>
#include <cstring>

#include "database/store/text.h"
#include "database/store/words.h"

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
  TU_ASSERT(size > static_cast<DWORD>(entries));  // a probe always meets an empty slot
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
  FreeIniIndex(buffer);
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
    LPCSTR line = IniLine(buffer, i);
    if (line != nullptr && line[0] == '[') headerLines[headers++] = i;
  }
  const DWORD size = TableSize(headers);
  index->sections = static_cast<IniSlot*>(HeapAlloc(buffer->heap, HEAP_ZERO_MEMORY, size * sizeof(IniSlot)));
  if (index->sections == nullptr) {
    FreeIniIndex(buffer);
    return nullptr;
  }
  index->sectionMask = size - 1;
  for (LONG h = 0; h < headers; ++h) {
    const LONG i = headerLines[h];
    LPCSTR line = IniLine(buffer, i);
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
      if (s.hash == hash && mystrcmpi_(IniLine(buffer, s.line - 1), line) == 0) break;
    }
  }
  return index;
}

// Where the search for a key of the section [header, end) starts in the key table: within the
// section's own stretch of the table, which lies where the section lies in the file. A large
// file's table does not fit the processor's caches; so a section's keys share a few cache lines,
// and the sections read one after another walk the table in order, not at random.
DWORD KeyHome(const IniIndex* index, LONG header, LONG end, DWORD hash) {
  const uint64_t size = static_cast<uint64_t>(index->keyMask) + 1;
  const uint64_t lines = static_cast<uint64_t>(index->lineCount);
  const uint64_t base = static_cast<uint64_t>(header + 1) * size / lines;
  uint64_t room = static_cast<uint64_t>(end - header) * size / lines;
  if (room < 1) room = 1;
  return static_cast<DWORD>((base + ((static_cast<uint64_t>(hash) * room) >> 32)) & index->keyMask);
}

// Indexes the keys of the section whose header is line `header`.
void IndexSection(IniBuffer* buffer, IniIndex* index, LONG header) {
  const DWORD seed = BlockSeed(header);
  // The section ends at the next line that begins with "[" (after spaces).
  LONG end = header + 1;
  for (; end < index->lineCount; ++end) {
    LPCSTR line = IniLine(buffer, end);
    if (line == nullptr) continue;
    while (*line == ' ') ++line;
    if (*line == '[') break;
  }
  LONG i = header + 1;
  for (; i < end; ++i) {
    index->lineKeys[i] = IniKeySpan{kNoKeySpan, kNoKeySpan};
    LPCSTR line = IniLine(buffer, i);
    if (line == nullptr) continue;
    LPCSTR key = nullptr;
    SIZE_T length = 0;
    bool bracket = false;
    if (!LineKey(line, &key, &length, &bracket)) continue;
    const DWORD hash = HashUpper(key, length, seed);
    const SIZE_T start = static_cast<SIZE_T>(key - line);
    const IniKeySpan span = start < kNoKeySpan && length < kNoKeySpan
                                ? IniKeySpan{static_cast<WORD>(start), static_cast<WORD>(length)}
                                : IniKeySpan{kNoKeySpan, kNoKeySpan};
    for (DWORD slot = KeyHome(index, header, end, hash);; slot = (slot + 1) & index->keyMask) {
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
      if (SlotKey(s, IniLine(buffer, s.line - 1), &otherKey, &otherLength) && otherLength == length &&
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

}  // namespace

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
    LPCSTR headerLine = IniLine(buffer, header);
    if (headerLine == nullptr) return -1;
    while (*headerLine == ' ') ++headerLine;
    if (*headerLine != '[') return -1;
    IndexSection(buffer, index, header);
  }
  const LONG end = index->sectionEnd[header] - 1;

  const LONG next = buffer->entryLine + 1;
  if (next > header && next < end) {
    const IniKeySpan span = index->lineKeys[next];
    LPCSTR line = span.length == length && span.length != kNoKeySpan ? IniLine(buffer, next) : nullptr;
    if (line != nullptr && EqualUpper(line + span.start, key, length)) {
      Found(buffer, index, next, line + span.start + length);
      return 1;
    }
  }

  const DWORD hash = HashUpper(key, length, BlockSeed(header));
  for (DWORD slot = KeyHome(index, header, end, hash); index->keys[slot].line != 0;
       slot = (slot + 1) & index->keyMask) {
    const IniSlot& s = index->keys[slot];
    const LONG line = s.line - 1;
    if (s.hash != hash || line <= header || line >= end) continue;
    LPCSTR lineKey = nullptr;
    SIZE_T lineLength = 0;
    if (SlotKey(s, IniLine(buffer, line), &lineKey, &lineLength) && lineLength == length &&
        EqualUpper(lineKey, key, length)) {
      Found(buffer, index, line, lineKey + length);
      return 1;
    }
  }
  // Where the line-by-line search would have stopped.
  if (header + 1 < index->lineCount) buffer->entryLine = end < index->lineCount ? end : index->lineCount - 1;
  return 0;
}

void FreeIniIndex(IniBuffer* buffer) {
  IniIndex* index = buffer->index;
  if (index == nullptr) return;
  buffer->index = nullptr;
  if (buffer->heap == nullptr) return;
  if (index->sections != nullptr) HeapFree(buffer->heap, 0, index->sections);
  HeapFree(buffer->heap, 0, index);  // with the key table and the per-line arrays
}

void ForgetIndexedFind(IniBuffer* buffer) {
  if (buffer->index != nullptr) buffer->index->foundLine = -1;
}

int FindIndexedSection(IniBuffer* buffer, LPCSTR header, SIZE_T length) {
  IniIndex* index = Index(buffer);
  if (index == nullptr) return -1;
  const DWORD hash = HashUpper(header, length, kFnvOffset);
  for (DWORD slot = hash & index->sectionMask; index->sections[slot].line != 0; slot = (slot + 1) & index->sectionMask) {
    const IniSlot& s = index->sections[slot];
    if (s.hash != hash) continue;
    LPCSTR line = IniLine(buffer, s.line - 1);
    if (s.keyLength != kNoKeySpan ? s.keyLength == length && EqualUpper(line, header, length)
                                  : mystrcmpi_(line, header) == 0) {
      buffer->sectionLine = s.line - 1;
      return 1;
    }
  }
  return 0;
}

LPCSTR IndexedEntryEquals(const IniBuffer* buffer) {
  const IniIndex* index = buffer->index;
  return index != nullptr && index->foundLine == buffer->entryLine ? index->foundEquals : nullptr;
}
