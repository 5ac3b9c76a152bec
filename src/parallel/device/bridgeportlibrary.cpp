#include "parallel/device/bridgeportlibrary.h"

#include "app/device/bridgeprocess.h"
#include "parallel/core/bridgedportaccess.h"

namespace lumen {

// Installs a BridgedPortAccess over the shared helper, created on the first call that finds no
// port access installed, and keeps any earlier one.
PortAccess& InstallBridgedPortAccess() {
  if (CartridgePortInstalled()) return CartridgePort();
  static BridgedPortAccess port(SharedBridge());
  SetCartridgePort(&port);
  return port;
}

}  // namespace lumen
