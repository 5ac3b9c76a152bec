#pragma once
// The serial ports of the machine, for the clock list's add dialog and the USB
// cartridge's port finder. Ports named in an environment variable (a comma-
// separated list) are added after the system's own, so simulators on
// pseudo-terminals can be chosen and found.
#include <optional>
#include <string>
#include <vector>

namespace lumen {

inline constexpr const char* kSerialPortsVariable = "LUMEN_SERIAL_PORTS";
inline constexpr const char* kUsbPortsVariable = "LUMEN_USB_PORTS";

// Registry keys of the port lists (read with KEY_READ under HKEY_LOCAL_MACHINE).
inline constexpr const char* kSerialCommKey = "\\HARDWARE\\DEVICEMAP\\SERIALCOMM";
inline constexpr const char* kLegacyCartridgeKey = "Enum\\DOR34\\DEVEVI\\0000";
inline constexpr const char* kLegacyCartridgeValue = "PortName";

// Every serial port: on Windows the data of every value under SERIALCOMM, in
// registry order; elsewhere every port the system reports (device paths such
// as /dev/ttyS0); then the ports named by LUMEN_SERIAL_PORTS.
std::vector<std::string> SystemSerialPorts();

// The ports a USB cartridge may sit on: on Windows every SERIALCOMM port (the
// cartridge's driver lists its port there); elsewhere the serial ports that are
// USB devices (a USB vendor id, or ttyUSB*/ttyACM*); then LUMEN_USB_PORTS.
std::vector<std::string> UsbCandidatePorts();

// The cartridge's port name on the older Windows systems (value "PortName" of
// kLegacyCartridgeKey); nullopt when missing, and always away from Windows.
std::optional<std::string> LegacyCartridgePortName();

// The names of a comma-separated list, blanks around each removed, empty ones dropped.
std::vector<std::string> SplitPortList(const std::string& list);

}  // namespace lumen
