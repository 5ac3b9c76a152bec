#pragma once
// The cartridge driver the port finder's detection threads use: it opens one
// port with the cartridge's line settings, counts the chips with the probe
// command and tells whether a cartridge answers there. It belongs to the
// thread that made it (its serial link blocks in a worker thread and
// processes events in the main thread).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/device/seriallink.h"
#include "usb/core/protocol.h"
#include "usb/core/timing.h"

namespace lumen::usb {

class TK7xUsbDriver {
 public:
  using LinkFactory = std::function<std::unique_ptr<SerialLink>()>;

  // The real serial port unless a factory gives another link. The version
  // code picks the receive strategy.
  TK7xUsbDriver(std::string portName, std::uint16_t versionCode, const UsbTiming& timing = ProgramUsbTiming(),
                const LinkFactory& makeLink = {});
  ~TK7xUsbDriver();
  TK7xUsbDriver(const TK7xUsbDriver&) = delete;
  TK7xUsbDriver& operator=(const TK7xUsbDriver&) = delete;

  // Opens and configures PortName (input queue 65535, both directions purged).
  bool Open();
  // Open, then CountChips; a count other than 2 or 8 only sets LastError 406.
  bool OpenAndIdentify();
  void Close();
  // Probes chip 0, 1, ... 7 while they answer; 0 when not open.
  int CountChips();
  // One probe command and its reply; the value byte when the chip answered.
  bool Probe(std::uint8_t chip, std::uint16_t parameter, std::uint8_t& value);
  // Writes the bytes in one write and waits until they have left the port.
  void SendCommand(const Bytes& bytes);
  // Exactly `count` bytes within the idle time-out, or false.
  bool ReceiveExact(Bytes& buffer, int count);

  // Progress of the polled receive; setting the maximum always tells
  // OnProgress, setting the position only when its remainder modulo 100 is below 10.
  void SetProgressMax(int value);
  void SetProgressPosition(int value);

  // When set and raised, no further probe is sent (the program is ending).
  const std::atomic<bool>* abandon = nullptr;

  std::unique_ptr<SerialLink> Serial;
  std::string PortName;
  int ProgressPosition = 0;
  int ProgressMax = 0;
  int TimeoutMs;
  std::uint8_t ChipCount = 0;
  bool Opened = false;
  std::function<void(int position, int maximum)> OnProgress;
  int LastError = kNoError;

 private:
  std::uint16_t versionCode_;
  UsbTiming timing_;
};

}  // namespace lumen::usb
