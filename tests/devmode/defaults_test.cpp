// The printer's default device mode, folding incoming device modes of every size and content into
// the current record, and the per-printer values of the device settings.
#include "devmode/defaults.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "database/readers/params.h"
#include "forms/forms.h"
#include "forms/testprinter.h"

using namespace forms_test;

namespace {

// Reads a little-endian 16-bit field at a byte offset and sign-extends it through SHORT, so the
// bytes FF FF read as -1, as the check at offset 234 expects.
int Word(const void* record, size_t offset) {
  const auto* b = static_cast<const BYTE*>(record);
  return static_cast<SHORT>(b[offset] | b[offset + 1] << 8);
}
// memcpy reads the 32-bit value at any offset, whatever its alignment, without treating the
// record's bytes as a DWORD; the byte order is the host's.
DWORD Dword(const void* record, size_t offset) {
  DWORD v;
  std::memcpy(&v, static_cast<const BYTE*>(record) + offset, 4);
  return v;
}

// Each test starts from the spooler fixture's printer and a record with two extra papers.
// FoldingFitsThePaper expects paper size 258 to resolve to the "Tag 57 x 32" entry added here.
class DefaultsTest : public SpoolerFixture {
 protected:
  void SetUp() override {
    SpoolerFixture::SetUp();
    record.AddPaper("Label 100 x 50", 1000, 500);
    record.AddPaper("Tag 57 x 32", 570, 320);
  }
  // The printer's default record.
  THDEVMODE Default() {
    THDEVMODE dm;
    // The 0x5A fill makes any byte that SetDefaultTHDEVMODE leaves unwritten show up as non-zero,
    // for example in bytes 172 to 219, which must come out zero.
    std::memset(&dm, 0x5A, sizeof dm);
    // EXPECT only records a failure and does not stop the test, so the caller still gets the
    // record to inspect.
    EXPECT_TRUE(SetDefaultTHDEVMODE(&dm, u"Label Printer", record.get(), printer, nullptr));
    return dm;
  }
  Record record;
};

// Checks the default record byte by byte at fixed offsets. Any change to the THDEVMODE layout or
// to the values written by default must update these numbers together.
TEST_F(DefaultsTest, DefaultRecordBytes) {
  // Orientation default 3 must show up as landscape in dmOrientation, as 1 at offset 230, and
  // unchanged as the stored parameter.
  record.Default(P_Orientation, 3);
  record.Default(308, 12);  // Darkness
  const THDEVMODE dm = Default();
  const auto* b = reinterpret_cast<const BYTE*>(&dm);
  EXPECT_EQ(Wide(dm.dmPublic.dmDeviceName, 32), u"Label Printer");
  EXPECT_EQ(Word(b, 64), 0x0401);
  EXPECT_EQ(Word(b, 66), 0x0400);
  EXPECT_EQ(Word(b, 68), 220);
  EXPECT_EQ(Word(b, 70), 661);
  EXPECT_EQ(Dword(b, 72), 0x00056F0Fu);
  EXPECT_EQ(Word(b, 76), DMORIENT_LANDSCAPE);  // Orientation 3: landscape, rotated
  EXPECT_EQ(Word(b, 78), 256);
  EXPECT_EQ(Word(b, 80), 500);   // PageHeight
  EXPECT_EQ(Word(b, 82), 1000);  // PageWidth
  EXPECT_EQ(Word(b, 84), 0);
  EXPECT_EQ(Word(b, 86), 1);     // Quantity
  EXPECT_EQ(Word(b, 88), 4);
  EXPECT_EQ(Word(b, 90), 203);
  EXPECT_EQ(Word(b, 92), 1);
  EXPECT_EQ(Word(b, 94), 1);
  EXPECT_EQ(Word(b, 96), 203);
  EXPECT_EQ(Word(b, 98), 1);
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), u"User defined");
  EXPECT_EQ(Dword(b, 168), 1u);
  // These bytes must be zero even though Default() filled the whole record with 0x5A first.
  for (size_t i = 172; i < 220; ++i) EXPECT_EQ(b[i], 0) << i;
  EXPECT_EQ(std::memcmp(b + 220, "PRNP", 4), 0);
  EXPECT_EQ(Word(b, 230), 1);    // rotated
  EXPECT_EQ(Word(b, 232), 4);
  EXPECT_EQ(Word(b, 234), -1);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(dm.dmSlotFiles[s][0], 0);
  EXPECT_EQ(datDevLong(&dm, P_Orientation), 3);
  // Every device parameter from DEV_FIRST to DEV_LAST is stored as a 32-bit value at
  // THDMParamOffset(id) and must equal the record's default for that id.
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) {
    EXPECT_EQ(static_cast<LONG>(Dword(b, THDMParamOffset(id))), datDefLong(record.get(), id)) << id;
  }
  EXPECT_STREQ(dm.dmModelName, "LABEL 200");
  EXPECT_EQ(std::memcmp(b + 862, "TPMR", 4), 0);
  EXPECT_EQ(Word(b, 870), 100);
  EXPECT_EQ(std::memcmp(b + 872, "QUORGlyph", 9), 0);
}

