// Language-aware dialogs and the dialog data block in the dialog window.
#include "dialogs/plumbing/plumbing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

#include "database/readers/language.h"
#include "entry/frame.h"
#include "records/langoffset.h"

namespace {

HINSTANCE Instance(HINSTANCE instance) { return instance != nullptr ? instance : hModule; }

// Dialog templates are named by 16-bit ids.
LPCWSTR TemplateName(LONG id) { return MAKEINTRESOURCEW(static_cast<WORD>(id & 0xFFFF)); }

// Each thread that runs a dialog or a job check has its own pair of buffers: a string one
// thread holds is never overwritten by another.
thread_local std::array<std::array<CHAR, GETSTRING_SIZE>, 2> szBuffer{};
thread_local int nLast = 0;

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

LPCSTR GetString(UINT id) {
  nLast = (nLast + 1) % 2;
  CHAR* buffer = szBuffer[nLast].data();
  if (UILOADSTRING(hModule, id, buffer, GETSTRING_SIZE) == 0) return GETSTRING_UNKNOWN;
  return buffer;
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
