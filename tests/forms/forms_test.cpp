// The printer's papers in the forms database, the paper list, the device mode's paper in it and
// fitting a device mode's paper to the printer.
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "forms/testprinter.h"
#include "records/thdevmode.h"

using namespace forms_test;

namespace {

// A device mode with only a public part, or a record of ours with the private signature.
THDEVMODE DevMode(bool withPrivate, int width = 800, int length = 400) {
  THDEVMODE dm{};
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = withPrivate ? THDM_PRIVATE_SIZE : 0;
  dm.dmPublic.dmPaperWidth = static_cast<SHORT>(width);
  dm.dmPublic.dmPaperLength = static_cast<SHORT>(length);
  if (withPrivate) std::memcpy(dm.dmPrivSignature, THDM_PRIVATE_SIGNATURE, 4);
  return dm;
}

void SetFormName(THDEVMODE& dm, const std::u16string& name) {
  std::memset(dm.dmPublic.dmFormName, 0, sizeof dm.dmPublic.dmFormName);
  std::memcpy(dm.dmPublic.dmFormName, name.data(), std::min<size_t>(name.size(), 32) * 2);
}

class PapersTest : public SpoolerFixture {
 protected:
  void SetUp() override {
    SpoolerFixture::SetUp();
    record.AddPaper("Shipping 102 x 152", 1016, 1524);
    record.AddPaper("Label 100 x 50", 1000, 500);
    record.AddPaper("Tag 57 x 32", 570, 320);
  }
  Record record;
};

TEST_F(PapersTest, PaperListWithAndWithoutDeviceMode) {
  THDEVMODE dm = DevMode(true, 812, 406);
  ASSERT_EQ(ThEnumPaperSizes(record.forms(), &dm, nullptr, nullptr, nullptr), 4);
  std::vector<WCHAR> names(4 * PAPER_LIST_NAME_SIZE + 5, u'#');
  std::vector<WORD> codes(4 + 5, 0xEEEE);
  std::vector<POINT> sizes(4 + 1, POINT{-7, -7});
  EXPECT_EQ(ThEnumPaperSizes(record.forms(), &dm, names.data(), codes.data(), sizes.data()), 4);
  const char16_t* expectedNames[] = {u"User defined", u"Shipping 102 x 152", u"Label 100 x 50", u"Tag 57 x 32"};
  const WORD expectedCodes[] = {256, 257, 258, 259};
  const POINT expectedSizes[] = {{812, 406}, {1016, 1524}, {1000, 500}, {570, 320}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Wide(&names[k * PAPER_LIST_NAME_SIZE]), expectedNames[k]);
    EXPECT_EQ(codes[k], expectedCodes[k]);
    EXPECT_EQ(sizes[k].x, expectedSizes[k].x);
    EXPECT_EQ(sizes[k].y, expectedSizes[k].y);
  }
  EXPECT_EQ(names[4 * PAPER_LIST_NAME_SIZE], u'#');  // nothing past the list
  EXPECT_EQ(codes[4], 0xEEEE);
  EXPECT_EQ(sizes[4].x, -7);

  // Without a device mode the user-defined entry is left out; the codes stay.
  EXPECT_EQ(ThEnumPaperSizes(record.forms(), nullptr, nullptr, codes.data(), nullptr), 3);
  EXPECT_EQ(codes[0], 257);
  EXPECT_EQ(codes[2], 259);

