/*
 * Holds the timing arithmetic, the waits and the receive loop that every link inherits. Flush and
 * Receive poll the virtual BytesToWrite, BytesWaiting and Read, and between polls call
 * WaitForBytesWritten or WaitForReadyRead. Those waits either run a local event loop ended by a
 * signal or a timer, or sleep in short slices, which a port subclass replaces with its own
 * blocking waits. LastError is shared with subclasses: a Resource error they record ends any wait
 * loop here.
 */
#include "app/device/seriallink.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace lumen {

// For kClockLine this is 1 start + 8 data + 0 parity + 1 stop = 10 bits; Data7 with parity and two
// stop bits gives 1+7+1+2 = 11. Any stop setting other than OneStop counts as two.
int BitsPerByte(const LineSettings& line) {
  const int parity = line.parity == QSerialPort::NoParity ? 0 : 1;
  const int stop = line.stopBits == QSerialPort::OneStop ? 1 : 2;
  return 1 + static_cast<int>(line.dataBits) + parity + stop;
}

// Rounds up by adding baudRate-1 before dividing: 5 bytes of 10 bits at 9600 give
// (50000+9599)/9600 = 6 ms. A zero or negative count or rate gives 0.
int WireTimeMs(const LineSettings& line, qint64 bytes) {
  if (bytes <= 0 || line.baudRate <= 0) return 0;
  const qint64 bits = bytes * BitsPerByte(line) * 1000;
  return static_cast<int>((bits + line.baudRate - 1) / line.baudRate);
}

// Example: 100 bytes on kClockLine with 200 ms silence give a wire time of 105 ms, so 2*105 +
// 2*200 = 610 ms. A negative silence counts as 0, and the lower clamp of 1 keeps the result from
// being read as "no overall limit".
int ReceiveDeadlineMs(const LineSettings& line, qint64 bytes, int idleTimeoutMs) {
  const qint64 total = 2 * static_cast<qint64>(WireTimeMs(line, bytes)) + 2 * static_cast<qint64>(std::max(idleTimeoutMs, 0));
  return static_cast<int>(std::clamp<qint64>(total, 1, std::numeric_limits<int>::max()));
}

