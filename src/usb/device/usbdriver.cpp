/*
 * Drives one cartridge port for a detection thread: open and purge, count chips by probing, and
 * tell whether a cartridge answers. Every exchange is one SendCommand followed by ReceiveExact,
 * and the receive strategy is fixed by the version code given at construction. LastError and
 * Opened carry the state between calls; CountChips and Probe need Open first, and the destructor
 * closes the port.
 */
#include "usb/device/usbdriver.h"

#include <QString>

#include "app/device/serialport.h"
#include "usb/device/cartridgereceive.h"

namespace lumen::usb {

// An empty factory gives the real serial port; the idle time-out is taken once from the timing.
TK7xUsbDriver::TK7xUsbDriver(std::string portName, std::uint16_t versionCode, const UsbTiming& timing,
                             const LinkFactory& makeLink)
    : Serial(makeLink ? makeLink() : std::make_unique<SerialPortLink>()),
      PortName(std::move(portName)),
      TimeoutMs(timing.DriverTimeout()),
      versionCode_(versionCode),
      timing_(timing) {}

TK7xUsbDriver::~TK7xUsbDriver() {
  Close();
  Serial.reset();
}

bool TK7xUsbDriver::Open() {
  // Set first, so every early failure below leaves the not-opened error in place.
  LastError = kErrorNotOpened;
  if (Opened) return true;
  if (!Serial) return false;
  Serial->SetInputQueueSize(kDriverInputQueue);
  if (!Serial->Open(QString::fromStdString(PortName), kCartridgeLine)) return false;
  // Opening is followed by a purge; if the link then reports an error, the port is closed again so
  // a failed Open never leaves it open.
  Serial->Purge();
  if (Serial->LastError() != LinkError::None) {
    Serial->Close();
    return false;
  }
  Opened = true;
  LastError = kNoError;
  return true;
}

// Returns true whenever the port opened; whether the chip count was acceptable shows only in
// LastError.
bool TK7xUsbDriver::OpenAndIdentify() {
  if (!Open()) return false;
  const int count = CountChips();
  LastError = ChipCountError(count);
  if (LastError == kNoError) Opened = true;
  return true;
}

void TK7xUsbDriver::Close() {
  if (!Opened) return;
  if (Serial) Serial->Close();
  Opened = false;
}

int TK7xUsbDriver::CountChips() {
  int count = 0;
  if (Opened) {
    count = lumen::usb::CountChips([this](std::uint8_t chip) {
      std::uint8_t value = 0;
      return Probe(chip, 0, value);
    });
  }
  // The stored count fits in a byte, since counting stops by chip 7.
  ChipCount = static_cast<std::uint8_t>(count);
  return count;
}

bool TK7xUsbDriver::Probe(std::uint8_t chip, std::uint16_t parameter, std::uint8_t& value) {
  value = 0;
  // Checked before each probe, so once the program is ending CountChips stops at the next chip and
  // no further command is sent.
  if (abandon && abandon->load(std::memory_order_acquire)) return false;
  SendCommand(ProbeCommand(chip, parameter));
  Bytes reply;
  // A short or late reply fails the probe before its contents are looked at.
  if (!ReceiveExact(reply, static_cast<int>(kProbeReplySize))) return false;
  if (!ProbeAnswered(reply)) return false;
  value = ProbeValue(reply);
  return true;
}

void TK7xUsbDriver::SendCommand(const Bytes& bytes) {
  if (!Serial) return;
  if (!Serial->Write(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))))
    return;
  // The link waits on the port (or for the wire time of what the driver
  // still holds), never by spinning on the count.
  Serial->Flush(TimeoutMs);
}

bool TK7xUsbDriver::ReceiveExact(Bytes& buffer, int count) {
  buffer.clear();
  if (!Serial) return false;
  // Version codes below kFirstBlockingVersion poll with progress reports; later ones use the
  // blocking receive, which succeeds only with exactly count bytes and no link error.
  if (versionCode_ < kFirstBlockingVersion) {
    SetProgressPosition(0);
    SetProgressMax(count);
    PolledReceive request;
    request.count = count;
    request.idleLimitMs = TimeoutMs;
    request.sliceMs = timing_.PollSlice();
    request.progress = [this](int received) { SetProgressPosition(received); };
    return ReceivePolled(*Serial, buffer, request);
  }
  buffer = ReceiveBlocking(*Serial, count, TimeoutMs);
  return static_cast<int>(buffer.size()) == count && Serial->LastError() == LinkError::None;
}

void TK7xUsbDriver::SetProgressMax(int value) {
  ProgressMax = value;
  if (OnProgress) OnProgress(ProgressPosition, ProgressMax);
}

void TK7xUsbDriver::SetProgressPosition(int value) {
  ProgressPosition = value;
  // Limits the reports: position 205 gives remainder 5 and is reported, while 250 gives 50 and is
  // not.
  if (OnProgress && value % 100 < 10) OnProgress(ProgressPosition, ProgressMax);
}

}  // namespace lumen::usb
