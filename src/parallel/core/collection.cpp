#include "parallel/core/collection.h"

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/portaccess.h"
#include "records/core/cartridgemessage.h"
#include "records/core/scanner.h"
#include "records/core/conversion.h"
#include "records/core/rawcopy.h"

namespace lumen {
namespace {

// Keeps the busy cursor for one collection and gives it back on every way out,
// exceptions included.
class BusyScope {
 public:
  explicit BusyScope(const BusyCursor& busy) : busy_(busy) {
    if (busy_) busy_(true);
  }
  ~BusyScope() { Restore(); }
  void Restore() {
    if (busy_ && on_) busy_(false);
    on_ = false;
  }

 private:
  const BusyCursor& busy_;
  bool on_ = true;
};

}  // namespace

bool CollectFromCartridge(const std::string& layoutFile, const std::string& outputFile, CartridgeCollection& result,
                          const BusyCursor& busy) {
  result = {};
  BusyScope cursor(busy);
  ProcessPendingMessages();

  const std::uint16_t port = Settings.PortaParalela;
  const std::int32_t chips = CartridgePort().CountChip(port);
  result.chips = chips;
  if (chips <= 0) {
    cursor.Restore();
    ShowNotice(CartridgeMessage(kMsgNoCartridge), kNoticeInformation);
    return false;
  }

  std::vector<std::uint8_t> block(kChipBlockSize);
  for (std::int32_t chip = 0; chip < chips; ++chip) {
    const auto chipNumber = static_cast<std::uint8_t>(chip);
    if (!ReadChipBlock(block.data(), port, chipNumber, 0, static_cast<int>(kChipBlockSize))) {
      cursor.Restore();
      ShowNotice(CartridgeMessage(kMsgCannotRead), kNoticeInformation);
      return false;
    }
    ++result.chipsRead;
    const int found = ScanRecordBlock(block.data(), block.size());
    // Chips fill in order, so the first one without a record ends the cartridge.
    if (found <= 0) break;
    const std::uint8_t clock = ReadChipByte(chipNumber, port, kClockNumberAddress);
    // The copy holds the records the scan found, not the first found*11 bytes
    // of the block: an erased slot before a record would push it out of the copy.
    WriteCollectedRawCopy(clock);
    Settings.ArqPersonal = layoutFile;
    Settings.ArquivoSaida = outputFile;
    const ConversionRun run = ConvertCollected(clock);
    if (run.lost > 0) result.linesLost = true;
    if (run.Succeeded()) result.total += found;
  }
  return true;
}

bool CollectFromCartridge(const std::string& layoutFile, const std::string& outputFile, int& total) {
  CartridgeCollection result;
  const bool ok = CollectFromCartridge(layoutFile, outputFile, result);
  total = result.total;
  return ok;
}

void ReportCartridgeCollection(const CartridgeCollection& result) {
  if (result.linesLost) {
    // Records that missed the output file live only in the cartridge (and the
    // raw copy): say how many reached the file, but do not offer the erase.
    if (result.total > 0) {
      std::string text = Translate("FORAO COLETADOS %s REGISTROS DO CARTUCHO");
      const auto at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(result.total));
      ShowNotice(text, kNoticeInformation);
    }
    return;
  }
  if (result.total <= 0) {
    ShowNotice(CartridgeMessage(kMsgNothingToCollect), kNoticeInformation);
    return;
  }
  if (ShowNotice(CartridgeMessage(kMsgCollectedEraseOffer, std::to_string(result.total)), kNoticeQuestion) == kResultYes) LimparCartucho();
}

}  // namespace lumen
