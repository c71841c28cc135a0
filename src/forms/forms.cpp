// The printer's papers in the system forms database.
#include "forms/forms.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/paperlist.h"

namespace {

WCHAR kFormsValue[] = u"Forms";
// The names of the forms this printer's stocks made, as REG_MULTI_SZ: forms by those names are
// this printer's to replace and delete; every other form stays as its maker left it.
WCHAR kStockFormsValue[] = u"StockForms";

// "Forms"; 0 when the value cannot be read.
DWORD ReadFormsValue(HANDLE hPrinter) {
  DWORD type = 0, needed = 0, value = 0;
  if (GetPrinterDataW(hPrinter, kFormsValue, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
      ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

void WriteFormsValue(HANDLE hPrinter, DWORD value) {
  SetPrinterDataW(hPrinter, kFormsValue, REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value);
}

// A user form: the spooler keeps every added form, the printer's papers among them, as one.
bool IsUserForm(const FORM_INFO_1W& form) { return form.Flags == FORM_USER; }

bool SameName(const std::u16string& a, LPCWSTR b) { return b != nullptr && lstrcmpiW(a.c_str(), b) == 0; }

bool Holds(const std::vector<std::u16string>& names, LPCWSTR name) {
  return std::any_of(names.begin(), names.end(), [&](const std::u16string& n) { return SameName(n, name); });
}

// The forms this printer made; `known` is false when the printer keeps no such list yet.
std::vector<std::u16string> ReadStockForms(HANDLE hPrinter, bool* known) {
  *known = false;
  DWORD type = 0, needed = 0;
  const DWORD sized = GetPrinterDataW(hPrinter, kStockFormsValue, &type, nullptr, 0, &needed);
  if (sized != ERROR_MORE_DATA && sized != ERROR_SUCCESS) return {};
  std::vector<WCHAR> text(needed / sizeof(WCHAR) + 2, 0);  // ends in two NULs whatever was stored
  if (needed > 0 && GetPrinterDataW(hPrinter, kStockFormsValue, &type, reinterpret_cast<LPBYTE>(text.data()),
                                    needed, &needed) != ERROR_SUCCESS) {
    return {};
  }
  if (type != REG_MULTI_SZ) return {};
  *known = true;
  std::vector<std::u16string> names;
  for (size_t at = 0; at < text.size() && text[at] != 0;) {
    std::u16string name(text.data() + at);
    at += name.size() + 1;
    names.push_back(std::move(name));
  }
  return names;
}

void WriteStockForms(HANDLE hPrinter, const std::vector<std::u16string>& names) {
  std::u16string text;
  for (const std::u16string& name : names) text.append(name).push_back(0);
  text.push_back(0);
  SetPrinterDataW(hPrinter, kStockFormsValue, REG_MULTI_SZ,
                  reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(text.data())),
                  static_cast<DWORD>(text.size() * sizeof(WCHAR)));
}

struct StockForm {
  std::u16string name;
  LONG width, height;  // thousandths of a millimetre
  bool present = false;  // its form is in the database as it should be
};

// The forms the papers ask for: each sized paper once under its (cut) name, the first of papers
// whose names differ only in case.
std::vector<StockForm> WantedForms(const FormTable* papers) {
  std::vector<StockForm> wanted;
  for (LONG i = 1; i <= PaperCount(papers); ++i) {
    const PaperInfo& paper = *PaperAt(papers, i);
    const LONG width = PaperWidth(paper), height = PaperHeight(paper);
    if (width == 0 || height == 0) continue;
    WCHAR name[FORM_NAME_CHARS + 1];
    PaperNameW(paper, name, FORM_NAME_CHARS + 1);
    if (name[0] == 0) continue;
    if (std::any_of(wanted.begin(), wanted.end(), [&](const StockForm& w) { return SameName(w.name, name); }))
      continue;
    wanted.push_back({name, width * 100, height * 100});
  }
  return wanted;
}

// Makes the forms this printer made exactly its sized papers: a form it made that no paper wants
// as it is (gone, resized, renamed, also in case only) is deleted, and every paper whose form is
// missing is added. Forms that others made are never touched, and a paper whose name one of them
// holds gets no form of its own. `guessOwn`: a printer that keeps no list yet owns the user forms
// named like its papers.
void SyncStockForms(HANDLE hPrinter, const FormTable* papers, bool guessOwn) {
  DWORD count = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(hPrinter, &count);
  if (forms == nullptr) return;
  std::vector<StockForm> wanted = WantedForms(papers);
  bool known = false;
  std::vector<std::u16string> own = ReadStockForms(hPrinter, &known);
  if (!known && guessOwn) {
    for (DWORD f = 0; f < count; ++f) {
      if (!IsUserForm(forms[f]) || forms[f].pName == nullptr) continue;
      for (const StockForm& w : wanted)
        if (SameName(w.name, forms[f].pName)) own.emplace_back(forms[f].pName);
    }
  }
  std::vector<std::u16string> made, others;
  for (DWORD f = 0; f < count; ++f) {
    const FORM_INFO_1W& form = forms[f];
    if (form.pName == nullptr) continue;
    if (!IsUserForm(form) || !Holds(own, form.pName)) {
      others.emplace_back(form.pName);
      continue;
    }
    auto w = std::find_if(wanted.begin(), wanted.end(), [&](const StockForm& s) { return SameName(s.name, form.pName); });
    const bool asWanted = w != wanted.end() && w->name == form.pName && w->width == form.Size.cx &&
                          w->height == form.Size.cy && form.ImageableArea.left == 0 && form.ImageableArea.top == 0 &&
                          form.ImageableArea.right == w->width && form.ImageableArea.bottom == w->height;
    if (asWanted) {
      w->present = true;
      made.emplace_back(form.pName);
    } else if (!DeleteFormW(hPrinter, form.pName)) {
      made.emplace_back(form.pName);  // still there and still ours: the next reload tries again
      if (w != wanted.end()) w->present = true;
    }
  }
  DestroyDatabaseForms(forms);
  for (const StockForm& w : wanted) {
    if (w.present || Holds(others, w.name.c_str())) continue;
    std::u16string name = w.name;
    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    form.pName = name.data();
    form.Size = {w.width, w.height};
    form.ImageableArea = {0, 0, w.width, w.height};
    if (AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form))) made.push_back(w.name);
  }
  WriteStockForms(hPrinter, made);
  WriteFormsValue(hPrinter, FORMS_VALUE_ADDED);
}

}  // namespace

