// Language-aware dialogs and strings, the dialog data block in the dialog window, and the
// job-check message formatter.
#include "dialogs/plumbing/plumbing.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstring>
#include <iterator>

#include "database/readers/langoffset.h"
#include "entry/frame.h"

namespace {

HINSTANCE Instance(HINSTANCE instance) { return instance != nullptr ? instance : hModule; }

// Dialog templates are named by 16-bit ids.
LPCWSTR TemplateName(LONG id) { return MAKEINTRESOURCEW(static_cast<WORD>(id & 0xFFFF)); }

// Each thread that runs a dialog or a job check has its own pair of buffers: a string one
// thread holds is never overwritten by another.
thread_local std::array<std::array<CHAR, GETSTRING_SIZE>, 2> szBuffer{};
thread_local int nLast = 0;

// The number directives and their wide formats (the Windows 32-bit long).
const WCHAR* const pNumFmt[4] = {u"%lX", u"%lx", u"%lu", u"%ld"};

constexpr int kLoadedStringSize = 256;  // %! texts, terminator included
constexpr int kNumberSize = 16;

template <typename C, typename Load>
int LoadWithFallBack(HINSTANCE instance, UINT id, C* buffer, int size, Load load) {
  if (buffer == nullptr || size < 1) return 0;  // size 0 would ask for a pointer into the table
  buffer[0] = 0;
  instance = Instance(instance);
  const LONG offset = LanguageOffset();
  int length = load(instance, static_cast<UINT>(offset) + id, buffer, size);
  if (length < 1 && offset != 0) length = load(instance, id, buffer, size);
  if (length < 1) buffer[0] = 0;
  return std::max(length, 0);
}

// The code page of each language number (1-based), by the language table's order.
constexpr UINT kLanguageCodePages[] = {
    1252, 1250, 1250, 1252, 1252, 1252, 1252, 1252, 1252, 1252, 1252,  // English .. Portuguese
    1250, 1250, 1250, 1251, 1253, 1254, 1252, 1255, 1250, 1257,        // Czech .. Lithuanian
};
constexpr LONG kLanguageStep = 1000;

}  // namespace

UINT LanguageCodePage(LONG language) {
  if (language < 1 || language > static_cast<LONG>(std::size(kLanguageCodePages))) return 1252;
  return kLanguageCodePages[language - 1];
}

LanguageTextScope::LanguageTextScope() : previous_(PlatformSetThreadACP(0)) {
  const UINT system = GetACP();
  const UINT wanted = LanguageCodePage(LanguageOffset() / kLanguageStep + 1);
  // UTF-8 already carries every letter; a page the platform cannot convert is ignored by it.
  PlatformSetThreadACP(system == CP_UTF8 || system == wanted ? 0 : wanted);
}

LanguageTextScope::~LanguageTextScope() { PlatformSetThreadACP(previous_); }

INT_PTR DIALOGBOXPARAM(HINSTANCE instance, LONG templateId, HWND owner, DLGPROC proc, LPARAM param) {
  instance = Instance(instance);
  const LONG offset = LanguageOffset();
  LanguageTextScope text;
  INT_PTR result = DialogBoxParamW(instance, TemplateName(offset + templateId), owner, proc, param);
  if (result < 0 && offset != 0) result = DialogBoxParamW(instance, TemplateName(templateId), owner, proc, param);
  return result;
}

INT_PTR DIALOGBOX(HINSTANCE instance, LONG templateId, HWND owner, DLGPROC proc) {
  return DIALOGBOXPARAM(instance, templateId, owner, proc, 0);
}

LONG DIALOGBOXTEMPLATE(HINSTANCE instance, LONG templateId) {
  const LONG offset = LanguageOffset();
  if (FindResourceW(Instance(instance), TemplateName(offset + templateId), RT_DIALOG) != nullptr)
    return offset + templateId;
  return templateId;
}

int UILOADSTRING(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  return LoadWithFallBack(instance, id, buffer, size, LoadStringA);
}

int UILOADSTRINGW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  return LoadWithFallBack(instance, id, buffer, size, LoadStringW);
}

LPCSTR GetString(UINT id) {
  nLast = (nLast + 1) % 2;
  CHAR* buffer = szBuffer[nLast].data();
  if (UILOADSTRING(hModule, id, buffer, GETSTRING_SIZE) == 0) return GETSTRING_UNKNOWN;
  return buffer;
}

int DQPsprintf(HINSTANCE instance, LPWSTR buffer, int size, LPDWORD needed, LPCWSTR format, ...) {
  // No room for even the terminator counts as no buffer.
  if (size < 1) buffer = nullptr;
  const int limit = buffer != nullptr ? size - 1 : 0;
  int position = 0;
  DWORD count = 1;  // the terminator

  va_list args;
  va_start(args, format);
  for (const WCHAR* f = format; f != nullptr && *f != 0;) {
    if (needed == nullptr && position >= limit) break;  // full, and nobody asks for the count

    WCHAR one = 0;
    const WCHAR* piece = &one;
    int length = 1;
    std::array<WCHAR, kLoadedStringSize> loaded;
    std::array<WCHAR, kNumberSize> number;

    if (*f != u'%') {
      one = *f++;
    } else if (f[1] == 0) {
      one = *f++;  // a lone % at the end stands for itself
    } else {
      const WCHAR directive = f[1];
      f += 2;
      switch (directive) {
        case u'!':
          length = UILOADSTRINGW(instance, static_cast<UINT>(va_arg(args, int)), loaded.data(), kLoadedStringSize);
          piece = loaded.data();
          break;
        case u'd':
        case u'u':
        case u'x':
        case u'X': {
          const WCHAR* numFormat = directive == u'X' ? pNumFmt[0]
                                   : directive == u'x' ? pNumFmt[1]
                                   : directive == u'u' ? pNumFmt[2]
                                                       : pNumFmt[3];
          length = wsprintfW(number.data(), numFormat, va_arg(args, int));
          piece = number.data();
          break;
        }
        case u'c':
          one = static_cast<WCHAR>(va_arg(args, int) & 0xFFFF);
          break;
        case u's': {
          const WCHAR* text = va_arg(args, const WCHAR*);
          if (text == nullptr) {
            one = u' ';
          } else {
            piece = text;
            length = lstrlenW(text);
          }
          break;
        }
        default:
          one = directive;
          break;
      }
    }

    count += static_cast<DWORD>(length);
    if (buffer != nullptr && position < limit) {
      const int written = std::min(length, limit - position);
      std::memcpy(buffer + position, piece, static_cast<size_t>(written) * sizeof(WCHAR));
      position += written;
    }
  }
  va_end(args);

  if (buffer != nullptr) {
    buffer[position] = 0;
    buffer[size - 1] = 0;
  }
  if (needed != nullptr) *needed = count;
  return position;
}

void* ParseLParam(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (lParam != 0) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    return reinterpret_cast<void*>(lParam);
  }
  return reinterpret_cast<void*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

DlgData* ParseLPDI(HWND dialog, UINT message, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    if (lParam != 0) {
      LONG signature = 0;
      std::memcpy(&signature, reinterpret_cast<const void*>(lParam), sizeof signature);
      if (signature == DLGDATA_SIGNATURE) SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    }
    return reinterpret_cast<DlgData*>(lParam);
  }
  return reinterpret_cast<DlgData*>(GetWindowLongPtrW(dialog, DWLP_USER));
}
