/*
 * Turns each chip read into a ChipTurn with TurnOfChip, then lets StepAfterChip pick the next
 * step. CollectionTally adds the turns up into a CollectionOutcome and says whether another chip
 * is wanted. At the end, FinishCollectionResult and StatusAfterCollection map that outcome onto
 * the shared collection result and a status text.
 */
#include "usb/core/chipcollection.h"

#include <algorithm>

#include "app/core/translation.h"
#include "records/core/scanner.h"
#include "usb/core/protocol.h"

namespace lumen::usb {

bool FinalSlotBlank(std::span<const std::uint8_t> block) {
  // A short block never counts as blank, since the final slot lies near its end.
  if (block.size() < kChipSize) return false;
  const std::uint8_t* slot = block.data() + kFinalSlotOffset;
  if (IsValidRecordSlot(slot)) return false;
  // Uniform means every byte equals the first: eleven bytes of 0xFF or eleven of 0x00 are blank; a
  // mixed slot is not.
  return std::all_of(slot, slot + kSlotSize, [&](std::uint8_t b) { return b == slot[0]; });
}

ChipTurn TurnOfChip(std::span<const std::uint8_t> block, int found, bool handedOver) {
  ChipTurn turn;
  turn.complete = block.size() >= kChipSize;
  if (!turn.complete) return turn;
  // A negative count from the scan is treated as no records.
  turn.found = std::max(found, 0);
  turn.finalSlotBlank = FinalSlotBlank(block);
  // Handover only matters when there were records; a chip with none is never marked as handed
  // over.
  turn.handedOver = turn.found > 0 && handedOver;
  return turn;
}

ChipStep StepAfterChip(const ChipTurn& turn) {
  if (!turn.complete) return ChipStep::Incomplete;
  // Incompleteness is checked first, so a short chip stops the collection whatever its records.
  if (turn.found > 0 && !turn.handedOver) return ChipStep::HandOverFailed;
  return turn.finalSlotBlank ? ChipStep::CartridgeEnds : ChipStep::NextChip;
}

CollectionTally::CollectionTally(int chipsCounted) {
  // Counts outside 0..8 are clamped. A count of 0 stops at once with NoChip; otherwise the end
  // starts at NoRecords until some chip yields records.
  outcome_.chipsCounted = std::clamp(chipsCounted, 0, kMaxChips);
  outcome_.end = outcome_.chipsCounted == 0 ? CollectionEnd::NoChip : CollectionEnd::NoRecords;
  stopped_ = outcome_.chipsCounted == 0;
}

bool CollectionTally::WantsChip() const { return !stopped_ && outcome_.chipsRead < outcome_.chipsCounted; }

ChipStep CollectionTally::Add(const ChipTurn& turn) {
  // The index of this turn is taken before the increment, so failedChip names the chip that
  // failed.
  const int chip = outcome_.chipsRead++;
  const ChipStep step = StepAfterChip(turn);
  switch (step) {
    case ChipStep::Incomplete:
      outcome_.end = CollectionEnd::ChipIncomplete;
      outcome_.failedChip = chip;
      stopped_ = true;
      break;
    case ChipStep::HandOverFailed:
      outcome_.end = CollectionEnd::HandOverFailed;
      outcome_.failedChip = chip;
      stopped_ = true;
      break;
    case ChipStep::CartridgeEnds:
    case ChipStep::NextChip:
      if (turn.found > 0) {
        // The floor turns the initial -1 into 0 before adding: -1 plus 100 found gives 100, and a
        // later 50 gives 150.
        outcome_.total = std::max(outcome_.total, 0) + turn.found;
        outcome_.end = CollectionEnd::Collected;
      } else if (outcome_.total < 0) {
        outcome_.total = 0;
      }
      stopped_ = step == ChipStep::CartridgeEnds;
      break;
  }
  return step;
}

void FinishCollectionResult(const CollectionOutcome& outcome, CollectionResult& result) {
  result.blockCount = outcome.chipsCounted;
  result.failedBlock = -1;
  result.failure = CollectionFailure::None;
  // Defaults to a clean completion. Only NoChip and ChipIncomplete mark a failure; HandOverFailed
  // stays completed and carries only the error text.
  result.end = lumen::CollectionEnd::Completed;
  result.failureText.clear();
  switch (outcome.end) {
    case CollectionEnd::NoChip:
      result.end = lumen::CollectionEnd::Failed;
      result.failure = CollectionFailure::NoDevice;
      break;
    case CollectionEnd::ChipIncomplete:
      result.end = lumen::CollectionEnd::Failed;
      result.failure = CollectionFailure::Unreadable;
      result.failedBlock = outcome.failedChip;
      break;
    case CollectionEnd::HandOverFailed:
    case CollectionEnd::NoRecords:
    case CollectionEnd::Collected:
      break;
  }
  const std::string status = StatusAfterCollection(outcome);
  // failureText stays empty on success and holds the translated error otherwise.
  if (status != kStatusOk) result.failureText = status;
}

std::string StatusAfterCollection(const CollectionOutcome& outcome) {
  switch (outcome.end) {
    case CollectionEnd::NoChip:
      return Translate("ERRO_NO_CHIP_USB_FOUND");
    case CollectionEnd::ChipIncomplete:
      return Translate("ERRO_DADOS_INCOMPLETOS");
    case CollectionEnd::HandOverFailed:
      return Translate("ERRO_COLETA");
    case CollectionEnd::NoRecords:
    case CollectionEnd::Collected:
      break;
  }
  return kStatusOk;
}

}  // namespace lumen::usb
