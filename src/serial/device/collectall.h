#pragma once
// Collecting every clock of the list in one run, for a scheduled task. One
// thread per port, each with its own exchange (and so its own port object
// and event loop): clocks on different ports are read at the same time,
// clocks sharing a port (several addresses on one line) one after the other.
// Nobody is asked anything: the erase is decided before the run and done only
// for a clock whose every record reached the output file.
#include <functional>
#include <string>
#include <vector>

#include "records/core/conversion.h"
#include "serial/device/exchange.h"

namespace lumen {

struct ClockToCollect {
  int number = 0;
  std::string port;
};

struct ClockCollected {
  int number = 0;
  std::string port;
  int collected = 0;  // records the clock sent
  int written = 0;    // lines appended to the output file
  bool erased = false;
  // Its records all reached the output file (or it held none), and it was
  // erased when that was asked.
  bool succeeded = false;
  std::string status;  // its status texts, one line: collection, then erase
  std::vector<std::string> rawCopies;
};

struct CollectAllRequest {
  std::vector<ClockToCollect> clocks;
  ConversionTarget target;
  bool erase = false;
  ExchangeTiming timing;
  // Told of each clock as soon as it is done, from the thread that collected
  // it; calls never overlap.
  std::function<void(const ClockCollected&)> clockDone;
};

// The name a port is compared by: clocks whose ports compare equal share a
// line. Windows port names regardless of case; elsewhere the device the name
// leads to (a link such as /dev/serial/by-id/... and its target are one port).
std::string PortKey(const std::string& port);

// The clocks grouped by port, each group in ascending clock number, the
// groups in the order of their first clock.
std::vector<std::vector<ClockToCollect>> ClocksByPort(std::vector<ClockToCollect> clocks);

// Collects every clock and returns the results in ascending clock number,
// once every thread has ended.
std::vector<ClockCollected> CollectAllClocks(const CollectAllRequest& request);

}  // namespace lumen
