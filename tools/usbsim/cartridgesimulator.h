#pragma once
// A USB memory cartridge played on a pseudo-terminal, for end-to-end tests and
// benchmarks of the program's USB path. It answers the cartridge's three
// commands (probe 90, read 91, erase 81) and can misbehave on demand. It keeps
// its own copy of the protocol's bytes on purpose: it plays the device, not
// the program.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ptydevice.h"

namespace lumen::usbsim {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kChipSize = 65536;
inline constexpr std::size_t kRecordSize = 11;
inline constexpr std::size_t kRecordsPerChip = kChipSize / kRecordSize;  // 5957

// One chip that answers the probe.
struct ChipOptions {
  Bytes image = Bytes(kChipSize, 0);  // served by a read; the last byte is the clock number
  std::uint8_t probeMark = 'V';       // first byte of the probe reply; anything else reads as "no chip"
  std::uint8_t probeValue = 0x01;     // second byte of the probe reply
  std::optional<std::size_t> stopAfter;  // a read sends only this many bytes, then nothing
  Bytes eraseReply = {'E', 0x00};     // the status after an erase: "E" 0..7, "R", "V", any byte, one byte, none
  bool eraseBlanks = true;            // an erase leaves the chip blank (zeros; the clock byte kept)
};

struct CartridgeOptions {
  std::vector<ChipOptions> chips;  // the chips that answer, chip 0 first; later probes answer "N" 0
  bool silent = false;             // takes commands, never answers
  bool paced = false;              // sends at the real line rate: 57600 bit/s, 10 bits a byte (~0.17 ms/byte)
  int probeDelayMs = 0;            // before each probe reply
  int eraseDelayMs = 0;            // before each erase status
};

// A command taken off the line. Unknown bytes are logged one by one.
struct Command {
  std::uint8_t code = 0;
  std::uint8_t chip = 0;
  std::uint16_t parameter = 0;
  Bytes bytes;
  bool known = false;
  std::chrono::steady_clock::time_point at;
};

class CartridgeSimulator {
 public:
  explicit CartridgeSimulator(CartridgeOptions options = {});
  ~CartridgeSimulator();  // stops the thread, closes the pty
  CartridgeSimulator(const CartridgeSimulator&) = delete;
  CartridgeSimulator& operator=(const CartridgeSimulator&) = delete;

  bool Start();                    // opens a pseudo-terminal (raw mode, 57600 bit/s) and serves it from a thread
  std::string DevicePath() const;  // the slave side, e.g. /dev/pts/7
  void Stop();

  // All thread-safe.
  void SetOptions(CartridgeOptions options);  // between exchanges
  CartridgeOptions Options() const;
  Bytes ChipImage(int chip) const;            // as it stands now (after erases)
  std::vector<Command> Commands() const;      // every command received, in order
  int CommandCount(std::uint8_t code) const;  // how many commands of this code arrived
  void ClearLog();

 private:
  void HandleInput(Bytes& pending);
  bool Execute(const Command& command);  // false when stopping
  bool Send(const Bytes& bytes, bool paced);

  mutable std::mutex mutex_;
  CartridgeOptions options_;
  std::vector<Command> log_;

  // Last, so that its serving thread has stopped before the state it uses goes.
  pty::PtyDevice line_;
};

// A chip holding the records (11 bytes each, from offset 0; at most a chip's
// worth), blank after them, the clock number in the last byte.
Bytes ChipWithRecords(const Bytes& records, std::uint8_t clockNumber);
// `chips` chips filled in order with `records` generated records (a full chip
// holds 5957), deterministic for a seed; chips past the records are blank.
std::vector<ChipOptions> GeneratedChips(int chips, int records, std::uint8_t clockNumber = 1, unsigned seed = 1);

}  // namespace lumen::usbsim
