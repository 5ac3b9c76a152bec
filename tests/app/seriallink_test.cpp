// The shared serial link: line settings as a pseudo-terminal sees them, the
// one receive loop in a worker thread without an event loop and in the main
// thread, and the scripted double's answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "app/device/scriptedlink.h"
#include "app/device/serialport.h"
#include "testenv.h"

namespace lumen {
namespace {

// A pseudo-terminal: the test holds the master side, the link opens the slave.
class Pty {
 public:
  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) slave_ = ::ptsname(master_);
  }
  ~Pty() {
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return !slave_.empty(); }
  QString Slave() const { return QString::fromStdString(slave_); }
  void Send(const QByteArray& bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), bytes.size()); }
  termios Settings() const {
    termios t{};
    ::tcgetattr(master_, &t);
    return t;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

int Scaled(int ms) { return std::max(1, static_cast<int>(ms * test::TestTimeScale())); }

TEST(SerialLinkLine, APseudoTerminalReportsTheSpeedOfEachLine) {
  struct Case {
    const char* name;
    LineSettings line;
    speed_t speed;
  } cases[] = {{"cartridge", kCartridgeLine, B57600}, {"clock", kClockLine, B9600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialPortLink link;
    ASSERT_TRUE(link.Open(pty.Slave(), c.line)) << link.ErrorText().toStdString();
    EXPECT_EQ(link.LastError(), LinkError::None);  // no modem lines on a pty: no error
    const termios t = pty.Settings();
    EXPECT_EQ(::cfgetospeed(&t), c.speed);
    EXPECT_EQ(::cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  }
  // The speed changes on the open port.
  Pty pty;
  SerialPortLink link;
  ASSERT_TRUE(link.Open(pty.Slave(), kClockLine));
  ASSERT_TRUE(link.Configure(kCartridgeLine));
  const termios t = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B57600));
  EXPECT_EQ(BitsPerByte(kCartridgeLine), 10);
  EXPECT_EQ(WireTimeMs(kClockLine, 960), 1000);
}

// Worker threads probe ports in parallel, each with its own link and no event
// loop: the receive blocks on the port and ends when the line falls silent.
TEST(SerialLinkReceive, WorkerThreadsWithoutEventLoopsReadUntilSilence) {
  constexpr int kWorkers = 2;
  const int idleMs = Scaled(2500);  // 50 ms in the suite
  Pty ptys[kWorkers];
  struct Outcome {
    std::atomic<bool> opened{false};
    ReceiveResult result;
    std::vector<qint64> chunks;
    qint64 elapsedMs = 0;
    bool eventLoopRunning = true;
    LinkError error = LinkError::Other;
  } outcomes[kWorkers];

  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_TRUE(ptys[w].ok());
    workers.emplace_back([&, w] {
      Outcome& out = outcomes[w];
      SerialPortLink link;  // made in this thread: it belongs to it
      if (!link.Open(ptys[w].Slave(), kCartridgeLine)) return;
      QObject::connect(&link, &SerialLink::chunkRead, [&](qint64 n) { out.chunks.push_back(n); });
      out.eventLoopRunning = QThread::currentThread()->loopLevel() > 0;
      out.opened = true;
      QElapsedTimer clock;
      clock.start();
      ReceiveRequest request;
      request.count = 100;
      request.idleTimeoutMs = idleMs;
      out.result = link.Receive(request);
      out.elapsedMs = clock.elapsed();
      out.error = link.LastError();
    });
  }
  for (int w = 0; w < kWorkers; ++w)
    while (!outcomes[w].opened) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Three bursts per port, each pause well inside the idle time, then silence.
  for (int burst = 0; burst < 3; ++burst) {
    for (int w = 0; w < kWorkers; ++w) ptys[w].Send(QByteArray(10, static_cast<char>('a' + w + burst)));
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs / 3));
  }
  for (auto& t : workers) t.join();

  for (int w = 0; w < kWorkers; ++w) {
    SCOPED_TRACE(w);
    const Outcome& out = outcomes[w];
    EXPECT_FALSE(out.eventLoopRunning);
    const QByteArray expected = QByteArray(10, char('a' + w)) + QByteArray(10, char('b' + w)) + QByteArray(10, char('c' + w));
    EXPECT_EQ(out.result.bytes, expected);
    EXPECT_TRUE(out.result.timedOut);
    EXPECT_FALSE(out.result.failed);
    EXPECT_EQ(out.error, LinkError::Timeout);
    qint64 sum = 0;
    for (qint64 n : out.chunks) {
      EXPECT_GT(n, 0);
      sum += n;
    }
    EXPECT_EQ(sum, 30);
    EXPECT_GE(out.chunks.size(), 3u);  // at least one chunk per burst
    // Ended by the silence after the last burst, not by a limit from the start.
    EXPECT_GE(out.elapsedMs, 2 * (idleMs / 3) + idleMs - 5);
  }
}

