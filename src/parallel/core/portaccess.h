#pragma once
// The six calls the program makes to the parallel port-access library. The
// library itself is loaded at run time by the device layer; the core only sees
// this interface, so tests can put a double in its place.
#include <cstddef>
#include <cstdint>
#include <string>

namespace lumen {

inline constexpr std::size_t kChipSize = 32768;             // 0x8000 bytes a chip
inline constexpr std::size_t kChipBlockSize = kChipSize + 1;  // what collection reads: 2979 whole slots
inline constexpr std::uint32_t kClockNumberAddress = 0x7FFF;  // the clock that wrote the chip

// Arguments are 32-bit values, as the library takes them: a port zero-extended
// from 16 bits, a chip number zero-extended from 8 bits in reads.
class PortAccess {
 public:
  virtual ~PortAccess() = default;
  // False when there is no library (or it lacks a function): no cartridge.
  virtual bool Available() const = 0;
  // Why no library is usable when one is there but could not be loaded: shown
  // instead of "no cartridge", which would send the user looking for a cable.
  // Empty otherwise.
  virtual std::string UnavailableReason() const { return {}; }

  // Number of memory chips on the port; 0 or less means no cartridge.
  virtual std::int32_t CountChip(std::uint32_t port) = 0;
  // 0 when `count` bytes of the chip from `address` are in the receive buffer.
  virtual std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                    std::uint32_t count) = 0;
  // The next byte of the receive buffer, in address order (low 8 bits).
  virtual std::int32_t PegaByte() = 0;
  // Size of the next write.
  virtual void SetQuantBytesEnvio(std::uint32_t count) = 0;
  // Appends one byte to the send buffer.
  virtual void EnviaByte(std::uint32_t value) = 0;
  // Writes the send buffer to the chip from `address`; 0 means success.
  virtual std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) = 0;
};

// "No library": every count is 0 and every read and write fails, so the
// cartridge counts as absent without any other message.
class NoPortAccess final : public PortAccess {
 public:
  bool Available() const override { return false; }
  std::int32_t CountChip(std::uint32_t) override { return 0; }
  std::int32_t RecebeBuffer(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override { return -1; }
  std::int32_t PegaByte() override { return 0; }
  void SetQuantBytesEnvio(std::uint32_t) override {}
  void EnviaByte(std::uint32_t) override {}
  std::int32_t EnviaBuffer64(std::uint32_t, std::uint32_t, std::uint32_t) override { return -1; }
};

// The program-wide port access the cartridge primitives use. Until one is
// installed it is a NoPortAccess.
PortAccess& CartridgePort();
// Installs a port access (not owned); nullptr goes back to "no library".
void SetCartridgePort(PortAccess* port);
// True once a port access has been installed.
bool CartridgePortInstalled();

}  // namespace lumen
