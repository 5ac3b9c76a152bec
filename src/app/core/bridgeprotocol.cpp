/*
 * Turns requests and replies into frames and back. EncodeRequest and EncodeReply build a payload
 * with PutU32 and wrap it with Frame. A reader calls ParseHeader on the first kHeaderSize bytes,
 * reads header.length payload bytes itself, then passes header and payload to DecodeRequest or
 * DecodeReply. ArgumentCount and FixedReplySize hold each operation's layout, so both directions
 * agree on sizes. Nothing here keeps state between calls, and a decoding failure comes back as a
 * false or Invalid result with its text in `error`.
 */
#include "app/core/bridgeprotocol.h"

namespace lumen::bridge {
namespace {

// Low byte first: 0x12345678 goes out as 78 56 34 12.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads four bytes in the order PutU32 wrote them; the caller must make sure four bytes are there.
std::uint32_t GetU32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// For example, CountChip with port 1 gives 02 04 00 00 00 01 00 00 00: the op byte, the length 4,
// then the argument.
std::vector<std::uint8_t> Frame(Op op, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out;
  out.reserve(kHeaderSize + payload.size());
  out.push_back(static_cast<std::uint8_t>(op));
  PutU32(out, static_cast<std::uint32_t>(payload.size()));
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// Every value from Hello (1) through Quit (10) is an operation, and so is Refused; a header with
// any other first byte is Invalid.
bool KnownOp(std::uint8_t op) { return (op >= 1 && op <= static_cast<std::uint8_t>(Op::Quit)) || op == 0x7F; }

// Sets the text and gives false, so a decoder reports a failure in one return statement.
bool Fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Payload sizes of the replies with a fixed layout; -1 for the others.
int FixedReplySize(Op op) {
  // Hello, ReadBlock and Refused have variable lengths and get -1. RemoveCartridge's 10 bytes are
  // the step byte, the status (4), the removed byte and the system error (4).
  switch (op) {
    case Op::CountChip:
    case Op::RecebeBuffer:
    case Op::PegaByte:
    case Op::EnviaBuffer64:
      return 4;
    case Op::SetQuantBytesEnvio:
    case Op::EnviaBytes:
    case Op::Quit:
      return 0;
    case Op::RemoveCartridge:
      return 10;
    default:
      return -1;
  }
}

}  // namespace

// Refused gives -1, which makes DecodeRequest reject it; the switch has no default, so a value
// outside the enum also ends at -1.
int ArgumentCount(Op op) {
  switch (op) {
    case Op::Hello:
    case Op::CountChip:
    case Op::SetQuantBytesEnvio:
      return 1;
    case Op::RecebeBuffer:
    case Op::ReadBlock:
      return 4;
    case Op::EnviaBuffer64:
      return 3;
    case Op::PegaByte:
    case Op::EnviaBytes:
    case Op::RemoveCartridge:
    case Op::Quit:
      return 0;
    case Op::Refused:
      break;
  }
  return -1;
}

// Only the operation's own argument count is written, whatever the other slots of args hold.
// EnviaBytes has no arguments, so its payload is 4 bytes per value.
std::vector<std::uint8_t> EncodeRequest(const Request& request) {
  std::vector<std::uint8_t> payload;
  const int n = ArgumentCount(request.op);
  for (int i = 0; i < n; ++i) PutU32(payload, request.args[static_cast<std::size_t>(i)]);
  if (request.op == Op::EnviaBytes)
    for (std::uint32_t v : request.values) PutU32(payload, v);
  return Frame(request.op, payload);
}

std::vector<std::uint8_t> EncodeReply(const Reply& reply) {
  std::vector<std::uint8_t> payload;
  switch (reply.op) {
    case Op::Hello:
      // Hello's layout is the version (4), the loaded byte, the system error (4), then the file
      // name with no length or terminator, running to the payload's end.
      PutU32(payload, reply.version);
      payload.push_back(reply.portLibraryLoaded ? 1 : 0);
      PutU32(payload, reply.systemError);
      payload.insert(payload.end(), reply.text.begin(), reply.text.end());
      break;
    case Op::ReadBlock:
      PutU32(payload, static_cast<std::uint32_t>(reply.result));
      // Bytes follow only a zero status, the same rule that DecodeReply enforces.
      if (reply.result == 0) payload.insert(payload.end(), reply.bytes.begin(), reply.bytes.end());
      break;
    case Op::RemoveCartridge:
      payload.push_back(static_cast<std::uint8_t>(reply.step));
      PutU32(payload, static_cast<std::uint32_t>(reply.result));
      payload.push_back(reply.removed ? 1 : 0);
      PutU32(payload, reply.systemError);
      break;
    case Op::Refused:
      payload.assign(reply.text.begin(), reply.text.end());
      break;
    default:
      // Four-byte replies carry the result; SetQuantBytesEnvio, EnviaBytes and Quit carry an empty
      // payload.
      if (FixedReplySize(reply.op) == 4) PutU32(payload, static_cast<std::uint32_t>(reply.result));
      break;
  }
  return Frame(reply.op, payload);
}

ParseStatus ParseHeader(const std::uint8_t* data, std::size_t size, FrameHeader& header, std::string& error) {
  // Only the first five bytes are looked at. The length is checked before a caller allocates for
  // the payload: 2^20 + 1 is Invalid.
  if (size < kHeaderSize) return ParseStatus::NeedMore;
  if (!KnownOp(data[0])) {
    error = "unknown operation " + std::to_string(data[0]);
    return ParseStatus::Invalid;
  }
  const std::uint32_t length = GetU32(data + 1);
  if (length > kMaxPayload) {
    error = "payload of " + std::to_string(length) + " bytes is over the limit";
    return ParseStatus::Invalid;
  }
  header = {static_cast<Op>(data[0]), length};
  return ParseStatus::Complete;
}

bool DecodeRequest(const FrameHeader& header, const std::uint8_t* payload, Request& request, std::string& error) {
  const int n = ArgumentCount(header.op);
  if (n < 0) return Fail(error, "not a request: operation " + std::to_string(static_cast<int>(header.op)));
  // Reset first, so no field of an earlier request survives.
  request = Request{};
  request.op = header.op;
  if (header.op == Op::EnviaBytes) {
    // Twelve bytes give three values, and ten bytes fail.
    if (header.length % 4 != 0) return Fail(error, "EnviaBytes payload is not whole 32-bit values");
    for (std::uint32_t at = 0; at < header.length; at += 4) request.values.push_back(GetU32(payload + at));
    return true;
  }
  // Every other request must match exactly: RecebeBuffer needs 16 bytes and PegaByte needs 0.
  if (header.length != static_cast<std::uint32_t>(n) * 4)
    return Fail(error, "request of operation " + std::to_string(static_cast<int>(header.op)) + " has " +
                           std::to_string(header.length) + " payload bytes");
  for (int i = 0; i < n; ++i) request.args[static_cast<std::size_t>(i)] = GetU32(payload + 4 * i);
  return true;
}

bool DecodeReply(const FrameHeader& header, const std::uint8_t* payload, Reply& reply, std::string& error) {
  reply = Reply{};
  reply.op = header.op;
  const std::uint32_t length = header.length;
  switch (header.op) {
    case Op::Hello:
      // The 9 is the version (4), the loaded byte (1) and the system error (4).
      if (length < 9) return Fail(error, "short Hello reply");
      reply.version = GetU32(payload);
      reply.portLibraryLoaded = payload[4] != 0;
      reply.systemError = GetU32(payload + 5);
      reply.text.assign(payload + 9, payload + length);
      return true;
    case Op::ReadBlock:
      if (length < 4) return Fail(error, "short ReadBlock reply");
      reply.result = static_cast<std::int32_t>(GetU32(payload));
      // A failed read carries only its status. A successful one may carry any number of bytes,
      // which are not compared with the requested count here.
      if (reply.result != 0 && length != 4) return Fail(error, "failed ReadBlock reply carries bytes");
      reply.bytes.assign(payload + 4, payload + length);
      return true;
    case Op::Refused:
      reply.text.assign(payload, payload + length);
      return true;
    default:
      break;
  }
  const int size = FixedReplySize(header.op);
  // Fixed layouts must match exactly: a CountChip reply of 5 bytes is refused.
  if (size < 0 || length != static_cast<std::uint32_t>(size))
    return Fail(error, "reply of operation " + std::to_string(static_cast<int>(header.op)) + " has " +
                           std::to_string(length) + " payload bytes");
  if (header.op == Op::RemoveCartridge) {
    // Step bytes above ExportMissing (3) are refused, so reply.step always holds a named
    // RemovalStep.
    if (payload[0] > static_cast<std::uint8_t>(RemovalStep::ExportMissing))
      return Fail(error, "unknown safe-removal step " + std::to_string(payload[0]));
    reply.step = static_cast<RemovalStep>(payload[0]);
    reply.result = static_cast<std::int32_t>(GetU32(payload + 1));
    reply.removed = payload[5] != 0;
    reply.systemError = GetU32(payload + 6);
  } else if (size == 4) {
    reply.result = static_cast<std::int32_t>(GetU32(payload));
  }
  return true;
}

}  // namespace lumen::bridge
