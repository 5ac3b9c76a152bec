// The cartridge's bytes: commands as sent, replies as judged, the fixed waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/translation.h"
#include "testenv.h"
#include "usb/core/protocol.h"
#include "usb/core/timing.h"

namespace lumen::usb {
namespace {

// Each case pairs a built command with the exact bytes it must produce. Probe and read commands
// are four bytes: the opcode, the chip, then the parameter high byte first. A probe's parameter is
// zero when omitted. An erase is only the opcode and the chip.
TEST(UsbProtocol, CommandsAsSentOnTheWire) {
  struct Case {
    const char* name;
    Bytes command;
    Bytes expected;
  };
  const Case cases[] = {
      {"probe chip 0", ProbeCommand(0), {0x90, 0x00, 0x00, 0x00}},
      {"probe chip 7, parameter high byte first", ProbeCommand(7, 0x1234), {0x90, 0x07, 0x12, 0x34}},
      {"read chip 3", ReadCommand(3), {0x91, 0x03, 0x00, 0x00}},
      {"erase chip 5: two bytes only", EraseCommand(5), {0x81, 0x05}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.command, c.expected) << c.name;
}

// ProbeAnswered and ProbeValue judge the same reply. It counts as answered only when it has at
// least two bytes and the first is an upper-case 'V'. The value is then the second byte, and zero
// in every other case.
TEST(UsbProtocol, ProbeReplyAnswersOnlyWithVAndBothBytes) {
  struct Case {
    Bytes reply;
    bool answered;
    std::uint8_t value;
  };
  const Case cases[] = {
      {{'V', 0x01}, true, 0x01},
      {{'V', 0x00}, true, 0x00},
      {{'V', 0x56, 0x99}, true, 0x56},  // a longer reply: the first two bytes count
      {{'X', 'V'}, false, 0},           // whatever the second byte
      {{'v', 0x01}, false, 0},          // not "V"
      {{0x00, 0x00}, false, 0},
      {{'V'}, false, 0},                // one byte of two
      {{}, false, 0},
  };
  for (const auto& c : cases) {
    // The failure label is built from the reply's size and first byte, because a reply has no
    // name. An empty reply prints "none" rather than reading c.reply[0].
    const std::string name = "reply of " + std::to_string(c.reply.size()) + " bytes, first " +
                             (c.reply.empty() ? std::string("none") : std::to_string(c.reply[0]));
    EXPECT_EQ(ProbeAnswered(c.reply), c.answered) << name;
    EXPECT_EQ(ProbeValue(c.reply), c.value) << name;
  }
}

// CountChips probes chip indices from 0 upward and stops at the first silent one or after eight
// probes. The probe count is therefore one more than the chip count, except when all eight answer.
// For example, {true, true} gives 2 chips after 3 probes, and twelve answering chips give 8 after
// 8.
TEST(UsbProtocol, ChipsCountedUntilTheFirstSilentOneAtMostEight) {
  struct Case {
    std::vector<bool> answers;  // per chip index; missing ones do not answer
    int count;
    int probes;
  };
  const Case cases[] = {
      {{}, 0, 1},
      {{true, true}, 2, 3},
      {{true, false, true}, 1, 2},  // a gap ends the count
      {std::vector<bool>(12, true), 8, 8},  // never a ninth probe
  };
  for (const auto& c : cases) {
    int probes = 0;
    const int count = CountChips([&](std::uint8_t chip) {
      ++probes;
      // Indices past the end of answers are silent, so the empty vector leaves chip 0 silent:
      // count 0 after one probe.
      return chip < c.answers.size() && c.answers[chip];
    });
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(probes, c.probes);
  }
}

// Only 2 and 8 pass. Every other count listed, zero and one included, maps to kErrorChipCount.
TEST(UsbProtocol, ChipCountOtherThanTwoOrEightOnlySetsTheError) {
  for (int count : {2, 8}) EXPECT_EQ(ChipCountError(count), kNoError) << count;
  for (int count : {0, 1, 3, 4, 7}) EXPECT_EQ(ChipCountError(count), kErrorChipCount) << count;
}

TEST(UsbProtocol, EraseStatusTable) {
  // The English language file is loaded so that Translate returns real texts, which the check
  // inside the loop compares against the bare keys.
  test::TestEnvironment env("eng.rez");
  struct Case {
    const char* name;
    Bytes reply;
    EraseStatus status;
    const char* key;  // nullptr: "OK. "
  };
  const Case cases[] = {
      {"E 0", {'E', 0}, EraseStatus::Ok, nullptr},
      {"E 1", {'E', 1}, EraseStatus::NoAnswer, "ERRO_CARTUCHO_SEM_RESPOSTA"},
      {"E 2", {'E', 2}, EraseStatus::Command, "ERRO_COMANDO"},
      {"E 3", {'E', 3}, EraseStatus::WriteByte, "ERRO_GRAVA_BYTE"},
      {"E 7 counts as success", {'E', 7}, EraseStatus::Ok, nullptr},
      {"E 255", {'E', 255}, EraseStatus::Ok, nullptr},
      {"R with any byte", {'R', 3}, EraseStatus::Ok, nullptr},
      {"V with any byte", {'V', 1}, EraseStatus::Ok, nullptr},
      {"first byte 58 (X)", {0x58, 0}, EraseStatus::BadStatus, "ERRO_STATUS"},
      {"lower-case e", {'e', 0}, EraseStatus::BadStatus, "ERRO_STATUS"},
      {"first byte 0", {0x00, 0x00}, EraseStatus::BadStatus, "ERRO_STATUS"},
      {"a single byte", {'E'}, EraseStatus::BadHeader, "ERRO_CABECALHO"},
      {"nothing", {}, EraseStatus::BadHeader, "ERRO_CABECALHO"},
  };
  // The classification goes by byte count, then first byte. Fewer than two bytes is a header
  // error. A first byte other than 'E', 'R' or 'V' is a status error. 'E' with 1, 2 or 3 names a
  // specific failure. Every other reply is OK, including 'E' 7, 'E' 255, and 'R' or 'V' with any
  // second byte.
  for (const auto& c : cases) {
    EXPECT_EQ(EraseStatusOf(c.reply), c.status) << c.name;
    const std::string expected = c.key ? Translate(c.key) : std::string("OK. ");
    EXPECT_EQ(EraseStatusText(c.reply), expected) << c.name;
    if (c.key) {
      EXPECT_NE(expected, c.key) << c.name << ": the key has an English text";
    }
  }
}

// StatusLetsWorkGoOn matches whole texts: "OK. " with its trailing space, or the translated
// running text. "OK." without the space, another error text and the empty string all stop the
// work.
TEST(UsbProtocol, OnlyOkOrTheRunningTextLetWorkGoOn) {
  test::TestEnvironment env("espan.rez");
  EXPECT_TRUE(StatusLetsWorkGoOn("OK. "));
  EXPECT_TRUE(StatusLetsWorkGoOn(Translate("ERRO_EXECUTANDO")));
  EXPECT_FALSE(StatusLetsWorkGoOn("OK."));
  EXPECT_FALSE(StatusLetsWorkGoOn(Translate("ERRO_NAO_ABRIU_USB")));
  EXPECT_FALSE(StatusLetsWorkGoOn(""));
}

// The final slot ends at or before the clock-number offset, and a further slot would run past
// kChipSize, so the slots never cover the clock byte. ClockNumberOf reads the block's last byte,
// 42 here, and gives 0 for a block shorter than kChipSize.
TEST(UsbProtocol, ChipShapeLeavesTheClockByteOutsideEverySlot) {
  EXPECT_EQ(kSlotsPerChip, 5957u);
  EXPECT_LE(kFinalSlotOffset + kSlotSize, kClockNumberOffset);
  EXPECT_GT(kFinalSlotOffset + 2 * kSlotSize, kChipSize);  // no whole slot after the final one
  Bytes block(kChipSize, 0);
  block.back() = 42;
  EXPECT_EQ(ClockNumberOf(block), 42);
  EXPECT_EQ(ClockNumberOf(Bytes(kChipSize - 1, 7)), 0) << "a short block has no clock byte";
  // At 57600 bit/s and 10 bits per byte, the line carries 5760 bytes a second.
  EXPECT_DOUBLE_EQ(WireTimeMs(5760), 1000.0);  // 57600 bit/s, 10 bits a byte
}

TEST(UsbTiming, ProgramValuesAndTheirScale) {
  const UsbTiming program;
  // One chip read by the window: finder 500, before the open 200, before the
  // command 1000, after the close 100 + 50.
  EXPECT_EQ(program.ChipReadWaits(), 1850);
  // For two chips: finder 500, open 200, command 1000, one erase wait of 8000 per chip, then 100
  // after the close.
  EXPECT_EQ(program.EraseWaits(2), 500 + 200 + 1000 + 2 * 8000 + 100);
  EXPECT_EQ(program.DriverTimeout(), 5000);
  EXPECT_EQ(program.ReplyIdle(), 1000);

  // Only the copy's scale changes. At 0.02, the 200 ms open delay becomes 4 and the 8000 ms erase
  // wait becomes 160. A poll slice that would round below 1 stays 1, while a wait of 0 stays 0.
  UsbTiming test = program;
  test.scale = 0.02;
  EXPECT_EQ(test.OpenDelay(), 4);
  EXPECT_EQ(test.EraseWait(), 160);
  EXPECT_EQ(test.PollSlice(), 1) << "a scaled wait never drops to nothing";
  EXPECT_EQ(test.Scaled(0), 0);

  // A receive's overall limit: twice the wire time of its bytes plus its idle limit.
  EXPECT_EQ(ReceiveDeadlineMs(kChipSize, 1000), 22756 + 1000);  // 65536 bytes take 11377.8 ms
  EXPECT_EQ(ReceiveDeadlineMs(2, 1000), 1 + 1000);
  EXPECT_EQ(ReceiveDeadlineMs(0, 20), 20);
}

}  // namespace
}  // namespace lumen::usb
