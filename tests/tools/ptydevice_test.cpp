// The simulators' pseudo-terminal device: serving again after a stop, and a
// stop that never waits for the device's own waits, replies or pacing (a
// simulator told to stall for minutes must not hold a test up).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ptydevice.h"
#include "rawport.h"

namespace lumen::pty {
namespace {

using test::RawPort;
using Clock = std::chrono::steady_clock;

// Far longer than a stop may take; only reached on failure.
constexpr auto kStopBound = std::chrono::milliseconds(1000);

// Sends every byte back, each request in one write.
struct EchoDevice {
  EchoDevice()
      : line(9600, [this](Bytes& pending) {
          line.WriteAll(pending.data(), pending.size());
          pending.clear();
        }) {}
  PtyDevice line;
};

TEST(PtyDevice, ServesAgainAfterAStopOnAFreshTerminal) {
  EchoDevice echo;
  ASSERT_TRUE(echo.line.Start());
  EXPECT_TRUE(echo.line.Running());
  EXPECT_FALSE(echo.line.Start()) << "already serving";
  const std::string first = echo.line.DevicePath();
  {
    RawPort port(first);
    ASSERT_TRUE(port.ok());
    EXPECT_EQ(port.Exchange({1, 2, 3}, 3), (Bytes{1, 2, 3}));
  }
  {
    // The port is opened and closed for every exchange: the line survives.
    RawPort port(first);
    EXPECT_EQ(port.Exchange({4}, 1), Bytes{4});
  }
  echo.line.Stop();
  EXPECT_FALSE(echo.line.Running());
  echo.line.Stop();  // twice is harmless

  ASSERT_TRUE(echo.line.Start());
  RawPort port(echo.line.DevicePath());
  ASSERT_TRUE(port.ok());
  EXPECT_EQ(port.Exchange({5, 6}, 2), (Bytes{5, 6}));

  PtyDevice odd(1234, [](Bytes&) {});
  EXPECT_FALSE(odd.Start()) << "a rate a terminal cannot announce";
  EXPECT_FALSE(odd.Running());
}

TEST(PtyDevice, StopCutsTheDevicesWaitsShort) {
  struct Case {
    const char* name;
    bool (*answer)(PtyDevice&);
  } cases[] = {
      {"a long wait", [](PtyDevice& line) { return line.WaitMs(600'000); }},
      {"a reply nobody reads",
       [](PtyDevice& line) {
         const Bytes big(4 << 20, 0x55);
         return line.WriteAll(big.data(), big.size());
       }},
      {"a slow paced reply",
       [](PtyDevice& line) {
         const Bytes reply(1000, 0x55);  // about 8 s at 1200 bit/s
         return line.WritePaced(reply.data(), reply.size());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> answering{false};
    std::atomic<int> result{-1};
    PtyDevice* self = nullptr;
    PtyDevice line(1200, [&](Bytes& pending) {
      pending.clear();
      answering = true;
      result = c.answer(*self) ? 1 : 0;
    });
    self = &line;
    ASSERT_TRUE(line.Start());
    RawPort port(line.DevicePath());
    ASSERT_TRUE(port.ok());
    port.Write({0x90});
    const auto asked = Clock::now();
    while (!answering && Clock::now() - asked < kStopBound) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(answering);

    const auto start = Clock::now();
    line.Stop();
    EXPECT_LT(Clock::now() - start, kStopBound);
    EXPECT_EQ(result, 0) << "the device learns that it is stopping";
  }
}

}  // namespace
}  // namespace lumen::pty
