// The cartridge simulator seen from the line: plain POSIX reads and writes on
// its pseudo-terminal.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "cartridgesimulator.h"

namespace lumen::usbsim {
namespace {

// Generous bound for bytes that should arrive at once; only reached on failure.
constexpr int kArrivalMs = 3000;
// How long a test listens to be sure nothing more comes.
constexpr int kQuietMs = 150;

class Port {
 public:
  explicit Port(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ >= 0) {
      termios t{};
      tcgetattr(fd_, &t);
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
      tcflush(fd_, TCIOFLUSH);
    }
  }
  ~Port() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Write(const Bytes& b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }
  // Reads up to n bytes, giving up after timeoutMs without a byte.
  Bytes Read(std::size_t n, int timeoutMs = kArrivalMs) {
    Bytes out;
    while (out.size() < n) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeoutMs) <= 0) break;
      std::uint8_t buf[4096];
      const ssize_t got = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
      if (got > 0) out.insert(out.end(), buf, buf + got);
    }
    return out;
  }
  Bytes Exchange(const Bytes& command, std::size_t n, int timeoutMs = kArrivalMs) {
    Write(command);
    return Read(n, timeoutMs);
  }

 private:
  int fd_ = -1;
};

using Clock = std::chrono::steady_clock;
long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

Bytes Probe(int chip) { return {0x90, static_cast<std::uint8_t>(chip), 0, 0}; }
Bytes Read(int chip) { return {0x91, static_cast<std::uint8_t>(chip), 0, 0}; }
Bytes Erase(int chip) { return {0x81, static_cast<std::uint8_t>(chip)}; }

TEST(UsbSimulator, AnswersProbeReadAndEraseAndLogsEveryCommand) {
  CartridgeOptions options;
  options.chips = GeneratedChips(3, 5957 + 100, 42);  // a cartridge that counts 3 chips
  options.chips[1].probeMark = 'X';
  options.eraseDelayMs = 30;
  CartridgeSimulator sim(options);
  ASSERT_TRUE(sim.Start());
  Port port(sim.DevicePath());
  ASSERT_TRUE(port.ok());

  EXPECT_EQ(port.Exchange(Probe(0), 2), (Bytes{'V', 0x01}));
  EXPECT_EQ(port.Exchange(Probe(1), 2), (Bytes{'X', 0x01})) << "a wrong first probe byte";
  EXPECT_EQ(port.Exchange(Probe(2), 2), (Bytes{'V', 0x01}));
  EXPECT_EQ(port.Exchange(Probe(3), 2), (Bytes{'N', 0x00})) << "no fourth chip";

  const Bytes chip1 = port.Exchange(Read(1), kChipSize);
  ASSERT_EQ(chip1, sim.ChipImage(1));
  EXPECT_EQ(chip1.back(), 42) << "the clock number";
  EXPECT_NE(chip1[99 * kRecordSize], 0) << "chip 1 holds the 100 records after a full chip 0";
  EXPECT_EQ(chip1[100 * kRecordSize], 0);

  port.Write({0x55});  // a stray byte is logged and skipped
  const auto t0 = Clock::now();
  EXPECT_EQ(port.Exchange(Erase(1), 2), (Bytes{'E', 0x00}));
  EXPECT_GE(MsSince(t0), 30) << "the status comes after the erase delay";
  Bytes blank(kChipSize, 0);
  blank.back() = 42;
  EXPECT_EQ(sim.ChipImage(1), blank);
  EXPECT_EQ(port.Exchange(Read(1), kChipSize), blank);

  const auto log = sim.Commands();
  std::vector<Bytes> sent;
  for (const auto& c : log) sent.push_back(c.bytes);
  EXPECT_EQ(sent, (std::vector<Bytes>{Probe(0), Probe(1), Probe(2), Probe(3), Read(1), {0x55}, Erase(1), Read(1)}));
  EXPECT_EQ(sim.CommandCount(0x81), 1);
  EXPECT_EQ(log[4].chip, 1);
  EXPECT_FALSE(log[5].known);
}

TEST(UsbSimulator, Faults) {
  CartridgeOptions options;
  options.chips = GeneratedChips(2, 5957);
  options.chips[0].stopAfter = 1000;
  options.chips[0].eraseReply = {'E'};  // a single status byte
  options.chips[1].eraseReply = {};     // no status at all
  CartridgeSimulator sim(options);
  ASSERT_TRUE(sim.Start());
  Port port(sim.DevicePath());

  EXPECT_EQ(port.Exchange(Read(0), kChipSize, kQuietMs).size(), 1000u) << "a chip that stops after N bytes";
  EXPECT_EQ(port.Exchange(Erase(0), 2, kQuietMs), Bytes{'E'});
  EXPECT_TRUE(port.Exchange(Erase(1), 2, kQuietMs).empty());
  EXPECT_TRUE(port.Exchange(Read(5), 1, kQuietMs).empty()) << "no chip, no data";

  options.silent = true;
  sim.SetOptions(options);
  EXPECT_TRUE(port.Exchange(Probe(0), 2, kQuietMs).empty()) << "a silent cartridge";
  EXPECT_EQ(sim.CommandCount(0x90), 1) << "still logged";
}

TEST(UsbSimulator, SlowProbesAndPacedReads) {
  CartridgeOptions options;
  options.chips = GeneratedChips(2, 0);
  options.probeDelayMs = 40;
  options.chips[1].stopAfter = 1152;  // 1152 bytes take 200 ms at 57600 bit/s
  CartridgeSimulator sim(options);
  ASSERT_TRUE(sim.Start());
  Port port(sim.DevicePath());

  auto t0 = Clock::now();
  for (int chip : {0, 1, 2, 0}) port.Exchange(Probe(chip), 2);
  EXPECT_GE(MsSince(t0), 4 * 40) << "each probe reply waits";

  options.probeDelayMs = 0;
  options.paced = true;
  sim.SetOptions(options);
  t0 = Clock::now();
  EXPECT_EQ(port.Exchange(Read(1), kChipSize, kQuietMs + 50).size(), 1152u);
  EXPECT_GE(MsSince(t0), 195) << "paced at the line rate";
}

TEST(UsbSimulator, SeveralRunAtOnce) {
  CartridgeOptions a;
  a.chips = GeneratedChips(2, 10, 7);
  CartridgeOptions b;
  b.chips = GeneratedChips(8, 10, 9);
  b.chips[0].probeValue = 0x22;
  CartridgeSimulator first(a), second(b);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(second.Start());
  ASSERT_NE(first.DevicePath(), second.DevicePath());
  Port p1(first.DevicePath()), p2(second.DevicePath());
  p1.Write(Probe(7));
  p2.Write(Probe(7));
  EXPECT_EQ(p1.Read(2), (Bytes{'N', 0x00}));
  EXPECT_EQ(p2.Read(2), (Bytes{'V', 0x01}));
  EXPECT_EQ(p2.Exchange(Probe(0), 2), (Bytes{'V', 0x22}));
  EXPECT_EQ(p1.Exchange(Read(0), kChipSize).back(), 7);
  EXPECT_EQ(p2.Exchange(Read(0), kChipSize).back(), 9);
  EXPECT_EQ(first.Commands().size(), 2u);
  EXPECT_EQ(second.Commands().size(), 3u);
}

}  // namespace
}  // namespace lumen::usbsim