// The model name is copied from record.prn->name. dmModelValue follows that name: 410 here and 100
// for the all-'Q' name below. A 40-character device name is cut to 31 characters plus a terminator
// in the 32-character field.
TEST_F(DefaultsTest, DefaultRecordNamesAndModels) {
  std::strcpy(record.prn->name, "sAtO dR300");
  // The 'Z' fill behind the terminator at position 10 checks that only the characters before the
  // NUL reach dmModelName.
  std::memset(record.prn->name + 10, 'Z', sizeof record.prn->name - 10);  // a name filling its field
  record.prn->name[10] = 0;
  THDEVMODE dm;
  const std::u16string longName(40, u'n');
  ASSERT_TRUE(SetDefaultTHDEVMODE(&dm, longName.c_str(), record.get(), printer, nullptr));
  EXPECT_EQ(dm.dmModelValue, 410);
  EXPECT_EQ(Wide(dm.dmPublic.dmDeviceName, 32).size(), 31u);

  // With no terminator, all 32 characters of the field are taken as the model name.
  std::memset(record.prn->name, 'Q', sizeof record.prn->name);  // no terminator at all
  // A null device name leaves dmDeviceName empty instead of making the call fail.
  ASSERT_TRUE(SetDefaultTHDEVMODE(&dm, nullptr, record.get(), printer, nullptr));
  EXPECT_EQ(std::string(dm.dmModelName, 32), std::string(32, 'Q'));
  EXPECT_EQ(dm.dmModelValue, 100);
  EXPECT_EQ(dm.dmPublic.dmDeviceName[0], 0);

  // A null output record or a null printer record makes the call fail.
  EXPECT_FALSE(SetDefaultTHDEVMODE(nullptr, u"x", record.get(), printer, nullptr));
  EXPECT_FALSE(SetDefaultTHDEVMODE(&dm, u"x", nullptr, printer, nullptr));
}

