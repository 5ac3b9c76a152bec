// The decisions of a cartridge collection: which chips are read, what the
// shared dialogue is given, and when the erase may be offered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/translation.h"
#include "records/core/scanner.h"
#include "testenv.h"
#include "usb/core/chipcollection.h"
#include "usb/core/protocol.h"

namespace lumen::usb {
namespace {

// One slot's worth of bytes that the scanner counts as a record; Chip copies it into each record
// slot.
const Bytes kRecord = {0x12, 0x03, 0x84, 0x1E, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};
// The slots per chip as an int, so counts like kFull - 1 mix with the int parameters below.
constexpr int kFull = static_cast<int>(kSlotsPerChip);

// A chip image: `records` valid slots from offset 0, the rest erased to
// `blank`, the clock number in the last byte; `damaged` slots overwritten with
// bytes that are neither a record nor uniform.
Bytes Chip(int records, std::vector<int> damaged = {}, std::uint8_t blank = 0x00) {
  // Damaged slots are written after the records, so a damaged index below records replaces a
  // record. The clock number is written last of all.
  Bytes chip(kChipSize, blank);
  for (int i = 0; i < records; ++i) std::copy(kRecord.begin(), kRecord.end(), chip.begin() + i * kSlotSize);
  for (int slot : damaged)
    for (std::size_t b = 0; b < kSlotSize; ++b) chip[slot * kSlotSize + b] = static_cast<std::uint8_t>(0xF0 + b);
  chip[kClockNumberOffset] = 9;
  return chip;
}

TEST(UsbChipCollection, FinalSlotBlankOnlyWhenNeverWritten) {
  // The final slot is filled with uniform 0x11, and the assertion below first proves that it
  // parses as a record. The case built from it then shows that uniform bytes are not taken as
  // blank when they read as a record.
  Bytes uniformValid = Chip(kFull - 1);
  std::fill(uniformValid.begin() + kFinalSlotOffset, uniformValid.begin() + kFinalSlotOffset + kSlotSize, 0x11);
  ASSERT_TRUE(IsValidRecordSlot(uniformValid.data() + kFinalSlotOffset)) << "0x11 x 11 reads as a record";
  struct Case {
    const char* name;
    Bytes block;
    bool blank;
  };
  const Case cases[] = {
      {"full chip", Chip(kFull), false},
      {"full chip, one damaged slot in the middle", Chip(kFull, {2000}), false},
      {"full chip, final slot damaged", Chip(kFull, {kFull - 1}), false},
      {"1000 records, erased to zeros", Chip(1000), true},
      {"1000 records, erased to FF", Chip(1000, {}, 0xFF), true},
      {"one record short of full", Chip(kFull - 1), true},
      {"no record at all", Chip(0), true},
      {"uniform bytes that read as a record", uniformValid, false},
      {"block one byte short", Bytes(kChipSize - 1, 0), false},
  };
  // A final slot counts as blank only when it was never written, whether erased to zeros or to FF.
  // A record, a damaged slot, record-like bytes, or a block of the wrong size all give false.
  for (const auto& c : cases) EXPECT_EQ(FinalSlotBlank(c.block), c.blank) << c.name;
}

// One chip of a scenario: its image, or nothing when it does not arrive
// whole, and whether the hand-over of its records works.
struct ChipPlan {
  // Ignored for reading when arrives is false; Cut still fills it with 30000 bytes.
  Bytes image;
  bool arrives = true;
  bool handOverWorks = true;
};

// Whole arrives and hands over, Cut does not arrive, and Unconverted arrives but its hand-over
// fails.
ChipPlan Whole(Bytes image) { return {std::move(image)}; }
ChipPlan Cut() { return {Bytes(30000, 0x00), false}; }
ChipPlan Unconverted(Bytes image) { return {std::move(image), true, false}; }

// Drives a tally as the collection does: read while it wants a chip.
CollectionOutcome Collect(int counted, const std::vector<ChipPlan>& chips) {
  // counted is the number of chips the identification reported; 0 stands for no chip answering.
  CollectionTally tally(counted);
  while (tally.WantsChip()) {
    const int k = tally.NextChip();
    // Reading past the scenario is a test failure, and the break keeps a faulty tally from looping
    // for ever.
    if (k >= static_cast<int>(chips.size())) {
      ADD_FAILURE() << "chip " << k << " read, but the scenario has no such chip";
      break;
    }
    const ChipPlan& plan = chips[k];
    // A chip that does not arrive is given a 30000-byte block, shorter than a chip, and a found
    // count of 0 without scanning.
    const std::span<const std::uint8_t> block(plan.image.data(), plan.arrives ? plan.image.size() : 30000);
    const int found = plan.arrives ? ScanRecordBlock(block.data(), block.size()) : 0;
    tally.Add(TurnOfChip(block, found, plan.handOverWorks));
  }
  return tally.Outcome();
}

TEST(UsbChipCollection, WhichChipsAreReadAndWhatIsCounted) {
  struct Case {
    const char* name;
    int counted;
    std::vector<ChipPlan> chips;
    CollectionEnd end;
    int total;
    int read;
    int failedChip;
    bool erase;
  };
  // In the first case chip 2 holds 1000 records and so is not full, which ends the reading: the
  // total is 2 * kFull + 1000 after 3 chips. With a damaged final slot, chip 0 counts kFull - 1
  // records, its final slot is not blank, and chip 1 is read and is empty.
  const std::vector<Case> cases = {
      {"8 chips, chip 2 holds 1000: chips 3-7 not read", 8,
       {Whole(Chip(kFull)), Whole(Chip(kFull)), Whole(Chip(1000))},
       CollectionEnd::Collected, 2 * kFull + 1000, 3, -1, true},
      {"a damaged slot in a full chip does not end the cartridge", 8,
       {Whole(Chip(kFull, {17})), Whole(Chip(kFull)), Whole(Chip(300))},
       CollectionEnd::Collected, (kFull - 1) + kFull + 300, 3, -1, true},
      {"damaged final slot: the next chip is read to be sure", 2,
       {Whole(Chip(kFull, {kFull - 1})), Whole(Chip(0))},
       CollectionEnd::Collected, kFull - 1, 2, -1, true},
      {"chip 0 gives 300: chip 1 not read", 2, {Whole(Chip(300))}, CollectionEnd::Collected, 300, 1, -1, true},
      {"chip 0 without a record: nothing more read", 8, {Whole(Chip(0))}, CollectionEnd::NoRecords, 0, 1, -1, false},
      {"3 chips all full: all read", 3,
       {Whole(Chip(kFull)), Whole(Chip(kFull)), Whole(Chip(kFull))},
       CollectionEnd::Collected, 3 * kFull, 3, -1, true},
      {"no chip answered", 0, {}, CollectionEnd::NoChip, -1, 0, -1, false},
      {"chip 1 of 2 incomplete after a full chip 0: no erase", 2,
       {Whole(Chip(kFull)), Cut()},
       CollectionEnd::ChipIncomplete, kFull, 2, 1, false},
      {"chip 0 incomplete", 2, {Cut()}, CollectionEnd::ChipIncomplete, -1, 1, 0, false},
      {"chip 0's records missed the output file", 2, {Unconverted(Chip(kFull))},
       CollectionEnd::HandOverFailed, -1, 1, 0, false},
      {"chip 1's records missed the output file after chip 0 went in", 8,
       {Whole(Chip(kFull)), Unconverted(Chip(40))},
       CollectionEnd::HandOverFailed, kFull, 2, 1, false},
      {"an empty chip needs no hand-over", 2, {Whole(Chip(kFull)), Unconverted(Chip(0))},
       CollectionEnd::Collected, kFull, 2, -1, true},
  };
  for (const auto& c : cases) {
    const CollectionOutcome o = Collect(c.counted, c.chips);
    EXPECT_EQ(o.end, c.end) << c.name;
    EXPECT_EQ(o.total, c.total) << c.name;
    EXPECT_EQ(o.chipsRead, c.read) << c.name;
    EXPECT_EQ(o.failedChip, c.failedChip) << c.name;
    // In these cases the erase is offered exactly when the end is Collected. NoRecords, NoChip,
    // ChipIncomplete and HandOverFailed never offer it.
    EXPECT_EQ(o.EraseMayBeOffered(), c.erase) << c.name;
  }
}

// What the shared collection dialogue and the command line get: a failed read
// names its chip and keeps the cartridge; records that missed the output file
// leave a completed result with the status text to show.
TEST(UsbChipCollection, SharedResultForTheDialogue) {
  // The environment must exist before the cases below call Translate, so that the expected texts
  // come from the active language.
  test::TestEnvironment env("eng.rez");
  const Bytes full = Chip(kFull);
  using End = lumen::CollectionEnd;
  struct Case {
    const char* name;
    CollectionOutcome outcome;
    End end;
    CollectionFailure failure;
    int failedBlock;
    std::string failureText;
  };
  const Case cases[] = {
      {"collected", Collect(8, {Whole(full), Whole(full), Whole(Chip(1000))}), End::Completed,
       CollectionFailure::None, -1, ""},
      {"nothing to collect", Collect(2, {Whole(Chip(0))}), End::Completed, CollectionFailure::None, -1, ""},
      {"no chip", Collect(0, {}), End::Failed, CollectionFailure::NoDevice, -1, Translate("ERRO_NO_CHIP_USB_FOUND")},
      {"chip 2 of 2 cut", Collect(2, {Whole(full), Cut()}), End::Failed, CollectionFailure::Unreadable, 1,
       Translate("ERRO_DADOS_INCOMPLETOS")},
      {"records missed the output file", Collect(2, {Unconverted(full)}), End::Completed, CollectionFailure::None,
       -1, Translate("ERRO_COLETA")},
  };
  for (const auto& c : cases) {
    CollectionResult result;
    // Stale values show that FinishCollectionResult overwrites failedBlock and failureText,
    // setting -1 and an empty text when nothing failed.
    result.failedBlock = 5;  // whatever was there before is replaced
    result.failureText = "stale";
    FinishCollectionResult(c.outcome, result);
    EXPECT_EQ(result.end, c.end) << c.name;
    EXPECT_EQ(result.failure, c.failure) << c.name;
    EXPECT_EQ(result.failedBlock, c.failedBlock) << c.name;
    // blockCount always takes chipsCounted from the outcome, whatever the end.
    EXPECT_EQ(result.blockCount, c.outcome.chipsCounted) << c.name;
    EXPECT_EQ(result.failureText, c.failureText) << c.name;
  }
}

TEST(UsbChipCollection, StatusLeftBehind) {
  test::TestEnvironment env("ptBrasil.rez");
  const Bytes full = Chip(kFull);
  // Both a chip with records and a chip without any leave "OK. "; only the three failures leave a
  // translated error.
  EXPECT_EQ(StatusAfterCollection(Collect(2, {Whole(Chip(10))})), "OK. ");
  EXPECT_EQ(StatusAfterCollection(Collect(2, {Whole(Chip(0))})), "OK. ");
  EXPECT_EQ(StatusAfterCollection(Collect(0, {})), Translate("ERRO_NO_CHIP_USB_FOUND"));
  EXPECT_EQ(StatusAfterCollection(Collect(2, {Whole(full), Cut()})), Translate("ERRO_DADOS_INCOMPLETOS"));
  EXPECT_EQ(StatusAfterCollection(Collect(2, {Unconverted(full)})), Translate("ERRO_COLETA"));
}

}  // namespace
}  // namespace lumen::usb
