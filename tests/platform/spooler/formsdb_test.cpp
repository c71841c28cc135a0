// The forms database: built-in forms first, added forms in order, the add and delete rules.
#include "platform/spooler/spooler_test_util.h"

using namespace spooler_test;

namespace {

// A copy of one FORM_INFO_1W entry that stays valid after the enumeration buffer is gone.
struct Form {
  DWORD flags;
  std::u16string name;
  LONG cx, cy;
};

// Runs the two-call protocol and checks each step: with no buffer the call reports the size and a
// zero count, one byte short it still fails, and at the exact size it succeeds. count starts at 7,
// so the first call is seen to reset it.
std::vector<Form> Enumerate(HANDLE printer) {
  DWORD needed = 0, count = 7;
  EXPECT_FALSE(EnumFormsW(printer, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(count, 0u);
  std::vector<BYTE> buffer(needed);
  EXPECT_FALSE(EnumFormsW(printer, 1, buffer.data(), needed - 1, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_TRUE(EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count));
  std::vector<Form> forms;
  const auto* f = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // Names must point inside the returned buffer, because the strings are packed in after the
    // array.
    EXPECT_TRUE(InBuffer(f[i].pName, buffer));
    forms.push_back({f[i].Flags, f[i].pName, f[i].Size.cx, f[i].Size.cy});
  }
  return forms;
}

BOOL Add(HANDLE printer, std::u16string name, DWORD flags, LONG cx, LONG cy) {
  // The printable area spans the whole sheet, so the size checks pass; name must stay alive until
  // AddFormW returns.
  FORM_INFO_1W f{flags, name.data(), {cx, cy}, {0, 0, cx, cy}};
  return AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&f));
}

const Form* Find(const std::vector<Form>& forms, const std::u16string& name) {
  for (const Form& f : forms)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace

TEST_F(SpoolerTest, BuiltinFormsHaveTheirRealSizes) {
  const auto forms = Enumerate(printer);
  // At least 47 built-in forms come first.
  ASSERT_GE(forms.size(), 47u);
  // Form number n is paper code n for the standard codes.
  EXPECT_EQ(forms[0].name, u"Letter");
  // Indices start at 0, so form number n sits at n - 1: A4 at 8 and Envelope #10 at 19.
  EXPECT_EQ(forms[8].name, u"A4");
  EXPECT_EQ(forms[19].name, u"Envelope #10");
  struct Expected {
    const char16_t* name;
    LONG cx, cy;
  };
  // Sizes are in thousandths of a millimetre: Letter, 8.5 by 11 inches, is 215.9 by 279.4 mm, so
  // 215900 by 279400.
  for (const Expected& e : {Expected{u"Letter", 215900, 279400}, Expected{u"Legal", 215900, 355600},
                            Expected{u"Executive", 184150, 266700}, Expected{u"Tabloid", 279400, 431800},
                            Expected{u"Ledger", 431800, 279400}, Expected{u"Statement", 139700, 215900},
                            Expected{u"A3", 297000, 420000}, Expected{u"A4", 210000, 297000},
                            Expected{u"A5", 148000, 210000}, Expected{u"A6", 105000, 148000},
                            Expected{u"B4 (ISO)", 250000, 353000}, Expected{u"B5 (JIS)", 182000, 257000},
                            Expected{u"Envelope #10", 104775, 241300}, Expected{u"Envelope DL", 110000, 220000},
                            Expected{u"Envelope C5", 162000, 229000}, Expected{u"Envelope C6", 114000, 162000},
                            Expected{u"Envelope Monarch", 98425, 190500}}) {
    const Form* f = Find(forms, e.name);
    ASSERT_NE(f, nullptr) << std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name));
    EXPECT_EQ(f->flags, static_cast<DWORD>(FORM_BUILTIN));
    EXPECT_EQ(f->cx, e.cx);
    EXPECT_EQ(f->cy, e.cy);
  }
  // Before any form is added, every form listed is built in.
  for (const Form& f : forms) EXPECT_EQ(f.flags, static_cast<DWORD>(FORM_BUILTIN));
}