// Each row starts from two default records and sets only the listed dmFields bits on the incoming
// one. Copies are clamped to 1..999 and orientation 2 or 3 becomes 1 while 1 becomes 0. A request
// for 600 dpi falls back to 203 in both directions.
TEST_F(DefaultsTest, FoldingTakesPublicFieldsWithinThePrintersLimits) {
  const struct {
    const char* what;
    DWORD field;
    void (*change)(DEVMODEW&);
    LONG param;
    LONG expected;
  } cases[] = {
      {"copies 0", DM_COPIES, [](DEVMODEW& p) { p.dmCopies = 0; }, P_Quantity, 1},
      {"copies -5", DM_COPIES, [](DEVMODEW& p) { p.dmCopies = -5; }, P_Quantity, 1},
      {"copies above MaxCopies", DM_COPIES, [](DEVMODEW& p) { p.dmCopies = 5000; }, P_Quantity, 999},
      {"copies 12", DM_COPIES, [](DEVMODEW& p) { p.dmCopies = 12; }, P_Quantity, 12},
      {"copies ignored without the bit", 0, [](DEVMODEW& p) { p.dmCopies = 12; }, P_Quantity, 1},
      {"orientation 3", DM_ORIENTATION, [](DEVMODEW& p) { p.dmOrientation = 3; }, P_Orientation, 1},
      {"orientation 2", DM_ORIENTATION, [](DEVMODEW& p) { p.dmOrientation = 2; }, P_Orientation, 1},
      {"orientation 1", DM_ORIENTATION, [](DEVMODEW& p) { p.dmOrientation = 1; }, P_Orientation, 0},
      {"600 dpi", DM_PRINTQUALITY | DM_YRESOLUTION,
       [](DEVMODEW& p) { p.dmPrintQuality = 600; p.dmYResolution = 600; }, P_HDPI, 203},
      {"600 dpi vertically", DM_PRINTQUALITY | DM_YRESOLUTION,
       [](DEVMODEW& p) { p.dmPrintQuality = 600; p.dmYResolution = 600; }, P_VDPI, 203},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    THDEVMODE dm = Default();
    THDEVMODE in = Default();
    in.dmPublic.dmFields = c.field;
    c.change(in.dmPublic);
    EXPECT_TRUE(ValidateSetDEVMODE(&dm, &in, printer, record.get(), nullptr));
    EXPECT_EQ(datDevLong(&dm, c.param), c.expected);
    // Apart from the lowest four bits, the folded dmFields may carry only the requested bit and
    // DM_FORMNAME.
    EXPECT_EQ(dm.dmPublic.dmFields & 0xFFFFFFF0u & ~c.field & ~DM_FORMNAME, 0u);
    EXPECT_EQ(std::memcmp(dm.dmPrivSignature, "PRNP", 4), 0);
  }

  // Colour, bin, TrueType option and depth are the printer's.
  THDEVMODE dm = Default();
  THDEVMODE in = Default();
  in.dmPublic.dmColor = 2;
  in.dmPublic.dmDefaultSource = 7;
  in.dmPublic.dmTTOption = 3;
  in.dmPublic.dmBitsPerPel = 24;
  ValidateSetDEVMODE(&dm, &in, printer, record.get(), nullptr);
  EXPECT_EQ(dm.dmPublic.dmColor, 1);
  EXPECT_EQ(dm.dmPublic.dmDefaultSource, 4);
  EXPECT_EQ(dm.dmPublic.dmTTOption, 1);
  EXPECT_EQ(dm.dmPublic.dmBitsPerPel, 1u);
}

// Paper size 258 selects a stored paper. Its name, width and height replace the current ones, and
// dmFields becomes exactly the four paper bits.
TEST_F(DefaultsTest, FoldingFitsThePaper) {
  THDEVMODE dm = Default();
  THDEVMODE in = Default();
  in.dmPublic.dmFields = DM_PAPERSIZE;
  in.dmPublic.dmPaperSize = 258;
  ValidateSetDEVMODE(&dm, &in, printer, record.get(), nullptr);
  EXPECT_EQ(dm.dmPublic.dmPaperSize, 258);
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), u"Tag 57 x 32");
  EXPECT_EQ(datDevLong(&dm, P_PageWidth), 570);
  EXPECT_EQ(datDevLong(&dm, P_PageHeight), 320);
  EXPECT_EQ(dm.dmPublic.dmFields, static_cast<DWORD>(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME));

  // With paper size 256 the requested width of 20 is raised to 100 and the form name goes back to
  // "User defined".
  in.dmPublic.dmPaperSize = 256;
  in.dmPublic.dmPaperWidth = 20;  // narrower than MinWidth
  ValidateSetDEVMODE(&dm, &in, printer, record.get(), nullptr);
  EXPECT_EQ(dm.dmPublic.dmPaperWidth, 100);
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), u"User defined");
}

