// The clock simulator seen from the line: plain POSIX reads and writes on its
// pseudo-terminal, opening and closing the port per exchange as the program does.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "clocksimulator.h"
#include "rawport.h"
#include "testenv.h"

namespace {

using lumen::sim::ClockSimulator;
using lumen::sim::Fault;
using lumen::sim::SimOptions;
using lumen::test::kArrivalMs;
using lumen::test::RawPort;
using Bytes = std::vector<std::uint8_t>;

// Options for a clock at `address` with one fault; callers adjust the rest.
SimOptions Clock(std::uint8_t address, Fault fault = Fault::None) {
  SimOptions o;
  o.address = address;
  o.fault = fault;
  return o;
}

// The time to wait when no reply is expected, scaled for the test but never under 20 ms. A scale
// of 0.01 gives 10, which is raised to 20.
int SilenceMs() { return std::max(20, static_cast<int>(1000 * lumen::test::TestTimeScale())); }

// XOR of the bytes in the half-open range [from, to).
std::uint8_t Xor(const Bytes& b, std::size_t from, std::size_t to) {
  std::uint8_t x = 0;
  for (std::size_t i = from; i < to; ++i) x ^= b[i];
  return x;
}

Bytes Request(std::uint8_t address, std::uint8_t code, const Bytes& payload = {}) {
  // A frame is F1, the address, the command, the payload length in one byte, the payload, an XOR
  // checksum and F2. The cast truncates the length, so payloads must stay under 256 bytes.
  Bytes f{0xF1, address, code, static_cast<std::uint8_t>(payload.size())};
  f.insert(f.end(), payload.begin(), payload.end());
  // The checksum covers everything from the address through the payload, leaving out F1. For
  // Request(5, 0x93) it is 0x05 ^ 0x93 ^ 0x00 = 0x96.
  f.push_back(Xor(f, 1, f.size()));
  f.push_back(0xF2);
  return f;
}

class ClockSimTest : public ::testing::Test {
 protected:
  void StartWith(SimOptions options) {
    sim_ = std::make_unique<ClockSimulator>(options);
    // An ASSERT in this helper returns only from StartWith, not from the test that called it.
    ASSERT_TRUE(sim_->Start());
  }
  Bytes Exchange(const Bytes& request, std::size_t replyLength, int timeoutMs = kArrivalMs) {
    // Each exchange opens its own port and closes it when the RawPort goes out of scope.
    RawPort port(sim_->DevicePath());
    EXPECT_TRUE(port.ok());
    return port.Exchange(request, replyLength, timeoutMs);
  }
  std::unique_ptr<ClockSimulator> sim_;
};

TEST_F(ClockSimTest, CollectReplyCarriesHeadRecordsAndChecksum) {
  StartWith(Clock(5));
  const Bytes records = lumen::sim::GenerateRecords(2, 7);
  // Each generated record is 11 bytes, so 2 records give 22.
  ASSERT_EQ(records.size(), 22u);
  sim_->SetRecords(records);

  const Bytes request{0xF1, 0x05, 0x93, 0x00, 0x96, 0xF2};
  EXPECT_EQ(Request(5, 0x93), request);
  RawPort port(sim_->DevicePath());
  port.Write(request);
  const Bytes head = port.Read(6);
  // In the reply head, byte 4 carries the record count, 2 here, and byte 5 follows before the
  // records.
  ASSERT_EQ(head, (Bytes{0xF1, 0x05, 0x93, 0x0B, 0x02, 0x00}));
  // The rest of the reply is the records followed by checksum and end byte: 2 * 11 + 2 = 24 bytes.
  const Bytes rest = port.Read(2 * 11 + 2);
  ASSERT_EQ(rest.size(), 24u);
  Bytes reply = head;
  reply.insert(reply.end(), rest.begin(), rest.end());
  EXPECT_EQ(Bytes(reply.begin() + 6, reply.begin() + 28), records);
  // The reply's checksum at index 28 is the XOR of bytes 1 to 27, the same rule as a request.
  EXPECT_EQ(reply[28], Xor(reply, 1, 28));
  EXPECT_EQ(reply[29], 0xF2);
  // Nothing may follow the frame within the silence wait.
  EXPECT_TRUE(port.Read(1, SilenceMs()).empty()) << "nothing after the frame";
  EXPECT_EQ(sim_->Requests(), std::vector<Bytes>{request});
}

TEST_F(ClockSimTest, GeneratedRecordsAreValidAndDistinct) {
  const Bytes r = lumen::sim::GenerateRecords(300, 3);
  ASSERT_EQ(r.size(), 3300u);
  // The same count and seed must give the same bytes, so tests can rely on fixed record content.
  EXPECT_EQ(r, lumen::sim::GenerateRecords(300, 3));
  std::set<Bytes> badges;
  for (std::size_t p = 0; p < r.size(); p += 11) {
    // The month is the low nibble of byte 1. The day takes byte 1's high nibble as its low four
    // bits and byte 2's top bit as a fifth bit.
    const unsigned month = r[p + 1] & 0x0F, day = (r[p + 1] >> 4) | ((r[p + 2] >> 7) << 4);
    EXPECT_LE(r[p] & 0x7F, 99);
    EXPECT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31);
    EXPECT_LE(r[p + 2] & 0x1F, 23);
    EXPECT_LE(r[p + 3], 59);
    // Bytes 4 to 10 must be BCD, each nibble a digit from 0 to 9, and these seven bytes must
    // differ between all 300 records.
    for (std::size_t b = 4; b < 11; ++b) EXPECT_TRUE((r[p + b] >> 4) <= 9 && (r[p + b] & 0x0F) <= 9);
    badges.insert(Bytes(r.begin() + p + 4, r.begin() + p + 11));
  }
  EXPECT_EQ(badges.size(), 300u);
}

