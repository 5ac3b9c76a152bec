// The bridge protocol's frames, the helper's dispatch and the program's
// client, without a helper process.
#include <gtest/gtest.h>

#include <cstring>

#include "app/core/bridgeclient.h"
#include "app/core/bridgeprotocol.h"
#include "app/core/bridgeserver.h"
#include "loopbackbridge.h"
#include "testenv.h"

namespace lumen::bridge {
namespace {

// Arguments not given are zero, and values stays empty unless an EnviaBytes payload is wanted.
Request Req(Op op, std::array<std::uint32_t, 4> args = {}, std::vector<std::uint32_t> values = {}) {
  Request r;
  r.op = op;
  r.args = args;
  r.values = std::move(values);
  return r;
}

// Splits a frame into its header and payload and decodes both.
template <typename T, typename Decode>
bool Decoded(const std::vector<std::uint8_t>& frame, T& out, Decode decode, std::string& error) {
  FrameHeader header;
  if (ParseHeader(frame.data(), frame.size(), header, error) != ParseStatus::Complete) return false;
  // A frame longer or shorter than the header's length fails here, so a decoder that reads only a
  // correct prefix of an oversized frame still fails the round trip.
  if (frame.size() != kHeaderSize + header.length) {
    error = "frame length";
    return false;
  }
  return decode(header, frame.data() + kHeaderSize, out, error);
}

// Arguments at zero, at 0x7FFF and at the full 32 bits must arrive unchanged; EnviaBytes is sent
// both with values and with none.
TEST(BridgeProtocol, EveryRequestRoundTrips) {
  const std::uint32_t big = 0xFFFFFFFFu;
  const Request requests[] = {
      Req(Op::Hello, {kProtocolVersion}),
      Req(Op::CountChip, {888}),
      Req(Op::RecebeBuffer, {632, 7, 0x7FFF, big}),
      Req(Op::PegaByte),
      Req(Op::SetQuantBytesEnvio, {32768}),
      Req(Op::EnviaBytes, {}, {0, 0xFF, 0x12345678, big}),
      Req(Op::EnviaBytes),
      Req(Op::EnviaBuffer64, {888, 1, 0}),
      Req(Op::ReadBlock, {888, 255, 0, 32769}),
      Req(Op::RemoveCartridge),
      Req(Op::Quit),
  };
  for (const Request& sent : requests) {
    Request got;
    std::string error;
    ASSERT_TRUE(Decoded(EncodeRequest(sent), got, DecodeRequest, error)) << static_cast<int>(sent.op) << error;
    EXPECT_EQ(got.op, sent.op);
    // Only the arguments of the operation travel.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.args[i], i < ArgumentCount(sent.op) ? sent.args[i] : 0u);
    EXPECT_EQ(got.values, sent.values);
  }
}

TEST(BridgeProtocol, EveryReplyRoundTrips) {
  auto reply = [](Op op, std::int32_t result) {
    Reply r;
    r.op = op;
    r.result = result;
    return r;
  };
  // Negative results and the largest positive 32-bit result check that the sign survives encoding.
  std::vector<Reply> replies = {reply(Op::CountChip, -1), reply(Op::RecebeBuffer, 0x7FFFFFFF),
                                reply(Op::PegaByte, 0x1AB), reply(Op::EnviaBuffer64, -5),
                                reply(Op::SetQuantBytesEnvio, 0), reply(Op::EnviaBytes, 0), reply(Op::Quit, 0),
                                reply(Op::ReadBlock, 3)};
  Reply block = reply(Op::ReadBlock, 0);
  block.bytes = {0, 1, 0xFE, 0xFF};
  replies.push_back(block);
  Reply hello = reply(Op::Hello, 0);
  hello.version = kProtocolVersion;
  hello.portLibraryLoaded = true;
  hello.systemError = 193;
  hello.text = "C:\\Programa\\_IoComp.dll";
  replies.push_back(hello);
  // Each removal step round-trips with the same result and system error; removed is true only for
  // Called.
  for (RemovalStep step : {RemovalStep::Called, RemovalStep::LibraryNotFound, RemovalStep::NotLoadable,
                           RemovalStep::ExportMissing}) {
    Reply removal = reply(Op::RemoveCartridge, static_cast<std::int32_t>(0x80070005u));
    removal.step = step;
    removal.removed = step == RemovalStep::Called;
    removal.systemError = 126;
    replies.push_back(removal);
  }
  Reply refused = reply(Op::Refused, 0);
  refused.text = "no library";
  replies.push_back(refused);

  for (const Reply& sent : replies) {
    Reply got;
    std::string error;
    ASSERT_TRUE(Decoded(EncodeReply(sent), got, DecodeReply, error)) << static_cast<int>(sent.op) << error;
    EXPECT_EQ(got.op, sent.op);
    // Hello, Refused, SetQuantBytesEnvio, EnviaBytes and Quit carry no result, so it decodes as
    // zero for them; every other reply, a failed ReadBlock with 3 included, keeps its result.
    const bool carriesResult = sent.op != Op::Hello && sent.op != Op::Refused && sent.op != Op::SetQuantBytesEnvio &&
                               sent.op != Op::EnviaBytes && sent.op != Op::Quit;
    EXPECT_EQ(got.result, carriesResult ? sent.result : 0) << static_cast<int>(sent.op);
    EXPECT_EQ(got.bytes, sent.bytes);
    EXPECT_EQ(got.version, sent.version);
    EXPECT_EQ(got.portLibraryLoaded, sent.portLibraryLoaded);
    EXPECT_EQ(got.systemError, sent.systemError);
    EXPECT_EQ(got.text, sent.text);
    EXPECT_EQ(got.step, sent.step);
    EXPECT_EQ(got.removed, sent.removed);
  }
}

TEST(BridgeProtocol, MalformedFramesAreRejectedBeforeTheirPayload) {
  FrameHeader header;
  std::string error;
  const std::uint8_t shortHeader[] = {2, 4, 0, 0};
  // Four bytes are fewer than a header, so the answer is NeedMore, not Invalid.
  EXPECT_EQ(ParseHeader(shortHeader, sizeof shortHeader, header, error), ParseStatus::NeedMore);
  struct HeaderCase {
    std::vector<std::uint8_t> bytes;
    ParseStatus status;
  } headers[] = {
      {{0, 0, 0, 0, 0}, ParseStatus::Invalid},            // no operation 0
      {{11, 0, 0, 0, 0}, ParseStatus::Invalid},           // past the last operation
      {{0x80, 0, 0, 0, 0}, ParseStatus::Invalid},
      {{2, 0x01, 0x00, 0x10, 0x00}, ParseStatus::Invalid},  // 1 MiB + 1
      {{2, 0x00, 0x00, 0x10, 0x00}, ParseStatus::Complete},  // exactly the limit
      {{0x7F, 0, 0, 0, 0}, ParseStatus::Complete},
  };
  // An unknown operation or an oversized length is refused from the header alone, before any
  // payload is read.
  for (const auto& c : headers) EXPECT_EQ(ParseHeader(c.bytes.data(), c.bytes.size(), header, error), c.status);

  // Payloads whose size does not fit their operation.
  struct PayloadCase {
    Op op;
    std::vector<std::uint8_t> payload;
    bool request;
  } payloads[] = {
      {Op::CountChip, {1, 2, 3}, true},
      {Op::RecebeBuffer, std::vector<std::uint8_t>(12), true},
      {Op::PegaByte, {0}, true},
      {Op::EnviaBytes, {1, 2, 3, 4, 5}, true},
      {Op::Refused, {}, true},  // never a request
      {Op::CountChip, {1, 2, 3, 4, 5}, false},
      {Op::Quit, {1}, false},
      {Op::Hello, std::vector<std::uint8_t>(8), false},
      {Op::ReadBlock, {1, 0, 0, 0, 9}, false},  // a failed read carries no bytes
      {Op::ReadBlock, {0, 0}, false},
      {Op::RemoveCartridge, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false},  // no step 4
      {Op::RemoveCartridge, std::vector<std::uint8_t>(9), false},
  };
  // Each payload has a size that its operation's decoder rejects; the decoder must fail and also
  // set error, so the caller can report why.
  for (const auto& c : payloads) {
    const FrameHeader h{c.op, static_cast<std::uint32_t>(c.payload.size())};
    error.clear();
    if (c.request) {
      Request r;
      EXPECT_FALSE(DecodeRequest(h, c.payload.data(), r, error)) << static_cast<int>(c.op);
    } else {
      Reply r;
      EXPECT_FALSE(DecodeReply(h, c.payload.data(), r, error)) << static_cast<int>(c.op);
    }
    EXPECT_FALSE(error.empty()) << static_cast<int>(c.op);
  }
}

// A library double: a receive buffer of increasing bytes, a send buffer, and a
// safe-removal answer set by the test.
class ScriptedTarget : public Target {
 public:
  // Drives all three library queries; when it is false every port operation must be refused.
  bool loaded = true;
  Removal removal;
  std::vector<std::uint32_t> sent;
  std::uint32_t announced = 0;
  std::vector<std::string> calls;

