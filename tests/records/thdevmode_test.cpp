// The private device mode: byte layout of the stamped record, the private-part test and the
// label-design application test, including records whose sizes do not match their contents.
#include "records/thdevmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A zeroed record with our sizes, the private signature and `model` in place.
THDEVMODE MakeRecord(const std::string& model = "") {
  THDEVMODE dm{};
  dm.dmPublic.dmSize = THDM_PUBLIC_SIZE;
  dm.dmPublic.dmDriverExtra = THDM_PRIVATE_SIZE;
  std::memcpy(dm.dmPrivSignature, "PRNP", 4);
  std::memcpy(dm.dmModelName, model.data(), std::min(model.size(), sizeof dm.dmModelName));
  return dm;
}

uint16_t Word(const BYTE* bytes, size_t offset) { return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8); }

TEST(InitMagic, WritesHeaderAndTrailerAtTheirByteOffsets) {
  THDEVMODE dm = MakeRecord("LABEL 200");
  dm.dmLanguage = 3;
  dm.dmAppMode = 5;
  InitMagic(&dm);
  const auto* b = reinterpret_cast<const BYTE*>(&dm);
  EXPECT_EQ(Word(b, 232), 4);
  EXPECT_EQ(Word(b, 234), 0xFFFF);  // language: not chosen
  EXPECT_EQ(Word(b, 820), 66);
  EXPECT_EQ(Word(b, 822), 4);
  EXPECT_EQ(Word(b, 824), 80);
  EXPECT_EQ(Word(b, 826), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 828)), "LABEL 200");
  EXPECT_EQ(Word(b, 860), 1);
  EXPECT_EQ(std::memcmp(b + 862, "TPMR", 4), 0);
  EXPECT_EQ(Word(b, 866), 0);
  EXPECT_EQ(Word(b, 868), 507);
  EXPECT_EQ(Word(b, 870), 100);
  EXPECT_EQ(std::memcmp(b + 872, "QUORGlyph", 9), 0);
  InitMagic(nullptr);  // harmless
}

TEST(InitMagic, ModelValueByName) {
  const struct {
    std::string model;
    int value;
  } cases[] = {
      {"SATO DR300", 410},  {"sAtO dR300", 410}, {"SATO CX200", 410}, {"sato cx210", 410},
      {"SATO CT400", 410},  {"SATO CT410", 410}, {"SATO DR3000", 100}, {"SATO DR30", 100},
      {"TEC B-472", 100},   {"", 100},
      {std::string(32, 'A'), 100},  // a name filling the field without a terminator
  };
  for (const auto& c : cases) {
    THDEVMODE dm = MakeRecord(c.model);
    InitMagic(&dm);
    EXPECT_EQ(dm.dmModelValue, c.value) << c.model;
  }
}

TEST(CheckDevMode, SignatureAndSizes) {
  const struct {
    WORD size;
    WORD extra;
    const char* signature;
    BOOL expected;
  } cases[] = {
      {220, 661, "PRNP", 1},
      {220, 4, "PRNP", 1},
      {220, 3, "PRNP", 0},   // too short a private part, whatever the bytes say
      {220, 661, "PRNQ", 0},
      {220, 0, "PRNP", 0},
      {0, 300, "PRNP", 1},   // the signature is read at 220 whatever dmSize says
      {100, 100, "PRNP", 0}, // the record ends before byte 224
  };
  for (const auto& c : cases) {
    THDEVMODE dm = MakeRecord();
    dm.dmPublic.dmSize = c.size;
    dm.dmPublic.dmDriverExtra = c.extra;
    std::memcpy(dm.dmPrivSignature, c.signature, 4);
    EXPECT_EQ(CheckDevMode(&dm), c.expected) << c.size << "+" << c.extra << " " << c.signature;
  }
  EXPECT_EQ(CheckDevMode(static_cast<const DEVMODEW*>(nullptr)), 0);
}

TEST(CheckDevMode, ReadsNothingBeyondAShortRecord) {
  // A public device mode alone, allocated exactly: the sanitizer sees any read past its end.
  auto dm = std::make_unique<DEVMODEW>();
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = 0;
  EXPECT_EQ(CheckDevMode(dm.get()), 0);
  EXPECT_EQ(IsInputDMinQuorMode(dm.get()), 0);
  dm->dmDriverExtra = 40;  // a size that lies: the block is only 220 bytes
  dm->dmSize = 100;
  EXPECT_EQ(CheckDevMode(dm.get()), 0);
}

TEST(IsInputDMinQuorMode, ApplicationModeAndSignature) {
  const struct {
    SHORT mode;
    const char* product;
    BOOL expected;
  } cases[] = {
      {0, "QUORGlyph", 0}, {2, "QUORGlyph", 0}, {3, "QUORGlyph", 1},
      {7, "QUORGlyph", 1}, {3, "QUORGlypx", 0}, {-4, "QUORGlyph", 0},
  };
  for (const auto& c : cases) {
    THDEVMODE dm = MakeRecord();
    InitMagic(&dm);
    dm.dmAppMode = c.mode;
    std::memcpy(dm.dmProductSignature, c.product, 9);
    EXPECT_EQ(IsInputDMinQuorMode(&dm), c.expected) << c.mode << " " << c.product;
  }
  THDEVMODE dm = MakeRecord();
  InitMagic(&dm);
  dm.dmAppMode = 3;
  dm.dmPublic.dmDriverExtra = 28;  // the trailer cannot fit
  EXPECT_EQ(IsInputDMinQuorMode(&dm), 0);
}

TEST(IsInputDMinQuorMode, TrailerIsFoundFromTheRecordsEnd) {
  // A longer private part from another layout: the trailer sits at its own end.
  const size_t extra = 700;
  std::vector<BYTE> block(THDM_PUBLIC_SIZE + extra);
  auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
  dm->dmSize = THDM_PUBLIC_SIZE;
  dm->dmDriverExtra = extra;
  std::memcpy(block.data() + 220, "PRNP", 4);
  const size_t end = block.size();
  std::memcpy(block.data() + end - THDM_END_PRODUCT, "QUORGlyph", 9);
  block[end - THDM_END_APPMODE] = 3;
  EXPECT_EQ(IsInputDMinQuorMode(dm), 1);
  block[end - THDM_END_APPMODE] = 2;
  EXPECT_EQ(IsInputDMinQuorMode(dm), 0);
}

TEST(DevModeAccess, FieldsBeyondTheClaimedSizeAreNotTouched) {
  THDEVMODE dm = MakeRecord();
  dm.dmPublic.dmDriverExtra = 10;  // claims 230 bytes
  LONG value = 7;
  EXPECT_EQ(DevModeWrite(&dm, THDMParamOffset(306), &value, sizeof value), 0);
  EXPECT_EQ(dm.dmParams[6], 0);
  EXPECT_EQ(DevModeWrite(&dm, 226, &value, sizeof value), 1);  // bytes 226..229 are inside
  EXPECT_EQ(DevModeRead(&dm, 227, &value, sizeof value), 0);   // 227..230 is not
  EXPECT_EQ(DevModeEnd(static_cast<const THDEVMODE*>(nullptr)), 0u);
  EXPECT_EQ(DevModeRead(static_cast<const THDEVMODE*>(nullptr), 0, &value, 0), 0);
}

}  // namespace
