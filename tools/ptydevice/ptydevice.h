#pragma once
// The line side of a simulated serial device: a pseudo-terminal in raw mode,
// served from a thread of its own that hands every byte received to the
// device, and the ways the device answers on it (at once, paced at the line
// rate, or only what the line takes). Every wait of the serving thread is cut
// short by Stop, so a device that misbehaves on purpose never holds a test up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumen::pty {

using Bytes = std::vector<std::uint8_t>;

class PtyDevice {
 public:
  // Takes what it can use from the front of the bytes received and not yet
  // taken, and leaves the rest (an incomplete request) for more to arrive.
  // Called on the serving thread; it may write and wait on the line.
  using InputHandler = std::function<void(Bytes& pending)>;
  // Sends what the device sends unasked, at most a chunk and never blocking;
  // returns the time in ms until the next is due, -1 for none. Called on the
  // serving thread before every wait for input.
  using UnaskedHandler = std::function<int()>;

  // bitsPerSecond: the rate the terminal announces and paced writes keep
  // (10 bits a byte: 8N1). A rate the terminal cannot announce makes Start fail.
  PtyDevice(int bitsPerSecond, InputHandler input, UnaskedHandler unasked = {});
  ~PtyDevice();  // stops the thread, closes the pty
  PtyDevice(const PtyDevice&) = delete;
  PtyDevice& operator=(const PtyDevice&) = delete;

  bool Start();  // opens a pseudo-terminal (raw mode) and serves it from a thread
  void Stop();   // wakes the serving thread out of any wait and joins it
  bool Running() const;  // between Start and Stop (owner's thread)
  std::string DevicePath() const;  // the slave side, e.g. /dev/pts/7

  // For the handlers, on the serving thread:
  bool Stopping() const { return stopping_; }
  // The whole reply, waiting while the client does not read; false when
  // stopping. A reply nobody takes for a while, or a line gone, is dropped.
  bool WriteAll(const std::uint8_t* data, std::size_t size);
  // As WriteAll at the line rate: `burst` bytes at a time, each burst released
  // when its last bit would have left the line; false when stopping.
  bool WritePaced(const std::uint8_t* data, std::size_t size, std::size_t burst = 1);
  // What the line takes now, never blocking; the rest is lost, as on a line
  // nobody reads. False when the line took nothing (full, or nobody there).
  bool WriteSome(const std::uint8_t* data, std::size_t size);
  bool WaitMs(int ms);  // false when woken for Stop

 private:
  void Serve();

  const int bitsPerSecond_;
  const InputHandler input_;
  const UnaskedHandler unasked_;

  mutable std::mutex pathMutex_;
  std::string devicePath_;
  int master_ = -1;
  int slave_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  Bytes pending_;  // received, not yet taken by the device (serving thread only)
};

}  // namespace lumen::pty
