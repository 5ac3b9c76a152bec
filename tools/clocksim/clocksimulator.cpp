/*
 * Plays one or more serial clocks behind a pseudo-terminal. The line object hands received bytes
 * to HandleInput, which cuts whole frames off by their length byte. HandleFrame logs each frame
 * and applies the line's fault options, Execute carries the request out against the addressed
 * clock's state and builds the reply, and Send writes that reply, possibly damaged, cut short or
 * split. Between requests the line polls SendUnasked, which drips a trickled reply's tail or pours
 * flood bytes. Options, clocks and the request log are guarded by mutex_, while the trickle and
 * flood fields are used by Send and SendUnasked and reset by Start.
 */
#include "clocksimulator.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace lumen::sim {
namespace {

// Every frame built here begins with kStart and ends with kEnd, and incoming frames are only
// recognised from a kStart byte.
constexpr std::uint8_t kStart = 0xF1;
constexpr std::uint8_t kEnd = 0xF2;

// Reads of the clock use 0x90..0x93; the codes with that 0x10 bit cleared change the clock.
constexpr std::uint8_t kCollect = 0x93;
constexpr std::uint8_t kErase = 0x83;
constexpr std::uint8_t kReadDateTime = 0x90;
constexpr std::uint8_t kWriteDateTime = 0x80;
constexpr std::uint8_t kReadOperation = 0x91;
constexpr std::uint8_t kWriteOperation = 0x81;
constexpr std::uint8_t kReadSiren = 0x92;
constexpr std::uint8_t kWriteSiren = 0x82;

// Sent as the second payload byte of an error frame, after 0x45.
constexpr int kErrCommand = 1;
constexpr int kErrChecksum = 2;
constexpr int kErrLength = 3;

constexpr std::size_t kOperationPayload = 26;  // G + 5 entries of 5 bytes
constexpr std::size_t kSirenPayload = 21;      // G + 5 entries of 4 bytes
// Write date-time carries exactly the 14 bytes stored at frame offsets 4..17.
constexpr std::size_t kDateTimePayload = 14;

constexpr int kLineRate = 9600;  // bit/s, 8N1

// The only commands whose payload begins with a group byte; failOnlyGroup is matched against these
// alone.
bool IsScheduleCommand(std::uint8_t code) {
  return code == kReadOperation || code == kWriteOperation || code == kReadSiren || code == kWriteSiren;
}

// XOR of bytes in [from, to). The checksum covers address through last payload byte and leaves out
// the start marker, e.g. 01 90 00 gives 0x91.
std::uint8_t Xor(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  std::uint8_t x = 0;
  for (std::size_t i = from; i < to; ++i) x ^= bytes[i];
  return x;
}

// F1 addr code L payload chk F2
std::vector<std::uint8_t> Frame(std::uint8_t address, std::uint8_t code, const std::vector<std::uint8_t>& payload) {
  // The checksum is computed before it is pushed, so it covers bytes 1 to the end of the payload;
  // total size is payload + 6, e.g. a 14-byte date payload gives 20 bytes.
  std::vector<std::uint8_t> f;
  f.reserve(payload.size() + 6);
  f.push_back(kStart);
  f.push_back(address);
  f.push_back(code);
  f.push_back(static_cast<std::uint8_t>(payload.size()));
  f.insert(f.end(), payload.begin(), payload.end());
  f.push_back(Xor(f, 1, f.size()));
  f.push_back(kEnd);
  return f;
}

// Payload 0x45 followed by the error number, so L = 2 and the frame is 8 bytes long.
std::vector<std::uint8_t> ErrorFrame(std::uint8_t address, std::uint8_t code, int errorCode) {
  return Frame(address, code, {0x45, static_cast<std::uint8_t>(errorCode)});
}

// An empty payload gives a 6-byte frame, e.g. F1 01 83 00 82 F2 for an erase at address 1 (01 ^ 83
// ^ 00 = 82).
std::vector<std::uint8_t> Ack(std::uint8_t address, std::uint8_t code) { return Frame(address, code, {}); }

// Reports unknown codes through `known`, so Execute can tell an unknown command (error 1) from a
// wrong length for a known one (error 3).
std::size_t ExpectedPayload(std::uint8_t code, bool& known) {
  known = true;
  switch (code) {
    case kCollect:
    case kErase:
    case kReadDateTime:
      return 0;
    case kWriteDateTime:
      return kDateTimePayload;
    case kReadOperation:
    case kWriteOperation:
      return kOperationPayload;
    case kReadSiren:
    case kWriteSiren:
      return kSirenPayload;
    default:
      known = false;
      return 0;
  }
}

}  // namespace