// Darkness (parameter 308) and the slot files are merged only from a record of the same model with
// a full private part and believable counts. Otherwise the default value 18 stays.
TEST_F(DefaultsTest, FoldingPrivateSettingsOnlyFromCompatibleRecords) {
  THDEVMODE in = Default();
  datSetDevLong(&in, 308, 25);  // Darkness
  std::strcpy(in.dmSlotFiles[1], "RETAIL.MMF");
  {
    THDEVMODE dm = Default();
    ValidateSetDEVMODE(&dm, &in, printer, record.get(), nullptr);
    EXPECT_EQ(datDevLong(&dm, 308), 25);
    EXPECT_STREQ(dm.dmSlotFiles[1], "RETAIL.MMF");
  }
  {  // another model
    THDEVMODE other = in;
    std::strcpy(other.dmModelName, "LABEL 300");
    // The other model's public fields are still folded, so the copy count of 3 goes through.
    other.dmPublic.dmCopies = 3;
    other.dmPublic.dmFields = DM_COPIES;
    THDEVMODE dm = Default();
    ValidateSetDEVMODE(&dm, &other, printer, record.get(), nullptr);
    EXPECT_EQ(datDevLong(&dm, 308), 308 - 290);  // the default stays
    EXPECT_EQ(dm.dmSlotFiles[1][0], 0);
    EXPECT_EQ(datDevLong(&dm, P_Quantity), 3);  // public fields are taken
  }
  {  // a private part of 28 bytes is never merged
    // The tag found at offset 872 of a full record is placed in the last nine bytes of this
    // record, yet the 28-byte private part is still refused.
    std::vector<BYTE> bytes(THDM_PUBLIC_SIZE + 28, 0);
    std::memcpy(bytes.data(), &in, THDM_PUBLIC_SIZE + 28);
    std::memcpy(&bytes[bytes.size() - 9], "QUORGlyph", 9);
    reinterpret_cast<DEVMODEW*>(bytes.data())->dmDriverExtra = 28;
    THDEVMODE dm = Default();
    ValidateSetDEVMODE(&dm, reinterpret_cast<const DEVMODEW*>(bytes.data()), printer, record.get(), nullptr);
    EXPECT_EQ(datDevLong(&dm, 308), 308 - 290);
  }
  {  // counts that lie
    THDEVMODE liar = in;
    // A parameter count larger than the record can hold must make the whole private part be
    // ignored.
    liar.dmParamCount = 30000;
    THDEVMODE dm = Default();
    ValidateSetDEVMODE(&dm, &liar, printer, record.get(), nullptr);
    EXPECT_EQ(datDevLong(&dm, 308), 308 - 290);
  }
}

// Older public sizes of 188 and 212 bytes are folded. An odd size is folded only when it carries a
// spec version, and a bare header never is. Every result keeps the current size, driver extra and
// version.
TEST_F(DefaultsTest, IncomingRecordsOfEverySize) {
  const THDEVMODE base = Default();
  const struct {
    const char* what;
    WORD size;
    WORD extra;
    WORD specVersion;
    bool publicTaken;
  } cases[] = {
      {"3.51 public part", 188, 0, 0x0320, true},
      {"212-byte public part", 212, 0, 0x0400, true},
      {"current public part only", 220, 0, 0x0401, true},
      {"odd size with a version", 100, 3, 0x0401, true},
      {"odd size without a version", 100, 0, 0, false},
      {"no public part", 0, 0, 0, false},
      {"header only", 72, 0, 0x0401, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Exactly as many bytes as the record claims (at least its header).
    std::vector<BYTE> bytes(std::max<size_t>(c.size + c.extra, 72), 0x11);
    DEVMODEW head{};
    const std::u16string device = u"Other";
    std::memcpy(head.dmDeviceName, device.data(), device.size() * 2);
    head.dmSpecVersion = c.specVersion;
    head.dmSize = c.size;
    head.dmDriverExtra = c.extra;
    head.dmFields = DM_COPIES | DM_ORIENTATION;
    head.dmOrientation = DMORIENT_LANDSCAPE;
    head.dmCopies = 4;
    // Only the header bytes that fit are copied; the rest of the buffer keeps the 0x11 fill.
    std::memcpy(bytes.data(), &head, std::min<size_t>(bytes.size(), sizeof head));
    THDEVMODE dm = base;
    EXPECT_TRUE(ValidateSetDEVMODE(&dm, reinterpret_cast<const DEVMODEW*>(bytes.data()), printer, record.get(),
                                   nullptr));
    EXPECT_EQ(dm.dmPublic.dmSize, 220);
    EXPECT_EQ(dm.dmPublic.dmDriverExtra, 661);
    EXPECT_EQ(dm.dmPublic.dmSpecVersion, 0x0401);
    EXPECT_EQ(Wide(dm.dmPublic.dmDeviceName, 32), u"Label Printer");  // not a field that is folded
    // In DEVMODEW, dmCopies ends at byte 88, so shorter records do not contain it and these two
    // values go unchecked.
    if (c.size >= 88) {
      EXPECT_EQ(datDevLong(&dm, P_Quantity), c.publicTaken ? 4 : 1);
      EXPECT_EQ(datDevLong(&dm, P_Orientation), c.publicTaken ? 1 : 0);
    }
    // Without a private part of its own the incoming record leaves the printer's.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(&dm) + THDM_PUBLIC_SIZE,
                          reinterpret_cast<const BYTE*>(&base) + THDM_PUBLIC_SIZE, THDM_PRIVATE_SIZE),
              0);
    EXPECT_STREQ(dm.dmModelName, "LABEL 200");
  }
}

