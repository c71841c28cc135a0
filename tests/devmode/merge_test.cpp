// Merging private settings through each record's own trailer counts: records of other layouts,
// the compatibility tests, and records whose counts or sizes do not fit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devmode/defaults.h"

namespace {

// The shape of a record: the public size and the counts its trailer gives.
struct Shape {
  int publicSize = THDM_PUBLIC_SIZE;
  int params = THDM_PARAM_COUNT;
  int slots = THDM_SLOT_COUNT;
  int slotSize = THDM_SLOT_SIZE;
  int header = THDM_HEADER_SIZE;
  std::string model = "LABEL 200";
  int layout = THDM_LAYOUT;
};

// A record laid out as ours: public part, "PRNP" and reserved bytes, header block, slot strings,
// parameters, trailer. The vector is exactly the size the record claims.
struct Rec {
  explicit Rec(const Shape& s, BYTE fill = 0) : shape(s) {
    const size_t priv = 10 + s.header + s.slots * s.slotSize + 4 * s.params + THDM_END_PARAM_COUNT;
    bytes.assign(s.publicSize + priv, fill);
    Word(68, s.publicSize);
    Word(70, static_cast<int>(priv));
    std::memcpy(&bytes[s.publicSize], "PRNP", 4);
    const size_t e = bytes.size();
    Word(e - THDM_END_PARAM_COUNT, s.params);
    Word(e - THDM_END_SLOT_COUNT, s.slots);
    Word(e - THDM_END_SLOT_SIZE, s.slotSize);
    Word(e - THDM_END_HEADER_SIZE, s.header);
    std::memset(&bytes[e - THDM_END_MODEL], 0, THDM_MODEL_SIZE);
    std::memcpy(&bytes[e - THDM_END_MODEL], s.model.data(), std::min<size_t>(s.model.size(), THDM_MODEL_SIZE));
    Word(e - THDM_END_LAYOUT, s.layout);
    std::memcpy(&bytes[e - THDM_END_TRAILER_SIG], "TPMR", 4);
    Word(e - THDM_END_APPMODE, 0);
    std::memcpy(&bytes[e - THDM_END_PRODUCT], "QUORGlyph", 9);
  }
  void Word(size_t at, int v) {
    bytes[at] = static_cast<BYTE>(v);
    bytes[at + 1] = static_cast<BYTE>(v >> 8);
  }
  int ReadWord(size_t at) const { return static_cast<SHORT>(bytes[at] | bytes[at + 1] << 8); }
  size_t headerAt() const { return shape.publicSize + 10; }
  size_t slotAt(int k) const { return headerAt() + shape.header + k * shape.slotSize; }
  size_t paramAt(int i) const { return slotAt(shape.slots) + 4 * i; }
  LONG param(int i) const {
    LONG v;
    std::memcpy(&v, &bytes[paramAt(i)], 4);
    return v;
  }
  void setParam(int i, LONG v) { std::memcpy(&bytes[paramAt(i)], &v, 4); }
  std::string slot(int k) const { return std::string(reinterpret_cast<const char*>(&bytes[slotAt(k)])); }
  void setSlot(int k, const std::string& text) { std::memcpy(&bytes[slotAt(k)], text.c_str(), text.size() + 1); }
  int appMode() const { return ReadWord(bytes.size() - THDM_END_APPMODE); }
  void setAppMode(int v) { Word(bytes.size() - THDM_END_APPMODE, v); }
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }

  Shape shape;
  std::vector<BYTE> bytes;
};

// A source with recognisable contents: parameters 1000 + i, slot strings, header bytes, mode 5.
Rec Source(const Shape& s) {
  Rec r(s);
  for (int i = 0; i < s.params; ++i) r.setParam(i, 1000 + i);
  for (int k = 0; k < s.slots && s.slotSize > 8; ++k) r.setSlot(k, "CARD" + std::to_string(k) + ".MMF");
  for (int h = 0; h < s.header; ++h) r.bytes[r.headerAt() + h] = static_cast<BYTE>(0x40 + h);
  r.setAppMode(5);
  return r;
}

// A destination whose parameters hold 7 and slot strings "OLD".
Rec Destination(const Shape& s) {
  Rec r(s);
  for (int i = 0; i < s.params; ++i) r.setParam(i, 7);
  for (int k = 0; k < s.slots && s.slotSize > 4; ++k) r.setSlot(k, "OLD");
  return r;
}

