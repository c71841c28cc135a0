// The paper list, the device mode's paper in it, and fitting a device mode's paper to the printer.
#include <algorithm>
#include <cstring>

#include "database/readers/params.h"
#include "forms/forms.h"
#include "forms/paperlist.h"

namespace {

const WCHAR kUserDefined[] = u"User defined";
constexpr DWORD kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;
// dmFormName holds at most this many characters and its terminator.
constexpr int kFormNameChars = CCHFORMNAME - 1;

// Public fields are taken only when they lie inside the record's own dmSize.
template <typename T>
T ReadPublic(const DEVMODEW* dm, size_t offset) {
  T value{};
  if (dm != nullptr && offset + sizeof(T) <= dm->dmSize) std::memcpy(&value, reinterpret_cast<const BYTE*>(dm) + offset, sizeof(T));
  return value;
}

template <typename T>
void WritePublic(DEVMODEW* dm, size_t offset, T value) {
  if (dm != nullptr && offset + sizeof(T) <= dm->dmSize) std::memcpy(reinterpret_cast<BYTE*>(dm) + offset, &value, sizeof(T));
}

DWORD Fields(const DEVMODEW* dm) { return ReadPublic<DWORD>(dm, offsetof(DEVMODEW, dmFields)); }

// dmFormName, terminated after at most kFormNameChars characters.
void ReadFormName(const DEVMODEW* dm, WCHAR (&name)[CCHFORMNAME]) {
  name[0] = 0;
  if (dm == nullptr || offsetof(DEVMODEW, dmFormName) + sizeof dm->dmFormName > dm->dmSize) return;
  CopyStringW(name, dm->dmFormName, CCHFORMNAME);
}

void WriteFormName(DEVMODEW* dm, LPCWSTR name) {
  if (dm == nullptr || offsetof(DEVMODEW, dmFormName) + sizeof dm->dmFormName > dm->dmSize) return;
  CopyStringW(dm->dmFormName, name, CCHFORMNAME);
}

// The device mode's label width or length: whole from a private record, else the public field.
LONG DevModeLength(const DEVMODEW* dm, LONG id) {
  if (CheckDevMode(dm)) return datDevLong(reinterpret_cast<const THDEVMODE*>(dm), id);
  return ReadPublic<SHORT>(dm, id == P_PageWidth ? offsetof(DEVMODEW, dmPaperWidth) : offsetof(DEVMODEW, dmPaperLength));
}

// One entry of the paper list.
struct PaperEntry {
  WCHAR name[PAPER_LIST_NAME_SIZE];
  WORD code;
  LONG width;
  LONG height;
};

LONG PaperListLength(const FormTable* papers, const DEVMODEW* dm) { return PaperCount(papers) + (dm ? 1 : 0); }

// Entry k (0-based) of the paper list; k must be below PaperListLength.
// Entry k of the paper list; its name only when `withName` (a size or code costs no conversion).
void PaperListEntry(const FormTable* papers, const DEVMODEW* dm, LONG k, PaperEntry* entry, bool withName = true) {
  const LONG i = dm ? k : k + 1;  // paper number, 0 for the user-defined form
  if (i == 0) {
    if (withName) CopyStringW(entry->name, kUserDefined, PAPER_LIST_NAME_SIZE);
    entry->code = DMPAPER_USER;
    entry->width = DevModeLength(dm, P_PageWidth);
    entry->height = DevModeLength(dm, P_PageHeight);
    return;
  }
  const PaperInfo& paper = *PaperAt(papers, i);
  if (withName) PaperNameW(paper, entry->name, PAPER_LIST_NAME_SIZE);
  entry->code = static_cast<WORD>(PAPER_USER_DEFINED + i);
  entry->width = PaperWidth(paper);
  entry->height = PaperHeight(paper);
}

// A device mode names its form in a field of kFormNameChars characters: a longer paper name is
// recognised by the part the field can hold.
bool SameFormName(LPCWSTR formName, LPCWSTR paperName) {
  WCHAR cut[CCHFORMNAME];
  CopyStringW(cut, paperName, CCHFORMNAME);
  return lstrcmpiW(formName, cut) == 0;
}

// The paper a device mode asks for.
struct FormChoice {
  WCHAR name[CCHFORMNAME];
  SHORT code;
  LONG width;
  LONG height;
};

void UserDefinedChoice(FormChoice* f, LONG width, LONG height) {
  CopyStringW(f->name, kUserDefined, CCHFORMNAME);
  f->code = DMPAPER_USER;
  f->width = width;
  f->height = height;
}

// A size held to [low, high]; the minimum is tested first, so it wins over a smaller maximum.
LONG HoldTo(LONG value, LONG low, LONG high) {
  if (value < low) return low;
  return std::min(value, high);
}

}  // namespace

LONG ThEnumPaperSizes(const FormTable* papers, const DEVMODEW* dm, LPWSTR names, WORD* codes, POINT* sizes) {
  const LONG length = PaperListLength(papers, dm);
  if (names == nullptr && codes == nullptr && sizes == nullptr) return length;
  for (LONG k = 0; k < length; ++k) {
    PaperEntry entry;
    PaperListEntry(papers, dm, k, &entry, names != nullptr);
    if (names != nullptr) CopyStringW(names + static_cast<size_t>(k) * PAPER_LIST_NAME_SIZE, entry.name, PAPER_LIST_NAME_SIZE);
    if (codes != nullptr) codes[k] = entry.code;
    if (sizes != nullptr) sizes[k] = POINT{entry.width, entry.height};
  }
  return length;
}

