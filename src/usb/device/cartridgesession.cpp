/*
 * Runs the cartridge's USB conversations: counting chips, collecting each chip's records, and
 * erasing. Every step passes through the shared status, since SendFrame and ReceiveReply skip the
 * link once the status no longer allows traffic. The view has two bars: the main one advances per
 * chip, and the auxiliary one per byte or erase step. Chunks received by the link move the
 * auxiliary bar through the connection made in the constructor. CountUsbChips opens and closes the
 * port itself, so collection and erase open it again afterwards.
 */
#include "usb/device/cartridgesession.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/core/status.h"
#include "app/core/translation.h"
#include "records/core/handover.h"
#include "usb/device/cartridgereceive.h"

namespace lumen::usb {

UsbCartridgeSession::UsbCartridgeSession(std::unique_ptr<SerialLink> port, QObject* parent)
    : QObject(parent), link_(std::move(port), this) {
  // Every chunk the link reports advances the auxiliary bar through view_.
  connect(&link_, &UsbLink::chunkRead, this, [this](qint64 count) { view_->AuxAdvance(count); });
}

// Only opens and closes the port; the open's error text is dropped.
bool UsbCartridgeSession::CheckConnection() {
  std::string error;
  const bool connected = link_.OpenCartridgePort(error);
  link_.CloseCartridgePort();
  return connected;
}

void UsbCartridgeSession::SendFrame(const Bytes& bytes) {
  // The frame is sent only while the status allows traffic, and events are processed either way.
  if (StatusAllowsTraffic(status)) link_.Send(bytes);
  ProcessEventsHere();
}

void UsbCartridgeSession::ReceiveReply(int count) {
  view_->AuxRange(count);
  view_->AuxPosition(0);
  ProcessEventsHere();
  // reply is emptied before the status check, so a stopped session leaves it empty.
  reply.clear();
  if (!StatusAllowsTraffic(status)) return;
  const int idle = link_.timing.ReplyIdle();
  if (link_.VersionCode() >= kFirstBlockingVersion) {
    reply = link_.ReceiveBlocking(count, idle);
  } else {
    // The older systems poll for a whole chip's worth whatever the count, so
    // a short reply ends only after the idle limit.
    const int polled = static_cast<int>(kChipSize);
    view_->AuxRange(polled);
    link_.ReceivePolled(reply, polled, idle, [this](int received) { view_->AuxPosition(received); });
  }
  // The polled path reads up to a whole chip, so the excess beyond count is cut and reply never
  // holds more than count bytes.
  if (reply.size() > static_cast<std::size_t>(count)) reply.resize(static_cast<std::size_t>(count));
}

int UsbCartridgeSession::CountUsbChips() {
  // Closed first so that probing starts from a fresh open. An open failure with a text sets the
  // status and gives 0.
  link_.CloseCartridgePort();
  std::string error;
  if (!link_.OpenCartridgePort(error)) {
    if (!error.empty()) status = error;
    return 0;
  }
  int count = 0;
  // Probes from chip 0 upwards, at most kMaxChips, and stops at the first chip that does not
  // answer, so chips after a gap are not counted.
  for (int chip = 0; chip < kMaxChips; ++chip) {
    // The status is set to running before each probe, so the probe frame is sent under it.
    status = RunningStatus();
    SendFrame(ProbeCommand(static_cast<std::uint8_t>(chip)));
    PauseMs(link_.timing.ProbeGap());
    ProcessEventsHere();
    const Bytes answer = link_.ReceiveBlocking(static_cast<int>(kProbeReplySize), link_.timing.ReplyIdle());
    if (!ProbeAnswered(answer)) break;
    ++count;
  }
  link_.CloseCartridgePort();
  return count;
}

UsbCollection UsbCartridgeSession::CollectUsbCartridge(const ConversionTarget& target) {
  UsbCollection collection;
  collection.result.outputFile = target.outputFile;
  // Checked before the cartridge is touched: a refused target reads nothing.
  if (const auto refusal = CheckConversionTarget(target)) {
    collection.result.end = lumen::CollectionEnd::Refused;
    collection.result.failureText = *refusal;
    status = *refusal;
    return collection;
  }

  const int chips = CountUsbChips();
  view_->MainRange(chips);
  view_->MainPosition(0);
  CollectionTally tally(chips);
  // A zero count sets the error key but still runs on to the final result below.
  if (chips == 0) status = Translate("ERRO_NO_CHIP_USB_FOUND");

  while (tally.WantsChip()) {
    const int chip = tally.NextChip();
    // A status that forbids traffic ends the collection, and the blocks already read stay in the
    // result.
    if (!StatusAllowsTraffic(status)) break;
    std::string ignored;  // a failed open shows up as an incomplete block
    // Each chip gets its own open, command delay, read and close, which are the waits
    // ChipReadWaits adds up.
    link_.OpenCartridgePort(ignored);
    PauseMs(link_.timing.CommandDelay());
    SendFrame(ReadCommand(static_cast<std::uint8_t>(chip)));
    ReceiveReply(static_cast<int>(kChipSize));
    link_.CloseCartridgePort();
    PauseMs(link_.timing.AfterClose());
    ProcessEventsHere();

    // Only a full chip is handed over for conversion; a short reply counts as a turn with no valid
    // records.
    if (reply.size() == kChipSize) {
      CollectedBlock block;
      block.data = reply.data();
      block.length = reply.size();
      block.order = RawCopyOrder::ScanFirst;
      // The clock number is read from reply when the hand-over asks for it.
      block.clockByte = [this] { return ClockNumberOf(reply); };
      const HandOverResult& handed = collection.result.blocks.emplace_back(HandOverBlock(block, target));
      tally.Add(TurnOfChip(reply, handed.validRecords, handed.status == HandOverStatus::Converted));
    } else {
      tally.Add(TurnOfChip(reply, 0, false));
    }
    // The status is rebuilt from the tally after every chip, replacing the running status of the
    // read.
    status = StatusAfterCollection(tally.Outcome());

    // reply is emptied before the next chip.
    reply.clear();
    view_->AuxPosition(0);
    view_->MainPosition(chip + 1);
    view_->Repaint();
  }
  view_->AuxPosition(0);
  view_->MainPosition(0);
  collection.outcome = tally.Outcome();
  collection.total = collection.outcome.total;
  FinishCollectionResult(collection.outcome, collection.result);
  return collection;
}

void UsbCartridgeSession::EraseUsbCartridge() {
  // The count closes the port, so it is opened again here, once for all the chips.
  const int chips = CountUsbChips();
  view_->MainRange(chips);
  view_->MainPosition(0);
  view_->AuxRange(static_cast<int>(kChipSize));
  view_->AuxPosition(0);
  std::string ignored;  // a failed open shows up as a failed status
  link_.OpenCartridgePort(ignored);
  PauseMs(link_.timing.CommandDelay());
  // With no chip nothing is sent, but the port is still opened and closed.
  if (chips == 0) {
    status = Translate("ERRO_NO_CHIP_USB_FOUND");
  } else {
    for (int chip = 0; chip < chips; ++chip) {
      if (!StatusAllowsTraffic(status)) break;
      SendFrame(EraseCommand(static_cast<std::uint8_t>(chip)));
      // Each chip's erase is awaited in full before its status reply is read. That status replaces
      // the session's status and is checked before the next chip's command.
      EraseWait();
      ReceiveReply(static_cast<int>(kEraseReplySize));
      status = EraseStatusText(reply);
      reply.clear();
      view_->MainPosition(chip + 1);
    }
  }
  view_->AuxPosition(0);
  view_->MainPosition(0);
  link_.CloseCartridgePort();
}

// The chip erases itself meanwhile; the bar shows the wait in 800 steps.
// Each step ends at its own point from the start, so the steps add no drift.
void UsbCartridgeSession::EraseWait() {
  using Clock = std::chrono::steady_clock;
  const int total = link_.timing.EraseWait();
  // Ten positions per step, so 800 steps fill 8000 positions.
  view_->AuxRange(kEraseWaitSteps * 10);
  const Clock::time_point start = Clock::now();
  for (int step = 1; step <= kEraseWaitSteps; ++step) {
    // Step k is due at total·k/800 after the start: with 8000 ms, step 1 falls at 10 ms and step
    // 800 at 8000 ms.
    const auto due = start + std::chrono::microseconds(static_cast<long long>(total) * 1000 * step / kEraseWaitSteps);
    std::this_thread::sleep_until(due);
    view_->AuxPosition(step * 10);
    ProcessEventsHere();
  }
}

}  // namespace lumen::usb
