// The cartridge simulator seen from the line: plain POSIX reads and writes on
// its pseudo-terminal.
#include <chrono>

#include <gtest/gtest.h>

#include "cartridgesimulator.h"
#include "rawport.h"

namespace lumen::usbsim {
namespace {

using test::RawPort;

// How long a test listens to be sure nothing more comes.
constexpr int kQuietMs = 150;

using Clock = std::chrono::steady_clock;
// duration_cast truncates toward zero, so the elapsed value never overstates the wait and GE
// checks stay strict.
long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// Probe and read commands are four bytes with the chip number second; erase is two bytes.
Bytes Probe(int chip) { return {0x90, static_cast<std::uint8_t>(chip), 0, 0}; }
Bytes Read(int chip) { return {0x91, static_cast<std::uint8_t>(chip), 0, 0}; }
Bytes Erase(int chip) { return {0x81, static_cast<std::uint8_t>(chip)}; }

TEST(UsbSimulator, AnswersProbeReadAndEraseAndLogsEveryCommand) {
  CartridgeOptions options;
  options.chips = GeneratedChips(3, 5957 + 100, 42);  // a cartridge that counts 3 chips
  // probeMark changes only the first reply byte, and only for chip 1.
  options.chips[1].probeMark = 'X';
  options.eraseDelayMs = 30;
  CartridgeSimulator sim(options);
  ASSERT_TRUE(sim.Start());
  RawPort port(sim.DevicePath());
  ASSERT_TRUE(port.ok());

  EXPECT_EQ(port.Exchange(Probe(0), 2), (Bytes{'V', 0x01}));
  EXPECT_EQ(port.Exchange(Probe(1), 2), (Bytes{'X', 0x01})) << "a wrong first probe byte";
  EXPECT_EQ(port.Exchange(Probe(2), 2), (Bytes{'V', 0x01}));
  // The cartridge counts 3 chips, so index 3 gets the N/0 reply.
  EXPECT_EQ(port.Exchange(Probe(3), 2), (Bytes{'N', 0x00})) << "no fourth chip";

  // A read returns all kChipSize bytes, and they equal the simulator's image of that chip.
  const Bytes chip1 = port.Exchange(Read(1), kChipSize);
  ASSERT_EQ(chip1, sim.ChipImage(1));
  EXPECT_EQ(chip1.back(), 42) << "the clock number";
  // Index 99 * kRecordSize is the first byte of the 100th record slot; the next slot, checked
  // below, is empty.
  EXPECT_NE(chip1[99 * kRecordSize], 0) << "chip 1 holds the 100 records after a full chip 0";
  EXPECT_EQ(chip1[100 * kRecordSize], 0);

  // The stray byte turns up in the log at index 5, marked unknown.
  port.Write({0x55});  // a stray byte is logged and skipped
  const auto t0 = Clock::now();
  EXPECT_EQ(port.Exchange(Erase(1), 2), (Bytes{'E', 0x00}));
  EXPECT_GE(MsSince(t0), 30) << "the status comes after the erase delay";
  // An erased chip is all zeros except its last byte, which keeps the clock number 42.
  Bytes blank(kChipSize, 0);
  blank.back() = 42;
  EXPECT_EQ(sim.ChipImage(1), blank);
  EXPECT_EQ(port.Exchange(Read(1), kChipSize), blank);

  const auto log = sim.Commands();
  std::vector<Bytes> sent;
  for (const auto& c : log) sent.push_back(c.bytes);
  // The log keeps every command in arrival order, including the stray byte.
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
  RawPort port(sim.DevicePath());

  // kQuietMs bounds the wait, so Exchange returns whatever arrived, here 1000 of kChipSize bytes.
  EXPECT_EQ(port.Exchange(Read(0), kChipSize, kQuietMs).size(), 1000u) << "a chip that stops after N bytes";
  EXPECT_EQ(port.Exchange(Erase(0), 2, kQuietMs), Bytes{'E'});
  EXPECT_TRUE(port.Exchange(Erase(1), 2, kQuietMs).empty());
  // Chip 5 does not exist, so the read gets no reply at all.
  EXPECT_TRUE(port.Exchange(Read(5), 1, kQuietMs).empty()) << "no chip, no data";

  // SetOptions works on the running simulator; a silent one still logs the command it ignores.
  options.silent = true;
  sim.SetOptions(options);
  EXPECT_TRUE(port.Exchange(Probe(0), 2, kQuietMs).empty()) << "a silent cartridge";
  EXPECT_EQ(sim.CommandCount(0x90), 1) << "still logged";
}

TEST(UsbSimulator, SlowProbesAndPacedReads) {
  CartridgeOptions options;
  options.chips = GeneratedChips(2, 0);
  options.probeDelayMs = 40;
  // At 10 bits per byte on the line, 1152 × 10 / 57600 = 0.2 s.
  options.chips[1].stopAfter = 1152;  // 1152 bytes take 200 ms at 57600 bit/s
  CartridgeSimulator sim(options);
  ASSERT_TRUE(sim.Start());
  RawPort port(sim.DevicePath());

  auto t0 = Clock::now();
  // Chip 2 does not exist on this two-chip cartridge, yet its reply is delayed too, so four probes
  // take at least 160 ms.
  for (int chip : {0, 1, 2, 0}) port.Exchange(Probe(chip), 2);
  EXPECT_GE(MsSince(t0), 4 * 40) << "each probe reply waits";

  options.probeDelayMs = 0;
  options.paced = true;
  sim.SetOptions(options);
  t0 = Clock::now();
  EXPECT_EQ(port.Exchange(Read(1), kChipSize, kQuietMs + 50).size(), 1152u);
  // The check uses 195 ms, a few milliseconds below the 200 ms computed above.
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
  // Each simulator gets its own pseudo-terminal.
  ASSERT_NE(first.DevicePath(), second.DevicePath());
  RawPort p1(first.DevicePath()), p2(second.DevicePath());
  p1.Write(Probe(7));
  p2.Write(Probe(7));
  // Probe 7 is past a's two chips but within b's eight, so the two answers differ.
  EXPECT_EQ(p1.Read(2), (Bytes{'N', 0x00}));
  EXPECT_EQ(p2.Read(2), (Bytes{'V', 0x01}));
  // probeValue replaces the second reply byte for chip 0 of b.
  EXPECT_EQ(p2.Exchange(Probe(0), 2), (Bytes{'V', 0x22}));
  EXPECT_EQ(p1.Exchange(Read(0), kChipSize).back(), 7);
  EXPECT_EQ(p2.Exchange(Read(0), kChipSize).back(), 9);
  // Each log holds only its own port's commands: 2 for first and 3 for second.
  EXPECT_EQ(first.Commands().size(), 2u);
  EXPECT_EQ(second.Commands().size(), 3u);
}

}  // namespace
}  // namespace lumen::usbsim
