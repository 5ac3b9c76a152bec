#pragma once
// The request/reply protocol between the program and its 32-bit helper, which
// loads the 32-bit device libraries (the port-access library and the
// safe-removal library) that a 64-bit program cannot load, and serves their
// calls over its standard input and output.
//
// Every message is one frame: an operation byte, the payload length as a
// 32-bit little-endian number, then the payload. Numbers in payloads are 32-bit
// little-endian. The program sends one request and waits for its one reply,
// which carries the same operation byte, or kRefused with a reason. A length
// above kMaxPayload is refused before any payload is read.
//
// These functions are pure: bytes in, values out, every length checked.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lumen::bridge {

inline constexpr std::uint32_t kProtocolVersion = 1;
inline constexpr std::size_t kHeaderSize = 5;
inline constexpr std::uint32_t kMaxPayload = 1u << 20;
// The most EnviaByte arguments one request carries, and the most bytes one
// block read returns (its status comes first).
inline constexpr std::uint32_t kMaxSendBatch = kMaxPayload / 4;
inline constexpr std::uint32_t kMaxBlockRead = kMaxPayload - 4;

enum class Op : std::uint8_t {
  Hello = 1,               // arg: the program's protocol version
  CountChip = 2,           // args: port
  RecebeBuffer = 3,        // args: port, chip, address, count
  PegaByte = 4,            // no args
  SetQuantBytesEnvio = 5,  // args: count
  EnviaBytes = 6,          // values: one EnviaByte call each, in order
  EnviaBuffer64 = 7,       // args: port, chip, address
  ReadBlock = 8,           // args as RecebeBuffer; when it gives 0, count PegaByte calls follow
  RemoveCartridge = 9,     // no args: the safe-removal library's export
  Quit = 10,               // no args: the helper replies and ends
  Refused = 0x7F,          // reply only: the request was not carried out; payload = reason
};

// How far the safe removal got: the lookup and loading of the library come
// first, and only Called means the export ran and `status` / `removed` hold
// its answer.
enum class RemovalStep : std::uint8_t {
  Called = 0,
  LibraryNotFound = 1,  // the file is in neither the program folder nor the system folder
  NotLoadable = 2,      // the file is there, the system would not load it
  ExportMissing = 3,    // loaded, without RemoverCartuchoTarko
};

struct Request {
  Op op = Op::Hello;
  std::array<std::uint32_t, 4> args{};  // the call's 32-bit arguments, in order
  std::vector<std::uint32_t> values;    // EnviaBytes only
};

struct Reply {
  Op op = Op::Hello;
  std::int32_t result = 0;          // the library's answer; ReadBlock: RecebeBuffer's; RemoveCartridge: the status
  std::vector<std::uint8_t> bytes;  // ReadBlock: the bytes read (only when result is 0)
  // Hello
  std::uint32_t version = 0;
  bool portLibraryLoaded = false;
  std::uint32_t systemError = 0;  // Hello: why the port library did not load; RemoveCartridge: why loading failed
  std::string text;               // Hello: the port library's file; Refused: the reason
  // RemoveCartridge
  RemovalStep step = RemovalStep::Called;
  bool removed = false;  // the library's result byte was nonzero
};

// The number of 32-bit arguments an operation's request carries; -1 for an
// operation that is not a request.
int ArgumentCount(Op op);

std::vector<std::uint8_t> EncodeRequest(const Request& request);
std::vector<std::uint8_t> EncodeReply(const Reply& reply);

enum class ParseStatus { Complete, NeedMore, Invalid };

struct FrameHeader {
  Op op = Op::Hello;
  std::uint32_t length = 0;
};

// Reads a frame header from the first bytes of `data`. NeedMore while fewer
// than kHeaderSize bytes are there; Invalid (with `error`) for an unknown
// operation or a length above kMaxPayload.
ParseStatus ParseHeader(const std::uint8_t* data, std::size_t size, FrameHeader& header, std::string& error);

// Decode a payload of header.length bytes. False (with `error`) when it does
// not have the layout of its operation.
bool DecodeRequest(const FrameHeader& header, const std::uint8_t* payload, Request& request, std::string& error);
bool DecodeReply(const FrameHeader& header, const std::uint8_t* payload, Reply& reply, std::string& error);

}  // namespace lumen::bridge