TEST_F(SpoolerTest, AddedFormsFollowInOrderAndDeleteByRule) {
  // The built-in forms are counted first, so the indices below do not depend on how many there
  // are.
  const size_t builtin = Enumerate(printer).size();
  ASSERT_TRUE(Add(printer, u"Label 100x50", FORM_PRINTER, 100000, 50000));
  ASSERT_TRUE(Add(printer, u"Shipping", FORM_USER, 102000, 152000));
  ASSERT_TRUE(Add(printer, u"Label 57x32", FORM_PRINTER, 57000, 32000));
  auto forms = Enumerate(printer);
  ASSERT_EQ(forms.size(), builtin + 3);
  EXPECT_EQ(forms[builtin].name, u"Label 100x50");
  EXPECT_EQ(forms[builtin].flags, static_cast<DWORD>(FORM_USER));  // every added form is a user form
  EXPECT_EQ(forms[builtin].cx, 100000);
  EXPECT_EQ(forms[builtin + 1].name, u"Shipping");
  EXPECT_EQ(forms[builtin + 1].flags, static_cast<DWORD>(FORM_USER));
  EXPECT_EQ(forms[builtin + 2].name, u"Label 57x32");
  EXPECT_EQ(forms[builtin + 2].flags, static_cast<DWORD>(FORM_USER));

  // A name that exists already, whatever its case, and built-in forms cannot be added.
  EXPECT_FALSE(Add(printer, u"shipping", FORM_USER, 1000, 1000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // "a4" clashes with the built-in A4 because names compare without case.
  EXPECT_FALSE(Add(printer, u"a4", FORM_USER, 210000, 297000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  // FORM_BUILTIN cannot be asked for when adding; it is refused as a bad parameter.
  EXPECT_FALSE(Add(printer, u"Mine", FORM_BUILTIN, 1000, 1000));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  std::u16string shipping = u"SHIPPING", a4 = u"A4", nothing = u"No Such Form";
  // Deletes match names without case, as adds do.
  EXPECT_TRUE(DeleteFormW(printer, shipping.data()));
  EXPECT_FALSE(DeleteFormW(printer, shipping.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
  // Deleting a built-in form fails with ERROR_INVALID_PARAMETER, while an unknown name fails with
  // ERROR_INVALID_FORM_NAME.
  EXPECT_FALSE(DeleteFormW(printer, a4.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(DeleteFormW(printer, nothing.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FORM_NAME));
  forms = Enumerate(printer);
  // Only Shipping is gone; Label 57x32 moves up into its place.
  ASSERT_EQ(forms.size(), builtin + 2);
  EXPECT_EQ(forms[builtin + 1].name, u"Label 57x32");
  EXPECT_NE(Find(forms, u"A4"), nullptr);

  // A deleted name can be added again; it then comes last.
  ASSERT_TRUE(Add(printer, u"Shipping", FORM_USER, 102000, 152000));
  // The name now comes after Label 57x32, not where it stood before.
  EXPECT_EQ(Enumerate(printer).back().name, u"Shipping");
}

TEST_F(SpoolerTest, BadFormsAreRefused) {
  struct Case {
    const char16_t* name;
    LONG cx, cy;
    RECTL area;
    DWORD error;
  };
  // Each case has one bad field: an empty name, a zero or negative size, an area past the edge of
  // the sheet, or an area whose right edge lies left of its left edge.
  const Case cases[] = {
      {u"", 1000, 1000, {0, 0, 1000, 1000}, ERROR_INVALID_FORM_NAME},
      {u"Zero width", 0, 1000, {0, 0, 0, 1000}, ERROR_INVALID_FORM_SIZE},
      {u"Negative", 1000, -5, {0, 0, 1000, 0}, ERROR_INVALID_FORM_SIZE},
      {u"Area outside", 1000, 1000, {0, 0, 1001, 1000}, ERROR_INVALID_FORM_SIZE},
      {u"Area inverted", 1000, 1000, {500, 0, 400, 1000}, ERROR_INVALID_FORM_SIZE},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    FORM_INFO_1W f{FORM_USER, name.data(), {c.cx, c.cy}, c.area};
    EXPECT_FALSE(AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&f)));
    EXPECT_EQ(GetLastError(), c.error);
  }
  std::u16string name = u"Fine";
  FORM_INFO_1W f{FORM_USER, name.data(), {1000, 1000}, {0, 0, 1000, 1000}};
  // Only level 1 is accepted, both for adding and for enumerating.
  EXPECT_FALSE(AddFormW(printer, 2, reinterpret_cast<LPBYTE>(&f)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  DWORD needed = 0, count = 0;
  EXPECT_FALSE(EnumFormsW(printer, 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_LEVEL));
  // A null printer handle fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(AddFormW(nullptr, 1, reinterpret_cast<LPBYTE>(&f)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