ClockSimulator::ClockState ClockSimulator::NewClock() {
  ClockState clock;
  // A valid clock reading until a test sets its own: 06/12/26 14:05, Sunday,
  // with the "no daylight saving" window 1/1/01 0h .. 2/1/01 0h.
  clock.dateTime = {6, 12, 26, 14, 5, 0, 1, 1, 1, 0, 2, 1, 1, 0};
  return clock;
}

// The first callback gets the buffer of bytes received so far and consumes whole frames from it;
// the second is polled for unasked output. The primary clock is created here so the const Primary
// can use at().
ClockSimulator::ClockSimulator(SimOptions options)
    : options_(options),
      line_(kLineRate, [this](std::vector<std::uint8_t>& pending) { HandleInput(pending); },
            [this] { return SendUnasked(); }) {
  clocks_.emplace(options_.address, NewClock());
}

ClockSimulator::ClockState* ClockSimulator::Find(std::uint8_t address) {
  auto it = clocks_.find(address);
  return it == clocks_.end() ? nullptr : &it->second;
}

const ClockSimulator::ClockState* ClockSimulator::Find(std::uint8_t address) const {
  auto it = clocks_.find(address);
  return it == clocks_.end() ? nullptr : &it->second;
}

// try_emplace creates a fresh clock if options_.address now names an address with none yet; the
// const overload relies on it already existing.
ClockSimulator::ClockState& ClockSimulator::Primary() {
  return clocks_.try_emplace(options_.address, NewClock()).first->second;
}

const ClockSimulator::ClockState& ClockSimulator::Primary() const { return clocks_.at(options_.address); }

ClockSimulator::~ClockSimulator() { Stop(); }

// Clearing trickle and flood state stops a restarted line from resuming an old reply's tail and
// makes the flood generator reseed.
bool ClockSimulator::Start() {
  if (line_.Running()) return false;
  trickling_ = false;
  floodState_ = 0;
  return line_.Start();
}

std::string ClockSimulator::DevicePath() const { return line_.DevicePath(); }

void ClockSimulator::Stop() { line_.Stop(); }

// An existing clock keeps its date, tables and counters; only its records are replaced.
void ClockSimulator::AddClock(std::uint8_t address, std::vector<std::uint8_t> recordBytes) {
  std::lock_guard lock(mutex_);
  ClockState& clock = clocks_.try_emplace(address, NewClock()).first->second;
  clock.records = std::move(recordBytes);
}

// Integer division counts whole records only, e.g. 25 bytes at size 11 give 2. Size 0 yields 0
// instead of dividing by zero.
std::size_t ClockSimulator::RecordCount(std::uint8_t address) const {
  std::lock_guard lock(mutex_);
  const ClockState* clock = Find(address);
  return clock == nullptr || clock->recordSize == 0 ? 0 : clock->records.size() / clock->recordSize;
}

int ClockSimulator::EraseCount(std::uint8_t address) const {
  std::lock_guard lock(mutex_);
  const ClockState* clock = Find(address);
  return clock == nullptr ? 0 : clock->eraseCount;
}

void ClockSimulator::SetRecords(std::vector<std::uint8_t> recordBytes) {
  std::lock_guard lock(mutex_);
  Primary().records = std::move(recordBytes);
}

void ClockSimulator::SetRecordSize(std::uint8_t s) {
  std::lock_guard lock(mutex_);
  Primary().recordSize = s;
}

void ClockSimulator::SetDateTime(DateTimeBlock offsets4to17) {
  std::lock_guard lock(mutex_);
  Primary().dateTime = offsets4to17;
}

ClockSimulator::DateTimeBlock ClockSimulator::DateTime() const {
  std::lock_guard lock(mutex_);
  return Primary().dateTime;
}

ClockSimulator::OperationTable ClockSimulator::Operation() const {
  std::lock_guard lock(mutex_);
  return Primary().operation;
}

void ClockSimulator::SetOperation(const OperationTable& table) {
  std::lock_guard lock(mutex_);
  Primary().operation = table;
}

ClockSimulator::SirenTable ClockSimulator::Siren() const {
  std::lock_guard lock(mutex_);
  return Primary().siren;
}

void ClockSimulator::SetSiren(const SirenTable& table) {
  std::lock_guard lock(mutex_);
  Primary().siren = table;
}

