#pragma once
// The port finder's lists as this machine gives them: the version code, the
// ports a USB cartridge may sit on (LUMEN_USB_PORTS included), and the legacy
// registry name of the older systems.
#include "usb/core/portorder.h"

namespace lumen::usb {

class SystemPortSource : public PortSource {
 public:
  std::uint16_t VersionCode() const override;
  std::vector<std::string> CandidatePorts() const override;
  std::optional<std::string> LegacyPortName() const override;
};

}  // namespace lumen::usb
