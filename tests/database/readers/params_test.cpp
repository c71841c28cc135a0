// Parameter names and accessors, number lists and the values derived from them, on printer data
// records and device modes built by hand.
#include "database/readers/params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "database/store/ini.h"

namespace {

// A full device mode of our layout with the given vertical and horizontal resolution.
std::unique_ptr<THDEVMODE> MakeDevMode(LONG hdpi = 203, LONG vdpi = 203) {
  auto dm = std::make_unique<THDEVMODE>();
  // Zeroing first leaves every private parameter at 0, so only the fields set below and those
  // written through the setter carry values.
  std::memset(dm.get(), 0, sizeof(THDEVMODE));
  // The public size together with the driver extra size marks the record as holding the private
  // part; the short-record test further down shows that with the public part alone, private ids
  // read 0.
  dm->dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm->dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm->dmPrivSignature, "PRNP", 4);
  // The resolutions go in through the setter so they land where datDevLong reads them back; the
  // DUConvert and datMaxHeight results below depend on them.
  datSetDevLong(dm.get(), P_HDPI, hdpi);
  datSetDevLong(dm.get(), P_VDPI, vdpi);
  return dm;
}

std::unique_ptr<PrnData> MakePrnData() {
  // The record is zeroed, then marked valid at the lowest version with one resolution, so every
  // constant, default, limit, string and slot type starts at 0.
  auto prn = std::make_unique<PrnData>();
  std::memset(prn.get(), 0, sizeof(PrnData));
  prn->state = PRN_STATE_VALID;
  prn->version = PRN_MIN_VERSION;
  prn->resolutionCount = 1;
  return prn;
}

// Callers pass only ids from CONST_FIRST to CONST_LAST, since the id minus CONST_FIRST indexes the
// constants array directly.
void SetConst(PrnData* prn, LONG id, LONG value) { prn->resolution.constants[id - CONST_FIRST] = value; }

// ---------------------------------------------------------------------------------------------
// Names

TEST(ParamNames, EveryStoredIdHasItsName) {
  size_t rows = 0;
  std::set<LONG> ids;
  // Rows are counted up to the PARAM_END_ID sentinel, and the set catches an id listed twice; the
  // sentinel row itself must carry an empty name.
  for (; ParamNames[rows].id != PARAM_END_ID; ++rows) ids.insert(ParamNames[rows].id);
  EXPECT_EQ(rows, 161u);
  EXPECT_EQ(ids.size(), 161u);  // no id twice
  EXPECT_STREQ(ParamNames[rows].name, "");
  // Every id in each range must resolve to a real name rather than the "<UNKNOWN>" answer given
  // for ids outside the tables.
  for (LONG id = 100; id <= 127; ++id) EXPECT_STRNE(ParamName(id), "<UNKNOWN>") << id;
  for (LONG id = CONST_FIRST; id <= CONST_LAST; ++id) EXPECT_STRNE(ParamName(id), "<UNKNOWN>") << id;
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) EXPECT_STRNE(ParamName(id), "<UNKNOWN>") << id;
  for (LONG id = DERIVED_FIRST; id <= DERIVED_LAST; ++id) EXPECT_STRNE(ParamName(id), "<UNKNOWN>") << id;
  for (LONG id = STR_FIRST; id <= STR_LAST; ++id) EXPECT_STRNE(StringName(id), "<UNKNOWN>") << id;
  for (LONG id = ESC_FIRST; id <= ESC_LAST; ++id) EXPECT_STRNE(EscapeName(id), "<UNKNOWN>") << id;
  // Quor ids have no lookup function here, so each one is searched for in QuorNames directly.
  for (LONG id = QUOR_FIRST; id <= QUOR_LAST; ++id) {
    bool found = false;
    for (size_t i = 0; QuorNames[i].id != PARAM_END_ID; ++i) found = found || QuorNames[i].id == id;
    EXPECT_TRUE(found) << id;
  }
}

