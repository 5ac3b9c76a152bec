/*
 * Answers two serial-port questions through ioctl on the port's descriptor: whether the device has
 * modem control lines, and how many bytes the driver still holds to send.
 */
#include <sys/ioctl.h>

#include <cerrno>

#include "app/device/serialport.h"

namespace lumen {

bool DeviceHasModemLines(QSerialPort& port) {
  int status = 0;
  if (::ioctl(static_cast<int>(port.handle()), TIOCMGET, &status) == 0) return true;
  // A pseudo-terminal answers "inappropriate ioctl for device".
  return errno != ENOTTY && errno != EINVAL;
}

qint64 DriverBytesToSend(const QSerialPort& port) {
  int queued = 0;
  if (::ioctl(static_cast<int>(port.handle()), TIOCOUTQ, &queued) != 0) return 0;
  // A failed ioctl or a negative count reads as nothing queued.
  return queued > 0 ? queued : 0;
}

}  // namespace lumen
