/*
 * Each of the three answers is passed straight through to this machine's own queries, with nothing
 * cached or filtered.
 */
#include "usb/device/systemports.h"

#include "app/core/osversion.h"
#include "app/device/portnames.h"

namespace lumen::usb {

std::uint16_t SystemPortSource::VersionCode() const { return WindowsVersionCode(); }

std::vector<std::string> SystemPortSource::CandidatePorts() const { return UsbCandidatePorts(); }

std::optional<std::string> SystemPortSource::LegacyPortName() const { return LegacyCartridgePortName(); }

}  // namespace lumen::usb
