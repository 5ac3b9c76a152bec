#include <sys/ioctl.h>

#include <cerrno>

#include "serial/device/serialport.h"

namespace lumen {

bool DeviceHasModemLines(QSerialPort& port) {
  int status = 0;
  if (::ioctl(static_cast<int>(port.handle()), TIOCMGET, &status) == 0) return true;
  // A pseudo-terminal answers "inappropriate ioctl for device".
  return errno != ENOTTY && errno != EINVAL;
}

}  // namespace lumen
