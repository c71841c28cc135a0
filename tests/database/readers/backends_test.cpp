// Done-when: every sample model loads completely through both back ends, the compiled database of
// the sample rendering driver and the model's INI file, and the two records agree field by field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/readers/escapes.h"
#include "database/readers/prnread.h"
#include "database/store/datstore.h"
#include "database/store/ini.h"
#include "readers_test_util.h"

namespace {

using readerstest::MakeDevMode;
using readerstest::PrnRecord;

// The stems of the .DAT files in samples/printers are sorted, because directory_iterator yields
// entries in no fixed order; the extension match is case-sensitive.
std::vector<std::string> SampleModels() {
  std::vector<std::string> models;
  for (const auto& e : std::filesystem::directory_iterator(std::string(THERMALUI_SOURCE_DIR) + "/samples/printers"))
    if (e.path().extension() == ".DAT") models.push_back(e.path().stem().string());
  std::sort(models.begin(), models.end());
  return models;
}

// Compares count elements byte for byte. A zero count or two null pointers count as the same, and
// one null pointer alone counts as different; for example, a null pointer against a non-null one
// with count 0 gives true.
template <typename T>
bool SameRecords(const T* a, const T* b, size_t count) {
  if (count == 0 || (a == nullptr && b == nullptr)) return true;
  if (a == nullptr || b == nullptr) return false;
  return std::memcmp(a, b, sizeof(T) * count) == 0;
}

// The fields of two complete records that differ.
std::vector<std::string> Differences(const PrnData& a, const PrnData& b) {
  std::vector<std::string> out;
  auto check = [&](bool same, const char* what) {
    if (!same) out.push_back(what);
  };
  // The three scalars are reported under one name, so a mismatch here does not say which of them
  // differed.
  check(a.state == b.state && a.version == b.version && a.resolutionCount == b.resolutionCount, "state/version");
  check(std::strcmp(a.name, b.name) == 0, "name");
  check(SameRecords(a.codepages, b.codepages, PRN_CODEPAGES), "codepages");
  check(SameRecords(a.slots, b.slots, PRN_SLOTS), "slots");
  const ResolutionData& ra = a.resolution;
  const ResolutionData& rb = b.resolution;
  // BiDir follows the install define 102 of the loaded driver (without one: 0), not the back end.
  LONG ca[CONST_COUNT], cb[CONST_COUNT];
  std::memcpy(ca, ra.constants, sizeof ca);
  std::memcpy(cb, rb.constants, sizeof cb);
  // BiDir is zeroed in both copies so that the constants compare equal whatever the driver
  // defines.
  ca[P_BiDir - CONST_FIRST] = cb[P_BiDir - CONST_FIRST] = 0;
  check(SameRecords(ca, cb, CONST_COUNT), "constants");
  check(SameRecords(ra.defaults, rb.defaults, DEV_COUNT), "defaults");
  check(SameRecords(ra.limits, rb.limits, QUOR_COUNT), "limits");
  check(SameRecords(&ra.strings[0][0], &rb.strings[0][0], sizeof ra.strings), "strings");
  // Each escape from ESC_FIRST to ESC_LAST is compared as a string and reported under its own
  // name.
  for (LONG id = ESC_FIRST; id <= ESC_LAST; ++id)
    check(std::strcmp(GetEscape(&a, id), GetEscape(&b, id)) == 0, EscapeName(id));
  // The number of font records compared is P_NumFonts taken from the first record; the same
  // constant must also match in the second.
  check(ra.fontCount == rb.fontCount && SameRecords(ra.fonts, rb.fonts, static_cast<size_t>(datConstLong(&a, P_NumFonts))) &&
            datConstLong(&a, P_NumFonts) == datConstLong(&b, P_NumFonts),
        "fonts");
  check(ra.barFontCount == rb.barFontCount && SameRecords(ra.barFonts, rb.barFonts, ra.barFontCount), "barFonts");
  check(ra.barcodeCount == rb.barcodeCount && SameRecords(ra.barcodes, rb.barcodes, ra.barcodeCount), "barcodes");
  check(SameRecords(&ra.cardDescriptions[0][0], &rb.cardDescriptions[0][0], sizeof ra.cardDescriptions), "cards");
  // Card graphics are compared field by field, the name with strcmp, so only these five fields
  // decide equality.
  bool graphics = ra.cardEntryCount == rb.cardEntryCount;
  for (LONG i = 0; graphics && i < ra.cardEntryCount; ++i) {
    const CardGraphic& ga = ra.cardEntries[i];
    const CardGraphic& gb = rb.cardEntries[i];
    graphics = ga.slot == gb.slot && ga.downloadId == gb.downloadId && ga.width == gb.width &&
               ga.height == gb.height && std::strcmp(ga.name, gb.name) == 0;
  }
  check(graphics, "cardEntries");
  check(a.proportCount == b.proportCount && a.proportRes == b.proportRes &&
            SameRecords(a.proportTables, b.proportTables, a.proportCount),
        "proportTables");
  check(a.ansiToOemCount == b.ansiToOemCount && SameRecords(a.ansiToOem, b.ansiToOem, a.ansiToOemCount), "ansiToOem");
  check(a.formatCount == b.formatCount && SameRecords(a.formatTables, b.formatTables, a.formatCount), "formatTables");
  // Date and time pictures are both reported as "pictures".
  for (auto [pa, pb] : {std::pair{&a.datePictures, &b.datePictures}, std::pair{&a.timePictures, &b.timePictures}})
    check(pa->count == pb->count && SameRecords(pa->items, pb->items, pa->count), "pictures");
  check(a.forms.kindCount == b.forms.kindCount && a.forms.paperCount == b.forms.paperCount &&
            SameRecords(a.forms.kinds, b.forms.kinds, a.forms.kindCount) &&
            SameRecords(a.forms.papers, b.forms.papers, a.forms.paperCount),
        "forms");
  return out;
}

class BothBackEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string path = readerstest::WinPath(std::string(THERMALUI_BINARY_DIR) + "/lib/libthermalui-render.so");
    std::u16string wide(path.begin(), path.end());
    driver_ = LoadLibraryExW(reinterpret_cast<LPCWSTR>(wide.c_str()), nullptr, 0);
    // Without the rendering driver the fixture stops the test, since the compiled back end cannot
    // be reached.
    ASSERT_NE(driver_, nullptr) << path;
  }
  void TearDown() override {
    // The global back-end selector is reset before the library is freed, and the INI buffer is
    // cleared, so no test starts with another's state.
    hDatModule = nullptr;
    if (driver_ != nullptr) FreeLibrary(driver_);
    ClearIniBuffer();
  }
  // Both stages through the compiled database (driver loaded) or the INI file (no driver).
  bool Load(PrnData* prn, const std::string& file, bool compiled, const THDEVMODE* dm) {
    // The global hDatModule selects the back end: the loaded driver selects the compiled database
    // and null selects the INI file.
    hDatModule = compiled ? driver_ : nullptr;
    // A GetMemDAT result below 0x10000 is read as the compiled table being used, and that is
    // expected exactly when `compiled` is true.
    const bool viaTable = GetMemDAT(reinterpret_cast<DatSource>(file.c_str())) < 0x10000;
    EXPECT_EQ(viaTable, compiled) << file;
    // Completion runs only when the first read succeeds.
    return datReadPrnData(prn, file.c_str(), dm, 0, -1, -1, 0, -1) && datCompletePrnData(prn, file.c_str(), dm, TRUE);
  }
  HMODULE driver_ = nullptr;
};

