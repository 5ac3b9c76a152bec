/*
 * Builds the request frames of the clock commands and judges the replies. BuildFrame wraps a
 * payload with start byte, address, code, length, XOR checksum and end byte. CheckReply and
 * ValidaResposta judge a complete reply. ExpectedReplyTo and JudgeReplyHead judge a reply's first
 * six bytes against the request that caused it.
 */
#include "serial/core/frame.h"

#include <array>

#include "app/core/translation.h"
#include "serial/core/status.h"

namespace lumen {

// XOR ignores byte order: 0x01, 0x92, 0x15 gives 0x93 after two bytes and 0x86 after three.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : bytes) sum ^= b;
  return sum;
}

Bytes BuildFrame(std::uint8_t address, std::uint8_t code, std::span<const std::uint8_t> payload) {
  Bytes frame;
  frame.reserve(payload.size() + kFrameOverhead);
  frame.push_back(kFrameStart);
  frame.push_back(address);
  frame.push_back(code);
  // One byte holds payload sizes 0..255; the fixed payloads of this module are 26 bytes at most.
  frame.push_back(static_cast<std::uint8_t>(payload.size()));
  frame.insert(frame.end(), payload.begin(), payload.end());
  // The checksum covers every byte after the start byte, that is address, code, length and
  // payload, and it is taken before the checksum and end bytes are added.
  frame.push_back(Checksum(std::span<const std::uint8_t>(frame).subspan(1)));
  frame.push_back(kFrameEnd);
  return frame;
}

namespace {

Bytes ReadGroupRequest(std::uint8_t address, std::uint8_t code, std::size_t payloadLength, int group) {
  // The group goes to the first payload byte, so payloadLength must be at least 1. A siren read of
  // group 3 sends the payload 03 followed by 20 zeros, in a 27-byte frame.
  Bytes payload(payloadLength, 0);
  payload[0] = static_cast<std::uint8_t>(group);
  return BuildFrame(address, code, payload);
}

}  // namespace

Bytes ReadOperationRequest(std::uint8_t address, int group) {
  return ReadGroupRequest(address, kCmdReadOperation, kOperationPayload, group);
}

Bytes ReadSirenRequest(std::uint8_t address, int group) {
  return ReadGroupRequest(address, kCmdReadSiren, kSirenPayload, group);
}

ReplyCheck CheckReply(std::span<const std::uint8_t> reply) {
  ReplyCheck check;
  const std::size_t len = reply.size();
  if (len < kFrameOverhead) {
    check.headerError = true;
    return check;
  }
  if (reply[0] != kFrameStart || reply[len - 1] != kFrameEnd) check.headerError = true;
  // Frames are taken by length: markers inside the payload or as checksum are data.
  if (Checksum(reply.subspan(1, len - 3)) != reply[len - 2]) check.checksumError = true;
  // len is at least 6 here, so offset 5 always exists.
  if (reply[3] == 2 && reply[4] == kErrorMarker) check.errorCode = reply[5];
  return check;
}

const char* ErrorReplyKey(int code) {
  switch (code) {
    case 1: return LUMEN_KEY("ERRO_COMANDO");
    case 2: return LUMEN_KEY("ERRO_CHECKSUM_INVALIDO");
    case 3: return LUMEN_KEY("ERRO_TAMANHO_PACOTE");
    case 4: return LUMEN_KEY("ERRO_SEM_CARTUCHO");
    default: return "";
  }
}

std::string ValidaResposta(std::span<const std::uint8_t> reply) {
  const ReplyCheck check = CheckReply(reply);
  std::string text;
  if (check.headerError) text += Translate("ERRO_CABECALHO");
  if (check.checksumError) text += Translate("ERRO_CHECKSUM_INVALIDO");
  // A code outside 1..4 maps to an empty key and adds no text.
  if (const char* key = ErrorReplyKey(check.errorCode); *key) text += Translate(key);
  // Failed checks are joined without a separator, in the order header, checksum, error code.
  return text.empty() ? std::string(kStatusOk) : text;
}

ExpectedReply ExpectedReplyTo(std::span<const std::uint8_t> request) {
  ExpectedReply expected;
  // A request shorter than a frame yields address 0, code 0, size 0 and no group.
  if (request.size() < kFrameOverhead) return expected;
  expected.address = request[1];
  expected.code = request[2];
  switch (request[2]) {
    case kCmdCollect: expected.sizeByte = static_cast<std::uint8_t>(kRecordSizeOnWire); break;
    case kCmdReadDateTime: expected.sizeByte = static_cast<std::uint8_t>(kDateTimePayload); break;
    case kCmdReadOperation: expected.sizeByte = static_cast<std::uint8_t>(kOperationPayload); break;
    case kCmdReadSiren: expected.sizeByte = static_cast<std::uint8_t>(kSirenPayload); break;
    default: expected.sizeByte = 0; break;  // an acknowledgement
  }
  // The group index is the first payload byte at offset 4, where ReadGroupRequest puts it.
  if (request[2] == kCmdReadOperation || request[2] == kCmdReadSiren) expected.group = request[4];
  return expected;
}

ReplyHead JudgeReplyHead(std::span<const std::uint8_t> reply, const ExpectedReply& expected) {
  if (reply.size() < kAckLength) return ReplyHead::Incomplete;
  if (reply[0] != kFrameStart || reply[1] != expected.address || reply[2] != expected.code) return ReplyHead::Foreign;
  // This test comes before the size test because the error form's length 2 matches none of the
  // expected sizes (0, 11, 14, 21, 26). Otherwise an error reply would be judged WrongSize.
  if (reply[3] == 2 && reply[4] == kErrorMarker) return ReplyHead::ErrorReply;
  if (reply[3] != expected.sizeByte) return ReplyHead::WrongSize;
  // Only schedule reads set a group. For other commands, offset 4 is data and is not compared.
  if (expected.group && reply[4] != *expected.group) return ReplyHead::Foreign;
  return ReplyHead::Expected;
}

const char* ReplyHeadKey(ReplyHead verdict) {
  switch (verdict) {
    case ReplyHead::Foreign: return LUMEN_KEY("ERRO_CABECALHO");
    case ReplyHead::WrongSize: return LUMEN_KEY("ERRO_TAMANHO_PACOTE");
    default: return "";
  }
}

bool ReadCollectionHead(std::span<const std::uint8_t> reply, CollectionHead& head) {
  if (reply.size() < kAckLength) return false;
  head.recordSize = reply[3];
  // Little-endian: bytes 0x2C and 0x01 give 44 + 256 = 300 records.
  head.count = reply[4] + 256 * reply[5];
  return true;
}

}  // namespace lumen
