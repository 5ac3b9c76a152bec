#pragma once
// The 32-bit helper (lumencerto-bridge.exe) as a child process of the
// program, for the 32-bit device libraries a 64-bit program cannot load: the
// channel the bridge client talks through, the program's one shared helper,
// and the safe removal through it.
#include <QStringList>
#include <memory>

#include "app/core/bridgeclient.h"

class QProcess;

namespace lumen {

inline constexpr const char* kBridgeHelperFileName = "lumencerto-bridge.exe";
// A command line that starts the helper instead of the default, for example
// "wine /opt/lumencerto/lumencerto-bridge.exe" away from Windows.
inline constexpr const char* kBridgeCommandVariable = "LUMEN_BRIDGE_COMMAND";

// The command that starts the helper: the one set by SetBridgeCommand, else
// LUMEN_BRIDGE_COMMAND, else kBridgeHelperFileName in the program's folder.
QStringList BridgeCommand();
// Replaces the command (program first, then its arguments); empty goes back
// to the default. A running shared helper is ended, so the next call starts
// the new one.
void SetBridgeCommand(const QStringList& command);

// A helper process with pipes on its standard input and output; its error
// output is discarded. The command is taken at every start.
class HelperProcessChannel final : public bridge::Channel {
 public:
  // An empty command means BridgeCommand() at each start.
  explicit HelperProcessChannel(QStringList command = {});
  ~HelperProcessChannel() override;

  bool Start(std::string& error) override;
  bool Write(const std::vector<std::uint8_t>& bytes, std::string& error) override;
  bool Read(std::uint8_t* into, std::size_t count, int timeoutMs, std::string& error) override;
  void Stop() override;

 private:
  QStringList command_;
  std::unique_ptr<QProcess> process_;
};

// The program's one helper, serving both libraries: started on first use,
// ended when the application object goes (or by SetBridgeCommand); the next
// call after that, or after a failure, starts a new one.
bridge::Client& SharedBridge();

// Safe removal through the shared helper: how far the lookup, loading and
// call of the safe-removal library got, and the library's answer. Raises
// bridge::BridgeError when the helper cannot be used.
bridge::RemovalResult SafeRemoveThroughBridge();

}  // namespace lumen