LONG GetCurrentForm(const FormTable* papers, HANDLE /*hPrinter*/, const DEVMODEW* dm) {
  if (dm == nullptr) return 0;
  const LONG length = PaperListLength(papers, dm);
  const DWORD fields = Fields(dm);
  if (fields & DM_FORMNAME) {
    WCHAR formName[CCHFORMNAME];
    ReadFormName(dm, formName);
    for (LONG k = 0; k < length; ++k) {
      PaperEntry entry;
      PaperListEntry(papers, dm, k, &entry);
      if (SameFormName(formName, entry.name)) return k;
    }
    return 0;
  }
  const SHORT code = ReadPublic<SHORT>(dm, offsetof(DEVMODEW, dmPaperSize));
  if ((fields & DM_PAPERSIZE) && code > DMPAPER_USER) {
    for (LONG k = 0; k < length; ++k) {
      PaperEntry entry;
      PaperListEntry(papers, dm, k, &entry);
      if (entry.code == static_cast<WORD>(code)) return k;
    }
  }
  return 0;
}

BOOL SetCurrentForm(const FormTable* papers, HANDLE /*hPrinter*/, DEVMODEW* dm, LONG index) {
  if (dm == nullptr || index < 0 || index >= PaperListLength(papers, dm)) return FALSE;
  PaperEntry entry;
  PaperListEntry(papers, dm, index, &entry);
  WritePublic<DWORD>(dm, offsetof(DEVMODEW, dmFields), Fields(dm) | kPaperFields);
  WritePublic<SHORT>(dm, offsetof(DEVMODEW, dmPaperSize), static_cast<SHORT>(entry.code));
  WriteFormName(dm, entry.name);
  return TRUE;
}

LONG ValidateDevModeForm(HANDLE hPrinter, const PrnData* record, DEVMODEW* dm, BOOL apply) {
  if (record == nullptr || dm == nullptr) return 2;
  const auto* th = reinterpret_cast<const THDEVMODE*>(dm);
  const BOOL hasPrivate = CheckDevMode(dm);
  FormChoice f{};
  LONG result = -1;
  const SHORT code = ReadPublic<SHORT>(dm, offsetof(DEVMODEW, dmPaperSize));
  if (Fields(dm) & DM_PAPERSIZE) {
    if (code >= 1 && code < DMPAPER_USER) {
      DWORD count = 0;
      FORM_INFO_1W* forms = GetDatabaseForms(hPrinter, &count);
      if (forms != nullptr && static_cast<DWORD>(code) <= count) {
        const FORM_INFO_1W& form = forms[code - 1];
        UserDefinedChoice(&f, form.Size.cx / 100, form.Size.cy / 100);
        result = 1;
      }
      DestroyDatabaseForms(forms);
    } else {
      for (LONG i = 1; i <= PaperCount(&record->forms); ++i) {
        if (PAPER_USER_DEFINED + i != code) continue;
        const PaperInfo& paper = *PaperAt(&record->forms, i);
        PaperNameW(paper, f.name, CCHFORMNAME);
        f.code = static_cast<SHORT>(code);
        f.width = PaperWidth(paper);
        f.height = PaperHeight(paper);
        result = 0;
        break;
      }
    }
  }
  if (result < 0) {
    if (hasPrivate) {
      UserDefinedChoice(&f, DevModeLength(dm, P_PageWidth), DevModeLength(dm, P_PageHeight));
    } else {
      UserDefinedChoice(&f, datConstLong(record, P_MaxWidth), datConstLong(record, P_MaxHeight));
    }
    result = 1;
  }
  if (apply) {
    const LONG maxHeight = hasPrivate ? datMaxHeight(record, th) : datConstLong(record, P_MaxHeight);
    const LONG width = HoldTo(f.width, datConstLong(record, P_MinWidth), datConstLong(record, P_MaxWidth));
    const LONG height = HoldTo(f.height, datConstLong(record, P_MinHeight), maxHeight);
    WritePublic<SHORT>(dm, offsetof(DEVMODEW, dmPaperWidth), static_cast<SHORT>(PublicLength(width)));
    WritePublic<SHORT>(dm, offsetof(DEVMODEW, dmPaperLength), static_cast<SHORT>(PublicLength(height)));
    // A size the public fields cannot show whole is kept whole in the private parameters.
    auto* whole = reinterpret_cast<THDEVMODE*>(dm);
    if (hasPrivate && datDevLong(whole, P_PageWidth) != width) datSetDevLong(whole, P_PageWidth, width);
    if (hasPrivate && datDevLong(whole, P_PageHeight) != height) datSetDevLong(whole, P_PageHeight, height);
    WriteFormName(dm, f.name);
    WritePublic<SHORT>(dm, offsetof(DEVMODEW, dmPaperSize), f.code);
    WritePublic<DWORD>(dm, offsetof(DEVMODEW, dmFields), Fields(dm) | kPaperFields);
  }
  return result;
}
