/*
 * Plays a cartridge on a pseudo-terminal line. The line's thread hands it the received bytes,
 * which HandleInput cuts into commands, logs, and passes to Execute, which replies through Send.
 * The options and the log are guarded by mutex_, shared with the test-facing getters. Execute
 * works on a copy of the options, so the lock is not held while waiting or writing; only an erase
 * writes back into the live chip image.
 */
#include "cartridgesimulator.h"

#include <algorithm>

#include "clocksimulator.h"

namespace lumen::usbsim {
namespace {

constexpr std::uint8_t kProbe = 0x90;
constexpr std::uint8_t kRead = 0x91;
constexpr std::uint8_t kErase = 0x81;

// The probe reply of a chip that is not there.
const Bytes kNoChip = {'N', 0x00};
// The erase status of a chip that is not there: "E" 1, the cartridge does not answer.
const Bytes kNoChipErase = {'E', 0x01};

constexpr int kLineRate = 57600;  // bit/s, 8N1
// Paced replies leave in small bursts, each when its last byte would have left the line.
constexpr std::size_t kPacedBurst = 16;

// Probe and read carry a chip byte and a 16-bit parameter, and erase carries only a chip byte. Any
// other byte is a one-byte unknown command, so stray bytes are logged and skipped instead of
// stalling the parser.
std::size_t CommandLength(std::uint8_t code) {
  switch (code) {
    case kProbe:
    case kRead:
      return 4;
    case kErase:
      return 2;
    default:
      return 1;
  }
}

}  // namespace

CartridgeSimulator::CartridgeSimulator(CartridgeOptions options)
    : options_(std::move(options)), line_(kLineRate, [this](Bytes& pending) { HandleInput(pending); }) {}

CartridgeSimulator::~CartridgeSimulator() { Stop(); }

bool CartridgeSimulator::Start() { return line_.Start(); }

std::string CartridgeSimulator::DevicePath() const { return line_.DevicePath(); }

void CartridgeSimulator::Stop() { line_.Stop(); }

void CartridgeSimulator::SetOptions(CartridgeOptions options) {
  std::lock_guard lock(mutex_);
  options_ = std::move(options);
}

CartridgeOptions CartridgeSimulator::Options() const {
  std::lock_guard lock(mutex_);
  return options_;
}

Bytes CartridgeSimulator::ChipImage(int chip) const {
  std::lock_guard lock(mutex_);
  if (chip < 0 || chip >= static_cast<int>(options_.chips.size())) return {};
  return options_.chips[static_cast<std::size_t>(chip)].image;
}

std::vector<Command> CartridgeSimulator::Commands() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int CartridgeSimulator::CommandCount(std::uint8_t code) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const Command& c) { return c.known && c.code == code; }));
}

void CartridgeSimulator::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

void CartridgeSimulator::HandleInput(Bytes& pending) {
  while (!pending.empty() && !line_.Stopping()) {
    const std::size_t length = CommandLength(pending[0]);
    // An incomplete command stays in pending for the next call; for example, 91 00 waits for its
    // two remaining bytes.
    if (pending.size() < length) return;
    Command command;
    command.code = pending[0];
    command.known = length > 1;
    command.bytes.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
    if (length > 1) command.chip = pending[1];
    // The parameter is big-endian: bytes 01 02 give 0x0102 = 258.
    if (length == 4) command.parameter = static_cast<std::uint16_t>(pending[2] << 8 | pending[3]);
    command.at = std::chrono::steady_clock::now();
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
    {
      std::lock_guard lock(mutex_);
      log_.push_back(command);
    }
    // When a wait or a write reports failure, the remaining bytes are left in pending unprocessed.
    if (!Execute(command)) return;
  }
}

bool CartridgeSimulator::Execute(const Command& command) {
  if (!command.known) return true;
  CartridgeOptions options;
  {
    std::lock_guard lock(mutex_);
    if (options_.silent) return true;
    options = options_;
  }
  // With two chips, a probe for chip 2 gets "N" 0; with an empty chip list, every chip is absent.
  const bool present = command.chip < options.chips.size();
  const ChipOptions* chip = present ? &options.chips[command.chip] : nullptr;
  switch (command.code) {
    case kProbe:
      if (!line_.WaitMs(options.probeDelayMs)) return false;
      return Send(present ? Bytes{chip->probeMark, chip->probeValue} : kNoChip, options.paced);
    case kRead: {
      if (!present) return true;  // no chip, no data: the host's receive runs out
      Bytes data = chip->image;
      // Sends a full 65536-byte chip, with a short image padded with zeros; stopAfter cuts it, and
      // a stopAfter beyond the chip size sends the whole chip.
      data.resize(kChipSize, 0);
      if (chip->stopAfter) data.resize(std::min(*chip->stopAfter, data.size()));
      return Send(data, options.paced);
    }
    case kErase: {
      if (!line_.WaitMs(options.eraseDelayMs)) return false;
      if (!present) return Send(kNoChipErase, options.paced);
      if (chip->eraseBlanks) {
        std::lock_guard lock(mutex_);
        // Checked again under the lock, since SetOptions may have replaced the chip list after the
        // copy was taken.
        if (command.chip < options_.chips.size()) {
          Bytes& image = options_.chips[command.chip].image;
          image.resize(kChipSize, 0);
          std::fill(image.begin(), image.end() - 1, 0);
        }
      }
      return Send(chip->eraseReply, options.paced);
    }
    default:
      return true;
  }
}

bool CartridgeSimulator::Send(const Bytes& bytes, bool paced) {
  return paced ? line_.WritePaced(bytes.data(), bytes.size(), kPacedBurst) : line_.WriteAll(bytes.data(), bytes.size());
}

Bytes ChipWithRecords(const Bytes& records, std::uint8_t clockNumber) {
  Bytes chip(kChipSize, 0);
  // Only whole records are copied, at most 5957 of them: 25 bytes give 2 records (22 bytes), and
  // the remaining 3 bytes are dropped.
  const std::size_t n = std::min(records.size() / kRecordSize, kRecordsPerChip) * kRecordSize;
  std::copy(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n), chip.begin());
  chip.back() = clockNumber;
  return chip;
}

std::vector<ChipOptions> GeneratedChips(int chips, int records, std::uint8_t clockNumber, unsigned seed) {
  const Bytes all = lumen::sim::GenerateRecords(std::max(records, 0), seed);
  std::vector<ChipOptions> result(static_cast<std::size_t>(std::max(chips, 0)));
  for (std::size_t k = 0; k < result.size(); ++k) {
    // Chip k takes the slice starting at record k*5957, clamped to what was generated, so chips
    // past the records get an empty slice and stay blank except for the clock byte.
    const std::size_t from = std::min(k * kRecordsPerChip * kRecordSize, all.size());
    const std::size_t to = std::min(from + kRecordsPerChip * kRecordSize, all.size());
    result[k].image = ChipWithRecords(Bytes(all.begin() + static_cast<std::ptrdiff_t>(from),
                                            all.begin() + static_cast<std::ptrdiff_t>(to)),
                                      clockNumber);
  }
  return result;
}

}  // namespace lumen::usbsim
