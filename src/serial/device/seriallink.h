#pragma once
// The serial link the clock exchanges talk through. One real implementation
// on QSerialPort (serialport.h) and a scripted double for tests
// (scriptedlink.h). Links never show dialogs: failures are values.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace lumen {

// The clocks' line: 9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control.
inline constexpr int kSerialBaud = 9600;
// Bits on the wire per byte at 8N1 (start + 8 + stop).
inline constexpr int kBitsPerByte = 10;

enum class LinkError {
  None,
  NotFound,        // no such port
  Busy,            // in use or no permission
  Configuration,   // the line settings were refused
  ModemLines,      // RTS or DTR could not be raised on a port that has them
  Write,
  Read,
  Resource,        // the device went away
  NotOpen,
  Other,
};

class SerialLink : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SerialLink() override = default;

  // Opens the named port for exclusive reading and writing at the clocks'
  // line settings, raises RTS then DTR, and discards whatever both buffers hold.
  virtual bool Open(const QString& name) = 0;
  // Discards both buffers, drops RTS and DTR, closes. Harmless when closed.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool Purge() = 0;
  // Queues the bytes; returns false when the port refuses them.
  virtual bool Write(const QByteArray& bytes) = 0;
  // Bytes queued but not yet handed to the device.
  virtual qint64 BytesToWrite() const = 0;
  // Received bytes waiting to be read.
  virtual qint64 BytesWaiting() const = 0;
  // Reads up to max bytes; -1 on a read error.
  virtual qint64 Read(char* data, qint64 max) = 0;

  LinkError LastError() const { return error_; }
  const QString& ErrorText() const { return errorText_; }
  void ClearError() { SetError(LinkError::None, {}); }

 signals:
  void readyRead();
  void bytesWritten(qint64 count);
  // The device failed for good (removed, I/O error): waiting is pointless.
  void failed();

 protected:
  void SetError(LinkError error, const QString& text) {
    error_ = error;
    errorText_ = text;
  }

 private:
  LinkError error_ = LinkError::None;
  QString errorText_;
};

}  // namespace lumen
