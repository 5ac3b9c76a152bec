#pragma once
// The serial link on QSerialPort.
#include <QSerialPort>

#include "serial/device/seriallink.h"

namespace lumen {

class SerialPortLink : public SerialLink {
  Q_OBJECT
 public:
  explicit SerialPortLink(QObject* parent = nullptr);
  ~SerialPortLink() override;

  bool Open(const QString& name) override;
  void Close() override;
  bool IsOpen() const override { return port_.isOpen(); }
  bool Purge() override;
  bool Write(const QByteArray& bytes) override;
  qint64 BytesToWrite() const override { return port_.bytesToWrite(); }
  qint64 BytesWaiting() const override { return port_.bytesAvailable(); }
  qint64 Read(char* data, qint64 max) override;

  QSerialPort& Port() { return port_; }

 private:
  bool RaiseModemLine(bool (QSerialPort::*set)(bool), const char* name);
  void OnPortError(QSerialPort::SerialPortError error);

  QSerialPort port_;
};

// Platform part: false when the open device has no modem-control lines at all
// (a pseudo-terminal), so failing to raise RTS or DTR there is no fault.
bool DeviceHasModemLines(QSerialPort& port);

}  // namespace lumen