std::size_t ClockSimulator::RecordCount() const {
  std::lock_guard lock(mutex_);
  const ClockState& clock = Primary();
  return clock.recordSize == 0 ? 0 : clock.records.size() / clock.recordSize;
}

int ClockSimulator::EraseCount() const {
  std::lock_guard lock(mutex_);
  return Primary().eraseCount;
}

std::vector<std::vector<std::uint8_t>> ClockSimulator::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void ClockSimulator::SetOptions(const SimOptions& options) {
  std::lock_guard lock(mutex_);
  options_ = options;
  // Makes sure a clock exists at a changed address, so the const accessors that use at() find it.
  Primary();
}

SimOptions ClockSimulator::Options() const {
  std::lock_guard lock(mutex_);
  return options_;
}

void ClockSimulator::HandleInput(std::vector<std::uint8_t>& pending) {
  // Returns early whenever a frame is still incomplete; the leftover bytes stay in `pending` for
  // the next call.
  while (!pending.empty() && !line_.Stopping()) {
    if (pending[0] != kStart) {
      // Not a frame start: skip to the next F1.
      auto next = std::find(pending.begin() + 1, pending.end(), kStart);
      // With no further F1 in the buffer, `next` is end() and everything is discarded.
      pending.erase(pending.begin(), next);
      continue;
    }
    // The length byte sits at offset 3, so four bytes are needed before the frame size is known.
    if (pending.size() < 4) return;
    // Payload length plus the six fixed bytes, e.g. L = 26 means 32 bytes.
    const std::size_t total = static_cast<std::size_t>(pending[3]) + 6;
    if (pending.size() < total) return;
    std::vector<std::uint8_t> frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(total));
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(total));
    // False means the line is stopping; whatever remains is left unprocessed.
    if (!HandleFrame(frame)) return;
  }
}

bool ClockSimulator::HandleFrame(const std::vector<std::uint8_t>& frame) {
  SimOptions options;
  {
    // One snapshot of the options per frame, so a concurrent SetOptions cannot mix two
    // configurations inside one exchange.
    std::lock_guard lock(mutex_);
    // Logged before any fault or address filter runs, which is why Requests includes frames for
    // other addresses and malformed ones.
    requests_.push_back(frame);
    options = options_;
  }
  // An echoing line sends every frame back, whoever it is for; a flood goes on
  // whatever is asked.
  if (options.fault == Fault::Echo) return Send(frame, options);
  if (options.fault == Fault::Flood) return true;
  {
    std::lock_guard lock(mutex_);
    // Frames for an address no clock on the line answers are ignored.
    if (Find(frame[1]) == nullptr) return true;
  }
  const std::uint8_t code = frame[2];
  bool faulty = options.fault != Fault::None;
  if (faulty && options.failOnlyGroup)
    faulty = IsScheduleCommand(code) && frame[3] >= 1 && frame[4] == *options.failOnlyGroup;
  // Clearing the fault here lets Send pass this reply on untouched.
  if (!faulty) options.fault = Fault::None;

  if (options.fault == Fault::Silence) return true;
  if (options.fault == Fault::ErrorReply) return Send(ErrorFrame(frame[1], code, options.errorCode), options);

  // Repeats Execute's checks, so the erase delay applies only to an erase that Execute will
  // actually perform and acknowledge.
  const bool sound = frame.back() == kEnd && Xor(frame, 1, frame.size() - 2) == frame[frame.size() - 2];
  if (sound && code == kErase && frame[3] == 0 && options.eraseAckDelayMs > 0) {
    if (!line_.WaitMs(options.eraseAckDelayMs)) return false;
  }
  return Send(Execute(frame), options);
}

