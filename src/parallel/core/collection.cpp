#include "parallel/core/collection.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/messages.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/portaccess.h"
#include "records/core/cartridgemessage.h"

namespace lumen {
namespace {

// Keeps the busy cursor for one collection and gives it back on every way out,
// exceptions included.
class BusyScope {
 public:
  explicit BusyScope(const BusyCursor& busy) : busy_(busy) {
    if (busy_) busy_(true);
  }
  ~BusyScope() {
    if (busy_) busy_(false);
  }

 private:
  const BusyCursor& busy_;
};

}  // namespace

bool CollectFromCartridge(std::uint16_t port, const ConversionTarget& target, CollectionResult& result,
                          const BusyCursor& busy) {
  result = {};
  result.outputFile = target.outputFile;
  // Checked before the cartridge is touched: a refused target reads nothing.
  if (const auto refusal = CheckConversionTarget(target)) {
    result.end = CollectionEnd::Refused;
    result.failureText = *refusal;
    return false;
  }
  BusyScope cursor(busy);
  ProcessPendingMessages();

  PortAccess& access = CartridgePort();
  const std::int32_t chips = access.CountChip(port);
  if (chips <= 0) {
    const std::string reason = access.UnavailableReason();
    result.end = CollectionEnd::Failed;
    result.failure = CollectionFailure::NoDevice;
    result.failureText = reason.empty() ? CartridgeMessage(kMsgNoCartridge) : reason;
    result.failureTextWhole = !reason.empty();  // it names the library's file
    return false;
  }
  result.blockCount = chips;

  std::vector<std::uint8_t> block(kChipBlockSize);
  for (std::int32_t chip = 0; chip < chips; ++chip) {
    const auto chipNumber = static_cast<std::uint8_t>(chip);
    if (!ReadChipBlock(block.data(), port, chipNumber, 0, static_cast<int>(kChipBlockSize))) {
      result.end = CollectionEnd::Failed;
      result.failure = CollectionFailure::Unreadable;
      result.failedBlock = chip;
      result.failureText = CartridgeMessage(kMsgCannotRead);
      return false;
    }
    CollectedBlock collected;
    collected.data = block.data();
    collected.length = block.size();
    collected.order = RawCopyOrder::ScanFirst;
    collected.clockByte = [&] { return ReadChipByte(chipNumber, port, kClockNumberAddress); };
    const HandOverResult& handed = result.blocks.emplace_back(HandOverBlock(collected, target));
    // Chips fill in order, so the first one without a record ends the cartridge.
    if (handed.status == HandOverStatus::NoValidRecords) break;
    // No chip is read whose records could not be kept safe.
    if (handed.status == HandOverStatus::RawCopyFailed || handed.status == HandOverStatus::Refused) break;
  }
  return true;
}

void ReportCartridgeCollection(const CollectionResult& result) {
  if (RunCollectionDialogue(result).eraseWanted) LimparCartucho();
}

}  // namespace lumen
