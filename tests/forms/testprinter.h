// Helpers of the forms and device mode tests: a fresh in-memory spooler with one printer, a
// hand-built printer data record, and the printer data record read from a sample printer.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "database/readers/params.h"
#include "database/readers/prnread.h"
#include "platform/platform.h"
#include "platform/spooler_admin.h"
#include "records/prndata.h"

namespace forms_test {

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
inline std::u16string Wide(LPCWSTR s, size_t max = 64) {
  size_t n = 0;
  while (n < max && s[n] != 0) ++n;
  return std::u16string(s, n);
}

// A printer data record with the constants and defaults the tests use, and papers of their own.
struct Record {
  std::unique_ptr<PrnData> prn = std::make_unique<PrnData>();
  std::vector<PaperInfo> papers;

  Record() {
    std::strcpy(prn->name, "LABEL 200");
    Const(P_MinWidth, 100);
    Const(P_MaxWidth, 1040);
    Const(P_MinHeight, 50);
    Const(P_MaxHeight, 9990);
    Const(209, 999);  // MaxCopies
    for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) Default(id, id - 290);  // 10, 11, ...
    Default(P_PageWidth, 1000);
    Default(P_PageHeight, 500);
    Default(P_HDPI, 203);
    Default(P_VDPI, 203);
    Default(P_Orientation, 0);
    Default(P_Quantity, 1);
  }
  void Const(LONG id, LONG value) { prn->resolution.constants[id - CONST_FIRST] = value; }
  void Default(LONG id, LONG value) { prn->resolution.defaults[id - DEV_FIRST] = value; }
  // Adds a paper; the table points at `papers` (re-pointed after every addition).
  void AddPaper(const std::string& name, int width, int height) {
    PaperInfo p{};
    std::memcpy(p.name, name.data(), std::min(name.size(), sizeof p.name - 1));
    p.width = static_cast<WORD>(width);
    p.height = static_cast<WORD>(height);
    papers.push_back(p);
    prn->forms.papers = papers.data();
    prn->forms.paperCount = static_cast<LONG>(papers.size());
  }
  FormTable* forms() { return &prn->forms; }
  PrnData* get() { return prn.get(); }
};

// The Windows path of a sample printer's data file.
inline std::string SamplePath(const std::string& model) {
  std::string path = std::string("Z:") + THERMALUI_SOURCE_DIR + "/samples/printers/" + model + ".DAT";
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The printer data record of a sample printer, read through both stages; released on destruction.
struct SampleRecord {
  explicit SampleRecord(const std::string& model) : prn(std::make_unique<PrnData>()) {
    const std::string file = SamplePath(model);
    ok = datReadPrnData(prn.get(), file.c_str(), nullptr, 0, -1, -1, 0, -1) &&
         datCompletePrnData(prn.get(), file.c_str(), nullptr, TRUE);
  }
  ~SampleRecord() { datDestroyPrnData(prn.get()); }
  SampleRecord(const SampleRecord&) = delete;
  SampleRecord& operator=(const SampleRecord&) = delete;
  PrnData* get() { return prn.get(); }

  std::unique_ptr<PrnData> prn;
  bool ok = false;
};

// A fresh in-memory store holding one printer, opened as `printer`.
class SpoolerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SpoolerResetMemoryStore(&error)) << error;
    SpoolerPrinterConfig p;
    p.name = "Label Printer";
    p.driverName = "Thermal Label Driver";
    p.dataFile = SamplePath("LBX203");
    ASSERT_TRUE(SpoolerAddPrinter(p, &error)) << error;
    std::u16string name = u"Label Printer";
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
  }
  void TearDown() override {
    if (printer) ClosePrinter(printer);
  }

  struct Form {
    DWORD flags;
    std::u16string name;
    LONG cx, cy;
  };
  std::vector<Form> Forms() const {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count));
    std::vector<Form> forms;
    const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) forms.push_back({f[i].Flags, f[i].pName, f[i].Size.cx, f[i].Size.cy});
    return forms;
  }
  std::vector<Form> AddedForms() const {
    std::vector<Form> added;
    for (const Form& f : Forms())
      if (f.flags != FORM_BUILTIN) added.push_back(f);
    return added;
  }
  // A REG_DWORD per-printer value; -1 when it cannot be read as one.
  int64_t DwordValue(const std::u16string& name) const {
    std::u16string n = name;
    DWORD type = 0, needed = 0, value = 0;
    if (GetPrinterDataW(printer, n.data(), &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed) !=
            ERROR_SUCCESS ||
        type != REG_DWORD) {
      return -1;
    }
    return value;
  }

  HANDLE printer = nullptr;
};

}  // namespace forms_test
