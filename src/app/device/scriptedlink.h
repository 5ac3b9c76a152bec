#pragma once
// A serial link that answers from a script, for tests of the exchanges and
// the windows without a device. Its replies arrive through the event loop, so
// it serves the thread that processes events (the program's main thread).
#include <QByteArray>
#include <QList>
#include <functional>

#include "app/device/seriallink.h"

namespace lumen {

class ScriptedLink : public SerialLink {
  Q_OBJECT
 public:
  using SerialLink::SerialLink;

  // The reply to a written frame (may be empty: silence). Delivered from the
  // event loop, after `replyDelayMs`.
  std::function<QByteArray(const QByteArray& request)> respond;
  int replyDelayMs = 0;
  bool failOpen = false;
  bool failWrite = false;
  // The next `readErrors` reads fail (the bytes stay waiting).
  int readErrors = 0;

  // Everything written, one entry per Write call.
  QList<QByteArray> written;
  int opens = 0;
  int purges = 0;
  // The line settings of the last Open or Configure, and the input queue size.
  LineSettings line;
  qint64 inputQueue = 0;

  bool Open(const QString& name, const LineSettings& settings) override;
  bool Configure(const LineSettings& settings) override;
  void SetInputQueueSize(qint64 bytes) override { inputQueue = bytes; }
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool Purge() override;
  bool Write(const QByteArray& bytes) override;
  qint64 BytesToWrite() const override { return 0; }
  qint64 BytesWaiting() const override { return pending_.size(); }
  qint64 Read(char* data, qint64 max) override;

  // Puts bytes on the line as if the device had sent them.
  void Deliver(const QByteArray& bytes);

 private:
  bool open_ = false;
  QByteArray pending_;
};

}  // namespace lumen