TEST_F(ClockSimTest, EraseEmptiesTheClockAfterItsDelay) {
  SimOptions options = Clock(3);
  options.eraseAckDelayMs = 30;
  StartWith(options);
  sim_->SetRecords(lumen::sim::GenerateRecords(4));
  const auto t0 = std::chrono::steady_clock::now();
  // The erase acknowledgement arrives no sooner than the 30 ms delay. Its checksum 0x80 is 0x03 ^
  // 0x83.
  EXPECT_EQ(Exchange(Request(3, 0x83), 6), (Bytes{0xF1, 0x03, 0x83, 0x00, 0x80, 0xF2}));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
  EXPECT_EQ(sim_->RecordCount(), 0u);
  EXPECT_EQ(sim_->EraseCount(), 1);
  // An empty clock announces N = 0: head, then checksum and end byte only.
  EXPECT_EQ(Exchange(Request(3, 0x93), 9, SilenceMs()), (Bytes{0xF1, 0x03, 0x93, 0x0B, 0x00, 0x00, 0x9B, 0xF2}));
}

TEST_F(ClockSimTest, ClocksSharingALineAnswerTheirOwnFrames) {
  StartWith(Clock(3));
  const Bytes first = lumen::sim::GenerateRecords(1, 1), second = lumen::sim::GenerateRecords(2, 2);
  sim_->SetRecords(first);
  sim_->AddClock(9, second);
  // Each clock's reply carries its own address and records.
  const Bytes fromNine = Exchange(Request(9, 0x93), 6 + 22 + 2);
  ASSERT_EQ(fromNine.size(), 30u);
  EXPECT_EQ(fromNine[1], 9);
  EXPECT_EQ(Bytes(fromNine.begin() + 6, fromNine.begin() + 28), second);
  EXPECT_EQ(Exchange(Request(3, 0x93), 6 + 11 + 2).size(), 19u);
  // Erasing one leaves the other; an address without a clock stays silent.
  EXPECT_EQ(Exchange(Request(9, 0x83), 6).size(), 6u);
  EXPECT_EQ(sim_->RecordCount(9), 0u);
  EXPECT_EQ(sim_->EraseCount(9), 1);
  // After clock 9 is erased, RecordCount() with no address still shows clock 3's one record.
  EXPECT_EQ(sim_->RecordCount(), 1u);
  EXPECT_EQ(sim_->EraseCount(3), 0);
  EXPECT_TRUE(Exchange(Request(4, 0x90), 20, SilenceMs()).empty());
}

