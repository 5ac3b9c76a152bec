#pragma once
// A serial time clock played on a pseudo-terminal, for end-to-end tests and
// benchmarks of the program's serial path. It speaks the clock side of the
// framed protocol (9600 bit/s, 8N1 on a real line) and can misbehave on demand.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ptydevice.h"

namespace lumen::sim {

enum class Fault {
  None,
  Silence,      // reads requests, never answers
  CutShort,     // sends only the first `cutAfter` bytes of each reply
  BadChecksum,  // flips the checksum byte of each reply
  ErrorReply,   // answers every request with the error frame F1 addr code 02 45 <errorCode> chk F2
  Bursts,       // sends each reply in chunks of `burstSize` bytes with `burstPauseMs` between them
  // Lines that are not a clock's, or never go quiet:
  Echo,     // sends every request frame back as it came, whatever its address (a looped-back cable)
  Trickle,  // sends the first `trickleAfter` bytes of each reply, then one byte every `tricklePauseMs`:
            // the rest of the reply, then zeros, until the next request
  Flood,    // sends random bytes without pause, whatever is asked
};

// Requests are taken by their length byte, never by scanning for markers. Bytes
// before an F1 are skipped; a request left incomplete for a second is dropped.
// Answers to malformed requests: bad checksum or end byte -> error 2, unknown
// command -> error 1, wrong length for a known command -> error 3, schedule
// group above 9 -> error 1.
// A request met by Silence, ErrorReply, Echo or Flood is not carried out (the
// clock state stays as it was); under CutShort, BadChecksum, Bursts and
// Trickle the clock carries it out and only the reply suffers on its way back.
// One line may hold several clocks at different addresses (AddClock): each has
// a state of its own and answers only its own frames; the options (faults,
// pacing) are the line's and apply to every clock on it.
struct SimOptions {
  std::uint8_t address = 1;  // answers only frames addressed to it or to a clock added with AddClock
  Fault fault = Fault::None;
  int errorCode = 1;  // for ErrorReply: 1..4
  int cutAfter = 3;   // for CutShort
  int burstSize = 7;
  int burstPauseMs = 50;  // for Bursts
  int trickleAfter = 6;     // for Trickle
  int tricklePauseMs = 50;  // for Trickle
  int eraseAckDelayMs = 0;  // delay before acknowledging an erase (0x83)
  bool paced = false;       // pace every byte at the real line rate (~1.042 ms/byte, 9600 8N1)
  // If set: faults apply only to schedule transfers (0x81, 0x82, 0x91, 0x92)
  // of this group index; every other request is answered normally.
  std::optional<int> failOnlyGroup = std::nullopt;
};

class ClockSimulator {
 public:
  using OperationTable = std::array<std::array<std::uint8_t, 5>, 50>;  // Dias, HoraIni, MinutoIni, HoraFim, MinutoFim
  using SirenTable = std::array<std::array<std::uint8_t, 4>, 50>;      // Dias, HoraDisp, MinutoDisp, Tempo
  using DateTimeBlock = std::array<std::uint8_t, 14>;                   // frame offsets 4..17

  explicit ClockSimulator(SimOptions options = {});
  ~ClockSimulator();  // stops the thread, closes the pty
  ClockSimulator(const ClockSimulator&) = delete;
  ClockSimulator& operator=(const ClockSimulator&) = delete;

  bool Start();  // opens a pseudo-terminal (raw mode, 9600 bit/s) and serves it from a thread
  std::string DevicePath() const;  // the slave side, e.g. /dev/pts/7
  void Stop();

  // Another clock on the same line, at `address` (not the options' address),
  // holding these records; adding an address again replaces its records.
  void AddClock(std::uint8_t address, std::vector<std::uint8_t> recordBytes = {});
  // Records held and erase commands acknowledged by the clock at `address`
  // (0 for an address no clock answers).
  std::size_t RecordCount(std::uint8_t address) const;
  int EraseCount(std::uint8_t address) const;

  // The state of the clock at the options' address (all thread-safe):
  void SetRecords(std::vector<std::uint8_t> recordBytes);  // N*S bytes served by 0x93
  void SetRecordSize(std::uint8_t s);  // record size announced by 0x93; default 11
  void SetDateTime(DateTimeBlock offsets4to17);  // served by 0x90
  DateTimeBlock DateTime() const;  // last set by 0x80 (or SetDateTime)
  OperationTable Operation() const;
  void SetOperation(const OperationTable& table);
  SirenTable Siren() const;
  void SetSiren(const SirenTable& table);
  std::size_t RecordCount() const;  // records held (erase empties)
  int EraseCount() const;           // erase commands acknowledged
  // Every complete request frame taken off the line, in order, also those for
  // other addresses and malformed ones.
  std::vector<std::vector<std::uint8_t>> Requests() const;
  void SetOptions(const SimOptions& options);  // change fault mode between exchanges
  SimOptions Options() const;

 private:
  void HandleInput(std::vector<std::uint8_t>& pending);
  bool HandleFrame(const std::vector<std::uint8_t>& frame);  // false when stopping
  std::vector<std::uint8_t> Execute(const std::vector<std::uint8_t>& frame);
  bool Send(const std::vector<std::uint8_t>& reply, const SimOptions& options);
  // What the line sends unasked (Trickle's tail, Flood): at most a chunk
  // now, never blocking; the time in ms until the next is due, -1 for none.
  int SendUnasked();

  struct ClockState {
    std::vector<std::uint8_t> records;
    std::uint8_t recordSize = 11;
    DateTimeBlock dateTime{};
    OperationTable operation{};
    SirenTable siren{};
    int eraseCount = 0;
  };
  static ClockState NewClock();
  // The clock at an address, or nullptr when none answers there (mutex_ held).
  ClockState* Find(std::uint8_t address);
  const ClockState* Find(std::uint8_t address) const;
  ClockState& Primary();  // the clock at options_.address, made when missing (mutex_ held)
  const ClockState& Primary() const;

  mutable std::mutex mutex_;
  SimOptions options_;
  std::map<std::uint8_t, ClockState> clocks_;  // by address; the options' address always present
  std::vector<std::vector<std::uint8_t>> requests_;

  // Server thread only: the trickled rest of the last reply (zeros after it),
  // when its next byte is due, and the flood's generator.
  std::vector<std::uint8_t> trickle_;
  std::size_t tricklePos_ = 0;
  bool trickling_ = false;
  std::chrono::steady_clock::time_point trickleDue_{};
  std::uint32_t floodState_ = 0;

  // Last, so that its serving thread has stopped before the state it uses goes.
  pty::PtyDevice line_;
};

// Generates n valid 11-byte records (distinct badges, valid dates),
// deterministic for a seed.
std::vector<std::uint8_t> GenerateRecords(int n, unsigned seed = 1);

}  // namespace lumen::sim