// Each id has one name in code, made from its table row: the enumerator holds the row's id and
// the table answers the enumerator with the row's name.
TEST(ParamNames, EnumeratorsAgreeWithTheTables) {
  std::vector<std::string> wrong;
  size_t count = 0;
  // Counts every row it is handed and collects the row's name when the enumerator's value differs
  // from the row's id, or when the lookup answers the enumerator with another name.
  const auto check = [&](LONG enumerator, LONG id, const char* name, LPCSTR (*lookup)(LONG)) {
    ++count;
    if (enumerator != id || std::strcmp(lookup(enumerator), name) != 0) wrong.push_back(name);
  };
  // Gives the quor table the same lookup signature as the others, answering PARAM_UNKNOWN_NAME
  // when no row has the id.
  const auto quorName = [](LONG id) -> LPCSTR {
    for (size_t i = 0; QuorNames[i].id != PARAM_END_ID; ++i)
      if (QuorNames[i].id == id) return QuorNames[i].name;
    return PARAM_UNKNOWN_NAME;
  };
// Each row macro expands every table row into one check call, pairing the prefixed enumerator (E_
// or P_) with the row's id and its name as text.
#define CHECK_ESCAPE(id, name) check(E_##name, id, #name, EscapeName);
#define CHECK_PARAM(id, name) check(P_##name, id, #name, ParamName);
#define CHECK_STRING(id, name) check(P_##name, id, #name, StringName);
#define CHECK_QUOR(id, name) check(P_##name, id, #name, quorName);
  ESCAPE_NAME_ROWS(CHECK_ESCAPE)
  PARAM_NAME_ROWS(CHECK_PARAM)
  STRING_NAME_ROWS(CHECK_STRING)
  QUOR_NAME_ROWS(CHECK_QUOR)
#undef CHECK_ESCAPE
#undef CHECK_PARAM
#undef CHECK_STRING
#undef CHECK_QUOR
  EXPECT_TRUE(wrong.empty()) << wrong.front();
  // One check per row: 46 escape, 161 parameter, 7 string and 55 quor rows.
  EXPECT_EQ(count, 46u + 161u + 7u + 55u);
  // A few ids the code relies on, against their numbers.
  EXPECT_EQ(P_x, 100);
  EXPECT_EQ(P_MaxCopies, 209);
  EXPECT_EQ(P_PageOffset, 218);
  EXPECT_EQ(P_MemorySize, 403);
  EXPECT_EQ(P_TCSel9, 365);
  EXPECT_EQ(P_Data, 656);
  EXPECT_EQ(P_MCFntMaxPitch, 654);
  EXPECT_EQ(E_String1, 36);
  EXPECT_EQ(E_Variable, 46);
}

TEST(ParamNames, Lookups) {
  const struct {
    LPCSTR (*lookup)(LONG);
    LONG id;
    const char* name;
  } cases[] = {
      {ParamName, 100, "x"},           {ParamName, 119, "Flag"},       {ParamName, 204, "MaxHeight"},
      {ParamName, 260, "TCSupport"},   {ParamName, 315, "PaperOut"},   {ParamName, 339, "CPDefault"},
      {ParamName, 355, "CPSel15"},     {ParamName, 356, "TCSel0"},     {ParamName, 365, "TCSel9"},
      {ParamName, 403, "MemorySize"},  {ParamName, 405, "Overlay"},    {ParamName, 500, "<UNKNOWN>"},
      {ParamName, -1, "<UNKNOWN>"},    {StringName, 500, "DarknessLimits"},
      {StringName, 505, "DeviceName"}, {StringName, 656, "Data"},      {StringName, 300, "<UNKNOWN>"},
      {EscapeName, 1, "StartDoc"},     {EscapeName, 46, "Variable"},   {EscapeName, 36, "String1"},
      {EscapeName, 0, "<UNKNOWN>"},    {EscapeName, 47, "<UNKNOWN>"},
  };
  // The cases sit at the edges of the ranges: 355 and 356 lie on either side of the CPSel and
  // TCSel runs, 500 is a string id that ParamName does not know, and negative ids are unknown too.
  for (const auto& c : cases) EXPECT_STREQ(c.lookup(c.id), c.name) << c.id;
}

// ---------------------------------------------------------------------------------------------
// Number lists

