/*
 * Keeps the window's single serial link and opens it on whatever port the finder chooses. Each
 * open runs a fresh search, waits, then opens; each close flushes, purges, closes and waits to
 * settle. The port source is either one set on the link or the program-wide one, which is made on
 * first use. Chunk counts from the port are re-emitted as this object's own signal.
 */
#include "usb/device/usblink.h"

#include <QString>

#include "app/core/translation.h"
#include "app/device/serialport.h"
#include "usb/device/cartridgereceive.h"
#include "usb/device/systemports.h"

namespace lumen::usb {
namespace {

// A function-local static, so the shared source exists before its first use from any caller.
std::shared_ptr<const PortSource>& ProgramSource() {
  static std::shared_ptr<const PortSource> source;
  return source;
}

}  // namespace

std::shared_ptr<const PortSource> ProgramPortSource() {
  // After SetProgramPortSource(nullptr) the next call makes a fresh machine source.
  if (!ProgramSource()) ProgramSource() = std::make_shared<SystemPortSource>();
  return ProgramSource();
}

void SetProgramPortSource(std::shared_ptr<const PortSource> source) { ProgramSource() = std::move(source); }

UsbLink::UsbLink(std::unique_ptr<SerialLink> port, QObject* parent)
    : QObject(parent),
      timing(ProgramUsbTiming()),
      port_(port ? std::move(port) : std::make_unique<SerialPortLink>()) {
  // Set once here, before any open, so every later open uses the same queue size.
  port_->SetInputQueueSize(kWindowInputQueue);
  connect(port_.get(), &SerialLink::chunkRead, this, &UsbLink::chunkRead);
}

UsbLink::~UsbLink() {
  if (port_) port_->Close();
}

bool UsbLink::OpenCartridgePort(std::string& error) {
  error.clear();
  // A new search on every open; when no port answered, the empty name makes the open below fail
  // with the translated error.
  lastSearch_ = FindCartridgePort(*Source(), timing);
  portName_ = lastSearch_.port;
  try {
    PauseMs(timing.OpenDelay());
    // Whatever the port held goes; opening purges both directions as well.
    if (port_->IsOpen()) port_->Purge();
    if (!port_->Open(QString::fromStdString(portName_), kCartridgeLine)) {
      error = Translate("ERRO_NAO_ABRIU_USB");
      return false;
    }
    return true;
  } catch (const std::exception&) {
    port_->Close();
    return false;
  }
}

void UsbLink::CloseCartridgePort() {
  if (port_->IsOpen()) {
    // Waits up to the driver time-out so written bytes leave the port before the purge would drop
    // them.
    port_->Flush(timing.DriverTimeout());
    port_->Purge();
  }
  port_->Close();
  // Runs even when the port was not open, so every close ends with the same settle wait.
  PauseMs(timing.CloseSettle());
}

bool UsbLink::Send(const Bytes& bytes) {
  return port_->Write(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

bool UsbLink::ReceivePolled(Bytes& buffer, int count, int idleLimitMs, const std::function<void(int)>& progress) {
  PolledReceive request;
  request.count = count;
  request.idleLimitMs = idleLimitMs;
  request.sliceMs = timing.PollSlice();
  request.progress = progress;
  return lumen::usb::ReceivePolled(*port_, buffer, request);
}

Bytes UsbLink::ReceiveBlocking(int count, int idleTimeoutMs) {
  return lumen::usb::ReceiveBlocking(*port_, count, idleTimeoutMs);
}

}  // namespace lumen::usb
