/*
 * Carries the port-library calls over a Channel to the helper program, one request and one reply
 * at a time. Connect starts the channel and checks the helper's Hello version. Every call goes
 * through Call, which connects on demand, and Exchange, which writes the encoded request, reads a
 * fixed-size header and then its payload, and checks the reply. running_ is the shared state: Fail
 * stops the channel and clears it so the next call starts the helper again, while a Refused reply
 * leaves it running. Disconnect, also run by the destructor, sends Quit before stopping.
 */
#include "app/core/bridgeclient.h"

#include "app/core/translation.h"

namespace lumen::bridge {
namespace {

// Arguments not given are zero, so every request carries four.
Request Make(Op op, std::uint32_t a0 = 0, std::uint32_t a1 = 0, std::uint32_t a2 = 0, std::uint32_t a3 = 0) {
  Request r;
  r.op = op;
  r.args = {a0, a1, a2, a3};
  return r;
}

}  // namespace

Client::Client(Channel& channel, Timing timing) : channel_(channel), timing_(timing) {}

Client::~Client() { Disconnect(); }

void Client::Fail(const char* key, const std::string& detail) {
  // Whatever the helper was doing, it is out of step now: the next call starts afresh.
  channel_.Stop();
  running_ = false;
  throw BridgeError(Translate(key) + ": " + detail);
}

const HelperInfo& Client::Connect() {
  // Already running: the cached Hello answer is returned without a second exchange.
  if (running_) return info_;
  std::string error;
  if (!channel_.Start(error)) {
    channel_.Stop();
    throw BridgeError(Translate(LUMEN_KEY("NAO FOI POSSIVEL INICIAR O PROGRAMA AUXILIAR")) + ": " + error);
  }
  // Set before the Hello so that a failed exchange goes through Fail, which stops the channel and
  // clears the flag again.
  running_ = true;
  const Reply hello = Exchange(Make(Op::Hello, kProtocolVersion), timing_.helloMs);
  if (hello.version != kProtocolVersion)
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR DEU UMA RESPOSTA INVALIDA"),
         "protocol version " + std::to_string(hello.version) + ", expected " + std::to_string(kProtocolVersion));
  // Kept so that later calls to Connect return it while the helper runs.
  info_ = {hello.portLibraryLoaded, hello.systemError, hello.text};
  return info_;
}

void Client::Disconnect() {
  if (running_) {
    // A polite end, so the helper releases its libraries; a helper that does
    // not answer quickly is stopped all the same.
    std::string error;
    // Only the reply's header is waited for, up to 2000 ms, and its content and any error are
    // ignored; the channel is stopped in every case.
    if (channel_.Write(EncodeRequest(Make(Op::Quit)), error)) {
      std::uint8_t head[kHeaderSize];
      channel_.Read(head, sizeof head, 2000, error);
    }
  }
  channel_.Stop();
  running_ = false;
}

Reply Client::Call(const Request& request) {
  Connect();
  return Exchange(request, timing_.replyMs);
}

Reply Client::Exchange(const Request& request, int timeoutMs) {
  std::string error;
  // A failed write or read leaves a frame partly sent or partly read, so Fail stops the channel
  // rather than reusing it.
  if (!channel_.Write(EncodeRequest(request), error)) Fail(LUMEN_KEY("O PROGRAMA AUXILIAR PAROU DE RESPONDER"), error);
  std::uint8_t head[kHeaderSize];
  if (!channel_.Read(head, sizeof head, timeoutMs, error))
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR PAROU DE RESPONDER"), error);
  FrameHeader header;
  if (ParseHeader(head, sizeof head, header, error) != ParseStatus::Complete)
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR DEU UMA RESPOSTA INVALIDA"), error);
  // The payload length comes from the checked header; a zero-length reply reads nothing more.
  std::vector<std::uint8_t> payload(header.length);
  if (header.length > 0 && !channel_.Read(payload.data(), payload.size(), timeoutMs, error))
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR PAROU DE RESPONDER"), error);
  Reply reply;
  if (!DecodeReply(header, payload.data(), reply, error))
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR DEU UMA RESPOSTA INVALIDA"), error);
  if (reply.op == Op::Refused) {
    // The helper is still in step; only this request was not carried out.
    throw BridgeError(Translate(LUMEN_KEY("O PROGRAMA AUXILIAR RECUSOU O PEDIDO")) + ": " + reply.text);
  }
  // A reply to a different operation means requests and replies no longer pair up, so the helper
  // is restarted on the next call.
  if (reply.op != request.op)
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR DEU UMA RESPOSTA INVALIDA"),
         "reply to operation " + std::to_string(static_cast<int>(reply.op)) + " for a request of operation " +
             std::to_string(static_cast<int>(request.op)));
  return reply;
}

std::int32_t Client::CountChip(std::uint32_t port) { return Call(Make(Op::CountChip, port)).result; }

std::int32_t Client::RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address,
                                  std::uint32_t count) {
  return Call(Make(Op::RecebeBuffer, port, chip, address, count)).result;
}

std::int32_t Client::PegaByte() { return Call(Make(Op::PegaByte)).result; }

void Client::SetQuantBytesEnvio(std::uint32_t count) { Call(Make(Op::SetQuantBytesEnvio, count)); }

void Client::EnviaBytes(const std::vector<std::uint32_t>& values) {
  if (values.empty()) return;
  // An empty list sends nothing; an oversized one is rejected before connecting, with no Fail, so
  // a running helper stays in step.
  if (values.size() > kMaxSendBatch) throw BridgeError("EnviaBytes: more than one request can carry");
  Request request = Make(Op::EnviaBytes);
  request.values = values;
  Call(request);
}

std::int32_t Client::EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address) {
  return Call(Make(Op::EnviaBuffer64, port, chip, address)).result;
}

std::int32_t Client::ReadBlock(std::uint32_t port, std::uint32_t chip, std::uint32_t address, std::uint32_t count,
                               std::vector<std::uint8_t>& bytes) {
  // Rejected before any request, as in EnviaBytes.
  if (count > kMaxBlockRead) throw BridgeError("ReadBlock: more than one reply can carry");
  Reply reply = Call(Make(Op::ReadBlock, port, chip, address, count));
  // The byte count is checked only on a zero result; a non-zero result passes through whatever
  // bytes came with it.
  if (reply.result == 0 && reply.bytes.size() != count)
    Fail(LUMEN_KEY("O PROGRAMA AUXILIAR DEU UMA RESPOSTA INVALIDA"),
         "block read of " + std::to_string(count) + " bytes answered with " + std::to_string(reply.bytes.size()));
  bytes = std::move(reply.bytes);
  return reply.result;
}

RemovalResult Client::RemoveCartridge() {
  const Reply reply = Call(Make(Op::RemoveCartridge));
  return {reply.step, reply.result, reply.removed, reply.systemError};
}

}  // namespace lumen::bridge
