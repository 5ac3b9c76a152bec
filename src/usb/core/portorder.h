#pragma once
// Which ports the cartridge's port finder tries, and in what order. The lists
// come from the system (on Windows the registry, elsewhere the USB serial
// ports and LUMEN_USB_PORTS); the order rules here apply to whatever they hold.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumen::usb {

// What the finder asks of the system; the device layer gives the real one,
// tests a fake.
class PortSource {
 public:
  virtual ~PortSource() = default;
  virtual std::uint16_t VersionCode() const = 0;
  // Every port a cartridge may sit on, in the system's order, duplicates and all.
  virtual std::vector<std::string> CandidatePorts() const = 0;
  // The cartridge's port name kept by the older systems; nullopt when missing.
  virtual std::optional<std::string> LegacyPortName() const = 0;
};

// Version codes below this one are the older systems (Windows 95/98/ME): the
// port name comes from the legacy registry value and nothing is probed.
inline constexpr std::uint16_t kFirstProbingVersion = 8;

// Case-insensitive text order of port names ("COM10" before "COM3"): letters
// compared as upper case, then byte by byte.
bool PortNameLess(const std::string& a, const std::string& b);
bool PortNamesEqual(const std::string& a, const std::string& b);

// The list joined with commas and split again, blank names dropped, blanks
// around names trimmed, duplicates dropped (compared without regard to case,
// the first spelling kept), then sorted by PortNameLess.
std::vector<std::string> OrderPortList(const std::vector<std::string>& ports);

struct PortSearch {
  bool probe = true;               // false on the older systems: take the name as it is
  std::vector<std::string> ports;  // the ordered list; on the older systems the legacy name or nothing
};
PortSearch PlanPortSearch(const PortSource& source);

// The finder's choice among the ports whose detection reported a cartridge:
// ports[i] answered when found[i]; the first in the list's order wins. Empty
// when none answered.
std::string ChooseFoundPort(const std::vector<std::string>& ports, const std::vector<bool>& found);

}  // namespace lumen::usb