FORM_INFO_1W* GetDatabaseForms(HANDLE hPrinter, DWORD* pCount) {
  if (pCount != nullptr) *pCount = 0;
  DWORD needed = 0, returned = 0;
  if (EnumFormsW(hPrinter, 1, nullptr, 0, &needed, &returned) || GetLastError() != ERROR_INSUFFICIENT_BUFFER ||
      needed == 0) {
    return nullptr;
  }
  auto* forms = static_cast<FORM_INFO_1W*>(GlobalAlloc(GMEM_FIXED, needed));
  if (forms == nullptr) return nullptr;
  if (!EnumFormsW(hPrinter, 1, reinterpret_cast<LPBYTE>(forms), needed, &needed, &returned)) {
    GlobalFree(forms);
    return nullptr;
  }
  if (pCount != nullptr) *pCount = returned;
  return forms;
}

BOOL DestroyDatabaseForms(FORM_INFO_1W* forms) {
  if (forms == nullptr) return FALSE;
  GlobalFree(forms);
  return TRUE;
}

BOOL AddPrinterForms(HANDLE hPrinter, const FormTable* papers) {
  if (papers == nullptr) return FALSE;
  if (ReadFormsValue(hPrinter) != 0) return TRUE;
  SyncStockForms(hPrinter, papers, false);
  return TRUE;
}

void ReloadPrinterForms(HANDLE hPrinter, const FormTable* papers) {
  if (papers == nullptr) return;
  SyncStockForms(hPrinter, papers, ReadFormsValue(hPrinter) != 0);
}

BOOL CustomFormsSupported(HANDLE /*hPrinter*/) { return TRUE; }