  // An empty or missing table: only the user-defined form.
  Record empty;
  EXPECT_EQ(ThEnumPaperSizes(empty.forms(), &dm, nullptr, codes.data(), nullptr), 1);
  EXPECT_EQ(codes[0], 256);
  EXPECT_EQ(ThEnumPaperSizes(nullptr, &dm, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(ThEnumPaperSizes(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  // A count without its records counts as no papers.
  empty.forms()->paperCount = 5;
  EXPECT_EQ(ThEnumPaperSizes(empty.forms(), &dm, nullptr, nullptr, nullptr), 1);
}

TEST_F(PapersTest, AddPrinterFormsAddsSizedPapersOnce) {
  record.AddPaper("No width", 0, 500);
  const size_t builtin = Forms().size();
  EXPECT_EQ(DwordValue(u"Forms"), -1);
  EXPECT_TRUE(AddPrinterForms(printer, record.forms()));
  auto added = AddedForms();
  ASSERT_EQ(added.size(), 3u);  // the paper without a width is not added
  EXPECT_EQ(added[0].name, u"Shipping 102 x 152");
  EXPECT_EQ(added[0].flags, static_cast<DWORD>(FORM_USER));  // the spooler keeps them as user forms
  EXPECT_EQ(added[1].name, u"Label 100 x 50");
  EXPECT_EQ(added[1].cx, 100000);
  EXPECT_EQ(added[1].cy, 50000);
  EXPECT_EQ(Forms().size(), builtin + 3);
  EXPECT_EQ(DwordValue(u"Forms"), 2);

  // While "Forms" is 2 nothing is added, even a form deleted meanwhile.
  std::u16string name = u"Tag 57 x 32";
  ASSERT_TRUE(DeleteFormW(printer, name.data()));
  EXPECT_TRUE(AddPrinterForms(printer, record.forms()));
  EXPECT_EQ(AddedForms().size(), 2u);

  EXPECT_FALSE(AddPrinterForms(printer, nullptr));
}

TEST_F(PapersTest, AddPrinterFormsIgnoresNamesAlreadyTaken) {
  std::u16string taken = u"Label 100 x 50";
  FORM_INFO_1W user{FORM_USER, taken.data(), {1, 1}, {0, 0, 1, 1}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&user)));
  EXPECT_TRUE(AddPrinterForms(printer, record.forms()));
  const auto added = AddedForms();
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[0].name, u"Label 100 x 50");
  EXPECT_EQ(added[0].cx, 1);  // the user's form stays as it was
  EXPECT_EQ(DwordValue(u"Forms"), 2);
}

// After every change of the papers, the forms the printer made are exactly its sized papers, by
// name and size: added, renamed (also in case only), resized, deleted, down to none and up again.
// Forms that the user or another printer made stay as they were, also when a paper takes the name
// of one of them.
TEST_F(PapersTest, ReloadKeepsThePrintersFormsEqualToItsPapers) {
  std::u16string userName = u"Envelope DL user";
  FORM_INFO_1W user{FORM_USER, userName.data(), {110000, 220000}, {0, 0, 110000, 220000}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&user)));
  struct Step {
    const char* what;
    std::function<void(Record&)> change;
  } steps[] = {
      {"first reload", [](Record&) {}},
      {"resize", [](Record& r) { r.papers[1].width = 1040; }},
      {"rename", [](Record& r) { std::strcpy(r.papers[0].name, "Shipping 4 x 6"); }},
      {"rename in case only", [](Record& r) { std::strcpy(r.papers[2].name, "TAG 57 X 32"); }},
      {"add", [](Record& r) { r.AddPaper("Added 30 x 20", 300, 200); }},
      {"take a user form's name", [](Record& r) { r.AddPaper("envelope dl USER", 500, 500); }},
      {"delete", [](Record& r) {
         r.papers.erase(r.papers.begin());
         r.prn->forms.papers = r.papers.data();
         r.prn->forms.paperCount = static_cast<LONG>(r.papers.size());
       }},
      {"zero width", [](Record& r) { r.papers[0].width = 0; }},
      {"delete all", [](Record& r) {
         r.papers.clear();
         r.prn->forms.papers = nullptr;
         r.prn->forms.paperCount = 0;
       }},
      {"add to none", [](Record& r) { r.AddPaper("Only 50 x 25", 500, 250); }},
  };
  for (Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(record);
    ReloadPrinterForms(printer, record.forms());
    std::vector<std::pair<std::u16string, LONG>> expected{{userName, 110000}};
    for (const PaperInfo& p : record.papers) {
      const std::u16string name = Wide(std::string(p.name));
      if (p.width == 0 || p.height == 0 || name == u"envelope dl USER") continue;
      expected.emplace_back(name, p.width * 100);
    }
    std::vector<std::pair<std::u16string, LONG>> added;
    for (const Form& f : AddedForms()) added.emplace_back(f.name, f.cx);
    std::sort(expected.begin(), expected.end());
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, expected);
    EXPECT_EQ(DwordValue(u"Forms"), 2);
  }
  EXPECT_EQ(AddedForms()[0].cy, 220000);  // the user's form is untouched
  ReloadPrinterForms(printer, nullptr);
}

// A printer whose papers were added before it kept the names of its forms owns the forms named
// like its papers: a reload replaces them. Before "Forms" was set, forms named like its papers
// are someone else's.
TEST_F(PapersTest, ReloadWithoutAListOfItsFormsTakesThoseNamedLikeItsPapers) {
  std::u16string name = u"Label 100 x 50";
  FORM_INFO_1W earlier{FORM_USER, name.data(), {1, 1}, {0, 0, 1, 1}};
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&earlier)));
  ReloadPrinterForms(printer, record.forms());  // "Forms" is not set: not the printer's form
  EXPECT_EQ(AddedForms()[0].cx, 1);
  EXPECT_EQ(AddedForms().size(), 3u);

  ClosePrinter(printer);
  SetUp();  // a fresh store
  ASSERT_TRUE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&earlier)));
  DWORD two = 2;
  std::u16string forms = u"Forms";
  ASSERT_EQ(SetPrinterDataW(printer, forms.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&two), 4),
            static_cast<DWORD>(ERROR_SUCCESS));
  ReloadPrinterForms(printer, record.forms());
  const auto added = AddedForms();
  ASSERT_EQ(added.size(), 3u);
  for (const Form& f : added)
    if (f.name == name) EXPECT_EQ(f.cx, 100000);
}

