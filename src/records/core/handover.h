#pragma once
// The one hand-over of a collected block, shared by every collection path (a
// parallel or USB cartridge chip, a serial clock's reply): scan, raw copy and
// conversion into the output file, with one result value.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "conversion.h"

namespace lumen {

// Which comes first; each path keeps its own order.
enum class RawCopyOrder {
  // Cartridge chips: the scan first; only a block with valid records gets a
  // raw copy (of the records the scan found) and a conversion.
  ScanFirst,
  // A serial clock's reply: the raw copy of every record the clock sent, then
  // the scan and the conversion, run even when the scan finds nothing valid.
  CopyFirst,
};

struct CollectedBlock {
  const std::uint8_t* data = nullptr;
  std::size_t length = 0;
  RawCopyOrder order = RawCopyOrder::ScanFirst;
  // CopyFirst: the records the device announced; the raw copy holds that many.
  int recordCount = 0;
  // The clock number byte. Asked at most once, and only for a block that is
  // kept: a parallel chip reads it from the chip only after its scan found records.
  std::function<std::uint8_t()> clockByte;
};

enum class HandOverStatus {
  Converted,       // every valid record reached the output file
  NoValidRecords,  // ScanFirst: the scan found none, nothing was written
  NotConverted,    // the conversion did not take the records (it said why)
  LinesLost,       // the output file refused lines; the caller reports it once
  RawCopyFailed,   // the raw copy could not be written, so nothing was converted
  Refused,         // the target is unsafe: nothing was written (see CheckConversionTarget)
};

struct HandOverResult {
  HandOverStatus status = HandOverStatus::NoValidRecords;
  int validRecords = 0;     // what the scan found
  int counted = 0;          // the records the block counts as collected (CopyFirst: all the device sent)
  std::string rawCopyFile;  // empty when none was written
  ConversionRun run;        // written, lost, invalid...
  std::string error;        // RawCopyFailed, Refused, or an unexpected failure: the text for the user
  bool AllWritten() const { return status == HandOverStatus::Converted || status == HandOverStatus::NoValidRecords; }
};

// What a collection must refuse before it reads anything: an output file that
// is the layout file or the decryption file (appending would ruin it), or
// decryption switched on without a usable decryption file. The message (file
// names whole) when refused; nullopt when the target is fine.
std::optional<std::string> CheckConversionTarget(const ConversionTarget& target);

// Hands one block over. Never throws for an expected failure. One process-wide
// lock serialises it, so collections running in several threads (clocks on
// different ports) may call it at once; the records it scans are its own and
// the program-wide CollectedRecords is not touched.
HandOverResult HandOverBlock(const CollectedBlock& block, const ConversionTarget& target);

}  // namespace lumen
