#pragma once
// The raw copy: the safety net of every collection, written before or right
// after the conversion so a block can always be converted again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scanner.h"

namespace lumen {

// Writes WorkDir + "YYYYMMDDhhmmss" + ".qvt" (local time): the first 11*count
// bytes of the block, then the clock byte. Never replaces an existing file:
// when the name is taken, "-2", "-3", ... goes before ".qvt". Returns the full
// file name written; throws LumenError when the file cannot be written or
// 11*count exceeds blockLength.
std::string WriteRawCopy(const std::uint8_t* block, std::size_t blockLength, int count, std::uint8_t clockNumber);

// The raw copy of the records the last scan found (CollectedRecords, as
// scanned: call it before ConvertCollected rewrites them). Unlike the first
// 11*count bytes of a block, this keeps every valid record even when blank
// slots lie before some of them.
std::string WriteCollectedRawCopy(std::uint8_t clockNumber);
// The same for a list of the caller's.
std::string WriteRecordsRawCopy(const std::vector<RecordElement>& records, std::uint8_t clockNumber);

// The name part "YYYYMMDDhhmmss" of a raw copy written at the given local time.
std::string RawCopyStamp(int year, int month, int day, int hour, int minute, int second);

}  // namespace lumen
