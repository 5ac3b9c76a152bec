/*
 * Derives scaled waits, and the fixed-wait totals of a chip read and of an erase, from one
 * UsbTiming, and holds the program's one shared instance.
 */
#include "usb/core/timing.h"

#include <algorithm>
#include <cmath>

namespace lumen::usb {

int UsbTiming::Scaled(int milliseconds) const {
  if (milliseconds <= 0) return 0;
  // With scale 0.01, 1000 ms becomes 10 and 20 ms becomes 1 rather than 0, since 0.2 rounds to 0.
  return std::max(1, static_cast<int>(std::lround(milliseconds * scale)));
}

int UsbTiming::ChipReadWaits() const {
  return FinderWait() + OpenDelay() + CommandDelay() + CloseSettle() + AfterClose();
}

int UsbTiming::EraseWaits(int chips) const {
  // A negative count adds no erase wait. At scale 1, 3 chips give 500+200+1000+24000+100 = 25800
  // ms.
  return FinderWait() + OpenDelay() + CommandDelay() + std::max(chips, 0) * EraseWait() + CloseSettle();
}

UsbTiming& ProgramUsbTiming() {
  // A function-local static, created on first use and shared by every caller.
  static UsbTiming timing;
  return timing;
}

}  // namespace lumen::usb
