#pragma once
// The decisions of a USB cartridge collection, apart from the port and the
// window: after each chip, whether the next one is read; at the end, the
// result the shared collection dialogue shows (and whether it may offer the
// erase).
//
// A chip "ends the cartridge" when its final slot was never written: the
// clock fills chips in order, so no later chip holds records. A record count
// below a full chip does not decide it, because one damaged slot lowers the
// count of a full chip. The erase is offered only when every chip that holds
// records arrived whole and all its records reached the output file; anything
// else keeps the cartridge as it is.
#include <cstdint>
#include <span>
#include <string>

#include "records/core/collectiondialogue.h"

namespace lumen::usb {

// What one chip's turn produced.
struct ChipTurn {
  bool complete = false;        // all 65536 bytes arrived
  int found = 0;                // valid records the scan found (complete chips)
  bool finalSlotBlank = false;  // the final slot was never written (complete chips)
  bool handedOver = false;      // found > 0: raw copy written, every record in the output file
};

// The final slot (the last whole 11-byte slot) holds no valid record and all
// its bytes are alike: the erased state, whatever byte the chip erases to. A
// damaged slot is neither valid nor uniform, so the next chip is read.
bool FinalSlotBlank(std::span<const std::uint8_t> block);

// The turn of a chip whose reply held `block` (as many bytes as arrived),
// scanned to `found` records, handed over when `handedOver`.
ChipTurn TurnOfChip(std::span<const std::uint8_t> block, int found, bool handedOver);

enum class ChipStep {
  NextChip,        // a later chip may hold records
  CartridgeEnds,   // no later chip holds records
  Incomplete,      // the chip did not arrive whole: stop, keep the cartridge
  HandOverFailed,  // its records did not all reach the output file: stop, keep the cartridge
};
ChipStep StepAfterChip(const ChipTurn& turn);

enum class CollectionEnd {
  NoChip,          // no chip answered the probe (ERRO_NO_CHIP_USB_FOUND)
  NoRecords,       // every chip read held no record
  Collected,       // records collected, every one of them handed over
  ChipIncomplete,  // a chip did not arrive whole
  HandOverFailed,  // a chip's records did not all reach the output file
};

struct CollectionOutcome {
  CollectionEnd end = CollectionEnd::NoChip;
  int total = -1;        // as the window counts: -1 nothing collected because of an error, else the records handed over
  int chipsCounted = 0;
  int chipsRead = 0;     // turns taken, the failed one included
  int failedChip = -1;   // index of the chip that stopped the collection
  bool EraseMayBeOffered() const { return end == CollectionEnd::Collected && total > 0; }
};

// Follows a collection chip by chip.
class CollectionTally {
 public:
  explicit CollectionTally(int chipsCounted);
  // Whether another chip is to be read, and its index.
  bool WantsChip() const;
  int NextChip() const { return outcome_.chipsRead; }
  // Records the turn of chip NextChip(); returns the step it leads to.
  ChipStep Add(const ChipTurn& turn);
  const CollectionOutcome& Outcome() const { return outcome_; }

 private:
  CollectionOutcome outcome_;
  bool stopped_ = false;
};

// The shared collection result of a USB collection, which the collection
// dialogue shows and the command line maps to its exit status: the blocks the
// caller handed over stay as they are; the end, the failure, the chip that
// failed and the chip count come from the outcome. An incomplete chip is a
// failed read (no erase offer, the chip named); a chip whose records did not
// all reach the output file leaves a completed result that is not all written.
void FinishCollectionResult(const CollectionOutcome& outcome, CollectionResult& result);

// The status text a collection leaves behind: "OK. " or the translated error.
std::string StatusAfterCollection(const CollectionOutcome& outcome);

}  // namespace lumen::usb
