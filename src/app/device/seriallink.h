#pragma once
// The serial link every serial device talks through: the clocks at 9600 bit/s
// and the USB cartridge at 57600. One real implementation on QSerialPort
// (serialport.h) and a scripted double for tests (scriptedlink.h). Links never
// show dialogs: failures are values.
//
// A link belongs to the thread that made it. In the program's main thread its
// waits process pending events, so windows repaint and progress bars move
// while a device answers; in any other thread they block on the port
// (QSerialPort::waitForReadyRead), so a worker thread without an event loop of
// its own can talk to a port.
#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QString>

namespace lumen {

// What open and configure put on the line.
struct LineSettings {
  qint32 baudRate = 9600;
  QSerialPort::DataBits dataBits = QSerialPort::Data8;
  QSerialPort::Parity parity = QSerialPort::NoParity;
  QSerialPort::StopBits stopBits = QSerialPort::OneStop;
  QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};

// The serial clocks' line: 9600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control.
inline constexpr LineSettings kClockLine{9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                                         QSerialPort::NoFlowControl};
// The USB cartridge's line: 57600 bit/s, 8 data bits, no parity, 1 stop bit, no flow control.
inline constexpr LineSettings kCartridgeLine{57600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop,
                                             QSerialPort::NoFlowControl};

// Bits on the wire per byte: start bit, data bits, parity bit, stop bits
// (one and a half counted as two).
int BitsPerByte(const LineSettings& line);
// Milliseconds the line needs to carry `bytes` bytes, rounded up.
int WireTimeMs(const LineSettings& line, qint64 bytes);
// The overall limit of a receive of `bytes` bytes whose silence limit is
// idleTimeoutMs: twice the wire time plus twice the silence limit, so the
// first byte may take a whole silence limit to come and the reply may pause
// once more, while a line that keeps trickling bytes cannot hold the receive
// longer. Clamped to what an int holds.
int ReceiveDeadlineMs(const LineSettings& line, qint64 bytes, int idleTimeoutMs);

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
  Timeout,         // a receive ended by silence, or a flush by its time limit
  Other,
};

// How a wait of the link passes its time.
enum class Waiting {
  Auto,           // ProcessEvents in the program's main thread, Blocking elsewhere
  ProcessEvents,  // a local event loop: the thread's pending events are processed
  Blocking,       // the port's own blocking waits; nothing else runs in the thread
};

// One receive: up to `count` bytes, ended early by `idleTimeoutMs` without a
// byte (every chunk that arrives restarts that time), by the overall
// `deadlineMs` from its start, by a read error that persists, or by the
// device failing.
struct ReceiveRequest {
  qint64 count = 0;
  int idleTimeoutMs = 0;
  // The whole receive ends this long after it started, however the bytes
  // come; 0 means no overall limit. See ReceiveDeadlineMs.
  int deadlineMs = 0;
  // A read that fails while bytes are waiting is tried again after
  // readRetryGapMs, at most readRetries times in one receive.
  int readRetries = 0;
  int readRetryGapMs = 20;
  Waiting waiting = Waiting::Auto;
};

struct ReceiveResult {
  QByteArray bytes;       // what arrived, in order; never more than the count
  bool timedOut = false;  // ended by the idle time-out or the deadline (LastError() is Timeout)
  bool deadlineReached = false;  // ... by the deadline: the line kept delivering too slowly
  bool failed = false;    // ended by a read error or a failing device
};

class SerialLink : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~SerialLink() override = default;

  // Opens the named port for exclusive reading and writing with the given line
  // settings, raises RTS then DTR (a port without modem lines, such as a
  // pseudo-terminal, is no error) and discards whatever both buffers hold.
  virtual bool Open(const QString& name, const LineSettings& line) = 0;
  // Applies other line settings to the open port.
  virtual bool Configure(const LineSettings& line) = 0;
  // Bytes the link keeps for the reader before it stops taking more from the
  // device; 0 means no limit. Applies from the next Open.
  virtual void SetInputQueueSize(qint64 bytes) = 0;
  // Discards both buffers, drops RTS and DTR, closes. Harmless when closed.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Discards what both directions hold.
  virtual bool Purge() = 0;
  // Queues the bytes; false when the port refuses them.
  virtual bool Write(const QByteArray& bytes) = 0;
  // Bytes written but not yet sent: the link's buffer and the driver's queue.
  virtual qint64 BytesToWrite() const = 0;
  // Received bytes waiting to be read.
  virtual qint64 BytesWaiting() const = 0;
  // Reads up to max waiting bytes without waiting; -1 on a read error.
  virtual qint64 Read(char* data, qint64 max) = 0;

  // Waits until every written byte has left, at most timeoutMs. False on the
  // time limit (LastError() Timeout) or when the device fails.
  bool Flush(int timeoutMs, Waiting waiting = Waiting::Auto);
  // The receive every device uses; see ReceiveRequest. Emits chunkRead for
  // every chunk it takes from the port.
  ReceiveResult Receive(const ReceiveRequest& request);
  // One byte within timeoutMs; false when none came.
  bool ReadByte(char& byte, int timeoutMs, Waiting waiting = Waiting::Auto);
  // Waits at most ms for bytes to arrive (or the device to fail), for
  // callers that poll BytesWaiting(): in a thread without an event loop only
  // a wait on the port takes what the device sent.
  void WaitForBytes(int ms, Waiting waiting = Waiting::Auto) { WaitForReadyRead(ms, ProcessesEvents(waiting)); }

  LinkError LastError() const { return error_; }
  const QString& ErrorText() const { return errorText_; }
  void ClearError() { SetError(LinkError::None, {}); }

  // Whether a wait in the calling thread processes events (Auto resolved).
  static bool ProcessesEvents(Waiting waiting);

 signals:
  void readyRead();
  void bytesWritten(qint64 count);
  // The byte count of each chunk a receive took from the port.
  void chunkRead(qint64 count);
  // The device failed for good (removed, I/O error): waiting is pointless.
  void failed();

 protected:
  void SetError(LinkError error, const QString& text) {
    error_ = error;
    errorText_ = text;
  }
  // Waits at most ms for bytes to arrive, the device to fail, or (blocking)
  // the time to pass. The default processes events or, blocking, sleeps in
  // short slices; the port overrides the blocking wait with its own.
  virtual void WaitForReadyRead(int ms, bool processEvents);
  // Waits at most ms for written bytes to leave.
  virtual void WaitForBytesWritten(int ms, bool processEvents);
  // A pause that lets nothing end it early but the time.
  static void Pause(int ms, bool processEvents);
  // A local event loop until one of the link's signals or the time.
  void RunEventsUntilSignal(int ms, bool readSide);

 private:
  LinkError error_ = LinkError::None;
  QString errorText_;
};

}  // namespace lumen
