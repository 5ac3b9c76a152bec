#pragma once
// The framed request/reply protocol of the serial clocks: frame layout,
// checksum, the request of each command and the checks every reply goes
// through. Pure functions over bytes; the exchange engine does the talking.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumen {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kFrameStart = 0xF1;
inline constexpr std::uint8_t kFrameEnd = 0xF2;
// Start, address, code, length, checksum, end.
inline constexpr std::size_t kFrameOverhead = 6;
// The plain acknowledgement and the head of a collection reply.
inline constexpr std::size_t kAckLength = 6;
// Marker of an error reply: length 2, payload 'E' + code.
inline constexpr std::uint8_t kErrorMarker = 0x45;

enum ClockCommand : std::uint8_t {
  kCmdSetDateTime = 0x80,
  kCmdWriteOperation = 0x81,
  kCmdWriteSiren = 0x82,
  kCmdErase = 0x83,
  kCmdReadDateTime = 0x90,
  kCmdReadOperation = 0x91,
  kCmdReadSiren = 0x92,
  kCmdCollect = 0x93,
};

// Payload lengths and whole reply lengths of the fixed-size exchanges.
inline constexpr std::size_t kDateTimePayload = 14;   // offsets 4..17
inline constexpr std::size_t kOperationPayload = 26;  // group index + 5 x 5
inline constexpr std::size_t kSirenPayload = 21;      // group index + 5 x 4
inline constexpr std::size_t kDateTimeReplyLength = kDateTimePayload + kFrameOverhead;    // 20
inline constexpr std::size_t kOperationReplyLength = kOperationPayload + kFrameOverhead;  // 32
inline constexpr std::size_t kSirenReplyLength = kSirenPayload + kFrameOverhead;          // 27
// The record size of every clock reply this program accepts.
inline constexpr std::size_t kRecordSizeOnWire = 11;
inline constexpr int kScheduleGroups = 10;
inline constexpr int kEntriesPerGroup = 5;

// XOR of the given bytes, starting from 0.
std::uint8_t Checksum(std::span<const std::uint8_t> bytes);

// F1, address, code, L, payload, checksum over address..payload, F2.
Bytes BuildFrame(std::uint8_t address, std::uint8_t code, std::span<const std::uint8_t> payload = {});

// The address byte of a clock number: its low byte.
inline std::uint8_t ClockAddress(int clockNumber) { return static_cast<std::uint8_t>(clockNumber & 0xFF); }

// Requests without payload (collect, erase, read date/time).
inline Bytes CollectRequest(std::uint8_t address) { return BuildFrame(address, kCmdCollect); }
inline Bytes EraseRequest(std::uint8_t address) { return BuildFrame(address, kCmdErase); }
inline Bytes ReadDateTimeRequest(std::uint8_t address) { return BuildFrame(address, kCmdReadDateTime); }
// Schedule reads: the group index followed by zeros.
Bytes ReadOperationRequest(std::uint8_t address, int group);
Bytes ReadSirenRequest(std::uint8_t address, int group);

// What is wrong with a reply, in the order the checks run.
struct ReplyCheck {
  bool headerError = false;    // shorter than 6 bytes, or wrong first or last byte
  bool checksumError = false;  // XOR of offsets 1..len-3 differs from offset len-2
  int errorCode = 0;           // 1..4 from an error reply (offset 3 = 2, offset 4 = 'E'); 0 otherwise
  bool Ok() const { return !headerError && !checksumError && errorCode == 0; }
};
ReplyCheck CheckReply(std::span<const std::uint8_t> reply);

// The translation key of an error reply's code; empty for an unknown code.
const char* ErrorReplyKey(int code);

// The status text of a reply: "OK. " when it passes every check, otherwise the
// translated texts of the failed checks run together.
std::string ValidaResposta(std::span<const std::uint8_t> reply);

// What the reply to a request must carry in its first six bytes: the start
// byte, the request's address and command, at offset 3 the payload length
// the command returns (a collection's record size, 11; an acknowledgement's
// 0) and, for a schedule group, the group asked for at offset 4.
struct ExpectedReply {
  std::uint8_t address = 0;
  std::uint8_t code = 0;
  std::uint8_t sizeByte = 0;
  std::optional<std::uint8_t> group;
};
// The reply expected for a request frame built by this module.
ExpectedReply ExpectedReplyTo(std::span<const std::uint8_t> request);

// The verdict on a reply's head, given as soon as its six bytes are there, so
// that a reply that is not the clock's answer to this request is refused at
// once instead of waiting for the bytes it announces. A line that echoes the
// request never passes: a request's length byte differs from its reply's
// (the schedule reads excepted, where the caller has to tell an echo from a
// clock with an empty group).
enum class ReplyHead {
  Incomplete,  // fewer than six bytes: the usual checks say what is wrong
  Expected,    // the reply asked for: read the rest
  ErrorReply,  // the clock's error form (length 2, 'E'): its code, checksum and end follow
  Foreign,     // another start byte, address, command or group: "ERRO_CABECALHO"
  WrongSize,   // the length or record size is not the command's: "ERRO_TAMANHO_PACOTE"
};
ReplyHead JudgeReplyHead(std::span<const std::uint8_t> reply, const ExpectedReply& expected);
// The translation key of a refusing verdict; empty for the others.
const char* ReplyHeadKey(ReplyHead verdict);

// Collection reply head: offset 3 is the record size, 4-5 the count (little-endian).
struct CollectionHead {
  int recordSize = 0;
  int count = 0;
};
// Reads the head from the first bytes of a reply; false (head untouched) when
// fewer than 6 bytes are there.
bool ReadCollectionHead(std::span<const std::uint8_t> reply, CollectionHead& head);

}  // namespace lumen
