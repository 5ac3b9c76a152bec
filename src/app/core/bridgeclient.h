#pragma once
// The program's side of the bridge protocol: starts the 32-bit helper through
// a channel (a child process with pipes on its standard input and output),
// greets it and makes each library call as one request and its reply.
//
// A helper that cannot be started, ends, falls silent or answers out of turn
// raises BridgeError with a translated text: never a result a caller could
// take for "no cartridge" or for a success. After such a failure the helper is
// stopped, and the next Connect starts a new one.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/bridgeprotocol.h"
#include "app/core/errors.h"

namespace lumen::bridge {

class BridgeError : public LumenError {
 public:
  using LumenError::LumenError;
};

// The pipe to one helper process.
class Channel {
 public:
  virtual ~Channel() = default;
  // Starts the helper; false, with the reason in `error`, when it cannot be.
  virtual bool Start(std::string& error) = 0;
  virtual bool Write(const std::vector<std::uint8_t>& bytes, std::string& error) = 0;
  // Exactly `count` bytes within `timeoutMs`; false when the helper ended or
  // stayed silent (the reason in `error`).
  virtual bool Read(std::uint8_t* into, std::size_t count, int timeoutMs, std::string& error) = 0;
  // Ends the helper: closes its input, and kills it when it does not end at once.
  virtual void Stop() = 0;
};

// Waits for the helper. A reply may follow a chip's whole read or write by
// the library, which drives a slow port: the limit is generous.
struct Timing {
  int helloMs = 30000;  // starting a process (under Wine, creating its prefix) and loading the library
  int replyMs = 60000;
};

struct HelperInfo {
  bool portLibraryLoaded = false;
  std::uint32_t portLibraryError = 0;  // the system's code when it did not load
  std::string portLibraryFile;
};

struct RemovalResult {
  RemovalStep step = RemovalStep::LibraryNotFound;
  std::int32_t status = 0;       // the export's status (Called only); negative is a failure
  bool removed = false;          // the export's result byte was nonzero (Called only)
  std::uint32_t systemError = 0; // NotLoadable: the system's code
};

class Client {
 public:
  explicit Client(Channel& channel, Timing timing = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Starts and greets the helper unless it is running already.
  const HelperInfo& Connect();
  bool Running() const { return running_; }
  // What the helper said when greeted (empty before).
  const HelperInfo& Info() const { return info_; }
  // Asks the helper to quit and stops it; nothing is raised.
  void Disconnect();

  std::int32_t CountChip(std::uint32_t port);
  std::int32_t RecebeBuffer(std::uint32_t port, std::uint32_t chip, std::uint32_t address, std::uint32_t count);
  std::int32_t PegaByte();
  void SetQuantBytesEnvio(std::uint32_t count);
  // One EnviaByte call per value, in order; at most kMaxSendBatch values.
  void EnviaBytes(const std::vector<std::uint32_t>& values);
  std::int32_t EnviaBuffer64(std::uint32_t port, std::uint32_t chip, std::uint32_t address);
  // RecebeBuffer and, when it gives 0, `count` PegaByte calls whose low bytes
  // land in `bytes`; count at most kMaxBlockRead.
  std::int32_t ReadBlock(std::uint32_t port, std::uint32_t chip, std::uint32_t address, std::uint32_t count,
                         std::vector<std::uint8_t>& bytes);
  RemovalResult RemoveCartridge();

 private:
  Reply Call(const Request& request);
  Reply Exchange(const Request& request, int timeoutMs);
  [[noreturn]] void Fail(const char* key, const std::string& detail);

  Channel& channel_;
  Timing timing_;
  bool running_ = false;
  HelperInfo info_;
};

}  // namespace lumen::bridge
