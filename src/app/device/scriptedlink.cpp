/*
 * A SerialLink double that records each write and answers it through the respond callback. The
 * answer is queued into pending_ from a timer and announced by readyRead, so Receive meets it
 * through the event loop as it would a real port's bytes. Counters and fail flags let a test see
 * how often Open and Purge ran, and make open, write or read fail on demand.
 */
#include "app/device/scriptedlink.h"

#include <QTimer>
#include <algorithm>
#include <cstring>

namespace lumen {

bool ScriptedLink::Open(const QString& /*name*/, const LineSettings& settings) {
  ClearError();
  // The settings are recorded even when the open is made to fail.
  line = settings;
  if (failOpen) {
    SetError(LinkError::NotFound, QStringLiteral("no such port"));
    return false;
  }
  ++opens;
  open_ = true;
  // As with the real link, opening discards anything delivered before and counts as one purge.
  Purge();
  return true;
}

bool ScriptedLink::Configure(const LineSettings& settings) {
  if (!open_) {
    SetError(LinkError::NotOpen, QStringLiteral("not open"));
    return false;
  }
  line = settings;
  return true;
}

void ScriptedLink::Close() {
  pending_.clear();
  open_ = false;
}

bool ScriptedLink::Purge() {
  ++purges;
  pending_.clear();
  return true;
}

bool ScriptedLink::Write(const QByteArray& bytes) {
  if (!open_ || failWrite) {
    SetError(open_ ? LinkError::Write : LinkError::NotOpen, QStringLiteral("write failed"));
    return false;
  }
  written.append(bytes);
  // Emitted from the event loop, not from inside Write itself.
  QTimer::singleShot(0, this, [this, n = bytes.size()] { emit bytesWritten(n); });
  if (respond) {
    const QByteArray reply = respond(bytes);
    // A reply still pending when the link is closed is dropped when its timer fires.
    if (!reply.isEmpty()) QTimer::singleShot(replyDelayMs, this, [this, reply] { if (open_) Deliver(reply); });
  }
  return true;
}

qint64 ScriptedLink::Read(char* data, qint64 max) {
  // A failed read takes nothing, so the waiting bytes remain for the next try.
  if (readErrors > 0) {
    --readErrors;
    SetError(LinkError::Read, QStringLiteral("read failed"));
    return -1;
  }
  const qint64 n = std::min<qint64>(max, pending_.size());
  std::memcpy(data, pending_.constData(), static_cast<std::size_t>(n));
  pending_.remove(0, n);
  return n;
}

void ScriptedLink::Deliver(const QByteArray& bytes) {
  pending_.append(bytes);
  emit readyRead();
}

}  // namespace lumen
