#pragma once
// The record scanner every collection path hands its raw block to: a block is
// a plain run of 11-byte punch records with no header, and erased or empty
// slots sit among the valid ones.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumen {

inline constexpr std::size_t kRecordSize = 11;
// The 11 record bytes then 2 zero bytes: the unpacked form needs 13.
using RecordElement = std::array<std::uint8_t, 13>;

// Program-wide list of the valid records of the last scanned block.
extern std::vector<RecordElement> CollectedRecords;

// True when the 11 bytes at `slot` hold a plausible punch record: year, month,
// day, hour and minute in range and every badge byte two packed decimal digits.
bool IsValidRecordSlot(const std::uint8_t* slot);

// Empties and refills CollectedRecords from every whole 11-byte slot of the
// block; returns the count. A trailing part shorter than a slot is ignored.
int ScanRecordBlock(const std::uint8_t* block, std::size_t length);
// The same into a list of the caller's.
int ScanRecordBlock(const std::uint8_t* block, std::size_t length, std::vector<RecordElement>& into);

}  // namespace lumen
