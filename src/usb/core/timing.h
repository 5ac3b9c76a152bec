#pragma once
// The fixed waits of the USB cartridge link and window. The program keeps
// them as they are; tests shrink them all through one scale.
namespace lumen::usb {

inline constexpr int kOpenDelayMs = 200;        // before every open of the window's port
inline constexpr int kCommandDelayMs = 1000;    // between that open and a read command
inline constexpr int kCloseSettleMs = 100;      // after closing the window's port
inline constexpr int kAfterCloseMs = 50;        // after the close, before the next chip
inline constexpr int kProbeGapMs = 100;         // between a probe and its reply, window's chip count
inline constexpr int kFinderWaitMs = 500;       // the port finder's wait for its detection threads
inline constexpr int kEraseWaitMs = 8000;       // per chip, before its erase status is read
inline constexpr int kEraseWaitSteps = 800;     // the erase wait is shown in this many steps
inline constexpr int kDriverTimeoutMs = 5000;   // idle time-out of the driver's receives
inline constexpr int kReplyIdleMs = 1000;       // idle time-out of the window's receives
inline constexpr int kPollSliceMs = 20;         // polled receive: sleep, and single-byte time-out
inline constexpr int kTimerIntervalMs = 500;    // the window's sequencer

struct UsbTiming {
  double scale = 1.0;
  int openDelayMs = kOpenDelayMs;
  int commandDelayMs = kCommandDelayMs;
  int closeSettleMs = kCloseSettleMs;
  int afterCloseMs = kAfterCloseMs;
  int probeGapMs = kProbeGapMs;
  int finderWaitMs = kFinderWaitMs;
  int eraseWaitMs = kEraseWaitMs;
  int driverTimeoutMs = kDriverTimeoutMs;
  int replyIdleMs = kReplyIdleMs;
  int pollSliceMs = kPollSliceMs;
  int timerIntervalMs = kTimerIntervalMs;

  // A wait of `milliseconds` under the scale: 0 stays 0, anything else is at
  // least 1 ms so a scaled wait still yields to the event loop.
  int Scaled(int milliseconds) const;

  int OpenDelay() const { return Scaled(openDelayMs); }
  int CommandDelay() const { return Scaled(commandDelayMs); }
  int CloseSettle() const { return Scaled(closeSettleMs); }
  int AfterClose() const { return Scaled(afterCloseMs); }
  int ProbeGap() const { return Scaled(probeGapMs); }
  int FinderWait() const { return Scaled(finderWaitMs); }
  int EraseWait() const { return Scaled(eraseWaitMs); }
  int DriverTimeout() const { return Scaled(driverTimeoutMs); }
  int ReplyIdle() const { return Scaled(replyIdleMs); }
  int PollSlice() const { return Scaled(pollSliceMs); }
  int TimerInterval() const { return Scaled(timerIntervalMs); }

  // Fixed waits of one chip read by the window: the finder's search before the
  // open, the wait before the open and the command, and the two after the close.
  int ChipReadWaits() const;
  // Fixed waits of erasing `chips` chips on one open port, besides the chip count.
  int EraseWaits(int chips) const;
};

// The timing every USB operation of the program uses. Set it before a
// finder's threads start; they take a copy.
UsbTiming& ProgramUsbTiming();

}  // namespace lumen::usb