// Checks run in a fixed order: end byte and checksum, then command, then length. A 0x90 with L = 2
// and a good checksum therefore gets error 3.
std::vector<std::uint8_t> ClockSimulator::Execute(const std::vector<std::uint8_t>& frame) {
  const std::uint8_t address = frame[1];
  const std::uint8_t code = frame[2];
  const std::size_t length = frame[3];
  if (frame.back() != kEnd || Xor(frame, 1, frame.size() - 2) != frame[frame.size() - 2])
    return ErrorFrame(address, code, kErrChecksum);
  bool known = false;
  const std::size_t expected = ExpectedPayload(code, known);
  if (!known) return ErrorFrame(address, code, kErrCommand);
  if (length != expected) return ErrorFrame(address, code, kErrLength);

  std::lock_guard lock(mutex_);
  ClockState* clock = Find(address);
  if (clock == nullptr) return {};
  switch (code) {
    case kCollect: {
      // Reply is F1 addr code S nLo nHi records chk F2, i.e. n * S + 8 bytes; 3 records of 11 give
      // 41 bytes.
      const std::size_t size = clock->recordSize;
      std::size_t n = size == 0 ? 0 : clock->records.size() / size;
      // The record count travels in two bytes, low byte first, so it is capped at 0xFFFF.
      n = std::min<std::size_t>(n, 0xFFFF);
      std::vector<std::uint8_t> reply;
      reply.reserve(n * size + 8);
      reply.push_back(kStart);
      reply.push_back(address);
      reply.push_back(code);
      reply.push_back(clock->recordSize);
      reply.push_back(static_cast<std::uint8_t>(n & 0xFF));
      reply.push_back(static_cast<std::uint8_t>(n >> 8));
      // Only n * size bytes are sent, so a trailing partial record is never served.
      reply.insert(reply.end(), clock->records.begin(), clock->records.begin() + static_cast<std::ptrdiff_t>(n * size));
      reply.push_back(Xor(reply, 1, reply.size()));
      reply.push_back(kEnd);
      return reply;
    }
    case kErase:
      // recordSize is kept, so a later collect announces the same size with a count of 0.
      clock->records.clear();
      ++clock->eraseCount;
      return Ack(address, code);
    case kReadDateTime:
      return Frame(address, code, std::vector<std::uint8_t>(clock->dateTime.begin(), clock->dateTime.end()));
    case kWriteDateTime:
      // The length check above has already guaranteed 14 payload bytes at offsets 4..17.
      std::copy(frame.begin() + 4, frame.begin() + 18, clock->dateTime.begin());
      return Ack(address, code);
    default:
      break;
  }
  // Schedule groups: G at offset 4, five entries after it.
  const std::uint8_t group = frame[4];
  // Groups 0..9, each of five rows, cover all 50 table rows; group 3 maps to rows 15..19.
  if (group > 9) return ErrorFrame(address, code, kErrCommand);
  const std::size_t first = static_cast<std::size_t>(group) * 5;
  std::vector<std::uint8_t> payload{group};
  switch (code) {
    case kReadOperation:
      // The reply payload is G + 25 bytes = 26, the same layout a write request carries.
      for (std::size_t k = 0; k < 5; ++k) payload.insert(payload.end(), clock->operation[first + k].begin(), clock->operation[first + k].end());
      return Frame(address, code, payload);
    case kReadSiren:
      for (std::size_t k = 0; k < 5; ++k) payload.insert(payload.end(), clock->siren[first + k].begin(), clock->siren[first + k].end());
      return Frame(address, code, payload);
    case kWriteOperation:
      for (std::size_t k = 0; k < 5; ++k)
        std::copy(frame.begin() + 5 + 5 * k, frame.begin() + 10 + 5 * k, clock->operation[first + k].begin());
      return Ack(address, code);
    case kWriteSiren:
      for (std::size_t k = 0; k < 5; ++k)
        std::copy(frame.begin() + 5 + 4 * k, frame.begin() + 9 + 4 * k, clock->siren[first + k].begin());
      return Ack(address, code);
    default:
      return ErrorFrame(address, code, kErrCommand);
  }
}

bool ClockSimulator::Send(const std::vector<std::uint8_t>& reply, const SimOptions& options) {
  // Faults work on a copy, so the reply the caller built is never changed.
  std::vector<std::uint8_t> bytes = reply;
  // The checksum is always the second-to-last byte of a complete frame.
  if (options.fault == Fault::BadChecksum && bytes.size() >= 2) bytes[bytes.size() - 2] ^= 0xFF;
  if (options.fault == Fault::CutShort)
    bytes.resize(std::min(bytes.size(), static_cast<std::size_t>(std::max(options.cutAfter, 0))));
  auto write = [&](const std::uint8_t* data, std::size_t size) {
    return options.paced ? line_.WritePaced(data, size) : line_.WriteAll(data, size);
  };
  // Any new reply cancels a tail still being trickled from the previous one.
  trickling_ = false;
  if (options.fault == Fault::Trickle) {
    // For example, a 41-byte reply with trickleAfter 6 writes 6 bytes now and stores 35 for
    // SendUnasked.
    const std::size_t now = std::min(bytes.size(), static_cast<std::size_t>(std::max(options.trickleAfter, 0)));
    trickle_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(now), bytes.end());
    tricklePos_ = 0;
    trickling_ = true;
    // The first tail byte becomes due one pause after the head has been written.
    trickleDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.tricklePauseMs);
    return write(bytes.data(), now);
  }
  if (options.fault != Fault::Bursts) return write(bytes.data(), bytes.size());
  // The chunk size is at least 1 so the loop always advances; 41 bytes in chunks of 7 give 6
  // writes with 5 pauses, and no pause comes before the first.
  const std::size_t chunk = static_cast<std::size_t>(std::max(options.burstSize, 1));
  for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
    if (pos > 0 && !line_.WaitMs(options.burstPauseMs)) return false;
    if (!write(bytes.data() + pos, std::min(chunk, bytes.size() - pos))) return false;
  }
  return true;
}

