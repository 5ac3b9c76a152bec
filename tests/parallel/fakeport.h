#pragma once
// Test doubles and chip images for the parallel cartridge tests.
#include <cstdint>
#include <set>
#include <string>
#include <string>
#include <vector>

#include "parallel/core/portaccess.h"

namespace lumen::test {

// A valid punch record: 16/03/2018 04:30, badge 00000012345678.
inline const std::vector<std::uint8_t> kValidRecord = {0x12, 0x03, 0x84, 0x1E, 0x00, 0x00,
                                                       0x00, 0x12, 0x34, 0x56, 0x78};

// A 32768-byte chip whose first `records` slots hold kValidRecord, zeros
// elsewhere, and `clock` at the clock number address.
inline std::vector<std::uint8_t> ChipImage(int records, std::uint8_t clock = 7) {
  std::vector<std::uint8_t> chip(kChipSize, 0);
  for (int r = 0; r < records; ++r)
    for (std::size_t i = 0; i < kValidRecord.size(); ++i) chip[r * kValidRecord.size() + i] = kValidRecord[i];
  chip[kClockNumberAddress] = clock;
  return chip;
}

// An in-memory cartridge that logs every read and write.
class FakePort : public PortAccess {
 public:
  struct Read {
    std::uint32_t chip, address, count;
  };
  struct Write {
    std::uint32_t chip, address;
    std::uint32_t announced;          // SetQuantBytesEnvio before it
    std::vector<std::uint8_t> bytes;  // what EnviaByte sent
  };

  std::uint32_t port = 888;
  std::vector<std::vector<std::uint8_t>> chips;
  std::set<std::uint32_t> failRead, failWrite;
  std::vector<Read> reads;
  std::vector<Write> writes;
  int counts = 0;
  long pegaCalls = 0;

  std::string unavailable;  // as a library that is there but could not be loaded

  bool Available() const override { return true; }
  std::string UnavailableReason() const override { return unavailable; }
  std::int32_t CountChip(std::uint32_t p) override {
    ++counts;
    return p == port ? static_cast<std::int32_t>(chips.size()) : 0;
  }
  std::int32_t RecebeBuffer(std::uint32_t p, std::uint32_t chip, std::uint32_t address,
                            std::uint32_t count) override {
    reads.push_back({chip, address, count});
    receive_.clear();
    pos_ = 0;
    if (p != port || chip >= chips.size() || failRead.count(chip)) return 1;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t at = std::size_t{address} + i;
      receive_.push_back(at < kChipSize ? chips[chip][at] : 0xFF);
    }
    return 0;
  }
  std::int32_t PegaByte() override {
    ++pegaCalls;
    return pos_ < receive_.size() ? receive_[pos_++] : 0xFF;
  }
  void SetQuantBytesEnvio(std::uint32_t count) override {
    announced_ = count;
    send_.clear();
  }
  void EnviaByte(std::uint32_t value) override { send_.push_back(static_cast<std::uint8_t>(value)); }
  std::int32_t EnviaBuffer64(std::uint32_t p, std::uint32_t chip, std::uint32_t address) override {
    writes.push_back({chip, address, announced_, send_});
    if (p != port || chip >= chips.size() || failWrite.count(chip)) return 1;
    for (std::size_t i = 0; i < send_.size() && address + i < kChipSize; ++i) chips[chip][address + i] = send_[i];
    return 0;
  }

  bool ReadChip(std::uint32_t chip) const {
    for (const Read& r : reads)
      if (r.chip == chip) return true;
    return false;
  }

 private:
  std::vector<std::uint8_t> receive_, send_;
  std::size_t pos_ = 0;
  std::uint32_t announced_ = 0;
};

}  // namespace lumen::test