  bool PortLibraryLoaded() const override { return loaded; }
  // The error reported without the library; the refusal test below looks for it in the refusal
  // text.
  std::uint32_t PortLibraryError() const override { return loaded ? 0 : 126; }
  std::string PortLibraryFile() const override { return loaded ? "_IoComp.dll" : ""; }
  std::int32_t CountChip(std::uint32_t port) override {
    calls.push_back("CountChip " + std::to_string(port));
    // Only port 888 has chips, two of them; any other port reports none.
    return port == 888 ? 2 : 0;
  }
  std::int32_t RecebeBuffer(std::uint32_t, std::uint32_t chip, std::uint32_t address, std::uint32_t) override {
    calls.push_back("RecebeBuffer");
    // Records the start address for PegaByte; chips 0 and 1 succeed with 0 and any other chip
    // fails with 1.
    next_ = address;
    return chip < 2 ? 0 : 1;
  }
  // Bit 8 is set so tests can see the whole 32-bit result travel; for example after address 0xFE
  // the answers are 0x1FE, 0x1FF, 0x100, 0x101.
  std::int32_t PegaByte() override { return 0x100 | static_cast<std::int32_t>(next_++ & 0xFF); }
  void SetQuantBytesEnvio(std::uint32_t count) override { announced = count; }
  void EnviaByte(std::uint32_t value) override { sent.push_back(value); }
  std::int32_t EnviaBuffer64(std::uint32_t, std::uint32_t chip, std::uint32_t) override {
    // Logs how many bytes were queued, showing that EnviaBytes reached the target before the send.
    calls.push_back("EnviaBuffer64 " + std::to_string(sent.size()));
    return chip < 2 ? 0 : 1;
  }
  Removal RemoveCartridge() override {
    calls.push_back("RemoveCartridge");
    return removal;
  }

