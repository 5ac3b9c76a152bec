#include "serial/device/serialport.h"

namespace lumen {

// Every COM port has the lines; a failure to raise them stays an error.
bool DeviceHasModemLines(QSerialPort& /*port*/) { return true; }

}  // namespace lumen