// The same loop in the main thread processes events while it waits, so the
// scripted double's timed deliveries arrive.
TEST(SerialLinkReceive, MainThreadReceiveFromTheScriptedDouble) {
  const int idleMs = Scaled(5000);  // 100 ms in the suite
  struct Case {
    const char* name;
    std::vector<std::pair<int, QByteArray>> deliveries;  // when (ms), what
    int readErrors;
    qint64 count;
    QByteArray expected;
    bool timedOut, failed;
  } cases[] = {
      // Bursts whose whole span is longer than the idle time: every burst restarts it.
      {"bursts", {{idleMs / 2, "abc"}, {idleMs, "def"}, {3 * idleMs / 2, "gh"}}, 0, 8, "abcdefgh", false, false},
      {"more than asked stays waiting", {{0, "abcdef"}}, 0, 4, "abcd", false, false},
      {"silence ends it", {{0, "ab"}}, 0, 5, "ab", true, false},
      {"read errors retried", {{0, "xyz"}}, 3, 3, "xyz", false, false},
      {"a read error that stays ends it", {{0, "xyz"}}, 1000, 3, "", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedLink link;
    ASSERT_TRUE(link.Open(QStringLiteral("sim"), kCartridgeLine));
    EXPECT_EQ(link.line.baudRate, 57600);
    for (const auto& [at, bytes] : c.deliveries)
      QTimer::singleShot(at, &link, [&link, bytes = bytes] { link.Deliver(bytes); });
    link.readErrors = c.readErrors;
    qint64 notified = 0;
    QObject::connect(&link, &SerialLink::chunkRead, [&](qint64 n) { notified += n; });
    ReceiveRequest request;
    request.count = c.count;
    request.idleTimeoutMs = idleMs;
    request.readRetries = 5;
    request.readRetryGapMs = 1;
    const ReceiveResult result = link.Receive(request);
    EXPECT_EQ(result.bytes, c.expected);
    EXPECT_EQ(result.timedOut, c.timedOut);
    EXPECT_EQ(result.failed, c.failed);
    EXPECT_EQ(notified, c.expected.size());
  }

  // A line that keeps trickling bytes never falls silent: the deadline ends it.
  {
    ScriptedLink link;
    ASSERT_TRUE(link.Open(QStringLiteral("sim"), kCartridgeLine));
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, &link, [&link] { link.Deliver("t"); });
    trickle.start(idleMs / 4);
    ReceiveRequest request;
    request.count = 1000;
    request.idleTimeoutMs = idleMs;
    request.deadlineMs = 3 * idleMs;
    const ReceiveResult result = link.Receive(request);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.failed);
    EXPECT_GT(result.bytes.size(), 0);
    EXPECT_LT(result.bytes.size(), 1000);
    EXPECT_EQ(link.LastError(), LinkError::Timeout);
    EXPECT_TRUE(link.ErrorText().contains(QStringLiteral("within"))) << link.ErrorText().toStdString();
  }

  ScriptedLink link;
  ASSERT_TRUE(link.Open(QStringLiteral("sim"), kClockLine));
  link.Deliver("V");
  char byte = 0;
  EXPECT_TRUE(link.ReadByte(byte, idleMs));
  EXPECT_EQ(byte, 'V');
  EXPECT_FALSE(link.ReadByte(byte, Scaled(500)));
}

// A line that never goes quiet: a byte now and then, always inside the
// silence limit. Only the overall deadline ends the receive, in the main
// thread (events) and in a worker thread (the port's blocking waits) alike.
TEST(SerialLinkReceive, ALineThatKeepsTricklingEndsAtTheDeadline) {
  const int idleMs = Scaled(5000);  // 100 ms in the suite
  const int deadlineMs = ReceiveDeadlineMs(kClockLine, 20, idleMs);
  EXPECT_EQ(deadlineMs, 2 * WireTimeMs(kClockLine, 20) + 2 * idleMs);
  for (const Waiting waiting : {Waiting::ProcessEvents, Waiting::Blocking}) {
    SCOPED_TRACE(waiting == Waiting::Blocking ? "blocking" : "events");
    Pty pty;
    ASSERT_TRUE(pty.ok());
    SerialPortLink link;
    ASSERT_TRUE(link.Open(pty.Slave(), kClockLine));
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
      while (!stop) {
        pty.Send("x");
        std::this_thread::sleep_for(std::chrono::milliseconds(idleMs / 4));
      }
    });
    ReceiveRequest request;
    request.count = 1000;
    request.idleTimeoutMs = idleMs;
    request.deadlineMs = deadlineMs;
    request.waiting = waiting;
    QElapsedTimer clock;
    clock.start();
    const ReceiveResult result = link.Receive(request);
    const qint64 elapsed = clock.elapsed();
    stop = true;
    trickle.join();
    EXPECT_TRUE(result.timedOut);
    EXPECT_TRUE(result.deadlineReached);
    EXPECT_EQ(link.LastError(), LinkError::Timeout);
    EXPECT_GT(result.bytes.size(), 2);  // the bytes kept coming: the silence limit never ran out
    EXPECT_LT(result.bytes.size(), 1000);
    EXPECT_GE(elapsed, deadlineMs - 2);
    EXPECT_LT(elapsed, deadlineMs + idleMs);
  }

  // A reply that is whole before the deadline is not cut by it.
  ScriptedLink link;
  ASSERT_TRUE(link.Open(QStringLiteral("sim"), kClockLine));
  QTimer::singleShot(idleMs / 2, &link, [&link] { link.Deliver("abcd"); });
  ReceiveRequest request;
  request.count = 4;
  request.idleTimeoutMs = idleMs;
  request.deadlineMs = idleMs;
  const ReceiveResult result = link.Receive(request);
  EXPECT_EQ(result.bytes, "abcd");
  EXPECT_FALSE(result.timedOut);
  EXPECT_FALSE(result.deadlineReached);
}

}  // namespace
}  // namespace lumen
