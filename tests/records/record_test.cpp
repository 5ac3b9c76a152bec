/*
 * Tests how an 11-byte raw record is unpacked into a RecordElement and then decoded into
 * TRegistros text fields. UnpackRecord runs first in each test and returns false, leaving the
 * element unchanged, when the date or time is out of its range. DecodeFields renders the year as
 * 2000 plus the year byte and the clock number as its last two decimal digits. It also sets the
 * direction from the exit bit. DecodeRecord shows the translated "REGISTRO INVALIDO" message and
 * skips the converter for a record that IsValidRecord refuses.
 */
#include <gtest/gtest.h>

#include "records/core/record.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::MakeRaw;

// The expected fields of one decoding case. The clock value is what DecodeFields receives, and
// Empresa is checked separately.
struct DecodeCase {
  const char* name;
  test::Raw raw;
  std::uint8_t clock;
  const char *ano, *mes, *dia, *hora, *minuto, *badge, *relogio;
  std::uint8_t acesso;
};

TEST(DecodeRecord, FieldsFromRawBytes) {
  const DecodeCase cases[] = {
      {"exit in 2009 (byte 0 = 0x89)", MakeRaw(1, 9, 3, 14, 8, 15, "00000000004711"), 1, "2009", "03", "14", "08", "15",
       "00000000004711", "01", 1},
      {"day 19 from bytes 0x33 0x88", {0x0A, 0x33, 0x88, 0x00, 0x12, 0x34, 0x56, 0x78, 0x90, 0x12, 0x34}, 0, "2010",
       "03", "19", "08", "00", "12345678901234", "00", 0},
      {"year 5, clock 255", MakeRaw(0, 5, 12, 31, 23, 59, "99999999999999"), 255, "2005", "12", "31", "23", "59",
       "99999999999999", "55", 0},
      {"year 0, clock 123", MakeRaw(0, 0, 1, 1, 0, 0, "10000000000000"), 123, "2000", "01", "01", "00", "00",
       "10000000000000", "23", 0},
      {"year 99, clock 7", MakeRaw(1, 99, 6, 16, 16, 30, "00000000000001"), 7, "2099", "06", "16", "16", "30",
       "00000000000001", "07", 1},
  };
  for (const auto& c : cases) {
    RecordElement e = test::ElementOf(c.raw);
    ASSERT_TRUE(UnpackRecord(e)) << c.name;
    const TRegistros r = DecodeFields(c.clock, e);
    EXPECT_EQ(r.Ano, c.ano) << c.name;
    EXPECT_EQ(r.Mes, c.mes) << c.name;
    EXPECT_EQ(r.Dia, c.dia) << c.name;
    EXPECT_EQ(r.Hora, c.hora) << c.name;
    EXPECT_EQ(r.Minuto, c.minuto) << c.name;
    EXPECT_EQ(r.Matricula, c.badge) << c.name;
    EXPECT_EQ(r.NumRelogio, c.relogio) << c.name;
    EXPECT_EQ(r.Acesso, c.acesso) << c.name;
    EXPECT_EQ(r.Empresa, "") << c.name;
  }
}

TEST(UnpackRecord, UnpackedLayout) {
  // Day 19 (bit 4 set), hour 20 (bit 4 set), minute 45, exit.
  RecordElement e = test::ElementOf(MakeRaw(1, 9, 3, 19, 20, 45, "12345678901234"));
  ASSERT_TRUE(UnpackRecord(e));
  EXPECT_EQ(e[0], 1);
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(e[2], 9);
  EXPECT_EQ(e[3], 3);
  // The low nibbles of day 19 and hour 20 are 3 and 4, so this byte is 0x43.
  EXPECT_EQ(e[4], (19 & 0x0F) | ((20 & 0x0F) << 4));
  // Day and hour are both above 15, so both high bits join minute 45: 45 + 0x40 + 0x80 = 237.
  EXPECT_EQ(e[5], 45 | 0x40 | 0x80);
  // The badge bytes follow from index 6 to 12, kept in their packed two-digit form.
  EXPECT_EQ(e[6], 0x12);
  EXPECT_EQ(e[12], 0x34);
}

TEST(UnpackRecord, RejectsDateAndTimeOutOfRangeAndLeavesElement) {
  const struct {
    const char* name;
    test::Raw raw;
    bool passes;
  } cases[] = {
      {"month 0", MakeRaw(0, 9, 0, 1, 0, 0, "00000000000001"), false},
      {"month 13", MakeRaw(0, 9, 13, 1, 0, 0, "00000000000001"), false},
      {"day 0", MakeRaw(0, 9, 1, 0, 0, 0, "00000000000001"), false},
      {"hour 24 (this check's bound)", MakeRaw(0, 9, 1, 1, 24, 0, "00000000000001"), true},
      {"hour 25", MakeRaw(0, 9, 1, 1, 25, 0, "00000000000001"), false},
      {"minute 60 (this check's bound)", MakeRaw(0, 9, 1, 1, 0, 60, "00000000000001"), true},
      {"minute 61", MakeRaw(0, 9, 1, 1, 0, 61, "00000000000001"), false},
      {"year 100", MakeRaw(0, 100, 1, 1, 0, 0, "00000000000001"), false},
  };
  for (const auto& c : cases) {
    RecordElement e = test::ElementOf(c.raw);
    const RecordElement before = e;
    EXPECT_EQ(UnpackRecord(e), c.passes) << c.name;
    if (!c.passes) {
      // A refused record must leave the element exactly as it was given.
      EXPECT_EQ(e, before) << c.name;
    }
  }
}

TEST(DecodeRecord, InvalidRecordsAreReportedAndNotConverted) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  int converted = 0;
  const auto convert = [&](const TRegistros&) { ++converted; };

  // An all-zero badge unpacks fine but is refused when decoded, with one message and no call to
  // the converter.
  RecordElement zeros = test::ElementOf(MakeRaw(0, 9, 3, 14, 8, 15, "00000000000000"));
  ASSERT_TRUE(UnpackRecord(zeros));
  EXPECT_FALSE(DecodeRecord(1, zeros, convert));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, Translate("REGISTRO INVALIDO"));

  RecordElement good = test::ElementOf(MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"));
  ASSERT_TRUE(UnpackRecord(good));
  // A good record calls the converter once and adds no message.
  EXPECT_TRUE(DecodeRecord(1, good, convert));
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(messages.shown.size(), 1u);

  TRegistros blankBadge;
  blankBadge.Dia = "01";
  blankBadge.Matricula = "   ";
  // IsValidRecord also refuses a badge made of blanks, and a day of "00" even when the badge is
  // good.
  EXPECT_FALSE(IsValidRecord(blankBadge));
  TRegistros dayZero;
  dayZero.Dia = "00";
  dayZero.Matricula = "00000000004711";
  EXPECT_FALSE(IsValidRecord(dayZero));
}

}  // namespace
}  // namespace lumen
