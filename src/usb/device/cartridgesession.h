#pragma once
// What the USB collection window does with a cartridge, apart from its
// widgets, so the window and the command line run the same steps: the chip
// count, the collection chip by chip through the shared hand-over, and the
// erasure with its 8-second wait per chip. A status text gates every send and
// receive ("OK. " or the running text let them go on; anything else is the
// error that stopped the sequence). Everything runs in the main thread, which
// processes events inside the waits and receives.
#include <QObject>
#include <memory>
#include <string>

#include "records/core/collectiondialogue.h"
#include "usb/core/chipcollection.h"
#include "usb/device/usblink.h"

namespace lumen::usb {

// The two progress bars and the repaint of a view; the defaults show nothing.
class SessionView {
 public:
  virtual ~SessionView() = default;
  virtual void AuxRange(int /*maximum*/) {}
  virtual void AuxPosition(int /*position*/) {}
  // The read-count notification: a chunk of `count` bytes arrived.
  virtual void AuxAdvance(qint64 /*count*/) {}
  virtual void MainRange(int /*maximum*/) {}
  virtual void MainPosition(int /*position*/) {}
  virtual void Repaint() {}
};

struct UsbCollection {
  // -1 nothing collected because of an error, 0 no records, else the records converted.
  int total = -1;
  CollectionOutcome outcome;
  // For the collection dialogue and the command line's exit status.
  CollectionResult result;
};

class UsbCartridgeSession : public QObject {
  Q_OBJECT
 public:
  explicit UsbCartridgeSession(std::unique_ptr<SerialLink> port = nullptr, QObject* parent = nullptr);

  UsbLink& Link() { return link_; }
  // Not owned; nullptr shows nothing.
  void SetView(SessionView* view) { view_ = view ? view : &none_; }

  std::string status = kStatusOk;
  // The bytes of the last reply, as many as arrived (at most the count asked for).
  Bytes reply;

  // The window's connection check: the cartridge's port found and opened (then closed).
  bool CheckConnection();
  // Writes the frame when the status lets traffic go on; then processes events.
  void SendFrame(const Bytes& bytes);
  // Receives up to `count` bytes into the reply, by the strategy of the version code.
  void ReceiveReply(int count);
  // Counts the chips on a freshly opened port; 0 when the open fails.
  int CountUsbChips();
  // Reads the chips one by one, each handed over to the target; stops at the
  // first chip that does not arrive whole, whose records do not all reach the
  // output file, or whose final slot was never written. A refused target
  // reads nothing.
  UsbCollection CollectUsbCartridge(const ConversionTarget& target);
  // Erases every chip on one open port, 8 seconds each before its status.
  // The status text tells how it went.
  void EraseUsbCartridge();

 private:
  void EraseWait();

  UsbLink link_;
  SessionView none_;
  SessionView* view_ = &none_;
};

}  // namespace lumen::usb