 private:
  std::uint32_t next_ = 0;
};

TEST(BridgeServer, CarriesOutEachCallAndRefusesPortCallsWithoutTheLibrary) {
  ScriptedTarget target;
  Reply r = Serve(target, Req(Op::Hello, {kProtocolVersion}));
  EXPECT_EQ(r.version, kProtocolVersion);
  EXPECT_TRUE(r.portLibraryLoaded);
  EXPECT_EQ(r.text, "_IoComp.dll");
  EXPECT_EQ(Serve(target, Req(Op::CountChip, {888})).result, 2);
  EXPECT_EQ(Serve(target, Req(Op::RecebeBuffer, {888, 0, 5, 3})).result, 0);
  // RecebeBuffer at address 5 makes the next PegaByte answer 0x105.
  EXPECT_EQ(Serve(target, Req(Op::PegaByte)).result, 0x105);  // the whole 32-bit answer travels
  r = Serve(target, Req(Op::ReadBlock, {888, 1, 0xFE, 4}));
  EXPECT_EQ(r.result, 0);
  // ReadBlock keeps only the low byte of each PegaByte answer, so the wrap from 0xFF to 0x00
  // shows.
  EXPECT_EQ(r.bytes, (std::vector<std::uint8_t>{0xFE, 0xFF, 0x00, 0x01}));  // low bytes of PegaByte
  // Chip 5 fails with 1, and the server then calls PegaByte no more.
  r = Serve(target, Req(Op::ReadBlock, {888, 5, 0, 4}));
  EXPECT_EQ(r.result, 1);
  EXPECT_TRUE(r.bytes.empty());  // no PegaByte after a failed read
  // A block larger than kMaxBlockRead is refused without touching the target; the log below holds
  // just the three RecebeBuffer calls made at the requests before it.
  EXPECT_EQ(Serve(target, Req(Op::ReadBlock, {888, 0, 0, kMaxBlockRead + 1})).op, Op::Refused);
  Serve(target, Req(Op::SetQuantBytesEnvio, {3}));
  Serve(target, Req(Op::EnviaBytes, {}, {7, 8, 0x109}));
  EXPECT_EQ(Serve(target, Req(Op::EnviaBuffer64, {888, 0, 0})).result, 0);
  EXPECT_EQ(target.announced, 3u);
  EXPECT_EQ(target.sent, (std::vector<std::uint32_t>{7, 8, 0x109}));
  target.removal = {RemovalStep::Called, -5, true, 0};
  r = Serve(target, Req(Op::RemoveCartridge));
  EXPECT_EQ(r.step, RemovalStep::Called);
  EXPECT_EQ(r.result, -5);
  EXPECT_TRUE(r.removed);
  // PegaByte, SetQuantBytesEnvio and EnviaByte do not log, so the log holds only the calls that
  // name a port or remove.
  EXPECT_EQ(target.calls, (std::vector<std::string>{"CountChip 888", "RecebeBuffer", "RecebeBuffer", "RecebeBuffer",
                                                     "EnviaBuffer64 3", "RemoveCartridge"}));

  // Without the library each port operation is refused, its text names error 126, and the target
  // is never called.
  ScriptedTarget empty;
  empty.loaded = false;
  for (Op op : {Op::CountChip, Op::RecebeBuffer, Op::PegaByte, Op::SetQuantBytesEnvio, Op::EnviaBytes,
                Op::EnviaBuffer64, Op::ReadBlock}) {
    r = Serve(empty, Req(op));
    EXPECT_EQ(r.op, Op::Refused);
    EXPECT_NE(r.text.find("126"), std::string::npos) << r.text;
  }
  EXPECT_TRUE(empty.calls.empty());
  // Safe removal needs no port library.
  EXPECT_EQ(Serve(empty, Req(Op::RemoveCartridge)).op, Op::RemoveCartridge);
  EXPECT_FALSE(Serve(empty, Req(Op::Hello)).portLibraryLoaded);
}

// Bytes in, bytes out, as the helper's pipe.
class MemoryStream : public ByteStream {
 public:
  explicit MemoryStream(std::vector<std::uint8_t> input) : in_(std::move(input)) {}
  bool ReadExact(std::uint8_t* into, std::size_t count) override {
    // at_ grows only by counts already checked here, so it never passes in_.size(); a short read
    // reports false, as a closed pipe would.
    if (in_.size() - at_ < count) return false;
    std::memcpy(into, in_.data() + at_, count);
    at_ += count;
    return true;
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    out.insert(out.end(), data, data + count);
    return true;
  }
  // Splits the written bytes back into frames, failing the test on any frame that does not parse.
  std::vector<Reply> Replies() const {
    std::vector<Reply> replies;
    std::size_t at = 0;
    while (at < out.size()) {
      FrameHeader h;
      std::string error;
      EXPECT_EQ(ParseHeader(out.data() + at, out.size() - at, h, error), ParseStatus::Complete);
      Reply r;
      EXPECT_TRUE(DecodeReply(h, out.data() + at + kHeaderSize, r, error)) << error;
      replies.push_back(r);
      at += kHeaderSize + h.length;
    }
    return replies;
  }
  std::vector<std::uint8_t> out;

