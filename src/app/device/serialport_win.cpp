#include "app/device/serialport.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace lumen {

// Every COM port has the lines; a failure to raise them stays an error.
bool DeviceHasModemLines(QSerialPort& /*port*/) { return true; }

qint64 DriverBytesToSend(const QSerialPort& port) {
  DWORD errors = 0;
  COMSTAT status{};
  if (!::ClearCommError(reinterpret_cast<HANDLE>(port.handle()), &errors, &status)) return 0;
  return static_cast<qint64>(status.cbOutQue);
}

}  // namespace lumen