TEST_F(BothBackEnds, EverySampleModelLoadsAlikeWithCardsAndCodePages) {
  // Card slots 0 and 2 are named while 1 and 3 are empty; these are the slots whose descriptions
  // are checked below.
  const char* cards[4] = {"RETAIL", nullptr, "LOGIST", nullptr};
  auto dm = MakeDevMode(cards, 0x7F, 0);
  const auto models = SampleModels();
  // Requiring at least six samples keeps an empty or misplaced samples directory from passing.
  ASSERT_GE(models.size(), 6u);
  for (const auto& model : models) {
    SCOPED_TRACE(model);
    const std::string file = readerstest::Sample(model);
    PrnRecord fromTable, fromFile;
    // A failed ASSERT ends the whole test, so the models after the failing one are not checked.
    ASSERT_TRUE(Load(&fromTable.prn, file, true, dm.get()));
    ASSERT_TRUE(Load(&fromFile.prn, file, false, dm.get()));
    EXPECT_EQ(fromTable.prn.state, PRN_STATE_VALID);
    EXPECT_STREQ(fromTable.prn.name, model.c_str());
    EXPECT_EQ(Differences(fromTable.prn, fromFile.prn), std::vector<std::string>{});
    // Something of every part arrived.
    const ResolutionData& res = fromFile.prn.resolution;
    EXPECT_GT(res.barcodeCount, 0);
    EXPECT_GT(res.barFontCount, 0);
    EXPECT_GT(datConstLong(&fromFile.prn, P_NumFonts), 0);
    EXPECT_GT(res.cardEntryCount, 0);
    EXPECT_STRNE(res.cardDescriptions[0], "");
    EXPECT_STRNE(res.cardDescriptions[2], "");
    EXPECT_GT(fromFile.prn.forms.paperCount, 0);
    EXPECT_GT(fromFile.prn.datePictures.count, 0);
    EXPECT_STRNE(GetEscape(&fromFile.prn, 1), "");
    EXPECT_EQ(datConstLong(&fromFile.prn, P_BiDir), 0);  // no driver: no install define 102
    // The driver is selected again so that ReadDATInt reads the compiled database's ConstParams
    // BiDir value for comparison.
    hDatModule = driver_;
    EXPECT_EQ(datConstLong(&fromTable.prn, P_BiDir), ReadDATInt("ConstParams", "BiDir", 0, GetMemDAT(reinterpret_cast<DatSource>(file.c_str()))));
  }
}

TEST_F(BothBackEnds, CountingOnlyAgreesWithoutDeviceMode) {
  for (const auto& model : SampleModels()) {
    SCOPED_TRACE(model);
    const std::string file = readerstest::Sample(model);
    PrnRecord fromTable, fromFile;
    hDatModule = driver_;
    // With no device mode and FALSE for completion, fonts are only counted: fontCount is set while
    // the font and proportional tables stay null, as checked below.
    ASSERT_TRUE(datReadPrnData(&fromTable.prn, file.c_str(), nullptr, 0, 0, -1, 0, -1));
    ASSERT_TRUE(datCompletePrnData(&fromTable.prn, file.c_str(), nullptr, FALSE));
    hDatModule = nullptr;
    ASSERT_TRUE(datReadPrnData(&fromFile.prn, file.c_str(), nullptr, 0, 0, -1, 0, -1));
    ASSERT_TRUE(datCompletePrnData(&fromFile.prn, file.c_str(), nullptr, FALSE));
    EXPECT_EQ(fromTable.prn.resolution.fontCount, fromFile.prn.resolution.fontCount);
    EXPECT_GT(fromFile.prn.resolution.fontCount, 0);
    EXPECT_EQ(fromFile.prn.resolution.fonts, nullptr);
    EXPECT_EQ(fromFile.prn.proportTables, nullptr);
    EXPECT_EQ(Differences(fromTable.prn, fromFile.prn), std::vector<std::string>{});
  }
}

}  // namespace