TEST_F(ClockSimTest, MalformedRequestsGetTheirErrorCode) {
  StartWith(Clock(1));
  Bytes badChecksum = Request(1, 0x90);
  badChecksum[4] ^= 0x01;
  Bytes badEnd = Request(1, 0x90);
  badEnd[5] = 0xF3;
  struct Case {
    const char* name;
    Bytes request;
    std::uint8_t code;
    std::uint8_t error;
  } cases[] = {
      {"bad checksum", badChecksum, 0x90, 2},
      {"bad end byte", badEnd, 0x90, 2},
      {"unknown command", Request(1, 0x99), 0x99, 1},
      {"collect with payload", Request(1, 0x93, {0}), 0x93, 3},
      {"short operation group", Request(1, 0x81, Bytes(25, 0)), 0x81, 3},
  };
  for (const Case& c : cases) {
    // An error reply carries a two-byte payload, 0x45 and the error code. Its checksum is the XOR
    // of everything from the address through the code.
    const Bytes expected{0xF1, 0x01, c.code, 0x02, 0x45, c.error,
                         static_cast<std::uint8_t>(0x01 ^ c.code ^ 0x02 ^ 0x45 ^ c.error), 0xF2};
    EXPECT_EQ(Exchange(c.request, 8), expected) << c.name;
  }
  // Leading noise before F1 is skipped; the request behind it is served.
  Bytes noisy{0x00, 0x37, 0xF2};
  const Bytes read = Request(1, 0x90);
  noisy.insert(noisy.end(), read.begin(), read.end());
  EXPECT_EQ(Exchange(noisy, 20).size(), 20u);
}

TEST_F(ClockSimTest, ScheduleAndDateWritesReadBack) {
  StartWith(Clock(9));
  // Group 3 with the frame markers inside the payload: a receiver that scanned
  // for F1/F2 would cut this frame apart.
  Bytes op{3};
  // The payload is the group number followed by 5 entries of 5 bytes. Putting F2 and F1 first
  // shows that the frame is cut by its length byte and not by scanning for markers.
  for (std::uint8_t k = 0; k < 25; ++k) op.push_back(k == 0 ? 0xF2 : k == 1 ? 0xF1 : k);
  EXPECT_EQ(Exchange(Request(9, 0x81, op), 6), Request(9, 0x81));
  // Group 3 holds entries 15 to 19, so a group covers five entries starting at 5 times its number.
  EXPECT_EQ(sim_->Operation()[15], (std::array<std::uint8_t, 5>{0xF2, 0xF1, 2, 3, 4}));
  EXPECT_EQ(sim_->Operation()[19], (std::array<std::uint8_t, 5>{20, 21, 22, 23, 24}));
  Bytes readOp{3};
  readOp.resize(26, 0);
  // The read request carries the group number and 25 zero bytes. Its reply has the same form as
  // the write request, 4 + 26 + 2 = 32 bytes.
  EXPECT_EQ(Exchange(Request(9, 0x91, readOp), 32), Request(9, 0x91, op));

  Bytes siren{7};
  for (std::uint8_t k = 0; k < 20; ++k) siren.push_back(static_cast<std::uint8_t>(100 + k));
  EXPECT_EQ(Exchange(Request(9, 0x82, siren), 6), Request(9, 0x82));
  Bytes readSiren{7};
  readSiren.resize(21, 0);
  EXPECT_EQ(Exchange(Request(9, 0x92, readSiren), 27), Request(9, 0x92, siren));
  // Siren group 7 holds entries 35 to 39, four bytes each, so a group is 20 bytes after the group
  // number.
  EXPECT_EQ(sim_->Siren()[35], (std::array<std::uint8_t, 4>{100, 101, 102, 103}));

  // Two requests in one write are told apart by their lengths.
  RawPort port(sim_->DevicePath());
  Bytes both = Request(9, 0x81, op);
  const Bytes readBack = Request(9, 0x91, readOp);
  both.insert(both.end(), readBack.begin(), readBack.end());
  Bytes expected = Request(9, 0x81);
  const Bytes group = Request(9, 0x91, op);
  expected.insert(expected.end(), group.begin(), group.end());
  // The two replies follow each other: a 6-byte acknowledgement, then the 32-byte group, 38 bytes
  // in all.
  EXPECT_EQ(port.Exchange(both, 38), expected);

  const Bytes dt{6, 12, 26, 14, 5, 0, 18, 10, 26, 0, 21, 2, 27, 0};
  EXPECT_EQ(Exchange(Request(9, 0x80, dt), 6), Request(9, 0x80));
  // The date written with 0x80 is returned by a 0x90 read as a 14-byte payload, 20 bytes in all.
  EXPECT_EQ(Exchange(Request(9, 0x90), 20), Request(9, 0x90, dt));
}

