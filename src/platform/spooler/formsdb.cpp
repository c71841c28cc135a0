// The system forms database: EnumFormsW, AddFormW and DeleteFormW. Built-in forms come first,
// then the added forms in the order they were added; names compare without case. As the Windows
// spooler does, an added form is kept as a user form (flags 0) whether its caller called it a
// user or a printer form.
#include <vector>

#include "spooler_internal.h"
#include "platform/core.h"

namespace thermalui::spooler {
namespace {

// One row read from the forms table; it owns the name while the results are packed.
struct FormRow {
  DWORD flags;
  std::u16string name;
  SIZEL size;
  RECTL area;
};

// Used twice: with out null it only packs the names to measure the space, and with out set it also
// writes each record, pointing at its packed name.
void FillForms(const std::vector<FormRow>& rows, Packer& pack, FORM_INFO_1W* out) {
  for (size_t i = 0; i < rows.size(); ++i) {
    LPWSTR name = pack.string(rows[i].name);
    if (out) out[i] = FORM_INFO_1W{rows[i].flags, name, rows[i].size, rows[i].area};
  }
}

// Converts up to the terminating null.
std::string FormName(LPCWSTR name) { return Utf8FromWide(std::u16string_view(name, WideLength(name))); }

}  // namespace
}  // namespace thermalui::spooler

using namespace thermalui::spooler;

extern "C" BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                  LPDWORD returned) {
  // returned is set to 0 before any other check, so every later failure leaves it 0.
  if (!needed || !returned) return Fail(ERROR_INVALID_PARAMETER, "no place for the needed size or count was given");
  *returned = 0;
  if (level != 1) return Fail(ERROR_INVALID_LEVEL, "information level " + std::to_string(level) + " is not supported");
  StoreLock store;
  PrinterRecord p;
  if (!ResolveHandle(printer, store, &p)) return FALSE;
  std::vector<FormRow> rows;
  Stmt q(store.db(),
         "SELECT flags, name, width, height, area_left, area_top, area_right, area_bottom FROM forms "
         "ORDER BY flags != ?, id");
  q.bind(1, int64_t{FORM_BUILTIN});
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) {
    auto v = [&](int c) { return static_cast<LONG>(q.integer(c)); };
    rows.push_back({static_cast<DWORD>(q.integer(0)), WideFromUtf8(q.text(1)), {v(2), v(3)}, {v(4), v(5), v(6), v(7)}});
  }
  if (rc != SQLITE_DONE) return StoreFail(store.db(), "reading the forms database");
  // The records fill the start of the buffer and the names are packed after them. Fits checks the
  // measured size against the caller's size and sets needed, so a buffer too small gets FALSE and
  // nothing written.
  const size_t fixed = rows.size() * sizeof(FORM_INFO_1W);
  Packer measure(nullptr, fixed);
  FillForms(rows, measure, nullptr);
  if (!Fits(measure.size(), buffer, size, needed)) return FALSE;
  Packer fill(buffer, fixed);
  FillForms(rows, fill, reinterpret_cast<FORM_INFO_1W*>(buffer));
  *returned = static_cast<DWORD>(rows.size());
  return TRUE;
}

extern "C" BOOL WINAPI AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
  if (level != 1) return Fail(ERROR_INVALID_LEVEL, "information level " + std::to_string(level) + " is not supported");
  if (!form) return Fail(ERROR_INVALID_PARAMETER, "no form was given");
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(form);
  const std::string name = f->pName ? FormName(f->pName) : std::string();
  if (name.empty()) return Fail(ERROR_INVALID_FORM_NAME, "the form has no name");
  // Both kinds are accepted here, but the insert below stores FORM_USER whatever the caller asked
  // for.
  if (f->Flags != FORM_USER && f->Flags != FORM_PRINTER)
    return Fail(ERROR_INVALID_PARAMETER, "form \"" + name + "\": only user and printer forms can be added");
  const RECTL& a = f->ImageableArea;
  // The area must be a non-empty rectangle inside the page: for a 100000 × 150000 form, {0, 0,
  // 100000, 150000} passes, but a right edge of 100001 fails, and so does left equal to right.
  if (f->Size.cx <= 0 || f->Size.cy <= 0 || a.left < 0 || a.top < 0 || a.left >= a.right || a.top >= a.bottom ||
      a.right > f->Size.cx || a.bottom > f->Size.cy)
    return Fail(ERROR_INVALID_FORM_SIZE, "form \"" + name + "\": the size " + std::to_string(f->Size.cx) + " x " +
                                             std::to_string(f->Size.cy) +
                                             " or its imageable area is not valid");
  StoreLock store;
  PrinterRecord p;
  if (!ResolveHandle(printer, store, &p)) return FALSE;
  // A savepoint inside changes applied together: a name taken already leaves them usable.
  Transaction tx(store.db());
  if (!tx.begun()) return StoreFail(store.db(), "adding form \"" + name + "\"");
  Stmt q(store.db(),
         "INSERT INTO forms(name, flags, width, height, area_left, area_top, area_right, area_bottom) "
         "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  q.bind(1, name).bind(2, int64_t{FORM_USER}).bind(3, f->Size.cx).bind(4, f->Size.cy);
  q.bind(5, a.left).bind(6, a.top).bind(7, a.right).bind(8, a.bottom);
  const int rc = q.step();
  // A name already in the table ends the insert before commit.
  if (rc == SQLITE_CONSTRAINT_UNIQUE)
    return Fail(ERROR_FILE_EXISTS, "form \"" + name + "\" is already in the forms database");
  if (rc != SQLITE_DONE || !tx.commit()) return StoreFail(store.db(), "adding form \"" + name + "\"");
  return TRUE;
}

extern "C" BOOL WINAPI DeleteFormW(HANDLE printer, LPWSTR formName) {
  const std::string name = formName ? FormName(formName) : std::string();
  if (name.empty()) return Fail(ERROR_INVALID_FORM_NAME, "no form name was given");
  StoreLock store;
  PrinterRecord p;
  if (!ResolveHandle(printer, store, &p)) return FALSE;
  Transaction tx(store.db());
  if (!tx.begun()) return StoreFail(store.db(), "deleting form \"" + name + "\"");
  Stmt find(store.db(), "SELECT id, flags FROM forms WHERE name = ?");
  find.bind(1, name);
  // DONE on the first step means no form has this name.
  const int rc = find.step();
  if (rc == SQLITE_DONE) return Fail(ERROR_INVALID_FORM_NAME, "there is no form \"" + name + "\"");
  if (rc != SQLITE_ROW) return StoreFail(store.db(), "looking up form \"" + name + "\"");
  const int64_t id = find.integer(0);
  // Built-in forms are refused before anything is deleted.
  if (find.integer(1) == FORM_BUILTIN)
    return Fail(ERROR_INVALID_PARAMETER, "form \"" + name + "\" is built in and cannot be deleted");
  find.step();  // names are unique: this ends the query
  Stmt del(store.db(), "DELETE FROM forms WHERE id = ?");
  del.bind(1, id);
  // The delete is kept only if the commit succeeds.
  if (del.step() != SQLITE_DONE || !tx.commit()) return StoreFail(store.db(), "deleting form \"" + name + "\"");
  return TRUE;
}
