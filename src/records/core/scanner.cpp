/*
 * Walks a raw block in fixed 11-byte steps and keeps each slot whose date, time and badge digits
 * are plausible. Copies go into the caller's list or into the shared CollectedRecords. The list is
 * cleared at the start of every scan, so it holds only the last block's records; a null block
 * leaves it empty.
 */
#include "scanner.h"

namespace lumen {

std::vector<RecordElement> CollectedRecords;

bool IsValidRecordSlot(const std::uint8_t* b) {
  if ((b[0] & 0x7F) > 99) return false;
  const int month = b[1] & 0x0F;
  if (month < 1 || month > 12) return false;
  // The fifth day bit comes from bit 7 of byte 2, so the day covers 1 to 31 once 0 is refused.
  const int day = (b[1] >> 4) | ((b[2] & 0x80) ? 16 : 0);
  if (day == 0) return false;
  if ((b[2] & 0x1F) > 23) return false;
  if (b[3] > 59) return false;
  for (std::size_t i = 4; i < kRecordSize; ++i) {
    // Bytes 4 to 10 are the badge, and both nibbles of each must be decimal digits: 0x45 passes,
    // but 0x4A does not.
    if ((b[i] >> 4) > 9 || (b[i] & 0x0F) > 9) return false;
  }
  return true;
}

int ScanRecordBlock(const std::uint8_t* block, std::size_t length) {
  return ScanRecordBlock(block, length, CollectedRecords);
}

int ScanRecordBlock(const std::uint8_t* block, std::size_t length, std::vector<RecordElement>& into) {
  into.clear();
  if (block == nullptr) return 0;
  int count = 0;
  // No end-of-data marker: every whole slot is examined, so valid records
  // after an erased stretch are still collected.
  for (std::size_t p = 0; length >= kRecordSize && p <= length - kRecordSize; p += kRecordSize) {
    const std::uint8_t* slot = block + p;
    if (!IsValidRecordSlot(slot)) continue;
    RecordElement element{};
    for (std::size_t i = 0; i < kRecordSize; ++i) element[i] = slot[i];
    into.push_back(element);
    ++count;
  }
  return count;
}

}  // namespace lumen
