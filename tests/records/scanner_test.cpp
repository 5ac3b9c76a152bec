/*
 * Tests the record-slot checks over 11-byte slots, ScanRecordBlock and CartridgeMessage.
 * ScanRecordBlock returns the number of valid slots and refills the global CollectedRecords on
 * each call. Each entry gets the slot's 11 bytes plus two zero bytes. Only whole slots are
 * examined. CartridgeMessage joins the translated texts for numbers 1 to 7 with "\r", returns an
 * empty string for any other number, and puts a given count in place of "%s".
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"
#include "records/core/scanner.h"
#include "testenv.h"

namespace lumen {
namespace {

using Slot = std::vector<std::uint8_t>;

// Year 0x12 is 18, and month 3 with a zero day nibble. 0x84 has bit 7 set for day 16 and gives
// hour 4. 0x1E is minute 30. The remaining bytes are badge digits.
const Slot kSample = {0x12, 0x03, 0x84, 0x1E, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};

Slot With(std::size_t index, std::uint8_t value) {
  Slot s = kSample;
  s[index] = value;
  return s;
}

struct SlotCase {
  const char* name;
  Slot slot;
  bool valid;
};

TEST(ScanRecordBlock, SlotRules) {
  // The cases pin the slot rules. The year is at most 99 once the exit bit is ignored. The month
  // runs 1 to 12 and the day must not be 0. The hour is at most 23, with bits 5-6 of b2 ignored,
  // and the minute at most 59. Each badge byte must hold two decimal digits. For example 0x98 is
  // 0x80 plus 24, so it is refused.
  const SlotCase cases[] = {
      {"eleven zero bytes (month 0)", Slot(11, 0x00), false},
      {"eleven FF bytes (year 127)", Slot(11, 0xFF), false},
      {"sample: day 16 from b2 bit 7, hour 4, minute 30", kSample, true},
      {"exit bit with year 99", With(0, 0x80 | 99), true},
      {"year 100", With(0, 100), false},
      {"month 12", With(1, 0x0C), true},
      {"month 13", With(1, 0x0D), false},
      {"day 0: high nibble 0 and b2 bit 7 clear", With(2, 0x04), false},
      {"day 31", Slot{0x12, 0xF3, 0x84, 0x1E, 0, 0, 0, 0x12, 0x34, 0x56, 0x78}, true},
      {"hour 23", With(2, 0x80 | 23), true},
      {"hour 24 (b2 = 98)", With(2, 0x98), false},
      {"unused b2 bits 5-6 set", With(2, 0x80 | 0x60 | 4), true},
      {"minute 59", With(3, 59), true},
      {"minute 60", With(3, 60), false},
      {"b6 = 1A", With(6, 0x1A), false},
      {"b10 = A0", With(10, 0xA0), false},
      {"b4 = 99", With(4, 0x99), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidRecordSlot(c.slot.data()), c.valid) << c.name;
    // A one-slot block must count 1 exactly when the slot alone is valid.
    EXPECT_EQ(ScanRecordBlock(c.slot.data(), c.slot.size()), c.valid ? 1 : 0) << c.name;
  }
}

TEST(ScanRecordBlock, KeepsValidSlotsAfterBlankOnesWithTwoZeroBytes) {
  // 100 zero slots, the sample, then an FF slot: only the sample is collected, zero-extended to 13
  // bytes.
  std::vector<std::uint8_t> block(100 * 11, 0x00);
  block.insert(block.end(), kSample.begin(), kSample.end());
  block.insert(block.end(), 11, 0xFF);
  ASSERT_EQ(ScanRecordBlock(block.data(), block.size()), 1);
  ASSERT_EQ(CollectedRecords.size(), 1u);
  for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(CollectedRecords[0][i], kSample[i]);
  EXPECT_EQ(CollectedRecords[0][11], 0);
  EXPECT_EQ(CollectedRecords[0][12], 0);
}

TEST(ScanRecordBlock, WholeSlotsOnlyAndListRefilled) {
  // A 64 KiB chip image: 5957 whole slots, the last 9 bytes are never examined.
  std::vector<std::uint8_t> block;
  while (block.size() + 11 <= 65536) block.insert(block.end(), kSample.begin(), kSample.end());
  // 5957 × 11 = 65527, so the last 9 bytes cannot form a slot.
  block.resize(65536, 0x00);
  // Whatever lies in the trailing 9 bytes cannot be read as a record.
  for (std::size_t i = 0; i < 9; ++i) block[65527 + i] = kSample[i];
  EXPECT_EQ(ScanRecordBlock(block.data(), block.size()), 5957);
  EXPECT_EQ(CollectedRecords.size(), 5957u);

  // A parallel chip block of 32769 bytes is 2979 slots exactly.
  EXPECT_EQ(ScanRecordBlock(block.data(), 32769), 2979);

  // Each scan starts from an empty list; a block shorter than a slot yields nothing.
  EXPECT_EQ(ScanRecordBlock(block.data(), 10), 0);
  // The short scan found nothing and still emptied the list from the previous scan.
  EXPECT_TRUE(CollectedRecords.empty());
  EXPECT_EQ(ScanRecordBlock(nullptr, 0), 0);
  EXPECT_EQ(ScanRecordBlock(block.data(), 0), 0);
}

TEST(CartridgeMessage, ComposedFromTranslatedKeys) {
  test::TestEnvironment env;
  const struct {
    int number;
    std::vector<const char*> keys;
  } cases[] = {
      {1, {"ESTA OPERACAO DESTRUIRA TODOS OS REGISTROS CONTIDOS NO CARTUCHO", "DESEJA CONTINUAR MESMO ASSIM?"}},
      {2, {"FOI DETECTADO UM PROBLEMA NA LIMPEZA DO SEU CARTUCHO", "E RECOMENDAVEL QUE VOCÊ FACA UMA NOVA LIMPEZA"}},
      {3, {"NENHUM CARTUCHO CONECTADO A PORTA PARALELA"}},
      {4, {"LIMPEZA EFETUADA COM SUCESSO"}},
      {5, {"NAO HA REGISTROS PARA COLETA"}},
      {6, {"NAO FOI POSSIVEL LER O CARTUCHO"}},
      {7, {"FORAO COLETADOS %s REGISTROS DO CARTUCHO", "DESEJA APAGAR O CARTUCHO?"}},
  };
  for (const auto& c : cases) {
    std::string expected;
    // Expected text is each key's translation, joined by "\r" with no trailing separator.
    for (std::size_t i = 0; i < c.keys.size(); ++i) expected += (i ? "\r" : "") + Translate(c.keys[i]);
    EXPECT_EQ(CartridgeMessage(c.number), expected) << c.number;
  }
  EXPECT_EQ(CartridgeMessage(0), "");
  EXPECT_EQ(CartridgeMessage(8), "");
  EXPECT_EQ(CartridgeMessage(-1), "");
}

TEST(CartridgeMessage, CountReplacesPlaceholder) {
  test::TestEnvironment env;
  const std::string text = CartridgeMessage(7, "5957");
  EXPECT_NE(text.find("5957"), std::string::npos);
  EXPECT_EQ(text.find("%s"), std::string::npos);
  EXPECT_NE(text.find('\r'), std::string::npos);
  // Without a count the "%s" placeholder is left in the text.
  EXPECT_NE(CartridgeMessage(7).find("%s"), std::string::npos);
}

}  // namespace
}  // namespace lumen