TEST_F(PapersTest, DatabaseFormsTwoCallPattern) {
  DWORD count = 99;
  FORM_INFO_1W* forms = GetDatabaseForms(printer, &count);
  ASSERT_NE(forms, nullptr);
  EXPECT_EQ(count, Forms().size());
  EXPECT_EQ(Wide(forms[8].pName), u"A4");
  EXPECT_TRUE(DestroyDatabaseForms(forms));
  EXPECT_FALSE(DestroyDatabaseForms(nullptr));
  EXPECT_EQ(GetDatabaseForms(nullptr, &count), nullptr);
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(CustomFormsSupported(printer));
}

TEST_F(PapersTest, CurrentFormByNameThenByCode) {
  const struct {
    DWORD fields;
    const char16_t* name;
    SHORT code;
    LONG index;
  } cases[] = {
      {DM_FORMNAME | DM_PAPERSIZE, u"user DEFINED", 258, 0},  // the name wins over the code
      {DM_FORMNAME, u"LABEL 100 x 50", 256, 2},
      {DM_FORMNAME, u"Unknown", 258, 0},
      {DM_PAPERSIZE, u"Label 100 x 50", 259, 3},  // the name is not looked at
      {DM_PAPERSIZE, u"", 260, 0},
      {DM_PAPERSIZE, u"", 9, 0},  // a forms database code
      {0, u"Label 100 x 50", 258, 0},
  };
  for (const auto& c : cases) {
    THDEVMODE dm = DevMode(true);
    dm.dmPublic.dmFields = c.fields;
    dm.dmPublic.dmPaperSize = c.code;
    SetFormName(dm, c.name);
    EXPECT_EQ(GetCurrentForm(record.forms(), printer, &dm), c.index) << Wide(c.name).size() << " " << c.code;
  }
}

TEST_F(PapersTest, SetCurrentFormTakesCodeAndNameOnly) {
  THDEVMODE dm = DevMode(true, 812, 406);
  dm.dmPublic.dmFields = DM_ORIENTATION;
  EXPECT_TRUE(SetCurrentForm(record.forms(), printer, &dm, 2));
  EXPECT_EQ(dm.dmPublic.dmFields, static_cast<DWORD>(DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH |
                                                     DM_PAPERWIDTH | DM_FORMNAME));
  EXPECT_EQ(dm.dmPublic.dmPaperSize, 258);
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), u"Label 100 x 50");
  EXPECT_EQ(dm.dmPublic.dmPaperWidth, 812);  // the caller sets the dimensions
  EXPECT_EQ(GetCurrentForm(record.forms(), printer, &dm), 2);

  EXPECT_TRUE(SetCurrentForm(record.forms(), printer, &dm, 0));
  EXPECT_EQ(dm.dmPublic.dmPaperSize, 256);
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), u"User defined");

  const THDEVMODE before = dm;
  EXPECT_FALSE(SetCurrentForm(record.forms(), printer, &dm, 4));  // the list's length
  EXPECT_FALSE(SetCurrentForm(record.forms(), printer, &dm, -1));
  EXPECT_EQ(std::memcmp(&before, &dm, sizeof dm), 0);
}

TEST_F(PapersTest, LongPaperNamesComeBackFromTheFormNameField) {
  // Paper names may be longer than the device mode's form name field: the part that fits
  // still finds the paper.
  record.AddPaper("Pharmacy bag label, 80 mm wide, die-cut", 800, 600);
  THDEVMODE dm = DevMode(true);
  ASSERT_TRUE(SetCurrentForm(record.forms(), printer, &dm, 4));
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32).size(), 31u);
  dm.dmPublic.dmPaperSize = 256;  // the name alone must find it
  EXPECT_EQ(GetCurrentForm(record.forms(), printer, &dm), 4);
}

class FitFormTest : public SpoolerFixture {
 protected:
  Record record;
};

