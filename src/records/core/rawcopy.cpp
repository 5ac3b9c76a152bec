/*
 * Saves a block of punch records to a new file in the work folder, named by the local time of the
 * save, so the block can be converted again later. WriteRawCopy checks that count whole 11-byte
 * records fit in the block and picks a name that no file or folder holds yet. It then writes the
 * records followed by one clock byte. The record-list variants pack each element's first
 * kRecordSize bytes into one contiguous buffer and pass it on, with count equal to the list size.
 */
#include "rawcopy.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"

namespace lumen {

std::string RawCopyStamp(int year, int month, int day, int hour, int minute, int second) {
  char text[32];
  // Each value is zero-padded to its width: 2009, 3, 7, 14, 5, 9 gives "20090307140509".
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
  return text;
}

std::string WriteRawCopy(const std::uint8_t* block, std::size_t blockLength, int count, std::uint8_t clockNumber) {
  // Dividing instead of multiplying keeps the check free of overflow: with blockLength 30, only
  // counts 0, 1 and 2 pass. A null block is accepted only when there is nothing to write.
  if (count < 0 || static_cast<std::size_t>(count) > blockLength / kRecordSize || (count > 0 && block == nullptr))
    throw LumenError("Raw copy: " + std::to_string(count) + " records do not fit in a block of " +
                     std::to_string(blockLength) + " bytes");
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  const std::string stem = WorkDir + RawCopyStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                                  local.tm_hour, local.tm_min, local.tm_sec);
  // Two blocks collected in the same second must both survive.
  std::string name = stem + ".qvt";
  // The bare stem name is tried first, and suffixes start at 2 only once it is taken, so names run
  // stem.qvt, stem-2.qvt, stem-3.qvt. A folder with the same name counts as taken too.
  for (int suffix = 2; FileExists(name) || DirectoryExists(name); ++suffix) {
    if (suffix > 9999) throw LumenError("Raw copy: no free file name for " + stem + ".qvt");
    name = stem + "-" + std::to_string(suffix) + ".qvt";
  }

  std::ofstream out(PathFromUtf8(name), std::ios::binary | std::ios::trunc);
  if (!out) throw LumenError("Raw copy: cannot create " + name);
  // count was bounded by blockLength / kRecordSize above, so this product never exceeds
  // blockLength.
  const std::size_t bytes = static_cast<std::size_t>(count) * kRecordSize;
  if (bytes > 0) out.write(reinterpret_cast<const char*>(block), static_cast<std::streamsize>(bytes));
  // The clock byte is appended even when count is 0, so every raw copy is at least one byte long.
  out.put(static_cast<char>(clockNumber));
  out.close();
  // Checked after close so that a failure while flushing buffered data is reported as well.
  if (!out) throw LumenError("Raw copy: cannot write " + name);
  return name;
}

std::string WriteCollectedRawCopy(std::uint8_t clockNumber) { return WriteRecordsRawCopy(CollectedRecords, clockNumber); }

std::string WriteRecordsRawCopy(const std::vector<RecordElement>& records, std::uint8_t clockNumber) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(records.size() * kRecordSize);
  // Only the 11 record bytes of each 13-byte element are copied; the two trailing bytes are
  // dropped.
  for (const RecordElement& element : records) bytes.insert(bytes.end(), element.begin(), element.begin() + kRecordSize);
  return WriteRawCopy(bytes.data(), bytes.size(), static_cast<int>(records.size()), clockNumber);
}

}  // namespace lumen