// Auto processes events only in the thread that owns the QCoreApplication; with no application
// object it always blocks.
bool SerialLink::ProcessesEvents(Waiting waiting) {
  if (waiting != Waiting::Auto) return waiting == Waiting::ProcessEvents;
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

void SerialLink::Pause(int ms, bool processEvents) {
  if (ms <= 0) return;
  if (!processEvents) {
    QThread::msleep(static_cast<unsigned long>(ms));
    return;
  }
  QEventLoop loop;
  // Only this timer quits the loop, so no signal ends the pause early.
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void SerialLink::RunEventsUntilSignal(int ms, bool readSide) {
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  limit.setTimerType(Qt::PreciseTimer);
  connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  // Besides the timer, only the signal of the side being waited on, or failed, ends the loop.
  if (readSide) connect(this, &SerialLink::readyRead, &loop, &QEventLoop::quit);
  else connect(this, &SerialLink::bytesWritten, &loop, &QEventLoop::quit);
  connect(this, &SerialLink::failed, &loop, &QEventLoop::quit);
  limit.start(std::max(ms, 0));
  loop.exec();
}

void SerialLink::WaitForReadyRead(int ms, bool processEvents) {
  if (processEvents) RunEventsUntilSignal(ms, true);
  else Pause(std::min(ms, 10), false);
}

void SerialLink::WaitForBytesWritten(int ms, bool processEvents) {
  if (processEvents) RunEventsUntilSignal(ms, false);
  else Pause(std::min(ms, 10), false);
}

bool SerialLink::Flush(int timeoutMs, Waiting waiting) {
  const bool events = ProcessesEvents(waiting);
  const QDeadlineTimer deadline(std::max(timeoutMs, 0), Qt::PreciseTimer);
  while (BytesToWrite() > 0) {
    // A Resource error means the device is gone; checking it on each pass stops the loop from
    // spinning until the deadline.
    if (LastError() == LinkError::Resource) return false;
    const qint64 left = deadline.remainingTime();
    if (left <= 0) {
      SetError(LinkError::Timeout, QStringLiteral("written bytes still waiting after %1 ms").arg(timeoutMs));
      return false;
    }
    WaitForBytesWritten(static_cast<int>(left), events);
  }
  // Even when every byte has left, a device failure during the waits makes the flush false.
  return LastError() != LinkError::Resource;
}

// The one receive loop: take what waits, tell its size, and wait for more
// until the count is there, the line stays silent for the idle time, or the
// overall deadline has passed. Each way a receive ends is one check between
// the taking and the waiting. The silence rule alone never ends a line that
// keeps delivering a byte now and then; the deadline does.
ReceiveResult SerialLink::Receive(const ReceiveRequest& request) {
  ReceiveResult result;
  // A count of zero or less returns an empty result at once, with no flag set and the error
  // untouched.
  if (request.count <= 0) return result;
  const bool events = ProcessesEvents(request.waiting);
  result.bytes.resize(request.count);
  qint64 received = 0;
  int retriesLeft = request.readRetries;
  QDeadlineTimer idle(std::max(request.idleTimeoutMs, 0), Qt::PreciseTimer);
  const QDeadlineTimer overall = request.deadlineMs > 0 ? QDeadlineTimer(request.deadlineMs, Qt::PreciseTimer)
                                                        : QDeadlineTimer(QDeadlineTimer::Forever);

  for (;;) {
    qint64 chunk = 0;
    bool readFailed = false;
    while (received < request.count && BytesWaiting() > 0) {
      // Reads in pieces of at most 64 KiB into the buffer, which was sized to the full count and
      // is truncated at the end.
      const qint64 want = std::min<qint64>(request.count - received, 1 << 16);
      const qint64 got = Read(result.bytes.data() + received, want);
      if (got < 0) {
        readFailed = true;
        break;
      }
      // A read of zero leaves the inner loop, so it cannot spin on bytes that BytesWaiting reports
      // but Read does not give.
      if (got == 0) break;
      received += got;
      chunk += got;
    }
    if (chunk > 0) {
      // Only a chunk with bytes restarts the silence time; a failed read does not.
      idle.setRemainingTime(std::max(request.idleTimeoutMs, 0), Qt::PreciseTimer);
      emit chunkRead(chunk);
    }
    if (received >= request.count) break;
    if (LastError() == LinkError::Resource) {
      result.failed = true;
      break;
    }
    // The overall deadline is checked before the silence time, so when both have run out the
    // result has deadlineReached.
    if (overall.hasExpired()) {
      result.timedOut = true;
      result.deadlineReached = true;
      SetError(LinkError::Timeout, QStringLiteral("%1 of %2 bytes within %3 ms")
                                       .arg(received)
                                       .arg(request.count)
                                       .arg(request.deadlineMs));
      break;
    }
    qint64 left = idle.remainingTime();
    if (left <= 0) {
      result.timedOut = true;
      SetError(LinkError::Timeout, QStringLiteral("no byte for %1 ms").arg(request.idleTimeoutMs));
      break;
    }
    // Each wait is capped by the overall remaining time, at least 1 ms, so no wait runs long past
    // the deadline.
    if (!overall.isForever()) left = std::min(left, std::max<qint64>(overall.remainingTime(), 1));
    if (readFailed) {
      // The bytes are still waiting: try again shortly, a bounded number of times.
      if (retriesLeft-- <= 0) {
        result.failed = true;
        break;
      }
      Pause(static_cast<int>(std::min<qint64>(request.readRetryGapMs, left)), events);
      continue;
    }
    // Returns on bytes, failure or time; the next pass decides which it was.
    WaitForReadyRead(static_cast<int>(left), events);
  }
  result.bytes.truncate(static_cast<qsizetype>(received));
  return result;
}

// There is no overall deadline here, only the silence limit; on a timeout or failure the byte is
// left unchanged.
bool SerialLink::ReadByte(char& byte, int timeoutMs, Waiting waiting) {
  ReceiveRequest request;
  request.count = 1;
  request.idleTimeoutMs = timeoutMs;
  request.waiting = waiting;
  const ReceiveResult result = Receive(request);
  if (result.bytes.size() != 1) return false;
  byte = result.bytes.at(0);
  return true;
}

}  // namespace lumen