TEST_F(FitFormTest, PaperChoiceAndLimits) {
  record.AddPaper("Label 100 x 50", 1000, 500);
  record.AddPaper("Narrow", 60, 20000);
  const struct {
    const char* what;
    bool withPrivate;
    DWORD fields;
    SHORT code;
    int width, length;
    LONG result;
    SHORT code_out;
    const char16_t* name;
    int width_out, length_out;
  } cases[] = {
      {"printer paper", false, DM_PAPERSIZE, 257, 5, 5, 0, 257, u"Label 100 x 50", 1000, 500},
      {"paper held to limits", true, DM_PAPERSIZE, 258, 0, 0, 0, 258, u"Narrow", 100, 9990},
      {"unknown paper, no private part", false, DM_PAPERSIZE, 260, 300, 300, 1, 256, u"User defined", 1040, 9990},
      {"no paper size, private part", true, 0, 257, 812, 406, 1, 256, u"User defined", 812, 406},
      {"narrower than MinWidth", true, DM_PAPERSIZE, 256, 40, 10, 1, 256, u"User defined", 100, 50},
      {"wider than MaxWidth", true, DM_PAPERSIZE, 256, 2000, 30000, 1, 256, u"User defined", 1040, 9990},
      {"forms database A4", true, DM_PAPERSIZE, 9, 5, 5, 1, 256, u"User defined", 1040, 2970},
      {"forms database Letter", false, DM_PAPERSIZE, 1, 5, 5, 1, 256, u"User defined", 1040, 2794},
      {"beyond the forms database", true, DM_PAPERSIZE, 255, 700, 700, 1, 256, u"User defined", 700, 700},
      {"negative code", true, DM_PAPERSIZE, -3, 700, 700, 1, 256, u"User defined", 700, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    THDEVMODE dm = DevMode(c.withPrivate, c.width, c.length);
    dm.dmPublic.dmFields = c.fields;
    dm.dmPublic.dmPaperSize = c.code;
    EXPECT_EQ(ValidateDevModeForm(printer, record.get(), &dm, FALSE), c.result);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, c.code);  // nothing written without apply
    EXPECT_EQ(ValidateDevModeForm(printer, record.get(), &dm, TRUE), c.result);
    EXPECT_EQ(dm.dmPublic.dmPaperSize, c.code_out);
    EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), c.name);
    EXPECT_EQ(dm.dmPublic.dmPaperWidth, c.width_out);
    EXPECT_EQ(dm.dmPublic.dmPaperLength, c.length_out);
    EXPECT_EQ(dm.dmPublic.dmFields & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME),
              static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME));
  }
}

TEST_F(FitFormTest, MinimumWinsOverASmallerMaximum) {
  record.Const(P_MinWidth, 2000);
  record.Const(P_MinHeight, 12000);
  THDEVMODE dm = DevMode(false, 3000, 3000);
  EXPECT_EQ(ValidateDevModeForm(printer, record.get(), &dm, TRUE), 1);
  EXPECT_EQ(dm.dmPublic.dmPaperWidth, 2000);
  EXPECT_EQ(dm.dmPublic.dmPaperLength, 12000);
}

TEST_F(FitFormTest, MissingRecordOrDeviceModeAndShortRecords) {
  THDEVMODE dm = DevMode(true);
  EXPECT_EQ(ValidateDevModeForm(printer, nullptr, &dm, TRUE), 2);
  EXPECT_EQ(ValidateDevModeForm(printer, record.get(), nullptr, TRUE), 2);
  // Without a forms database the forms database codes fall back to the user-defined form.
  dm.dmPublic.dmFields = DM_PAPERSIZE;
  dm.dmPublic.dmPaperSize = 9;
  EXPECT_EQ(ValidateDevModeForm(nullptr, record.get(), &dm, TRUE), 1);
  EXPECT_EQ(dm.dmPublic.dmPaperWidth, 800);

  // A device mode whose public part ends inside the form name: only the fields it holds are
  // read and written (the buffer is exactly its claimed size).
  const size_t size = offsetof(DEVMODEW, dmFormName) + 10;
  std::vector<BYTE> bytes(size, 0xAB);
  DEVMODEW head{};
  head.dmSize = static_cast<WORD>(size);
  head.dmDriverExtra = 0;
  head.dmFields = DM_PAPERSIZE | DM_FORMNAME;
  head.dmPaperSize = 256;
  head.dmPaperWidth = 700;
  head.dmPaperLength = 300;
  std::memcpy(bytes.data(), &head, offsetof(DEVMODEW, dmFormName));
  auto* small = reinterpret_cast<DEVMODEW*>(bytes.data());
  EXPECT_EQ(ValidateDevModeForm(printer, record.get(), small, TRUE), 1);
  EXPECT_EQ(small->dmPaperWidth, 1040);  // no private part: the printer's maximum
  EXPECT_EQ(bytes[size - 1], 0xAB);     // the cut form name field is left alone
  EXPECT_EQ(GetCurrentForm(record.forms(), printer, small), 0);
  EXPECT_FALSE(SetCurrentForm(record.forms(), printer, small, 1));
  EXPECT_TRUE(SetCurrentForm(record.forms(), printer, small, 0));
  EXPECT_EQ(bytes[size - 1], 0xAB);
}

}  // namespace
