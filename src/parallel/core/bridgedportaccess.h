#pragma once
// The port-access library reached through the 32-bit helper (see
// app/core/bridgeclient.h), for a program that cannot load the library
// itself. The calls keep their order and their results; only the traffic is
// grouped: the EnviaByte calls of a chip's write travel together before the
// next call that answers, and a RecebeBuffer fetches its bytes with it, so the
// PegaByte calls that follow are answered here. A chip then costs a few round
// trips instead of tens of thousands.
//
// A helper that fails raises bridge::BridgeError from the call: the collection
// or erase stops with that error, never with "no cartridge" or a success.
#include <cstddef>
#include <vector>

#include "app/core/bridgeclient.h"
#include "parallel/core/portaccess.h"

namespace lumen {

class BridgedPortAccess final : public PortAccess {
 public:
  explicit BridgedPortAccess(bridge::Client& client) : client_(client) {}

  // True once the helper has said that it loaded the library.
  bool Available() const override;

  std::int32_t CountChip(std::uint32_t port) override;
  std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                            std::uint32_t count) override;
  std::int32_t PegaByte() override;
  void SetQuantBytesEnvio(std::uint32_t count) override;
  void EnviaByte(std::uint32_t value) override;
  std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) override;

 private:
  // Sends the EnviaByte calls held back so far.
  void Flush();

  bridge::Client& client_;
  std::vector<std::uint32_t> pending_;  // EnviaByte arguments not sent yet
  std::vector<std::uint8_t> received_;  // the bytes of the last RecebeBuffer
  std::size_t next_ = 0;                // the next of them PegaByte answers
};

}  // namespace lumen