// A current record whose size, driver extra, driver version or spec version differs is returned
// unchanged, and the call still reports success. A null incoming record, null printer record or
// null current record likewise leaves everything as it is and succeeds.
TEST_F(DefaultsTest, RecordsThatAreNotCurrentAreLeftAlone) {
  THDEVMODE in = Default();
  in.dmPublic.dmCopies = 9;
  in.dmPublic.dmFields = DM_COPIES;
  // The unary + turns each capture-less lambda into a plain function pointer, so the initializer
  // list has a single element type.
  for (auto spoil : {+[](THDEVMODE& d) { d.dmPublic.dmSize = 212; }, +[](THDEVMODE& d) { d.dmPublic.dmDriverExtra = 660; },
                     +[](THDEVMODE& d) { d.dmPublic.dmDriverVersion = 0x0350; },
                     +[](THDEVMODE& d) { d.dmPublic.dmSpecVersion = 0x0400; }}) {
    THDEVMODE dm = Default();
    spoil(dm);
    const THDEVMODE before = dm;
    EXPECT_TRUE(ValidateSetDEVMODE(&dm, &in, printer, record.get(), nullptr));
    EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
  }
  THDEVMODE dm = Default();
  const THDEVMODE before = dm;
  EXPECT_TRUE(ValidateSetDEVMODE(&dm, nullptr, printer, record.get(), nullptr));
  EXPECT_TRUE(ValidateSetDEVMODE(&dm, &in, printer, nullptr, nullptr));
  EXPECT_TRUE(ValidateSetDEVMODE(nullptr, &in, printer, record.get(), nullptr));
  EXPECT_EQ(std::memcmp(&dm, &before, sizeof dm), 0);
}

