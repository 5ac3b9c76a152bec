#include "usb/device/usbdetect.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QLoggingCategory>
#include <algorithm>

#include "usb/device/cartridgereceive.h"
#include "usb/device/usbdriver.h"

Q_LOGGING_CATEGORY(lcUsbDetect, "lumen.usb.device", QtWarningMsg)

namespace lumen::usb {
namespace {

// The finder's wait: events are processed meanwhile, in the main thread as
// everywhere the program waits for a device.
void WaitForVerdicts(QEventLoop& loop, int budgetMs) {
  if (SerialLink::ProcessesEvents(Waiting::Auto)) {
    QTimer::singleShot(budgetMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return;
  }
  // Another thread (no caller does this today): the same budget, blocking.
  PauseMs(budgetMs);
}

}  // namespace

TKUSBDetect::TKUSBDetect(std::string portName, std::uint16_t versionCode, const UsbTiming& timing,
                         const std::atomic<bool>* abandon)
    : PortName(std::move(portName)), versionCode_(versionCode), timing_(timing), abandon_(abandon) {}

TKUSBDetect::~TKUSBDetect() {
  // Only ever released once ended; waiting here keeps a mistake from
  // destroying a running thread.
  wait();
}

void TKUSBDetect::run() {
  bool verdict = false;
  {
    TK7xUsbDriver driver(PortName, versionCode_, timing_);
    driver.abandon = abandon_;
    verdict = driver.OpenAndIdentify();
    if (verdict) {
      std::uint8_t value = 0;
      verdict = driver.Probe(0, 0, value);
    }
  }  // the driver closes the port here, before the verdict is published
  found_.store(verdict, std::memory_order_release);
}

PortSearchResult FindCartridgePort(const PortSource& source, const UsbTiming& timing) {
  PortSearchResult result;
  const PortSearch search = PlanPortSearch(source);
  result.ports = search.ports;
  result.probed = search.probe;
  if (!search.probe) {
    if (!search.ports.empty()) result.port = search.ports.front();
    return result;
  }
  LateDetections& late = LateDetections::Instance();
  late.Sweep();
  const std::uint16_t version = source.VersionCode();
  const std::size_t n = search.ports.size();
  std::vector<std::unique_ptr<TKUSBDetect>> threads(n);
  {
    // The wait is a budget: it ends early once every thread has given its
    // verdict, since nothing could change the result after that.
    QEventLoop loop;
    std::size_t running = n;
    for (std::size_t i = n; i-- > 0;) {
      threads[i] = std::make_unique<TKUSBDetect>(search.ports[i], version, timing, &late.Abandon());
      QObject::connect(
          threads[i].get(), &QThread::finished, &loop,
          [&running, &loop] {
            if (--running == 0) loop.quit();
          },
          Qt::QueuedConnection);
      threads[i]->start();
    }
    if (n > 0) WaitForVerdicts(loop, timing.FinderWait());
  }

  result.found.assign(n, false);
  for (std::size_t i = n; i-- > 0;) {
    if (threads[i]->Found()) result.found[i] = true;
    else threads[i]->Terminate();
  }
  result.port = ChooseFoundPort(result.ports, result.found);
  qCDebug(lcUsbDetect) << "port search:" << result.ports.size() << "ports, chosen" << result.port.c_str();
  for (auto& thread : threads) late.Adopt(std::move(thread));
  return result;
}

LateDetections& LateDetections::Instance() {
  static LateDetections instance;
  return instance;
}

LateDetections::LateDetections() {
  // Threads still running when the application object goes are stopped and
  // waited for then, while their serial ports can still be closed cleanly.
  if (QCoreApplication::instance()) qAddPostRoutine([] { LateDetections::Instance().Shutdown(); });
}

LateDetections::~LateDetections() { Shutdown(); }

void LateDetections::Adopt(std::unique_ptr<TKUSBDetect> thread) {
  if (!thread) return;
  if (thread->isFinished()) return;  // released here
  threads_.push_back(std::move(thread));
}

int LateDetections::Sweep() {
  std::erase_if(threads_, [](const std::unique_ptr<TKUSBDetect>& t) { return t->isFinished(); });
  return static_cast<int>(threads_.size());
}

bool LateDetections::WaitAll(int ms) {
  const QDeadlineTimer deadline(std::max(ms, 0));
  for (const auto& thread : threads_)
    if (!thread->wait(deadline)) break;
  return Sweep() == 0;
}

void LateDetections::Shutdown() {
  abandon_.store(true, std::memory_order_release);
  for (const auto& thread : threads_) thread->wait();
  threads_.clear();
}

}  // namespace lumen::usb
