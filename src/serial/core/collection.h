#pragma once
// What the serial collection hands to the records side: the raw copy first,
// then the scan and the conversion of the block's valid records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "records/core/conversion.h"

namespace lumen {

struct CollectionHandOver {
  std::string rawCopyFile;   // empty when the raw copy could not be written
  std::string error;         // what() of a failure of the raw copy or the conversion
  int validRecords = 0;      // what ScanRecordBlock found
  ConversionRun run;
  // The records are in the raw copy and every valid one reached the output file.
  bool Succeeded() const { return !rawCopyFile.empty() && error.empty() && run.Succeeded(); }
};

// block: the N x 11 record bytes of a validated collection reply; clockByte:
// the low byte of the clock number. Never throws for a file failure: it is
// reported in `error`. Nothing is converted when the raw copy fails, so a block
// without a safety copy never leads to an erase offer.
CollectionHandOver HandOverCollectedRecords(const std::uint8_t* block, std::size_t length, int count,
                                            std::uint8_t clockByte);

// "OK. " + N + " registros coletados" after a successful hand-over.
std::string CollectedStatus(int count);

}  // namespace lumen
