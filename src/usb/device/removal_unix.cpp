// Safe removal away from Windows: the program's own sysfs layer does the
// library's job for the cartridge's port.
#include <cstdio>

#include "usb/core/sysfsremoval.h"
#include "usb/device/removal.h"

namespace lumen::usb {

std::string RemovalStatusText(std::int32_t status) {
  char code[32];
  std::snprintf(code, sizeof code, "status 0x%08X", static_cast<unsigned>(status));
  return code;
}

// The 32-bit helper serves Windows programs; here no library needs it.
std::function<RemovalOutcome()> DefaultRemovalHelper() { return {}; }

RemovalOutcome RemoveCartridgeSafely(std::uint16_t versionCode, const std::function<std::string()>& cartridgePort) {
  if (auto refused = RemovalRefusedByVersion(versionCode)) return *refused;
  SysfsRemovalLibrary library(cartridgePort ? cartridgePort() : std::string());
  return SafeRemoveCartridge(versionCode, library);
}

}  // namespace lumen::usb
