#pragma once
// The two ways a cartridge's reply is received over the shared serial link,
// chosen by the version code: polled (the systems older than Windows 2000)
// and blocking (the others). Both end at an overall deadline derived from the
// byte count, so a cartridge that keeps trickling bytes cannot hold them open.
// Either runs in the program's main thread, processing events while it waits,
// or in a worker thread, where it blocks.
#include <functional>

#include "app/device/seriallink.h"
#include "usb/core/protocol.h"

namespace lumen::usb {

// Below this version code the driver and the window poll the port.
inline constexpr std::uint16_t kFirstBlockingVersion = 9;

// Waits `ms` milliseconds: in the main thread pending events are processed
// meanwhile, elsewhere the thread sleeps.
void PauseMs(int ms);
// Processes pending events when called from the main thread; nothing elsewhere.
void ProcessEventsHere();

struct PolledReceive {
  int count = 0;
  int idleLimitMs = 0;  // ends after this much silence
  int sliceMs = 20;     // the longest wait between looks at an empty port
  // Told the number of bytes received after every batch.
  std::function<void(int received)> progress;
};

// Asks the port how many bytes wait, takes as many of them as are still
// missing, and otherwise waits a slice for more; ends when all arrived, after
// the idle limit, or at the deadline. True when all arrived and the link reports
// no error. `into` holds what arrived.
bool ReceivePolled(SerialLink& link, Bytes& into, const PolledReceive& request);

// The link's receive loop for `count` bytes with an idle time-out; every chunk
// is reported through the link's chunkRead. Returns what arrived.
Bytes ReceiveBlocking(SerialLink& link, int count, int idleTimeoutMs);

}  // namespace lumen::usb