 private:
  std::vector<std::uint8_t> in_;
  std::size_t at_ = 0;
};

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(BridgeServer, StreamRunsUntilQuitTheEndOrAHeaderOutOfStep) {
  ScriptedTarget target;
  {
    // A request of the wrong size is refused and the stream goes on; Quit
    // ends it and what follows is not read.
    const std::vector<std::uint8_t> wrongSize = {2, 2, 0, 0, 0, 0x78, 0x03};
    MemoryStream stream(Join({EncodeRequest(Req(Op::CountChip, {888})), wrongSize,
                              EncodeRequest(Req(Op::CountChip, {632})), EncodeRequest(Req(Op::Quit)),
                              EncodeRequest(Req(Op::CountChip, {888}))}));
    // ServeStream returns 0 after Quit, and the CountChip after it is never read, which leaves
    // four replies, not five.
    EXPECT_EQ(ServeStream(target, stream), 0);
    const auto replies = stream.Replies();
    ASSERT_EQ(replies.size(), 4u);
    // Two chips on port 888 and none on 632; the request of the wrong size between them got a
    // Refused reply, and serving went on.
    EXPECT_EQ(replies[0].result, 2);
    EXPECT_EQ(replies[1].op, Op::Refused);
    EXPECT_EQ(replies[2].result, 0);
    EXPECT_EQ(replies[3].op, Op::Quit);
  }
  {
    MemoryStream stream(Join({EncodeRequest(Req(Op::PegaByte)), {0x55, 1, 2, 3, 4}, EncodeRequest(Req(Op::PegaByte))}));
    // A header the parser rejects puts the stream out of step: the server answers Refused and
    // stops with 2, so the second PegaByte gets no reply.
    EXPECT_EQ(ServeStream(target, stream), 2);
    const auto replies = stream.Replies();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1].op, Op::Refused);
  }
  {
    // The program closing the pipe, even inside a frame, ends the helper quietly.
    auto cut = EncodeRequest(Req(Op::RecebeBuffer, {888, 0, 0, 1}));
    // Cutting the last two bytes leaves an incomplete frame, which the server must neither answer
    // nor report as an error.
    cut.resize(cut.size() - 2);
    MemoryStream stream(cut);
    EXPECT_EQ(ServeStream(target, stream), 0);
    EXPECT_TRUE(stream.out.empty());
  }
}