// Runs when the line polls for unasked output, with options read under the mutex.
int ClockSimulator::SendUnasked() {
  const SimOptions options = Options();
  if (options.fault == Fault::Flood) {
    trickling_ = false;
    // xorshift32: cheap bytes that look like noise.
    if (floodState_ == 0) floodState_ = 0x9E3779B9u;
    std::uint8_t chunk[256];
    for (std::uint8_t& b : chunk) {
      floodState_ ^= floodState_ << 13;
      floodState_ ^= floodState_ >> 17;
      floodState_ ^= floodState_ << 5;
      b = static_cast<std::uint8_t>(floodState_);
    }
    line_.WriteSome(chunk, sizeof chunk);
    // Returning 1 asks to be polled again after about 1 ms, keeping the flood continuous.
    return 1;
  }
  // A fault change away from Trickle ends any pending tail.
  if (options.fault != Fault::Trickle || !trickling_) {
    trickling_ = false;
    return -1;
  }
  using namespace std::chrono;
  const auto now = steady_clock::now();
  if (now >= trickleDue_) {
    // Past the stored tail, zeros are sent until the next reply resets trickling.
    const std::uint8_t byte = tricklePos_ < trickle_.size() ? trickle_[tricklePos_] : 0;
    ++tricklePos_;
    line_.WriteSome(&byte, 1);
    trickleDue_ = now + milliseconds(options.tricklePauseMs);
  }
  // duration_cast truncates, so the + 1 keeps the wait from ending before trickleDue_ and from
  // ever returning 0; right after a send with a 50 ms pause this returns 51.
  return static_cast<int>(duration_cast<milliseconds>(trickleDue_ - now).count()) + 1;
}

std::vector<std::uint8_t> GenerateRecords(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(std::max(n, 0)) * 11);
  for (int i = 0; i < n; ++i) {
    // Day stops at 28 so every generated date is valid in any month.
    const unsigned direction = rng() % 2;
    const unsigned year = 20 + rng() % 10;
    const unsigned month = 1 + rng() % 12;
    const unsigned day = 1 + rng() % 28;
    const unsigned hour = rng() % 24;
    const unsigned minute = rng() % 60;
    // The low five digits number the record, so badges never repeat (n <= 100000).
    const unsigned long long badge =
        static_cast<unsigned long long>(rng() % 1'000'000'000u) * 100'000ULL + static_cast<unsigned>(i + 1) % 100'000u;
    // Byte 0 holds the direction in bit 7 and the year (20..29) below it.
    out.push_back(static_cast<std::uint8_t>((direction << 7) | year));
    // The day is split: its low nibble goes above the month, and its bit 4 goes to bit 7 of the
    // hour byte, e.g. day 27 puts 0xB in the high nibble here and sets bit 7 below.
    out.push_back(static_cast<std::uint8_t>(((day & 0x0F) << 4) | month));
    out.push_back(static_cast<std::uint8_t>(((day >> 4) << 7) | hour));
    out.push_back(static_cast<std::uint8_t>(minute));
    unsigned long long rest = badge;
    std::uint8_t bcd[7];
    // Badge as 14 BCD digits, most significant pair first; a badge ending in 1234 gives bcd[5] =
    // 0x12 and bcd[6] = 0x34.
    for (int b = 6; b >= 0; --b) {
      const unsigned lo = rest % 10;
      rest /= 10;
      const unsigned hi = rest % 10;
      rest /= 10;
      bcd[b] = static_cast<std::uint8_t>((hi << 4) | lo);
    }
    out.insert(out.end(), bcd, bcd + 7);
  }
  return out;
}

}  // namespace lumen::sim
