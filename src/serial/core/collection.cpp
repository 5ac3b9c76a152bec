/*
 * Runs the raw copy, the record scan and the conversion in that order inside one try block, so the
 * first exception skips the later steps and only its what() text is kept, leaving the fields of
 * skipped steps at their defaults.
 */
#include "serial/core/collection.h"

#include "app/core/errors.h"
#include "records/core/scanner.h"
#include "records/core/rawcopy.h"
#include "serial/core/status.h"

namespace lumen {

CollectionHandOver HandOverCollectedRecords(const std::uint8_t* block, std::size_t length, int count,
                                            std::uint8_t clockByte) {
  CollectionHandOver result;
  try {
    result.rawCopyFile = WriteRawCopy(block, length, count, clockByte);
    result.validRecords = ScanRecordBlock(block, length);
    result.run = ConvertCollected(clockByte);
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  return result;
}

std::string CollectedStatus(int count) {
  return std::string(kStatusOk) + std::to_string(count) + " registros coletados";
}

}  // namespace lumen
