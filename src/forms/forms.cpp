// The printer's papers in the system forms database.
#include "forms/forms.h"

#include "forms/paperlist.h"

namespace {

WCHAR kFormsValue[] = u"Forms";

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
  for (LONG i = 1; i <= PaperCount(papers); ++i) {
    const PaperInfo& paper = *PaperAt(papers, i);
    const LONG width = PaperWidth(paper), height = PaperHeight(paper);
    if (width == 0 || height == 0) continue;
    WCHAR name[FORM_NAME_CHARS + 1];
    PaperNameW(paper, name, FORM_NAME_CHARS + 1);
    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    form.pName = name;
    form.Size = {width * 100, height * 100};
    form.ImageableArea = {0, 0, width * 100, height * 100};
    AddFormW(hPrinter, 1, reinterpret_cast<LPBYTE>(&form));  // a name already taken is no error here
  }
  WriteFormsValue(hPrinter, FORMS_VALUE_ADDED);
  return TRUE;
}

void ReloadPrinterForms(HANDLE hPrinter, const FormTable* papers) {
  if (papers == nullptr) return;
  DWORD formsValue = ReadFormsValue(hPrinter);
  DWORD count = 0;
  FORM_INFO_1W* forms = GetDatabaseForms(hPrinter, &count);
  if (forms == nullptr) return;
  bool anyUserForm = false;
  for (DWORD f = 0; f < count && !anyUserForm; ++f) anyUserForm = IsUserForm(forms[f]);
  if (formsValue == 0 || !anyUserForm) {
    DestroyDatabaseForms(forms);
    return;
  }
  for (LONG i = 1; i <= PaperCount(papers); ++i) {
    WCHAR name[FORM_NAME_CHARS + 1];
    PaperNameW(*PaperAt(papers, i), name, FORM_NAME_CHARS + 1);
    for (DWORD f = 0; f < count; ++f) {
      if (!IsUserForm(forms[f]) || forms[f].pName == nullptr || lstrcmpW(forms[f].pName, name) != 0) continue;
      formsValue = 0;
      DeleteFormW(hPrinter, forms[f].pName);
    }
  }
  WriteFormsValue(hPrinter, formsValue);
  AddPrinterForms(hPrinter, papers);
  DestroyDatabaseForms(forms);
}

BOOL CustomFormsSupported(HANDLE /*hPrinter*/) { return TRUE; }
