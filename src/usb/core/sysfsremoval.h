#pragma once
// Away from Windows the program does the removal library's job itself: it
// finds the USB device behind the cartridge's tty in sysfs and asks the kernel
// to release it (the device's "remove" attribute, else "authorized" set to 0).
// Writing those attributes needs root; without it the answer is a clear error.
#if !defined(_WIN32)
#include <cstdint>
#include <functional>
#include <string>

#include "usb/core/saferemoval.h"

namespace lumen::usb {

// Points the sysfs root at a test tree; "/sys" when unset or empty.
inline constexpr const char* kSysfsRootVariable = "LUMEN_SYSFS_ROOT";
std::string SysfsRoot();

// Writes one attribute: 0 on success, else the errno value.
using AttributeWriter = std::function<int(const std::string& path, const std::string& value)>;
int WriteSysfsAttribute(const std::string& path, const std::string& value);

// The sysfs folder of the USB device behind a tty ("/dev/ttyACM0", "ttyUSB1",
// or a link to one), found from <root>/class/tty/<name>/device upwards; empty
// when the tty has no device or none of its parents is a USB device.
std::string UsbDeviceOfTty(const std::string& portName, const std::string& root);

struct UsbRelease {
  enum class Result {
    Released,      // the attribute was written
    NoTtyDevice,   // the port has no device in sysfs (a pseudo-terminal, a wrong name)
    NotUsb,        // its device is not behind a USB device
    NoAttribute,   // the USB device offers neither attribute
    NotPermitted,  // the kernel refused the write (not root, or sysfs read-only)
    Failed,        // the write failed otherwise
  };
  Result result = Result::NoTtyDevice;
  std::string device;     // the USB device's folder
  std::string attribute;  // the attribute written or tried
  int error = 0;          // errno of a failed write
};

UsbRelease ReleaseUsbDeviceOfTty(const std::string& portName, const std::string& root,
                                 const AttributeWriter& write = WriteSysfsAttribute);

// The removal library of this platform, for the cartridge on `portName`.
// Statuses: 0 with the result byte set when released, 0 with it clear when
// there was nothing to release, negative when the kernel refused or failed.
class SysfsRemovalLibrary : public RemovalLibrary {
 public:
  static constexpr std::int32_t kStatusAccessDenied = static_cast<std::int32_t>(0x80070005u);
  static constexpr std::int32_t kStatusFailed = static_cast<std::int32_t>(0x80004005u);

  explicit SysfsRemovalLibrary(std::string portName, std::string root = SysfsRoot(),
                               AttributeWriter write = WriteSysfsAttribute);
  std::int32_t RemoverCartuchoTarko(std::uint8_t* removed) override;
  std::string StatusText(std::int32_t status) const override;
  std::string NotRemovedText() const override;
  const UsbRelease& LastRelease() const { return last_; }

 private:
  std::string portName_;
  std::string root_;
  AttributeWriter write_;
  UsbRelease last_;
};

}  // namespace lumen::usb
#endif