TEST(LoadLimits, Table) {
  const struct {
    const char* text;
    LONG capacity;
    LONG result;
    std::vector<LONG> values;  // the stored values; the rest hold the fill (-7)
  } cases[] = {
      {"1,3,5..7", 10, 5, {1, 3, 5, 6, 7}},
      {"1,3,5..7", 3, 2, {1, 3}},
      {"1..4", 10, 4, {1, 2, 3, 4}},
      {"1.4", 10, 4, {1, 2, 3, 4}},
      {"5..3,8", 10, 1, {8}},  // a falling range stores nothing
      {"-3,-1", 10, 2, {-3, -1}},
      {"7", 10, 1, {7}},
      {"1 ,2,", 10, 2, {1, 2}},
      {"10,20..", 10, 1, {10}},  // a range without an end: 20..0
      {"1;2", 10, -1, {}},       // a bad separator fails the list
      {"1,2;3", 10, -1, {1}},    // ... and keeps what was stored before it
      {" 1", 10, -1, {}},
      {"12345678901", 10, -1, {}},  // more than 10 characters
      {"", 10, 0, {}},
      {"1,2", 1, 0, {}},
      {"0..2147483647", 5, 4, {0, 1, 2, 3}},
      {"2147483646..2147483647", 5, 2, {2147483646, 2147483647}},
  };
  // The cases show that at most capacity − 1 values are stored: capacity 3 keeps {1, 3} and not 5,
  // capacity 5 keeps 0 to 3 of the long range, and capacity 1 keeps none.
  for (const auto& c : cases) {
    // Slots start at 0, but the expected vector holds the fill -7 past the stored values, so
    // load_limits must write the fill into every slot it leaves unused, even when it fails.
    std::vector<LONG> values(c.capacity, 0);
    EXPECT_EQ(load_limits(c.text, values.data(), c.capacity, -7), c.result) << c.text;
    std::vector<LONG> expected = c.values;
    expected.resize(c.capacity, -7);
    EXPECT_EQ(values, expected) << c.text;
  }
  // A null array is answered with 0 stored values.
  EXPECT_EQ(load_limits("1", nullptr, 5, 0), 0);
}