// SetDWORDData stores a device parameter under its name as a DWORD, so -7 reads back as
// 0xFFFFFFF9. Id 400 is outside the device range and is refused, as is a null printer.
TEST_F(DefaultsTest, PerPrinterValues) {
  THDEVMODE dm = Default();
  datSetDevLong(&dm, 308, -7);
  ASSERT_TRUE(SetDWORDData(printer, 308, &dm));
  EXPECT_EQ(DwordValue(u"Darkness"), 0xFFFFFFF9);
  ASSERT_TRUE(SetDWORDData(printer, P_Quantity, &dm));
  EXPECT_EQ(DwordValue(u"Quantity"), 1);
  EXPECT_FALSE(SetDWORDData(printer, 400, &dm));  // not a device parameter
  EXPECT_FALSE(SetDWORDData(nullptr, 308, &dm));

  const struct {
    const char* key;
    std::string text;
    std::u16string stored;
  } cases[] = {
      {"Slot0", "RETAIL.MMF", u"RETAIL.MMF"},
      {"Slot1", "", u""},
      {"Slot2", std::string(150, 'c'), std::u16string(100, u'c')},
  };
  // Each slot string is stored as REG_SZ and cut to 100 characters, so 150 'c' characters come
  // back as 100.
  for (const auto& c : cases) {
    ASSERT_TRUE(SetSTRData(printer, c.key, c.text.c_str())) << c.key;
    std::u16string name = Wide(std::string(c.key));
    DWORD type = 0, needed = 0;
    std::vector<BYTE> data(512, 0);
    ASSERT_EQ(GetPrinterDataW(printer, name.data(), &type, data.data(), 512, &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(needed, c.stored.size() * 2);  // the terminator is not counted
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data.data()), needed / 2), c.stored);
  }
  EXPECT_FALSE(SetSTRData(nullptr, "Slot0", "x"));
  EXPECT_FALSE(SetSTRData(printer, nullptr, "x"));

  // The reads return 18 for Darkness although dm and the printer data both hold -7. Id 400 gives
  // 32767, and Slot0 gives an empty string.
  EXPECT_EQ(GetDWORDData(printer, &dm, record.get(), 308), 18);
  EXPECT_EQ(GetDWORDData(printer, &dm, record.get(), 400), 32767);
  EXPECT_STREQ(GetSTRData(printer, &dm, record.get(), "Slot0"), "");
}

// The whole road of an entry point: a sample printer's record, its default device mode, the
// stored device mode folded in, the paper list and the forms database.
TEST_F(DefaultsTest, SamplePrinterEndToEnd) {
  // Loads the named sample printer's record; ok must be true before the record is used.
  SampleRecord sample("LBX203");
  ASSERT_TRUE(sample.ok);
  THDEVMODE dm;
  ASSERT_TRUE(SetDefaultTHDEVMODE(&dm, u"Label Printer", sample.get(), printer, nullptr));
  EXPECT_STREQ(dm.dmModelName, "LBX203");
  EXPECT_EQ(datDevLong(&dm, P_PageWidth), 1016);
  EXPECT_EQ(datDevLong(&dm, P_PageHeight), 1524);
  EXPECT_EQ(datDevLong(&dm, P_HDPI), 203);

  const LONG papers = sample.prn->forms.paperCount;
  ASSERT_GE(papers, 2);
  // The enumeration returns one more entry than the record's paper count.
  EXPECT_EQ(ThEnumPaperSizes(&sample.prn->forms, &dm, nullptr, nullptr, nullptr), papers + 1);

  // The stored device mode asks for the second stock, 40 copies and 300 dpi.
  THDEVMODE stored = dm;
  stored.dmPublic.dmFields = DM_PAPERSIZE | DM_COPIES | DM_PRINTQUALITY;
  stored.dmPublic.dmPaperSize = 258;
  stored.dmPublic.dmCopies = 40;
  stored.dmPublic.dmPrintQuality = 300;
  datSetDevLong(&stored, 308, 22);
  // Of the stored requests, paper 258 and 40 copies are folded and 300 dpi falls back to 203.
  // Darkness 22 is taken because the stored record is a copy of the default one and so comes from
  // the same model.
  ValidateSetDEVMODE(&dm, &stored, printer, sample.get(), nullptr);
  EXPECT_EQ(GetCurrentForm(&sample.prn->forms, printer, &dm), 2);
  EXPECT_EQ(Wide(dm.dmPublic.dmFormName, 32), u"Shipping 102 x 102");
  EXPECT_EQ(dm.dmPublic.dmPaperWidth, 1016);
  EXPECT_EQ(dm.dmPublic.dmPaperLength, 1016);
  EXPECT_EQ(datDevLong(&dm, P_Quantity), 40);
  EXPECT_EQ(datDevLong(&dm, P_HDPI), 203);
  EXPECT_EQ(datDevLong(&dm, 308), 22);

  // AddPrinterForms adds exactly one form per paper, and the second form carries a width of
  // 101600.
  ASSERT_TRUE(AddPrinterForms(printer, &sample.prn->forms));
  EXPECT_EQ(AddedForms().size(), static_cast<size_t>(papers));
  EXPECT_EQ(AddedForms()[1].cx, 101600);
}

}  // namespace
