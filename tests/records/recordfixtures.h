/*
 * Inline helpers for the records tests. They build raw records from their fields, copy a raw
 * record into a RecordElement, join raw records into one block, and turn bytes into a string for
 * comparing with file contents.
 */
#pragma once
// Raw punch records built from their fields, for the records tests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "records/core/scanner.h"
#include "records/core/layout.h"

namespace lumen::test {

using Raw = std::array<std::uint8_t, 11>;

// badge: 14 decimal digits.
inline Raw MakeRaw(int exit, int year, int month, int day, int hour, int minute, const std::string& badge) {
  // Byte 0 holds the exit bit 0x80 and the year. Byte 1 holds the day's low nibble above the
  // month. Byte 2 holds day bit 4 as 0x80 and the hour. Byte 3 holds the minute. The badge is
  // packed two digits per byte into bytes 4 to 10. For day 19, byte 1 gets high nibble 3 and byte
  // 2 gets 0x80.
  Raw r{};
  r[0] = static_cast<std::uint8_t>((exit ? 0x80 : 0) | year);
  r[1] = static_cast<std::uint8_t>(((day & 0x0F) << 4) | month);
  r[2] = static_cast<std::uint8_t>(((day & 0x10) ? 0x80 : 0) | hour);
  r[3] = static_cast<std::uint8_t>(minute);
  for (int i = 0; i < 7; ++i)
    r[4 + i] = static_cast<std::uint8_t>(((badge[2 * i] - '0') << 4) | (badge[2 * i + 1] - '0'));
  return r;
}

inline RecordElement ElementOf(const Raw& raw) {
  // Starts from a zeroed element, so any bytes past the eleven copied stay 0.
  RecordElement e{};
  for (std::size_t i = 0; i < raw.size(); ++i) e[i] = raw[i];
  return e;
}

inline std::vector<std::uint8_t> BlockOf(const std::vector<Raw>& records) {
  std::vector<std::uint8_t> block;
  for (const Raw& r : records) block.insert(block.end(), r.begin(), r.end());
  return block;
}

inline std::string BytesOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The initial items in the active language.
inline Layout InitialLayout() {
  Layout layout{};
  // Settings.ArquivoIdioma must be set before this call, as the tests that use it do.
  InitItems(layout, true);
  return layout;
}

}  // namespace lumen::test
