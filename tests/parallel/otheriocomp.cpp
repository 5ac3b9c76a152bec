// A port-access library other than the project's stand-in, for the check that
// it is reached through the system's library search: one chip holding three
// valid records of clock 9. It takes no folder and no variable.
#include <cstdint>
#include <vector>

#define OTHER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::uint8_t kRecord[11] = {0x12, 0x03, 0x84, 0x1E, 0x00, 0x00, 0x00, 0x12, 0x34, 0x56, 0x78};
std::vector<std::uint8_t> gReceive;
std::size_t gPos = 0;

std::uint8_t At(std::uint32_t address) {
  if (address == 0x7FFF) return 9;
  if (address < 3 * sizeof kRecord) return kRecord[address % sizeof kRecord];
  return 0;
}

}  // namespace

OTHER_EXPORT std::int32_t CountChip(std::uint32_t) { return 1; }

OTHER_EXPORT std::int32_t RecebeBuffer(std::uint32_t, std::uint32_t chip, std::uint32_t address, std::uint32_t count) {
  gReceive.clear();
  gPos = 0;
  if (chip != 0 || count > (1u << 20)) return 1;
  for (std::uint32_t i = 0; i < count; ++i) gReceive.push_back(At(address + i));
  return 0;
}

OTHER_EXPORT std::int32_t PegaByte() { return gPos < gReceive.size() ? gReceive[gPos++] : 0xFF; }
OTHER_EXPORT std::int32_t SetQuantBytesEnvio(std::uint32_t) { return 0; }
OTHER_EXPORT std::int32_t EnviaByte(std::uint32_t) { return 0; }
OTHER_EXPORT std::int32_t EnviaBuffer64(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
