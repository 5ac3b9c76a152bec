#pragma once
// The port finder: one detection thread per candidate port, each with its own
// driver and serial port, 500 ms for all of them (the main thread processes
// events meanwhile; the wait ends sooner once every thread has given its
// verdict), then the verdicts read without waiting further. The first port in
// case-insensitive order whose cartridge answered wins.
//
// A thread that has not finished within the wait counts as not found. Its
// objects are kept until it ends and released afterwards, so the finder
// returns at once and the program can end while one still runs: at the end
// the threads send no further probe and are waited for, which takes at most
// the driver's time-out.
#include <QThread>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "usb/core/portorder.h"
#include "usb/core/timing.h"

namespace lumen::usb {

class TKUSBDetect : public QThread {
 public:
  // Created without running; the finder starts it at once.
  TKUSBDetect(std::string portName, std::uint16_t versionCode, const UsbTiming& timing,
              const std::atomic<bool>* abandon = nullptr);
  ~TKUSBDetect() override;

  const std::string PortName;
  // The verdict, published after the port was closed: a port reported as
  // found is free again. False until then.
  bool Found() const { return found_.load(std::memory_order_acquire); }
  // Only marks the thread; it always runs its steps to the end.
  void Terminate() { requestInterruption(); }

 protected:
  void run() override;

 private:
  const std::uint16_t versionCode_;
  const UsbTiming timing_;
  const std::atomic<bool>* abandon_;
  std::atomic<bool> found_{false};
};

struct PortSearchResult {
  std::string port;                // the cartridge's port; empty when none answered
  bool probed = false;             // false on the older systems: the legacy name, untried
  std::vector<std::string> ports;  // the ports tried, in order
  std::vector<bool> found;         // ports[i] answered within the wait
};

// Finds the cartridge's port. On the older systems (version code below 8) the
// name comes from the legacy entry and nothing is probed.
PortSearchResult FindCartridgePort(const PortSource& source, const UsbTiming& timing = ProgramUsbTiming());

// The detection threads that outlived a finder's wait.
class LateDetections {
 public:
  static LateDetections& Instance();
  // Keeps a started thread until it ends; a finished one is released at once.
  void Adopt(std::unique_ptr<TKUSBDetect> thread);
  // Releases the threads that have ended; returns how many still run.
  int Sweep();
  // Waits at most `ms` for every thread to end (none left: true), then sweeps.
  bool WaitAll(int ms);
  // The program is ending: the threads send no further probe, and are waited for.
  void Shutdown();
  const std::atomic<bool>& Abandon() const { return abandon_; }

 private:
  LateDetections();
  ~LateDetections();
  std::vector<std::unique_ptr<TKUSBDetect>> threads_;
  std::atomic<bool> abandon_{false};
};

}  // namespace lumen::usb