class BridgeClientTest : public ::testing::Test {
 protected:
  test::TestEnvironment env{"eng.rez"};
  ScriptedTarget target;
  test::LoopbackChannel channel{target};
};

// The helper starts only at the first call and greets with Hello and kProtocolVersion; the same
// start then serves every later call, so starts stays at 1.
TEST_F(BridgeClientTest, StartsOnFirstCallGreetsAndCarriesEveryCall) {
  Client client(channel);
  EXPECT_FALSE(client.Running());
  EXPECT_EQ(client.CountChip(888), 2);
  EXPECT_TRUE(client.Running());
  EXPECT_TRUE(client.Info().portLibraryLoaded);
  EXPECT_EQ(channel.starts, 1);
  EXPECT_EQ(channel.requests.front().op, Op::Hello);
  EXPECT_EQ(channel.requests.front().args[0], kProtocolVersion);
  EXPECT_EQ(client.RecebeBuffer(888, 0, 10, 2), 0);
  // RecebeBuffer at address 10 makes PegaByte answer 0x10A.
  EXPECT_EQ(client.PegaByte(), 0x10A);
  std::vector<std::uint8_t> bytes;
  EXPECT_EQ(client.ReadBlock(888, 0, 1, 3, bytes), 0);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
  client.SetQuantBytesEnvio(2);
  client.EnviaBytes({4, 5});
  // Chip 2 fails in the target, so the send returns 1.
  EXPECT_EQ(client.EnviaBuffer64(888, 2, 0), 1);
  target.removal = {RemovalStep::NotLoadable, 0, false, 193};
  const RemovalResult removal = client.RemoveCartridge();
  EXPECT_EQ(removal.step, RemovalStep::NotLoadable);
  EXPECT_EQ(removal.systemError, 193u);
  EXPECT_EQ(channel.starts, 1);
  client.Disconnect();
  EXPECT_EQ(channel.requests.back().op, Op::Quit);
  EXPECT_FALSE(client.Running());
}

