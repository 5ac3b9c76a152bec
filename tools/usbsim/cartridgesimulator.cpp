#include "cartridgesimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

// A command left incomplete this long is dropped, so that a half command from
// an earlier session does not swallow the start of the next one.
constexpr int kPartialCommandIdleMs = 1000;
// A reply the host stops reading is abandoned after this long without progress.
constexpr int kWriteStallMs = 2000;
// Paced replies leave in small bursts, each when its last byte would have left the line.
constexpr std::size_t kPacedBurst = 16;
constexpr long long kNanosecondsPerByte = 10LL * 1'000'000'000LL / 57600;  // 10 bits at 57600 bit/s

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

void SetCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool MakeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, B57600);
  cfsetospeed(&t, B57600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

CartridgeSimulator::CartridgeSimulator(CartridgeOptions options) : options_(std::move(options)) {}

CartridgeSimulator::~CartridgeSimulator() { Stop(); }

bool CartridgeSimulator::Start() {
  if (thread_.joinable()) return false;
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return false;
  SetCloexec(master_);
  char name[256] = {};
  bool ok = grantpt(master_) == 0 && unlockpt(master_) == 0;
#ifdef __linux__
  ok = ok && ptsname_r(master_, name, sizeof name) == 0;
#else
  if (ok) {
    const char* n = ptsname(master_);
    ok = n != nullptr;
    if (ok) std::snprintf(name, sizeof name, "%s", n);
  }
#endif
  if (ok) {
    MakeRaw(master_);
    // One slave descriptor stays open for the whole run: the program opens and
    // closes the port for every exchange, and the pty must survive in between.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ok = slave_ >= 0 && MakeRaw(slave_);
  }
  int wake[2] = {-1, -1};
  ok = ok && ::pipe(wake) == 0;
  if (!ok) {
    CloseFd(slave_);
    CloseFd(master_);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  SetCloexec(slave_);
  SetCloexec(wakeRead_);
  SetCloexec(wakeWrite_);
  SetNonblock(master_);
  SetNonblock(wakeRead_);
  SetNonblock(wakeWrite_);
  {
    std::lock_guard lock(mutex_);
    devicePath_ = name;
  }
  pending_.clear();
  stopping_ = false;
  thread_ = std::thread(&CartridgeSimulator::Serve, this);
  return true;
}

std::string CartridgeSimulator::DevicePath() const {
  std::lock_guard lock(mutex_);
  return devicePath_;
}

void CartridgeSimulator::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeWrite_, &b, 1);
    thread_.join();
  }
  CloseFd(wakeRead_);
  CloseFd(wakeWrite_);
  CloseFd(slave_);
  CloseFd(master_);
}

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

void CartridgeSimulator::Serve() {
  bool noClient = false;  // the master reported EIO/HUP: nobody holds the slave
  while (!stopping_) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int timeout = pending_.empty() ? -1 : kPartialCommandIdleMs;
    if (noClient) {
      // Poll the master again shortly instead of spinning on its hang-up.
      fds[0].fd = -1;
      timeout = 20;
    }
    const int r = ::poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (r == 0) {
      if (noClient)
        noClient = false;
      else
        pending_.clear();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      std::uint8_t buf[512];
      for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          pending_.insert(pending_.end(), buf, buf + n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) noClient = true;
        break;
      }
      HandleInput();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      noClient = true;
    }
  }
}

void CartridgeSimulator::HandleInput() {
  while (!pending_.empty() && !stopping_) {
    const std::size_t length = CommandLength(pending_[0]);
    if (pending_.size() < length) return;
    Command command;
    command.code = pending_[0];
    command.known = length > 1;
    command.bytes.assign(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    if (length > 1) command.chip = pending_[1];
    if (length == 4) command.parameter = static_cast<std::uint16_t>(pending_[2] << 8 | pending_[3]);
    command.at = std::chrono::steady_clock::now();
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(length));
    {
      std::lock_guard lock(mutex_);
      log_.push_back(command);
    }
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
  const bool present = command.chip < options.chips.size();
  const ChipOptions* chip = present ? &options.chips[command.chip] : nullptr;
  switch (command.code) {
    case kProbe:
      if (!WaitMs(options.probeDelayMs)) return false;
      return Send(present ? Bytes{chip->probeMark, chip->probeValue} : kNoChip, options.paced);
    case kRead: {
      if (!present) return true;  // no chip, no data: the host's receive runs out
      Bytes data = chip->image;
      data.resize(kChipSize, 0);
      if (chip->stopAfter) data.resize(std::min(*chip->stopAfter, data.size()));
      return Send(data, options.paced);
    }
    case kErase: {
      if (!WaitMs(options.eraseDelayMs)) return false;
      if (!present) return Send(kNoChipErase, options.paced);
      if (chip->eraseBlanks) {
        std::lock_guard lock(mutex_);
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
  if (!paced) return WriteAll(bytes.data(), bytes.size());
  // Deadlines are absolute, so the total does not drift with the scheduler.
  using namespace std::chrono;
  const auto start = steady_clock::now();
  for (std::size_t sent = 0; sent < bytes.size();) {
    const std::size_t n = std::min(kPacedBurst, bytes.size() - sent);
    std::this_thread::sleep_until(start + nanoseconds(static_cast<long long>(sent + n) * kNanosecondsPerByte));
    if (stopping_) return false;
    if (!WriteAll(bytes.data() + sent, n)) return false;
    sent += n;
  }
  return true;
}

bool CartridgeSimulator::WriteAll(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(master_, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return !stopping_;  // line gone: drop the reply
    // The host is not reading: wait until it does, for Stop, or give up the reply.
    pollfd fds[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
    const int r = ::poll(fds, 2, kWriteStallMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return !stopping_;
    if (fds[1].revents != 0) return false;
  }
  return !stopping_;
}

bool CartridgeSimulator::WaitMs(int ms) {
  using namespace std::chrono;
  const auto due = steady_clock::now() + milliseconds(std::max(ms, 0));
  for (;;) {
    const auto left = duration_cast<milliseconds>(due - steady_clock::now()).count();
    if (left <= 0) return !stopping_;
    pollfd fd{wakeRead_, POLLIN, 0};
    const int r = ::poll(&fd, 1, static_cast<int>(left) + 1);
    if (r > 0 || stopping_) return false;
  }
}

Bytes ChipWithRecords(const Bytes& records, std::uint8_t clockNumber) {
  Bytes chip(kChipSize, 0);
  const std::size_t n = std::min(records.size() / kRecordSize, kRecordsPerChip) * kRecordSize;
  std::copy(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(n), chip.begin());
  chip.back() = clockNumber;
  return chip;
}

std::vector<ChipOptions> GeneratedChips(int chips, int records, std::uint8_t clockNumber, unsigned seed) {
  const Bytes all = lumen::sim::GenerateRecords(std::max(records, 0), seed);
  std::vector<ChipOptions> result(static_cast<std::size_t>(std::max(chips, 0)));
  for (std::size_t k = 0; k < result.size(); ++k) {
    const std::size_t from = std::min(k * kRecordsPerChip * kRecordSize, all.size());
    const std::size_t to = std::min(from + kRecordsPerChip * kRecordSize, all.size());
    result[k].image = ChipWithRecords(Bytes(all.begin() + static_cast<std::ptrdiff_t>(from),
                                            all.begin() + static_cast<std::ptrdiff_t>(to)),
                                      clockNumber);
  }
  return result;
}

}  // namespace lumen::usbsim
