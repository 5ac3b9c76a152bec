#include "usb/core/chipcollection.h"

#include <algorithm>

#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"
#include "records/core/scanner.h"
#include "usb/core/protocol.h"

namespace lumen::usb {
namespace {

std::string WithNumber(const char* key, int number) {
  std::string text = Translate(key);
  const auto at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(number));
  return text;
}

}  // namespace

bool FinalSlotBlank(std::span<const std::uint8_t> block) {
  if (block.size() < kChipSize) return false;
  const std::uint8_t* slot = block.data() + kFinalSlotOffset;
  if (IsValidRecordSlot(slot)) return false;
  return std::all_of(slot, slot + kSlotSize, [&](std::uint8_t b) { return b == slot[0]; });
}

ChipTurn TurnOfChip(std::span<const std::uint8_t> block, int found, bool handedOver) {
  ChipTurn turn;
  turn.complete = block.size() >= kChipSize;
  if (!turn.complete) return turn;
  turn.found = std::max(found, 0);
  turn.finalSlotBlank = FinalSlotBlank(block);
  turn.handedOver = turn.found > 0 && handedOver;
  return turn;
}

ChipStep StepAfterChip(const ChipTurn& turn) {
  if (!turn.complete) return ChipStep::Incomplete;
  if (turn.found > 0 && !turn.handedOver) return ChipStep::HandOverFailed;
  return turn.finalSlotBlank ? ChipStep::CartridgeEnds : ChipStep::NextChip;
}

CollectionTally::CollectionTally(int chipsCounted) {
  outcome_.chipsCounted = std::clamp(chipsCounted, 0, kMaxChips);
  outcome_.end = outcome_.chipsCounted == 0 ? CollectionEnd::NoChip : CollectionEnd::NoRecords;
  stopped_ = outcome_.chipsCounted == 0;
}

bool CollectionTally::WantsChip() const { return !stopped_ && outcome_.chipsRead < outcome_.chipsCounted; }

ChipStep CollectionTally::Add(const ChipTurn& turn) {
  const int chip = outcome_.chipsRead++;
  const ChipStep step = StepAfterChip(turn);
  switch (step) {
    case ChipStep::Incomplete:
      outcome_.end = CollectionEnd::ChipIncomplete;
      outcome_.failedChip = chip;
      stopped_ = true;
      break;
    case ChipStep::HandOverFailed:
      outcome_.end = CollectionEnd::HandOverFailed;
      outcome_.failedChip = chip;
      stopped_ = true;
      break;
    case ChipStep::CartridgeEnds:
    case ChipStep::NextChip:
      if (turn.found > 0) {
        outcome_.total = std::max(outcome_.total, 0) + turn.found;
        outcome_.end = CollectionEnd::Collected;
      } else if (outcome_.total < 0) {
        outcome_.total = 0;
      }
      stopped_ = step == ChipStep::CartridgeEnds;
      break;
  }
  return step;
}

CollectionMessage MessageAfterCollection(const CollectionOutcome& outcome) {
  CollectionMessage message;
  switch (outcome.end) {
    case CollectionEnd::NoChip:
      message.text = Translate("ERRO_NO_CHIP_USB_FOUND");
      return message;
    case CollectionEnd::NoRecords:
      message.text = CartridgeMessage(5);
      return message;
    case CollectionEnd::Collected:
      if (outcome.total <= 0) {
        message.text = CartridgeMessage(5);
        return message;
      }
      message.text = CartridgeMessage(7, std::to_string(outcome.total));
      message.kind = kBoxQuestion;
      message.asksErase = true;
      return message;
    case CollectionEnd::ChipIncomplete:
    case CollectionEnd::HandOverFailed:
      break;
  }
  // A failed chip: what reached the output file, which chip failed, and that
  // the cartridge keeps its records. Chips are numbered from 1 for the user.
  message.kind = kBoxWarning;
  if (outcome.total > 0) message.text = WithNumber(LUMEN_KEY("FORAO COLETADOS %s REGISTROS DO CARTUCHO"), outcome.total) + "\r";
  message.text += outcome.end == CollectionEnd::ChipIncomplete
                      ? WithNumber(LUMEN_KEY("O CHIP %s DO CARTUCHO NÃO FOI LIDO POR INTEIRO."), outcome.failedChip + 1)
                      : WithNumber(LUMEN_KEY("NEM TODOS OS REGISTROS DO CHIP %s CHEGARAM AO ARQUIVO DE SAÍDA."),
                                   outcome.failedChip + 1);
  message.text += "\r" + Translate("O CARTUCHO NÃO FOI APAGADO E CONSERVA TODOS OS SEUS REGISTROS.");
  return message;
}

std::string StatusAfterCollection(const CollectionOutcome& outcome) {
  switch (outcome.end) {
    case CollectionEnd::NoChip:
      return Translate("ERRO_NO_CHIP_USB_FOUND");
    case CollectionEnd::ChipIncomplete:
      return Translate("ERRO_DADOS_INCOMPLETOS");
    case CollectionEnd::HandOverFailed:
      return Translate("ERRO_COLETA");
    case CollectionEnd::NoRecords:
    case CollectionEnd::Collected:
      break;
  }
  return kStatusOk;
}

}  // namespace lumen::usb