TEST_F(ClockSimTest, SilenceOtherAddressesAndFaultModes) {
  StartWith(Clock(2, Fault::Silence));
  EXPECT_TRUE(Exchange(Request(2, 0x90), 20, SilenceMs()).empty());
  // SetOptions changes the fault on the running simulator, so later exchanges follow the new
  // options.
  sim_->SetOptions(Clock(2));
  EXPECT_TRUE(Exchange(Request(4, 0x90), 20, SilenceMs()).empty()) << "another clock's request";

  const auto dateTime = sim_->DateTime();
  const Bytes good = Request(2, 0x90, Bytes(dateTime.begin(), dateTime.end()));
  SimOptions options = Clock(2, Fault::CutShort);
  options.cutAfter = 5;
  sim_->SetOptions(options);
  // cutAfter 5 sends only the first five bytes of the correct reply and then nothing more.
  EXPECT_EQ(Exchange(Request(2, 0x90), 20, SilenceMs()), Bytes(good.begin(), good.begin() + 5));
  options = Clock(2);
  options.paced = true;
  sim_->SetOptions(options);
  EXPECT_EQ(Exchange(Request(2, 0x90), 20), good) << "paced";
  sim_->SetOptions(Clock(2, Fault::BadChecksum));
  Bytes flipped = good;
  // In the 20-byte reply the checksum is at index 18, and the BadChecksum fault inverts all of its
  // bits.
  flipped[18] ^= 0xFF;
  EXPECT_EQ(Exchange(Request(2, 0x90), 20), flipped);
  options = Clock(2, Fault::Bursts);
  options.burstSize = 6;
  options.burstPauseMs = 5;
  sim_->SetOptions(options);
  // Sent in bursts of 6 bytes with pauses, the reply must still arrive complete and unchanged.
  EXPECT_EQ(Exchange(Request(2, 0x90), 20), good);
  options = Clock(2, Fault::ErrorReply);
  options.errorCode = 4;
  sim_->SetOptions(options);
  // The error reply checksum 0xC2 is 0x02 ^ 0x83 ^ 0x02 ^ 0x45 ^ 0x04.
  EXPECT_EQ(Exchange(Request(2, 0x83), 8), (Bytes{0xF1, 0x02, 0x83, 0x02, 0x45, 0x04, 0xC2, 0xF2}));
  EXPECT_EQ(sim_->EraseCount(), 0) << "a refused erase is not carried out";

  // A fault limited to group 3: group 2 is written, group 3 gets no answer.
  options = Clock(2, Fault::Silence);
  // With failOnlyGroup, Silence applies only to group 3 writes. Group 2 lands in entries 10 to 14,
  // and entry 15 keeps its zero.
  options.failOnlyGroup = 3;
  sim_->SetOptions(options);
  Bytes g2(26, 1), g3(26, 1);
  g2[0] = 2;
  g3[0] = 3;
  EXPECT_EQ(Exchange(Request(2, 0x81, g2), 6), Request(2, 0x81));
  EXPECT_TRUE(Exchange(Request(2, 0x81, g3), 6, SilenceMs()).empty());
  EXPECT_EQ(sim_->Operation()[10][0], 1);
  EXPECT_EQ(sim_->Operation()[15][0], 0);
  EXPECT_EQ(Exchange(Request(2, 0x90), 20), good) << "other requests answered normally";
}

// Lines that are no clock: an echo of every frame, a reply that trickles on
// into zeros, and a flood of random bytes.
TEST_F(ClockSimTest, EchoTrickleAndFlood) {
  StartWith(Clock(2, Fault::Echo));
  // The echo returns the request unchanged, even for address 7, and carries nothing out.
  EXPECT_EQ(Exchange(Request(7, 0x90), 6), Request(7, 0x90)) << "any address";
  EXPECT_EQ(sim_->DateTime()[0], 6) << "nothing carried out";

  SimOptions options = Clock(2, Fault::Trickle);
  options.trickleAfter = 4;
  options.tricklePauseMs = 5;
  sim_->SetOptions(options);
  const auto dateTime = sim_->DateTime();
  Bytes expected = Request(2, 0x90, Bytes(dateTime.begin(), dateTime.end()));
  // The trickle sends the 20-byte reply followed by 10 zero bytes, 30 in all.
  expected.resize(expected.size() + 10, 0);
  {
    RawPort port(sim_->DevicePath());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(port.Exchange(Request(2, 0x90), expected.size()), expected);
    // 4 bytes at once, 26 more at 5 ms each.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(26 * 5 - 5));
  }

  sim_->SetOptions(Clock(2, Fault::Flood));
  RawPort port(sim_->DevicePath());
  const Bytes bytes = port.Exchange(Request(2, 0x90), 4096);
  ASSERT_EQ(bytes.size(), 4096u);
  // The flood fills all 4096 requested bytes, and more than 200 distinct byte values show that it
  // is not a repeated pattern.
  EXPECT_GT(std::set<std::uint8_t>(bytes.begin(), bytes.end()).size(), 200u);
}

}  // namespace
