#pragma once
// The serial link on QSerialPort.
#include <QSerialPort>

#include "app/device/seriallink.h"

namespace lumen {

class SerialPortLink : public SerialLink {
  Q_OBJECT
 public:
  explicit SerialPortLink(QObject* parent = nullptr);
  ~SerialPortLink() override;

  bool Open(const QString& name, const LineSettings& line) override;
  bool Configure(const LineSettings& line) override;
  void SetInputQueueSize(qint64 bytes) override { inputQueue_ = bytes; }
  void Close() override;
  bool IsOpen() const override { return port_.isOpen(); }
  bool Purge() override;
  bool Write(const QByteArray& bytes) override;
  qint64 BytesToWrite() const override;
  qint64 BytesWaiting() const override { return port_.bytesAvailable(); }
  qint64 Read(char* data, qint64 max) override;

  QSerialPort& Port() { return port_; }

 protected:
  void WaitForReadyRead(int ms, bool processEvents) override;
  void WaitForBytesWritten(int ms, bool processEvents) override;

 private:
  bool RaiseModemLine(bool (QSerialPort::*set)(bool), const char* name);
  void OnPortError(QSerialPort::SerialPortError error);

  QSerialPort port_;
  LineSettings line_;
  qint64 inputQueue_ = 0;  // no limit: a whole reply is kept, however long
};

// Platform part: false when the open device has no modem-control lines at all
// (a pseudo-terminal), so failing to raise RTS or DTR there is no fault.
bool DeviceHasModemLines(QSerialPort& port);
// Platform part: bytes the driver still holds for sending (0 when unknown).
qint64 DriverBytesToSend(const QSerialPort& port);

}  // namespace lumen