TEST(MergePrivate, RecordsOfOurLayout) {
  Rec src = Source({}), dst = Destination({});
  ASSERT_TRUE(MergePrivate(src.dm(), dst.dm()));
  for (int i = 0; i < THDM_PARAM_COUNT; ++i) EXPECT_EQ(dst.param(i), 1000 + i);
  EXPECT_EQ(dst.slot(0), "CARD0.MMF");
  EXPECT_EQ(dst.slot(3), "CARD3.MMF");
  EXPECT_EQ(std::memcmp(&dst.bytes[dst.headerAt()], &src.bytes[src.headerAt()], THDM_HEADER_SIZE), 0);
  EXPECT_EQ(dst.appMode(), 5);
  // The layout matches the record type the rest of the module uses.
  EXPECT_EQ(dst.bytes.size(), sizeof(THDEVMODE));
  EXPECT_EQ(dst.paramAt(0), offsetof(THDEVMODE, dmParams));
  EXPECT_EQ(dst.slotAt(0), offsetof(THDEVMODE, dmSlotFiles));
}

TEST(MergePrivate, EachSideByItsOwnCounts) {
  {  // 70 parameters into 66: the first 66
    Shape big;
    big.params = 70;
    Rec src = Source(big), dst = Destination({});
    ASSERT_TRUE(MergePrivate(src.dm(), dst.dm()));
    for (int i = 0; i < 66; ++i) EXPECT_EQ(dst.param(i), 1000 + i);
    EXPECT_EQ(dst.slot(2), "CARD2.MMF");
  }
  {  // 60 into 66: parameters 360 to 365 stay
    Shape small;
    small.params = 60;
    Rec src = Source(small), dst = Destination({});
    ASSERT_TRUE(MergePrivate(src.dm(), dst.dm()));
    EXPECT_EQ(dst.param(59), 1059);
    for (int i = 60; i < 66; ++i) EXPECT_EQ(dst.param(i), 7);
  }
  {  // a longer public part on the source side
    Shape wide;
    wide.publicSize = 240;
    Rec src = Source(wide), dst = Destination({});
    ASSERT_TRUE(MergePrivate(src.dm(), dst.dm()));
    EXPECT_EQ(dst.param(65), 1065);
  }
}

TEST(MergePrivate, SlotStringsAreCutAndTerminated) {
  Shape longSlots;
  longSlots.slotSize = 120;
  longSlots.slots = 3;
  longSlots.header = 4;
  Rec src = Source(longSlots), dst = Destination({});
  src.setSlot(1, std::string(110, 'x'));
  ASSERT_TRUE(MergePrivate(src.dm(), dst.dm()));
  EXPECT_EQ(dst.slot(1), std::string(79, 'x'));  // cut, terminated in the slot's last byte
  EXPECT_EQ(dst.slot(2), "CARD2.MMF");
  EXPECT_EQ(dst.slot(3), "OLD");                 // the source has three slots
  EXPECT_EQ(dst.bytes[dst.headerAt() + 3], 0x43);
  EXPECT_EQ(dst.bytes[dst.headerAt() + 4], 0);   // header: the shorter of the two
  EXPECT_EQ(dst.param(0), 1000);

  Shape noSlots;
  noSlots.slotSize = 0;
  Rec dst2 = Destination(noSlots);
  ASSERT_TRUE(MergePrivate(src.dm(), dst2.dm()));  // nothing to copy into, nothing touched
  EXPECT_EQ(dst2.param(0), 1000);
}