TEST(Expansions, ListsFromText) {
  const struct {
    const char* text;
    BOOL result;
    std::vector<int> list;
  } cases[] = {
      {"1,2,3", 1, {1, 2, 3, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
      {"1..20", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 255, 255}},
      {"", 1, std::vector<int>(15, 255)},
      {"a", 0, std::vector<int>(15, 99)},  // not a number list: untouched
      {"1,2;3", 0, std::vector<int>(15, 99)},
  };
  for (const auto& c : cases) {
    BYTE list[EXPANSION_SIZE];
    // Filling with 99 shows whether GetExpansions touched the list: a failed parse returns 0 and
    // leaves all the 99s, while success fills every unused byte with 255, and "1..20" keeps only
    // 13 numbers.
    std::memset(list, 99, sizeof list);
    EXPECT_EQ(GetExpansions(list, c.text), c.result) << c.text;
    EXPECT_EQ(std::vector<int>(list, list + EXPANSION_SIZE), c.list) << c.text;
  }
}

TEST(Expansions, ReadFromTheDatabase) {
  char path[512];
  ASSERT_TRUE(PlatformPathFromPosix(THERMALUI_FIXTURES_DIR "/readers/expansions.ini", path, sizeof path));
  // The source handed to ReadDATExpansions is the platform path itself, cast to DatSource.
  const auto src = reinterpret_cast<DatSource>(path);
  BYTE list[EXPANSION_SIZE];
  std::memset(list, 99, sizeof list);
  // XExpansions of Font0 parses to 1 to 5, and the byte after them reads 255.
  EXPECT_EQ(ReadDATExpansions("Font0", list, "XExpansions", src), 1);
  EXPECT_EQ(std::vector<int>(list, list + 6), (std::vector<int>{1, 2, 3, 4, 5, 255}));
  std::memset(list, 99, sizeof list);
  EXPECT_EQ(ReadDATExpansions("Font0", list, "YExpansions", src), 0);  // not a number list
  EXPECT_EQ(ReadDATExpansions("Font0", list, "Missing", src), 0);
  EXPECT_EQ(ReadDATExpansions("Font0", list, "Empty", src), 0);
  // None of the three failed reads touched the list after it was filled with 99 again.
  EXPECT_EQ(list[0], 99);
  // Clears the ini buffer after the reads, as the papers tests do after each ReadPapers.
  ClearIniBuffer();
}

TEST(FillFormatTable, Bitmaps) {
  // Decodes code c from byte c / 8 with the mask 0x80 >> (c % 8).
  auto bits = [](const BYTE* bitmap) {
    std::vector<int> codes;
    for (int c = 0; c < 256; ++c) {
      if (bitmap[c / 8] & (0x80 >> (c % 8))) codes.push_back(c);
    }
    return codes;
  };
  const struct {
    const char* text;
    std::vector<int> codes;
  } cases[] = {
      {"", {10, 13}},
      {"65..67,0,255", {0, 10, 13, 65, 66, 67, 255}},
      {"-5,256,300,32", {10, 13, 32}},  // codes outside 0 to 255 are ignored
      {"48,49;50", {10, 13, 48}},  // a syntax error keeps the codes stored before it
  };
  for (const auto& c : cases) {
    BYTE bitmap[CHARSET_BITMAP_SIZE];
    // The bitmap starts as all ones, yet each case ends with only its listed codes, so
    // FillFormatTable clears every bit first; codes 10 and 13 are set even for an empty text.
    std::memset(bitmap, 0xFF, sizeof bitmap);
    FillFormatTable(bitmap, c.text);
    EXPECT_EQ(bits(bitmap), c.codes) << c.text;
  }
  // With a zeroed bitmap only byte 8 is checked here; the always-set codes 10 and 13 land in byte
  // 1.
  BYTE bitmap[CHARSET_BITMAP_SIZE] = {};
  FillFormatTable(bitmap, "65");
  EXPECT_EQ(bitmap[8], 0x40);  // code 65: bit 6 of byte 8, most significant first
}

// ---------------------------------------------------------------------------------------------
// Record accessors

TEST(RecordAccessors, ConstantsLimitsAndDefaults) {
  auto prn = MakePrnData();
  SetConst(prn.get(), 200, 11);
  SetConst(prn.get(), 260, 12);
  // Defaults are indexed from id 300, so defaults[65] answers 365; ids 299 and 366 fall outside
  // and read 32767, unlike constants and limits, which answer 0 there.
  prn->resolution.defaults[0] = 1040;
  prn->resolution.defaults[65] = 9;
  // Limits, read by datQuorLong, are indexed from id 600, so limits[54] answers 654.
  prn->resolution.limits[0] = 21;
  prn->resolution.limits[54] = 22;
  const struct {
    LONG (*get)(const PrnData*, LONG);
    LONG id;
    LONG value;
  } cases[] = {
      {datConstLong, 200, 11}, {datConstLong, 260, 12}, {datConstLong, 199, 0},   {datConstLong, 261, 0},
      {datConstLong, 300, 0},  {datConstLong, 404, 0},  {datDefLong, 300, 1040},  {datDefLong, 365, 9},
      {datDefLong, 299, 32767}, {datDefLong, 366, 32767}, {datQuorLong, 600, 21}, {datQuorLong, 654, 22},
      {datQuorLong, 599, 0},   {datQuorLong, 655, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.get(prn.get(), c.id), c.value) << c.id;
  // A null record gives each accessor its out-of-range answer: 0 for constants and limits, 32767
  // for defaults.
  EXPECT_EQ(datConstLong(nullptr, 200), 0);
  EXPECT_EQ(datQuorLong(nullptr, 600), 0);
  EXPECT_EQ(datDefLong(nullptr, 300), 32767);

  // Even though every stored constant is 0, giving slot 2 the overlay type makes P_UseOverlay read
  // 1.
  prn->slots[2].type = SLOT_TYPE_OVERLAY;
  EXPECT_EQ(datConstLong(prn.get(), P_UseOverlay), 1);
}

TEST(RecordAccessors, ConstStringBounds) {
  auto prn = MakePrnData();
  // Strings are indexed from id 500: strings[1] answers 501 and strings[5] answers 505, while 499
  // and 506 are refused.
  std::strcpy(prn->resolution.strings[1], "1..30");           // SpeedLimits, 5 characters
  std::memset(prn->resolution.strings[5], 'N', STR_SIZE);     // DeviceName with no terminator
  const struct {
    LONG id;
    LONG size;
    LONG result;
    const char* copied;  // null: the buffer is untouched
  } cases[] = {
      {501, 6, 5, "1..30"},  {501, 100, 5, "1..30"}, {501, 5, 0, nullptr},  // no room for the end
      {500, 10, 0, ""},      {499, 10, 0, nullptr},  {506, 10, 0, nullptr},
      {501, 0, 0, nullptr},  {505, 64, 0, nullptr},  {505, 65, 64, "NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN"},
  };
  for (const auto& c : cases) {
    // The buffer is filled with '#' and terminated at its end, so an untouched buffer shows as its
    // first byte still being '#'.
    std::vector<char> buffer(100, '#');
    buffer[99] = 0;
    // The result is the copied length without its terminator, and the size must leave room for
    // that terminator: 5 characters need 6, and the 64 unterminated characters of DeviceName need
    // 65, read no further than its STR_SIZE bytes.
    EXPECT_EQ(datConstString(prn.get(), buffer.data(), c.size, c.id), c.result) << c.id << "/" << c.size;
    if (c.copied != nullptr) {
      EXPECT_STREQ(buffer.data(), c.copied) << c.id << "/" << c.size;
    } else {
      EXPECT_EQ(buffer[0], '#') << c.id << "/" << c.size;
    }
  }
  char buffer[8];
  EXPECT_EQ(datConstString(nullptr, buffer, sizeof buffer, 501), 0);
  EXPECT_EQ(datConstString(prn.get(), nullptr, 8, 501), 0);
}

TEST(RecordAccessors, Slots) {
  auto prn = MakePrnData();
  // GetModule answers the first slot whose type shares any bit with the mask, so mask 12 finds
  // slot 1 (type 8) before slot 3; a mask matching nothing, or 0, gives -1.
  prn->slots[1].type = 8;
  prn->slots[3].type = 4 | 16;
  const struct {
    LONG mask;
    LONG slot;
  } cases[] = {{4, 3}, {8, 1}, {12, 1}, {16, 3}, {2, -1}, {0, -1}};
  for (const auto& c : cases) EXPECT_EQ(GetModule(prn.get(), c.mask), c.slot) << c.mask;
  EXPECT_EQ(GetModule(nullptr, 4), -1);
  // GetSlotInfo hands out slots 0 to 3 by address, and null for any index outside them or for a
  // null record.
  EXPECT_EQ(GetSlotInfo(prn.get(), 3), &prn->slots[3]);
  EXPECT_EQ(GetSlotInfo(prn.get(), 0), &prn->slots[0]);
  EXPECT_EQ(GetSlotInfo(prn.get(), 4), nullptr);
  EXPECT_EQ(GetSlotInfo(prn.get(), -1), nullptr);
  EXPECT_EQ(GetSlotInfo(static_cast<PrnData*>(nullptr), 0), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Device parameters

TEST(DeviceParams, SetAndReadBack) {
  const struct {
    LONG id;
    LONG value;
    LONG read;
  } cases[] = {
      {P_PageWidth, 1040, 1040}, {P_PageHeight, 600, 600}, {P_HDPI, 300, 300}, {P_VDPI, 600, 600},
      {P_PageWidth, 40000, 40000}, {P_PageHeight, 65000, 65000},  // whole from the private parameter
      {P_Quantity, 5, 5},        {P_Quantity, 32767, 32767}, {P_Quantity, 40000, 40000},
      {P_Quantity, 32768, 32768}, {306, -1, -1},             {P_UnitMM, 1, 1},
      {365, 123456, 123456},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh device mode, and the value must come back from the getter and
    // also sit in dmParams at its offset from DEV_FIRST.
    auto dm = MakeDevMode();
    datSetDevLong(dm.get(), c.id, c.value);
    EXPECT_EQ(datDevLong(dm.get(), c.id), c.read) << c.id << "=" << c.value;
    EXPECT_EQ(dm->dmParams[c.id - DEV_FIRST], c.value) << c.id;
  }
  auto dm = MakeDevMode();
  datSetDevLong(dm.get(), P_PageWidth, 1040);
  datSetDevLong(dm.get(), P_PageHeight, 600);
  datSetDevLong(dm.get(), P_Quantity, 5);
  // Setting width, height and quantity also copies them into the public dmPaperWidth,
  // dmPaperLength and dmCopies fields.
  EXPECT_EQ(dm->dmPublic.dmPaperWidth, 1040);
  EXPECT_EQ(dm->dmPublic.dmPaperLength, 600);
  EXPECT_EQ(dm->dmPublic.dmCopies, 5);
  dm->dmPublic.dmCopies = 9;  // below 32768 the public field is the value
  EXPECT_EQ(datDevLong(dm.get(), P_Quantity), 9);
  // A label longer than the public field holds: the field shows its 16-bit limit, the parameter
  // the length; an application that sets the field wins, and a field cut by an older writer reads
  // whole.
  datSetDevLong(dm.get(), P_PageHeight, 40000);
  EXPECT_EQ(dm->dmPublic.dmPaperLength, 32767);
  EXPECT_EQ(datDevLong(dm.get(), P_PageHeight), 40000);
  // static_cast<SHORT>(40000) is -25536, the low 16 bits of 40000, and the read still gives 40000;
  // 1200, whose low bits differ from the parameter's, wins over it.
  dm->dmPublic.dmPaperLength = static_cast<SHORT>(40000);
  EXPECT_EQ(datDevLong(dm.get(), P_PageHeight), 40000);
  dm->dmPublic.dmPaperLength = 1200;
  EXPECT_EQ(datDevLong(dm.get(), P_PageHeight), 1200);
  // A negative length clamps the public field at -32768 and keeps -40000 in the parameter.
  datSetDevLong(dm.get(), P_PageWidth, -40000);
  EXPECT_EQ(dm->dmPublic.dmPaperWidth, -32768);
  EXPECT_EQ(datDevLong(dm.get(), P_PageWidth), -40000);
}

TEST(DeviceParams, Orientation) {
  const struct {
    LONG value;
    SHORT dmOrientation;
    SHORT rotated;
  } cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 1, 1}, {3, 2, 1}};
  for (const auto& c : cases) {
    auto dm = MakeDevMode();
    // Bit 0 of the value picks landscape (dmOrientation 2) over portrait (1), and bit 1 sets
    // dmRotated; the value 3 gives landscape and rotated, and the read puts both bits back.
    datSetDevLong(dm.get(), P_Orientation, c.value);
    EXPECT_EQ(dm->dmPublic.dmOrientation, c.dmOrientation) << c.value;
    EXPECT_EQ(dm->dmRotated, c.rotated) << c.value;
    EXPECT_EQ(datDevLong(dm.get(), P_Orientation), c.value);
  }
}

TEST(DeviceParams, UnknownAndDerivedIds) {
  auto dm = MakeDevMode();
  // A copy of the whole record proves that the setter wrote nothing for these ids, each of which
  // reads 32767.
  const THDEVMODE before = *dm;
  for (LONG id : {299, 366, 400, 401, 404, 500}) {
    datSetDevLong(dm.get(), id, 5);
    EXPECT_EQ(datDevLong(dm.get(), id), 32767) << id;
  }
  EXPECT_EQ(std::memcmp(&before, dm.get(), sizeof before), 0);  // nothing written

  // With no slot typed, the derived ids give -1 for the default module and 0 for overlay and
  // memory size.
  EXPECT_EQ(datDevLong(dm.get(), P_DefaultModule), -1);
  EXPECT_EQ(datDevLong(dm.get(), P_Overlay), 0);
  EXPECT_EQ(datDevLong(dm.get(), P_MemorySize), 0);  // no memory slot, no install define 101 > 0
  // Slot 2 is typed memory and overlay with size 512, and slot 3 is typed height: the default
  // module becomes 2 and memory size reads 512, while GetDefaultModule finds 3 for the height mask
  // and -1 for a mask no slot has.
  datSetDevLong(dm.get(), P_MCSlotType1 + 2, SLOT_TYPE_MEMORY | SLOT_TYPE_OVERLAY);
  datSetDevLong(dm.get(), P_MCSlotSize1 + 2, 512);
  datSetDevLong(dm.get(), P_MCSlotType1 + 3, SLOT_TYPE_HEIGHT);
  EXPECT_EQ(datDevLong(dm.get(), P_DefaultModule), 2);
  EXPECT_EQ(GetDefaultModule(dm.get(), SLOT_TYPE_HEIGHT), 3);
  EXPECT_EQ(GetDefaultModule(dm.get(), 1), -1);
  EXPECT_EQ(datDevLong(dm.get(), P_Overlay), 1);
  EXPECT_EQ(datDevLong(dm.get(), P_MemorySize), 512);
  EXPECT_EQ(GetDefaultModule(nullptr, 4), -1);
  EXPECT_EQ(datDevLong(nullptr, P_HDPI), 0);
}

TEST(DeviceParams, ShortRecordsAreNeitherReadNorWrittenBeyondTheirEnd) {
  // A bare public device mode in a block of exactly its size: the sanitizer sees any stray access.
  auto block = std::make_unique<BYTE[]>(sizeof(DEVMODEW));
  std::memset(block.get(), 0, sizeof(DEVMODEW));
  auto* pub = reinterpret_cast<DEVMODEW*>(block.get());
  pub->dmSize = sizeof(DEVMODEW);
  pub->dmOrientation = DMORIENT_LANDSCAPE;
  pub->dmCopies = 3;
  auto* dm = reinterpret_cast<THDEVMODE*>(block.get());
  // Every device id is written with 3; orientation then reads 3 & 1 from dmOrientation, quantity
  // and width come from dmCopies and dmPaperWidth, and the private id 306 and the memory size read
  // 0.
  for (LONG id = DEV_FIRST; id <= DEV_LAST; ++id) datSetDevLong(dm, id, 3);
  EXPECT_EQ(datDevLong(dm, P_Orientation), 3 & 1);  // the rotated flag is not in the record
  EXPECT_EQ(datDevLong(dm, P_Quantity), 3);
  EXPECT_EQ(datDevLong(dm, P_PageWidth), 3);
  EXPECT_EQ(datDevLong(dm, 306), 0);
  EXPECT_EQ(datDevLong(dm, P_MemorySize), 0);
  // The expected value matches a vertical resolution of 3 with a rounding offset of 3 / 2 = 1:
  // (100 × 254 + 1) / 3 = 25401 / 3 = 8467.
  EXPECT_EQ(DUConvert(dm, 100, DU_DOTS_TO_TENTHS), (100u * 254 + 1) / 3);
}

// ---------------------------------------------------------------------------------------------
// Derived lengths

TEST(DUConvert, BothDirectionsAndBadInput) {
  const struct {
    LONG vdpi;
    DWORD value;
    LONG direction;
    DWORD result;
  } cases[] = {
      {203, 203, 1, 254},  {203, 1, 1, 1},     {300, 300, 1, 254},   {203, 254, 2, 203},
      {300, 10, 2, 12},    {600, 0, 2, 1},  // the rounding offset is half the resolution
      {203, 0, 1, 0},      {0, 500, 1, 0},  {0, 500, 2, 0},  // no resolution: 0, no crash
      {203, 500, 0, 0},    {203, 500, 3, 0},
  };
  // The expected values fit (value × 254 + vdpi / 2) / vdpi for direction 1 and (value × vdpi +
  // vdpi / 2) / 254 for direction 2: at 203 dpi, 1 dot gives (254 + 101) / 203 = 1, and at 300
  // dpi, 10 gives (3000 + 150) / 254 = 12.
  for (const auto& c : cases) {
    // Only the vertical resolution changes between cases; the horizontal stays 203.
    auto dm = MakeDevMode(203, c.vdpi);
    EXPECT_EQ(DUConvert(dm.get(), c.value, c.direction), c.result)
        << c.vdpi << " " << c.value << " " << c.direction;
  }
  EXPECT_EQ(DUConvert(nullptr, 500, 1), 0u);
}

TEST(DatMaxHeight, Branches) {
  struct Case {
    const char* name;
    LONG printerSlot0;                 // type mask of the printer's slot 0
    std::vector<std::pair<LONG, LONG>> settings;  // device parameters set on the device mode
    LONG result;
  };
  // t1 and z1 set the type and size of the device mode's slot 0, and t2 and z2 those of slot 1.
  const LONG t1 = P_MCSlotType1, t2 = P_MCSlotType1 + 1, z1 = P_MCSlotSize1, z2 = P_MCSlotSize1 + 1;
  // Without overlay, a height slot of 1024 gives 12500 and 2048 gives 25000, while 1023, a printer
  // slot 0 without the height type, or no default slot leave MaxHeight 9999. With overlay, slot 0
  // gives 9998 and no slot gives 4999, and the largest inputs come out as 0x7FFFFFFF.
  const Case cases[] = {
      {"no height slot", 8, {{t1, 4}, {z1, 4096}}, 9999},
      {"2048 KB", 4, {{t1, 4}, {z1, 2048}}, 25000},
      {"1024 KB", 4, {{t1, 4}, {z1, 1024}}, 12500},
      {"1023 KB", 4, {{t1, 4}, {z1, 1023}}, 9999},
      {"no default slot", 4, {{z1, 4096}}, 9999},
      {"overlay, slot 0", 4 | 16, {{t1, 4}}, 9998},
      {"overlay, no slot", 4 | 16, {}, 4999},
      // slot 1: 512 KB / trunc(1040 * 203 / 254) = 524288 / 831 = 630, * 8 = 5040 lines;
      // 5040 / 203 * 254 = 6306.2
      {"overlay, slot 1", 4 | 16, {{t2, 4}, {z2, 512}}, 6306},
      {"overlay, slot 1, MinBuffer", 4 | 16, {{t2, 4}, {z2, 512}, {0, 4000}}, 5004},
      {"overlay, slot 1, empty", 4 | 16, {{t2, 4}, {z2, 0}}, 50},  // MinHeight floor
      {"overlay, slot 1, HDPI 0", 4 | 16, {{t2, 4}, {z2, 512}, {P_HDPI, 0}}, 9999},
      {"overlay, slot 1, VDPI 0", 4 | 16, {{t2, 4}, {z2, 512}, {P_VDPI, 0}}, 9999},
      {"overlay, slot 1, huge", 4 | 16, {{t2, 4}, {z2, 0x7FFFFFFF}, {P_VDPI, 1}, {0, 0x7FFFFFFF}}, 0x7FFFFFFF},
  };
  for (const auto& c : cases) {
    auto prn = MakePrnData();
    // Each case starts from these constants: MaxHeight 9999, MinHeight 50, MaxWidth 1040 (used in
    // the worked case) and MinBuffer 100000.
    SetConst(prn.get(), P_MaxHeight, 9999);
    SetConst(prn.get(), P_MinHeight, 50);
    SetConst(prn.get(), P_MaxWidth, 1040);
    SetConst(prn.get(), P_MinBuffer, 100000);
    prn->slots[0].type = c.printerSlot0;
    auto dm = MakeDevMode(203, 203);
    for (const auto& [id, value] : c.settings) {
      // Id 0 marks an override of the MinBuffer constant rather than a device parameter.
      if (id == 0) {
        SetConst(prn.get(), P_MinBuffer, value);
      } else {
        datSetDevLong(dm.get(), id, value);
      }
    }
    EXPECT_EQ(datMaxHeight(prn.get(), dm.get()), c.result) << c.name;
  }
  auto prn = MakePrnData();
  auto dm = MakeDevMode();
  // A missing record or a missing device mode gives 1000.
  EXPECT_EQ(datMaxHeight(nullptr, dm.get()), 1000);
  EXPECT_EQ(datMaxHeight(prn.get(), nullptr), 1000);
}

}  // namespace
