#pragma once
// The helper's side of the bridge protocol: carries out each request on the
// libraries the helper has loaded. Plain C++, so the dispatch is tested
// without the helper, its pipe or Windows.
#include <cstdint>
#include <string>

#include "app/core/bridgeprotocol.h"

namespace lumen::bridge {

// What the helper has loaded: the port-access library's six calls and the
// safe-removal library's export. The helper supplies the real libraries.
class Target {
 public:
  virtual ~Target() = default;

  virtual bool PortLibraryLoaded() const = 0;
  // Why the port-access library did not load (a system error code), and the
  // file it did load.
  virtual std::uint32_t PortLibraryError() const = 0;
  virtual std::string PortLibraryFile() const = 0;

  virtual std::int32_t CountChip(std::uint32_t port) = 0;
  virtual std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                    std::uint32_t count) = 0;
  virtual std::int32_t PegaByte() = 0;
  virtual void SetQuantBytesEnvio(std::uint32_t count) = 0;
  virtual void EnviaByte(std::uint32_t value) = 0;
  virtual std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) = 0;

  struct Removal {
    RemovalStep step = RemovalStep::LibraryNotFound;
    std::int32_t status = 0;
    bool removed = false;
    std::uint32_t systemError = 0;
  };
  // Looks the safe-removal library up, loads it and calls its export; it is
  // released again afterwards.
  virtual Removal RemoveCartridge() = 0;
};

// Carries out one request and gives its reply. The port-access calls are
// refused when that library is not loaded.
Reply Serve(Target& target, const Request& request);

// Both ends of the helper's pipe.
class ByteStream {
 public:
  virtual ~ByteStream() = default;
  // Exactly `count` bytes; false when the stream ended first.
  virtual bool ReadExact(std::uint8_t* into, std::size_t count) = 0;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
};

// The helper's loop: a request, its reply, until the program closes the pipe
// (0) or asks to quit (0). A request that does not decode is refused; a frame
// header that does not (unknown operation, oversized length) is refused and
// ends the loop (2): after it the stream is out of step.
int ServeStream(Target& target, ByteStream& stream);

}  // namespace lumen::bridge
