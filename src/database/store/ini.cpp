// INI reader of the file back end, MAPFILE and the growable pointer array.
#include "database/store/ini.h"

#include <cstring>

#include "database/store/text.h"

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

BOOL MAPFILE(LPCWSTR name, LPVOID* view, LPCSTR* cursor, LPDWORD size) {
  HANDLE file = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) return FALSE;
  DWORD fileSize = GetFileSize(file, nullptr);
  if (size != nullptr) *size = fileSize;
  // An empty file cannot be mapped.
  if (fileSize == INVALID_FILE_SIZE || fileSize == 0) {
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

LPCSTR GetNextIniLine(LPCSTR cursor, LPCSTR* nextLine, LPCSTR end) {
  // The line ends at the first CR or LF. Both are looked for with memchr, a window at a time, so
  // that a file whose lines end in only one of them is not searched to its end for the other.
  constexpr size_t kWindow = 256;
  LPCSTR lineEnd = cursor < end ? end : cursor;
  for (LPCSTR p = cursor; p < end; p += kWindow) {
    const size_t span = static_cast<size_t>(end - p) < kWindow ? static_cast<size_t>(end - p) : kWindow;
    auto lf = static_cast<LPCSTR>(std::memchr(p, '\n', span));
    auto cr = static_cast<LPCSTR>(std::memchr(p, '\r', lf != nullptr ? static_cast<size_t>(lf - p) : span));
    if (cr != nullptr || lf != nullptr) {
      lineEnd = cr != nullptr ? cr : lf;
      break;
    }
  }
  LPCSTR next = lineEnd;
  while (next < end && (*next == '\r' || *next == '\n')) ++next;
  *nextLine = next;
  return lineEnd;
}

BOOL AddLine(IniBuffer* buffer, LPCSTR start, LPCSTR end) {
  LPCSTR p = start;
  while (p < end && *p == ' ') ++p;
  if (p < end && *p == ';') return FALSE;  // comment
  SIZE_T length = static_cast<SIZE_T>(end - start);
  CHAR* copy = static_cast<CHAR*>(HeapAlloc(buffer->heap, 0, length + 1));
  if (copy == nullptr) return FALSE;
  for (SIZE_T i = 0; i < length; ++i) copy[i] = start[i];
  copy[length] = '\0';
  if (!ArrayAddItem(&buffer->lines, copy)) {
    HeapFree(buffer->heap, 0, copy);
    return FALSE;
  }
  return TRUE;
}

void LoadFile(IniBuffer* buffer) {
  WCHAR wideName[INI_FILENAME_SIZE];
  CopyStr2Unicode(wideName, buffer->fileName, INI_FILENAME_SIZE);
  LPVOID view = nullptr;
  LPCSTR cursor = nullptr;
  DWORD size = 0;
  if (MAPFILE(wideName, &view, &cursor, &size)) {
    LPCSTR end = cursor + size;
    while (cursor < end) {
      LPCSTR next = nullptr;
      LPCSTR lineEnd = GetNextIniLine(cursor, &next, end);
      if (lineEnd > cursor) AddLine(buffer, cursor, lineEnd);
      cursor = next;
    }
    UnmapViewOfFile(view);
  }
  buffer->sectionLine = -2;
  buffer->sectionName[0] = '\0';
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

// Per-thread cache: spooler threads read databases at the same time, each through its own copy.
struct ProfileHolder {
  IniBuffer* buffer = nullptr;
  ~ProfileHolder() { ClearIniBuffer(); }
};
thread_local ProfileHolder Profile;

}  // namespace

BOOL FindSection(IniBuffer* buffer, LPCSTR name) {
  // A name longer than the record's field is never a section of ours.
  if (lstrlenA(name) > INI_SECTION_SIZE - 1) return FALSE;
  CHAR header[INI_SECTION_SIZE + 2];  // "[" + at most 99 characters + "]" + NUL
  SPRINTF(header, "[%s]", name);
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

void GetValue(IniBuffer* buffer, LPSTR out, LONG size) {
  out[0] = '\0';
  LPCSTR p = Line(buffer, buffer->entryLine);
  if (p == nullptr) return;
  while (*p != '\0' && *p != '=') ++p;
  if (*p == '\0') return;
  ++p;
  while (*p == ' ') ++p;
  if (*p == '\0') return;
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
    return;
  }
  while (n > 1 && out[n - 1] == ' ') --n;
  if (quoted && n > 0 && out[n - 1] == '"') --n;
  out[n] = '\0';
}

BOOL GetIniString(IniBuffer* buffer, LPCSTR section, LPCSTR key, LPSTR out, LONG size) {
  if (section == nullptr || key == nullptr || size < 1) return FALSE;
  if (buffer->sectionLine == -2 || lstrcmpA(section, buffer->sectionName) != 0) {
    if (lstrlenA(section) > INI_SECTION_SIZE - 1) {
      // Too long to remember or to be found; the next lookup searches afresh.
      buffer->sectionName[0] = '\0';
      buffer->sectionLine = -2;
      return FALSE;
    }
    lstrcpynA(buffer->sectionName, section, INI_SECTION_SIZE);
    if (!FindSection(buffer, section)) buffer->sectionLine = -1;
  }
  if (buffer->sectionLine < 0) return FALSE;
  if (!FindEntry(buffer, key)) return FALSE;
  GetValue(buffer, out, size);
  return TRUE;
}

void ClearIniBuffer(void) {
  IniBuffer* buffer = Profile.buffer;
  if (buffer == nullptr) return;
  Profile.buffer = nullptr;
  ArrayDestroy(&buffer->lines);
  if (buffer->heap != nullptr) HeapDestroy(buffer->heap);
  GlobalFree(buffer);
}

LONG MyGetProfileString(LPCSTR section, LPCSTR key, LPSTR out, LONG size, LPCSTR file) {
  if (size < 1 || out == nullptr) return 0;
  out[0] = '\0';
  if ((reinterpret_cast<ULONG_PTR>(file) >> 16) == 0) return 0;
  // A longer path does not fit the record; it is refused rather than cut into another path.
  if (lstrlenA(file) > INI_FILENAME_SIZE - 1) return 0;

  IniBuffer* buffer = Profile.buffer;
  if (buffer != nullptr && lstrcmpA(buffer->fileName, file) != 0) {
    ClearIniBuffer();
    buffer = nullptr;
  }
  if (buffer == nullptr) {
    buffer = static_cast<IniBuffer*>(GlobalAlloc(GPTR, sizeof(IniBuffer)));
    if (buffer == nullptr) return 0;
    lstrcpynA(buffer->fileName, file, INI_FILENAME_SIZE);
    buffer->heap = HeapCreate(0, 8192, 0);
    if (buffer->heap == nullptr) {
      GlobalFree(buffer);
      return 0;
    }
    if (!ArrayInit(buffer->heap, &buffer->lines, 500, 100)) {
      HeapDestroy(buffer->heap);
      GlobalFree(buffer);
      return 0;
    }
    buffer->sectionName[0] = '\0';
    buffer->sectionLine = -2;
    buffer->entryLine = 0;
    LoadFile(buffer);
    Profile.buffer = buffer;
  }
  if (key == nullptr) return 0;
  if (!GetIniString(buffer, section, key, out, size)) out[0] = '\0';
  return lstrlenA(out);
}
