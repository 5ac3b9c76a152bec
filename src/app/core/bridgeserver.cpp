/*
 * Carries out decoded requests on a Target and runs the helper's read-and-reply loop. ServeStream
 * reads a five-byte header and then its payload into a buffer reused for every frame, and decodes
 * the request. It hands the request to Serve, which calls the Target and builds the reply. The
 * reply is encoded and written before the next header is read, so the two sides alternate
 * strictly. Every refusal is built by Refuse.
 */
#include "app/core/bridgeserver.h"

#include <vector>

namespace lumen::bridge {
namespace {

Reply Refuse(const std::string& reason) {
  Reply reply;
  reply.op = Op::Refused;
  reply.text = reason;
  return reply;
}

// Only these need the port library. Hello, RemoveCartridge and Quit are still served without it,
// so a helper whose library failed can report why.
bool IsPortCall(Op op) {
  switch (op) {
    case Op::CountChip:
    case Op::RecebeBuffer:
    case Op::PegaByte:
    case Op::SetQuantBytesEnvio:
    case Op::EnviaBytes:
    case Op::EnviaBuffer64:
    case Op::ReadBlock:
      return true;
    default:
      return false;
  }
}

// False when the write fails, which ServeStream treats as the end of the loop.
bool Send(ByteStream& stream, const Reply& reply) {
  const std::vector<std::uint8_t> bytes = EncodeReply(reply);
  return stream.Write(bytes.data(), bytes.size());
}

}  // namespace

Reply Serve(Target& target, const Request& request) {
  if (IsPortCall(request.op) && !target.PortLibraryLoaded())
    return Refuse("the port-access library is not loaded (system error " +
                  std::to_string(target.PortLibraryError()) + ")");
  const auto& a = request.args;
  Reply reply;
  reply.op = request.op;
  switch (request.op) {
    case Op::Hello:
      reply.version = kProtocolVersion;
      // Hello reports the library's state instead of being refused, so the program learns the
      // error code and the file.
      reply.portLibraryLoaded = target.PortLibraryLoaded();
      reply.systemError = target.PortLibraryError();
      reply.text = target.PortLibraryFile();
      break;
    case Op::CountChip:
      reply.result = target.CountChip(a[0]);
      break;
    case Op::RecebeBuffer:
      reply.result = target.RecebeBuffer(a[0], a[1], a[2], a[3]);
      break;
    case Op::PegaByte:
      reply.result = target.PegaByte();
      break;
    case Op::SetQuantBytesEnvio:
      target.SetQuantBytesEnvio(a[0]);
      break;
    case Op::EnviaBytes:
      // One EnviaByte per value, in order; the reply carries no result.
      for (std::uint32_t v : request.values) target.EnviaByte(v);
      break;
    case Op::EnviaBuffer64:
      reply.result = target.EnviaBuffer64(a[0], a[1], a[2]);
      break;
    case Op::ReadBlock:
      // Refused before the library is called: a partial call would leave its
      // receive buffer in a state the program did not ask for.
      if (a[3] > kMaxBlockRead) return Refuse("block read of " + std::to_string(a[3]) + " bytes is over the limit");
      // With a count of 3 and RecebeBuffer giving 0, three PegaByte calls follow and each keeps
      // only its low 8 bits. A nonzero status sends no bytes and makes no PegaByte call.
      reply.result = target.RecebeBuffer(a[0], a[1], a[2], a[3]);
      if (reply.result == 0) {
        reply.bytes.resize(a[3]);
        for (auto& b : reply.bytes) b = static_cast<std::uint8_t>(target.PegaByte() & 0xFF);
      }
      break;
    case Op::RemoveCartridge: {
      const Target::Removal removal = target.RemoveCartridge();
      reply.step = removal.step;
      reply.result = removal.status;
      reply.removed = removal.removed;
      reply.systemError = removal.systemError;
      break;
    }
    case Op::Quit:
      break;
    case Op::Refused:
      // Served only by a direct call: ServeStream never gets here, because DecodeRequest rejects
      // Refused first.
      return Refuse("not a request");
  }
  return reply;
}

int ServeStream(Target& target, ByteStream& stream) {
  std::vector<std::uint8_t> payload;
  for (;;) {
    std::uint8_t head[kHeaderSize];
    // When the stream ends at a frame boundary, the loop ends with 0.
    if (!stream.ReadExact(head, sizeof head)) return 0;
    FrameHeader header;
    std::string error;
    // With exactly kHeaderSize bytes passed, only Invalid can fail. The length is then
    // untrustworthy, so the payload cannot be skipped and the loop ends with 2.
    if (ParseHeader(head, sizeof head, header, error) != ParseStatus::Complete) {
      Send(stream, Refuse(error));
      return 2;
    }
    payload.resize(header.length);
    // When the length is zero, nothing is read and DecodeRequest reads no payload.
    if (header.length > 0 && !stream.ReadExact(payload.data(), payload.size())) return 0;
    Request request;
    // A payload of the wrong layout was read whole: refused, the stream stays in step.
    const Reply reply = DecodeRequest(header, payload.data(), request, error) ? Serve(target, request) : Refuse(error);
    if (!Send(stream, reply)) return 0;
    // DecodeRequest sets request.op before it checks the length, so a Quit frame carrying a
    // payload is refused and still ends the loop.
    if (request.op == Op::Quit) return 0;
  }
}

}  // namespace lumen::bridge
