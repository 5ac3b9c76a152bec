#pragma once
// The collection window's cartridge port: one serial link that lives as long
// as the window, opened through the port finder for one exchange or one
// sequence and closed again, with the fixed waits around the open and the
// close, the plain send, both receive strategies and the read-count
// notification that feeds the progress bar.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "app/device/seriallink.h"
#include "usb/core/portorder.h"
#include "usb/core/protocol.h"
#include "usb/core/timing.h"
#include "usb/device/usbdetect.h"

namespace lumen::usb {

// The input queue of the window's port: the serial layer's default.
inline constexpr int kWindowInputQueue = 4096;

// The port lists and version code every USB operation of the program uses:
// this machine's (SystemPortSource) unless another was set (tests fake the
// version code and the ports). nullptr goes back to the machine's.
std::shared_ptr<const PortSource> ProgramPortSource();
void SetProgramPortSource(std::shared_ptr<const PortSource> source);

class UsbLink : public QObject {
  Q_OBJECT
 public:
  // The real serial port unless another link is given; the program's port
  // source unless another is set.
  explicit UsbLink(std::unique_ptr<SerialLink> port = nullptr, QObject* parent = nullptr);
  ~UsbLink() override;

  // Another source than the program's (nullptr: the program's, as it is at each use).
  void SetPortSource(std::shared_ptr<const PortSource> source) { source_ = std::move(source); }
  std::shared_ptr<const PortSource> Source() const { return source_ ? source_ : ProgramPortSource(); }
  std::uint16_t VersionCode() const { return Source()->VersionCode(); }
  // The waits of this link (ProgramUsbTiming() when made).
  UsbTiming timing;

  // Finds the cartridge's port, waits, opens it. On failure `error` holds the
  // translation of "ERRO_NAO_ABRIU_USB"; an unexpected failure leaves it empty.
  bool OpenCartridgePort(std::string& error);
  // Waits until the written bytes have left, purges, closes, waits.
  void CloseCartridgePort();
  // One write of all the bytes.
  bool Send(const Bytes& bytes);
  // The polled receive (see cartridgereceive.h), the progress told the bytes received.
  bool ReceivePolled(Bytes& buffer, int count, int idleLimitMs, const std::function<void(int)>& progress);
  // The blocking receive; every chunk is told through chunkRead.
  Bytes ReceiveBlocking(int count, int idleTimeoutMs);

  // The port the last search chose (empty when none answered).
  const std::string& PortName() const { return portName_; }
  const PortSearchResult& LastSearch() const { return lastSearch_; }
  SerialLink& Port() { return *port_; }

 signals:
  // The byte count of every chunk a receive took from the port.
  void chunkRead(qint64 count);

 private:
  std::unique_ptr<SerialLink> port_;
  std::shared_ptr<const PortSource> source_;
  std::string portName_;
  PortSearchResult lastSearch_;
};

}  // namespace lumen::usb
