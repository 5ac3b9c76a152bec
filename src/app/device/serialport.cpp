/*
 * Implements SerialLink on a QSerialPort member. The port's readyRead and bytesWritten are
 * forwarded as the link's signals, and errorOccurred is mapped to LinkError; a ResourceError also
 * emits failed, which stops the wait loops. Open applies the settings, raises RTS then DTR,
 * purges, and then checks what the driver kept; Close undoes this with the port's signals blocked.
 * BytesToWrite adds the driver's own queue, so Flush waits until the bytes have left the machine.
 */
#include "app/device/serialport.h"

#include <QSignalBlocker>
#include <algorithm>

namespace lumen {

namespace {

// TimeoutError maps to None, so OnPortError ignores it and the caller's own time limits decide.
// Both permission and open errors become Busy, and any error not listed becomes Other.
LinkError FromPortError(QSerialPort::SerialPortError e) {
  switch (e) {
    case QSerialPort::NoError: return LinkError::None;
    case QSerialPort::DeviceNotFoundError: return LinkError::NotFound;
    case QSerialPort::PermissionError: return LinkError::Busy;
    case QSerialPort::OpenError: return LinkError::Busy;
    case QSerialPort::WriteError: return LinkError::Write;
    case QSerialPort::ReadError: return LinkError::Read;
    case QSerialPort::ResourceError: return LinkError::Resource;
    case QSerialPort::UnsupportedOperationError: return LinkError::Configuration;
    case QSerialPort::NotOpenError: return LinkError::NotOpen;
    case QSerialPort::TimeoutError: return LinkError::None;  // a wait that ended: the caller decides
    default: return LinkError::Other;
  }
}

}  // namespace

SerialPortLink::SerialPortLink(QObject* parent) : SerialLink(parent) {
  connect(&port_, &QSerialPort::readyRead, this, &SerialLink::readyRead);
  connect(&port_, &QSerialPort::bytesWritten, this, &SerialLink::bytesWritten);
  connect(&port_, &QSerialPort::errorOccurred, this, &SerialPortLink::OnPortError);
}

SerialPortLink::~SerialPortLink() { Close(); }

// Errors are recorded as the port reports them, so LastError may already hold one before the
// failing call returns.
void SerialPortLink::OnPortError(QSerialPort::SerialPortError error) {
  const LinkError mapped = FromPortError(error);
  if (mapped == LinkError::None) return;
  SetError(mapped, port_.errorString());
  if (error == QSerialPort::ResourceError) emit failed();
}

// set is a pointer to setRequestToSend or setDataTerminalReady. On a device without modem lines
// the failure is cleared from both the port and the link, so Open goes on with no error left
// behind.
bool SerialPortLink::RaiseModemLine(bool (QSerialPort::*set)(bool), const char* name) {
  if ((port_.*set)(true)) return true;
  if (!DeviceHasModemLines(port_)) {
    // Nothing to raise on this kind of device: not a fault of the port.
    port_.clearError();
    ClearError();
    return true;
  }
  SetError(LinkError::ModemLines, QStringLiteral("%1: %2").arg(QLatin1String(name), port_.errorString()));
  return false;
}

bool SerialPortLink::Open(const QString& name, const LineSettings& line) {
  // Reopening closes first, and clears the error so a stale one is not reported as this open's.
  Close();
  ClearError();
  port_.setPortName(name);
  // Applied by open(); read back afterwards since a driver may refuse them.
  line_ = line;
  port_.setBaudRate(line.baudRate);
  port_.setDataBits(line.dataBits);
  port_.setParity(line.parity);
  port_.setStopBits(line.stopBits);
  port_.setFlowControl(line.flowControl);
  // Must be set before open to take effect; 0 means no limit.
  port_.setReadBufferSize(inputQueue_);
  if (!port_.open(QIODevice::ReadWrite)) {
    // The error handler may already have recorded a specific error. Otherwise the port's error is
    // mapped, and if that also gives None (for example a TimeoutError), Other is used so that a
    // failed open never leaves LastError at None.
    if (LastError() == LinkError::None) SetError(FromPortError(port_.error()), port_.errorString());
    if (LastError() == LinkError::None) SetError(LinkError::Other, port_.errorString());
    return false;
  }
  // RTS is raised before DTR, and DTR is not tried if RTS fails. Each failure path closes the
  // port, so a false Open leaves it closed.
  if (!RaiseModemLine(&QSerialPort::setRequestToSend, "RTS") ||
      !RaiseModemLine(&QSerialPort::setDataTerminalReady, "DTR")) {
    port_.close();
    return false;
  }
  // A late reply of the previous exchange is thrown away here, and only here.
  if (!Purge()) {
    port_.close();
    return false;
  }
  // Only the baud rate and flow control are compared with the request; data bits, parity and stop
  // bits are not checked.
  if (port_.baudRate() != line.baudRate || port_.flowControl() != line.flowControl) {
    SetError(LinkError::Configuration, QStringLiteral("line settings refused"));
    port_.close();
    return false;
  }
  return true;
}

bool SerialPortLink::Configure(const LineSettings& line) {
  if (!port_.isOpen()) {
    SetError(LinkError::NotOpen, QStringLiteral("port not open"));
    return false;
  }
  // line_ takes the new settings even when the port refuses them, and WaitForBytesWritten
  // estimates wire time from line_.
  line_ = line;
  // The && chain stops at the first setting the port refuses.
  const bool applied = port_.setBaudRate(line.baudRate) && port_.setDataBits(line.dataBits) &&
                       port_.setParity(line.parity) && port_.setStopBits(line.stopBits) &&
                       port_.setFlowControl(line.flowControl);
  if (applied && port_.baudRate() == line.baudRate) return true;
  SetError(LinkError::Configuration, QStringLiteral("line settings refused: %1").arg(port_.errorString()));
  return false;
}

void SerialPortLink::Close() {
  if (!port_.isOpen()) return;
  // Dropping the lines fails on a pseudo-terminal; nothing depends on it.
  const QSignalBlocker quiet(port_);
  port_.clear(QSerialPort::AllDirections);
  port_.setDataTerminalReady(false);
  port_.setRequestToSend(false);
  port_.close();
  port_.clearError();
}

bool SerialPortLink::Purge() {
  if (port_.clear(QSerialPort::AllDirections)) return true;
  SetError(FromPortError(port_.error()), port_.errorString());
  return false;
}

bool SerialPortLink::Write(const QByteArray& bytes) {
  // A partial write counts as a failure.
  if (port_.write(bytes) == bytes.size()) return true;
  SetError(port_.isOpen() ? LinkError::Write : LinkError::NotOpen, port_.errorString());
  return false;
}

qint64 SerialPortLink::BytesToWrite() const {
  if (!port_.isOpen()) return 0;
  // A closed port reports 0, so Flush on a closed link returns at once.
  return port_.bytesToWrite() + DriverBytesToSend(port_);
}

qint64 SerialPortLink::Read(char* data, qint64 max) {
  const qint64 got = port_.read(data, max);
  if (got < 0) SetError(LinkError::Read, port_.errorString());
  return got;
}

void SerialPortLink::WaitForReadyRead(int ms, bool processEvents) {
  if (processEvents) {
    RunEventsUntilSignal(ms, true);
    return;
  }
  port_.waitForReadyRead(ms);
}

void SerialPortLink::WaitForBytesWritten(int ms, bool processEvents) {
  // While bytes are still in Qt's buffer, the wait is for bytesWritten, either through events or
  // through the port's blocking wait.
  if (port_.bytesToWrite() > 0) {
    if (processEvents) RunEventsUntilSignal(ms, false);
    else port_.waitForBytesWritten(ms);
    return;
  }
  // Only the driver holds bytes now: they leave at the line's pace.
  const qint64 queued = DriverBytesToSend(port_);
  // Example: 20 bytes left in the driver at 57600 with 10 bits each give (200000+57599)/57600 = 4
  // ms. The pause is clamped to at least 1 ms and at most ms, after which Flush checks again; an
  // unknown queue of 0 gives a 1 ms pause.
  Pause(std::clamp(WireTimeMs(line_, queued), 1, std::max(ms, 1)), processEvents);
}

}  // namespace lumen
