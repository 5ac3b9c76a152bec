/*
 * Implements the waits and the two receive paths over a SerialLink. PauseMs and ProcessEventsHere
 * ask the link whether this thread processes events, then either run a local event loop or sleep.
 * ReceivePolled drives the link's byte count, read and wait calls itself, while ReceiveBlocking
 * hands one request to the link's own receive loop.
 */
#include "usb/device/cartridgereceive.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace lumen::usb {

void PauseMs(int ms) {
  if (ms <= 0) return;
  if (!SerialLink::ProcessesEvents(Waiting::Auto)) {
    QThread::msleep(static_cast<unsigned long>(ms));
    return;
  }
  // A local loop: events are served as they come, and no CPU is spent between them.
  QEventLoop loop;
  // The timer belongs to the loop, so it quits exactly this loop after ms milliseconds.
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void ProcessEventsHere() {
  if (SerialLink::ProcessesEvents(Waiting::Auto)) QCoreApplication::processEvents();
}

bool ReceivePolled(SerialLink& link, Bytes& into, const PolledReceive& request) {
  // into is emptied first, so a zero or negative count returns true with nothing in it.
  into.clear();
  if (request.count <= 0) return true;
  link.ClearError();
  try {
    // into is sized for the whole count and shrunk to what arrived; an exception here or in the
    // loop gives false.
    into.resize(static_cast<std::size_t>(request.count));
    // A slice below 1 ms is raised to 1, so waiting on an empty port always gives the port a
    // moment.
    const int slice = std::max(request.sliceMs, 1);
    const QDeadlineTimer deadline(ReceiveDeadlineMs(static_cast<std::size_t>(request.count), request.idleLimitMs),
                                  Qt::PreciseTimer);
    int received = 0;
    QElapsedTimer idle;
    idle.start();
    for (;;) {
      const qint64 waiting = link.BytesWaiting();
      if (waiting <= 0) {
        // At most one slice; bytes that arrive meanwhile end it early.
        link.WaitForBytes(slice);
      } else {
        // No more than the missing bytes is read, so bytes beyond count stay in the port.
        const qint64 want = std::min<qint64>(waiting, request.count - received);
        const qint64 got = link.Read(reinterpret_cast<char*>(into.data()) + received, want);
        // A failed read ends the loop, keeping what arrived so far.
        if (got < 0) break;
        received += static_cast<int>(got);
        if (request.progress) request.progress(received);
        // Only an arriving batch restarts the idle timer; waits on an empty port do not.
        idle.start();
      }
      ProcessEventsHere();
      if (received >= request.count || idle.elapsed() >= request.idleLimitMs || deadline.hasExpired()) break;
      // A resource error ends the loop at once instead of waiting out the idle limit.
      if (link.LastError() == LinkError::Resource) break;
    }
    into.resize(static_cast<std::size_t>(received));
    // A full count still fails when the link reports an error.
    return received == request.count && link.LastError() == LinkError::None;
  } catch (const std::exception&) {
    return false;
  }
}

Bytes ReceiveBlocking(SerialLink& link, int count, int idleTimeoutMs) {
  if (count <= 0) return {};
  // The error is cleared so that the link's error reflects only this receive. The bytes are
  // returned whether or not all of them arrived.
  link.ClearError();
  ReceiveRequest request;
  request.count = count;
  request.idleTimeoutMs = idleTimeoutMs;
  request.deadlineMs = ReceiveDeadlineMs(static_cast<std::size_t>(count), idleTimeoutMs);
  const ReceiveResult result = link.Receive(request);
  return Bytes(result.bytes.begin(), result.bytes.end());
}

}  // namespace lumen::usb
