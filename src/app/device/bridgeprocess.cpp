/*
 * Runs a helper program as a child process and moves bytes over its standard input and output for
 * one shared bridge::Client. BridgeCommand chooses the command from an override set by
 * SetBridgeCommand, then an environment variable, then a file beside the application.
 * HelperProcessChannel starts the process, writes whole requests, reads exact byte counts under a
 * deadline, and on Stop closes input, waits, then kills. SharedBridge hands out the single client
 * and registers a post routine that disconnects it when the application object is torn down.
 */
#include "app/device/bridgeprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

namespace lumen {
namespace {

// Writing a request never waits on the library, only on the pipe.
constexpr int kWriteLimitMs = 30000;
// Each wait in Stop uses this limit, so a stop can take up to twice this long.
constexpr int kStopGraceMs = 2000;

// Empty means no override.
QStringList gCommand;

// Lives to the end of the run, so references to its client stay good; only
// the process behind it comes and goes.
struct Shared {
  // Declared before client, so the channel is built before the client made from it and destroyed
  // after it.
  HelperProcessChannel channel;
  bridge::Client client{channel};
};

Shared& TheShared() {
  // Created on first use and kept until the end of the run.
  static Shared shared;
  return shared;
}

void EndSharedBridge() { TheShared().client.Disconnect(); }

std::string Joined(const QStringList& command) { return command.join(QLatin1Char(' ')).toStdString(); }

}  // namespace

QStringList BridgeCommand() {
  if (!gCommand.isEmpty()) return gCommand;
  const QString variable = qEnvironmentVariable(kBridgeCommandVariable);
  // A blank variable is ignored; splitCommand handles quoted arguments.
  if (!variable.trimmed().isEmpty()) return QProcess::splitCommand(variable);
  // Without an application object, the current directory is used.
  const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  return {QDir(folder).absoluteFilePath(QString::fromLatin1(kBridgeHelperFileName))};
}

void SetBridgeCommand(const QStringList& command) {
  gCommand = command;
  EndSharedBridge();
}

HelperProcessChannel::HelperProcessChannel(QStringList command) : command_(std::move(command)) {}

HelperProcessChannel::~HelperProcessChannel() { Stop(); }

bool HelperProcessChannel::Start(std::string& error) {
  Stop();
  // An empty stored command asks BridgeCommand at each start, so a later SetBridgeCommand takes
  // effect on the next start.
  const QStringList command = command_.isEmpty() ? BridgeCommand() : command_;
  if (command.isEmpty()) {
    error = "no command";
    return false;
  }
  process_ = std::make_unique<QProcess>();
  // The helper's error output is discarded, so only its standard output reaches Read.
  process_->setStandardErrorFile(QProcess::nullDevice());
  process_->start(command.front(), command.mid(1), QIODevice::ReadWrite);
  if (!process_->waitForStarted()) {
    error = Joined(command) + ": " + process_->errorString().toStdString();
    return false;
  }
  return true;
}

bool HelperProcessChannel::Write(const std::vector<std::uint8_t>& bytes, std::string& error) {
  if (!process_ || process_->state() != QProcess::Running) {
    error = "the helper has ended";
    return false;
  }
  // A short write counts as a failure, just as an error does.
  if (process_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
      static_cast<qint64>(bytes.size())) {
    error = "writing to the helper: " + process_->errorString().toStdString();
    return false;
  }
  const QDeadlineTimer deadline(kWriteLimitMs);
  while (process_->bytesToWrite() > 0) {
    if (process_->state() != QProcess::Running) {
      error = "the helper has ended";
      return false;
    }
    // A false return before the deadline is not fatal; the loop checks the process state again and
    // retries with the time left.
    if (!process_->waitForBytesWritten(static_cast<int>(deadline.remainingTime())) && deadline.hasExpired()) {
      error = "the helper takes no requests";
      return false;
    }
  }
  return true;
}

bool HelperProcessChannel::Read(std::uint8_t* into, std::size_t count, int timeoutMs, std::string& error) {
  if (!process_) {
    error = "the helper has ended";
    return false;
  }
  const QDeadlineTimer deadline(timeoutMs);
  while (count > 0) {
    // Buffered bytes are taken before the process state is checked, so a reply written just before
    // the helper exits is still delivered.
    if (process_->bytesAvailable() > 0) {
      const qint64 got = process_->read(reinterpret_cast<char*>(into), static_cast<qint64>(count));
      if (got < 0) {
        error = "reading from the helper: " + process_->errorString().toStdString();
        return false;
      }
      into += got;
      count -= static_cast<std::size_t>(got);
      continue;
    }
    if (process_->state() != QProcess::Running) {
      error = process_->exitStatus() == QProcess::CrashExit
                  ? "the helper has crashed"
                  : "the helper has ended (exit code " + std::to_string(process_->exitCode()) + ")";
      return false;
    }
    if (deadline.hasExpired()) {
      error = "no reply within " + std::to_string(timeoutMs) + " ms";
      return false;
    }
    // The result is ignored; the next pass re-checks data, process state and deadline.
    process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
  }
  return true;
}

void HelperProcessChannel::Stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    // Its input closed, the helper ends by itself; one that does not is killed.
    process_->closeWriteChannel();
    if (!process_->waitForFinished(kStopGraceMs)) {
      process_->kill();
      process_->waitForFinished(kStopGraceMs);
    }
  }
  process_.reset();
}

bridge::Client& SharedBridge() {
  // The helper is ended while the application object still exists: a process
  // object must not outlive it.
  static bool routineAdded = false;
  // Registers only once, and only once an application object exists; calls made before that
  // register nothing.
  if (!routineAdded && QCoreApplication::instance()) {
    qAddPostRoutine(EndSharedBridge);
    routineAdded = true;
  }
  return TheShared().client;
}

bridge::RemovalResult SafeRemoveThroughBridge() { return SharedBridge().RemoveCartridge(); }

}  // namespace lumen
