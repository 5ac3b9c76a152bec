#pragma once
// A serial device opened by a test with plain POSIX calls, in raw mode, for
// seeing a simulated device from the line: what it answers, and when.
// Unix only, as the simulators are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumen::test {

// Generous bound for bytes that should arrive at once; only reached on failure.
inline constexpr int kArrivalMs = 3000;

class RawPort {
 public:
  // Opens the device raw and non-blocking and throws away whatever either
  // direction still holds, as the program does when it opens a port.
  explicit RawPort(const std::string& path);
  ~RawPort();
  RawPort(const RawPort&) = delete;
  RawPort& operator=(const RawPort&) = delete;

  bool ok() const { return fd_ >= 0; }
  // All of `bytes` in one write; anything less fails the test.
  void Write(const std::vector<std::uint8_t>& bytes);
  // Up to n bytes, giving up after timeoutMs without a byte.
  std::vector<std::uint8_t> Read(std::size_t n, int timeoutMs = kArrivalMs);
  // One exchange: writes the request, reads up to replyLength bytes.
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& request, std::size_t replyLength,
                                     int timeoutMs = kArrivalMs);

 private:
  int fd_ = -1;
};

}  // namespace lumen::test