// Each way a helper can fail is an error naming what happened; none is an
// answer the caller could take for a result.
TEST_F(BridgeClientTest, EveryFailureOfTheHelperIsAnErrorAndTheNextCallStartsAfresh) {
  // Passes only when a BridgeError whose message contains the fragment is thrown; a returned value
  // fails the test.
  auto expectError = [](const auto& call, const std::string& fragment) {
    try {
      call();
      ADD_FAILURE() << "no error; expected " << fragment;
    } catch (const BridgeError& e) {
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
  };
  Client client(channel);
  channel.refuseStart = true;
  // A refused start is tried again at each call and fails the same way, and the client is left not
  // running.
  expectError([&] { client.CountChip(888); }, "could not start");
  expectError([&] { client.CountChip(888); }, "no such program");
  EXPECT_FALSE(client.Running());

  channel.refuseStart = false;
  channel.endAfterRequests = 2;  // the greeting and one call are answered
  EXPECT_EQ(client.CountChip(888), 2);
  const int stops = channel.stops;
  // The third request gets no answer: the client reports it, stops what remains of the helper and
  // no longer runs.
  expectError([&] { client.CountChip(888); }, "stopped answering");
  EXPECT_FALSE(client.Running());
  EXPECT_EQ(channel.stops, stops + 1);  // what is left of the helper is ended

  channel.endAfterRequests = -1;
  channel.requests.clear();
  // The next call starts and greets a new helper.
  EXPECT_EQ(client.CountChip(888), 2);  // a new helper
  EXPECT_EQ(channel.requests.front().op, Op::Hello);

  channel.garbage = EncodeReply([] {
    Reply r;
    r.op = Op::PegaByte;
    r.result = 9;
    return r;
  }());
  // A PegaByte reply to a CountChip request is rejected as invalid, and the helper is dropped.
  expectError([&] { client.CountChip(888); }, "invalid reply");
  EXPECT_FALSE(client.Running());

  channel.garbage = {0x7F, 0xFF, 0xFF, 0xFF, 0xFF};
  // Bytes the header parser rejects are reported the same way.
  expectError([&] { client.CountChip(888); }, "invalid reply");

  // A helper of another version is not used.
  Reply other;
  other.op = Op::Hello;
  other.version = kProtocolVersion + 1;
  channel.garbage = EncodeReply(other);
  expectError([&] { client.CountChip(888); }, "version");
  EXPECT_FALSE(client.Running());

  // A refusal leaves the helper running and in step.
  target.loaded = false;
  // Without the port library CountChip is refused; the client throws but keeps the helper, and
  // Info shows what the new helper's Hello reported.
  expectError([&] { client.CountChip(888); }, "refused");
  EXPECT_TRUE(client.Running());
  EXPECT_FALSE(client.Info().portLibraryLoaded);
  target.removal = {RemovalStep::LibraryNotFound, 0, false, 0};
  // Safe removal still goes through to the target without the port library.
  EXPECT_EQ(client.RemoveCartridge().step, RemovalStep::LibraryNotFound);
}

}  // namespace
}  // namespace lumen::bridge