TEST(MergePrivate, IncompatibleRecordsAreRefused) {
  const struct {
    const char* what;
    void (*spoil)(Rec&);
    bool modeCopied;
  } cases[] = {
      {"no product signature", [](Rec& r) { r.bytes[r.bytes.size() - 1] = 'X'; }, false},
      {"no trailer signature", [](Rec& r) { r.bytes[r.bytes.size() - THDM_END_TRAILER_SIG] = 'X'; }, true},
      {"another layout", [](Rec& r) { r.Word(r.bytes.size() - THDM_END_LAYOUT, 2); }, true},
      {"model differs in case", [](Rec& r) { r.bytes[r.bytes.size() - THDM_END_MODEL] = 'l'; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool spoilSource : {true, false}) {
      Rec src = Source({}), dst = Destination({});
      c.spoil(spoilSource ? src : dst);
      const std::vector<BYTE> before = dst.bytes;
      EXPECT_FALSE(MergePrivate(src.dm(), dst.dm()));
      EXPECT_EQ(dst.appMode(), c.modeCopied ? 5 : before[before.size() - THDM_END_APPMODE]);
      dst.setAppMode(before[before.size() - THDM_END_APPMODE]);
      EXPECT_EQ(dst.bytes, before);
    }
  }
  Rec src = Source({}), dst = Destination({});
  EXPECT_FALSE(MergePrivate(nullptr, dst.dm()));
  EXPECT_FALSE(MergePrivate(src.dm(), nullptr));
}

// A record whose private part is only `extra` bytes, with the end signatures that fit in it and
// application mode 4; the vector is exactly that long.
std::vector<BYTE> ShortPrivate(int extra) {
  std::vector<BYTE> b(THDM_PUBLIC_SIZE + extra, 0);
  b[68] = THDM_PUBLIC_SIZE;
  b[70] = static_cast<BYTE>(extra);
  if (extra >= 4) std::memcpy(&b[THDM_PUBLIC_SIZE], "PRNP", 4);
  if (extra >= THDM_END_PRODUCT) std::memcpy(&b[b.size() - THDM_END_PRODUCT], "QUORGlyph", 9);
  if (extra >= THDM_END_APPMODE) b[b.size() - THDM_END_APPMODE] = 4;
  if (extra >= THDM_END_TRAILER_SIG) std::memcpy(&b[b.size() - THDM_END_TRAILER_SIG], "TPMR", 4);
  return b;
}

TEST(MergePrivate, ShortPrivatePartsAreRefused) {
  for (int extra : {0, 9, 28, 29, 40, 60}) {
    SCOPED_TRACE(extra);
    std::vector<BYTE> small = ShortPrivate(extra);
    Rec full = Destination({});
    const std::vector<BYTE> before = full.bytes;
    EXPECT_FALSE(MergePrivate(reinterpret_cast<DEVMODEW*>(small.data()), full.dm()));
    EXPECT_EQ(full.appMode(), extra >= 29 ? 4 : 0);  // the mode alone goes over
    full.setAppMode(0);
    EXPECT_EQ(full.bytes, before);
    // and the other way round
    const std::vector<BYTE> smallBefore = small;
    Rec src = Source({});
    EXPECT_FALSE(MergePrivate(src.dm(), reinterpret_cast<DEVMODEW*>(small.data())));
    if (extra < 29) {
      EXPECT_EQ(small, smallBefore);
    }
  }
}

TEST(MergePrivate, CountsThatDoNotFitAreRefused) {
  const struct {
    const char* what;
    size_t fromEnd;
    int value;
  } cases[] = {
      {"parameters past the public part", THDM_END_PARAM_COUNT, 200},
      {"largest parameter count", THDM_END_PARAM_COUNT, 32767},
      {"negative parameter count", THDM_END_PARAM_COUNT, -1},
      {"slot strings past the public part", THDM_END_SLOT_SIZE, 200},
      {"negative slot count", THDM_END_SLOT_COUNT, -4},
      {"largest slots", THDM_END_SLOT_COUNT, 32767},
      {"header past the public part", THDM_END_HEADER_SIZE, 17},
      {"negative header", THDM_END_HEADER_SIZE, -6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool spoilSource : {true, false}) {
      Rec src = Source({}), dst = Destination({});
      Rec& spoilt = spoilSource ? src : dst;
      spoilt.Word(spoilt.bytes.size() - c.fromEnd, c.value);
      const std::vector<BYTE> before = dst.bytes;
      EXPECT_FALSE(MergePrivate(src.dm(), dst.dm()));
      dst.setAppMode(before[before.size() - THDM_END_APPMODE]);
      EXPECT_EQ(dst.bytes, before);
    }
  }
  // Counts that use the whole room up to the public part are fine.
  Shape tight;
  tight.header = 0;
  Rec src = Source({}), dst = Destination(tight);
  dst.Word(dst.bytes.size() - THDM_END_HEADER_SIZE, 10);  // the "PRNP" and reserved bytes too
  EXPECT_TRUE(MergePrivate(src.dm(), dst.dm()));
}

}  // namespace
