/*
 * Reads chip bytes and erases every chip through the program-wide CartridgePort, and runs the
 * erase command with its messages. A read asks RecebeBuffer to fill the library's receive buffer,
 * then pulls the bytes one by one with PegaByte. An erase sizes the send buffer, appends zeros
 * with EnviaByte and writes them with EnviaBuffer64. LimparCartucho confirms first, then
 * EraseCartridgeReporting counts, erases and reports.
 */
#include "parallel/core/cartridge.h"

#include "app/core/messages.h"
#include "app/core/settings.h"
#include "parallel/core/portaccess.h"
#include "records/core/cartridgemessage.h"

namespace lumen {

bool ReadChipBlock(std::uint8_t* buffer, std::uint16_t port, std::uint8_t chip, std::uint32_t address, int count) {
  // The buffer is not written unless the library accepted the read, so a refused read leaves it
  // unchanged.
  if (count <= 0 || buffer == nullptr) return false;
  PortAccess& access = CartridgePort();
  if (access.RecebeBuffer(port, chip, address, static_cast<std::uint32_t>(count)) != 0) return false;
  // PegaByte returns an int32, and only its low byte is kept.
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<std::uint8_t>(access.PegaByte() & 0xFF);
  return true;
}

std::uint8_t ReadChipByte(std::uint8_t chip, std::uint16_t port, std::uint32_t address) {
  PortAccess& access = CartridgePort();
  if (access.RecebeBuffer(port, chip, address, 1) != 0) return 0;
  return static_cast<std::uint8_t>(access.PegaByte() & 0xFF);
}

bool EraseCartridge(std::uint16_t port) {
  PortAccess& access = CartridgePort();
  const std::int32_t chips = access.CountChip(port);
  if (chips <= 0) return false;
  bool allWritten = true;
  // Every chip is written even after a failure, so one bad chip leaves the
  // others clean; the caller then recommends a new erase.
  for (std::int32_t chip = 0; chip < chips; ++chip) {
    // The send buffer is sized and refilled for each chip, kChipSize zeros every time, before
    // EnviaBuffer64 writes it from address 0.
    access.SetQuantBytesEnvio(static_cast<std::uint32_t>(kChipSize));
    for (std::size_t i = 0; i < kChipSize; ++i) access.EnviaByte(0);
    if (access.EnviaBuffer64(port, static_cast<std::uint32_t>(chip), 0) != 0) allWritten = false;
  }
  return allWritten;
}

EraseOutcome EraseCartridgeReporting(std::uint16_t port) {
  // The port is counted here only to choose the message; EraseCartridge counts again, and a
  // cartridge gone in between ends as Failed.
  if (CartridgePort().CountChip(port) <= 0) {
    const std::string reason = CartridgePort().UnavailableReason();
    // A library that is there but unusable shows its own reason as a warning instead of the
    // no-cartridge information.
    if (reason.empty()) ShowMessageBox(CartridgeMessage(kMsgNoCartridge), kBoxInformation);
    else ShowMessageBox(reason, kBoxWarning);
    return EraseOutcome::NoCartridge;
  }
  if (EraseCartridge(port)) {
    ShowMessageBox(CartridgeMessage(kMsgEraseDone), kBoxInformation);
    return EraseOutcome::Erased;
  }
  ShowMessageBox(CartridgeMessage(kMsgEraseProblem), kBoxInformation);
  return EraseOutcome::Failed;
}

EraseOutcome LimparCartucho() {
  // No is the default button: a hasty Return keeps the records.
  if (ShowMessageBox(CartridgeMessage(kMsgConfirmErase), kBoxQuestionNoFirst) != kResultYes)
    return EraseOutcome::Declined;
  // The erase uses the port from the settings, not a port passed in.
  return EraseCartridgeReporting(Settings.PortaParalela);
}

}  // namespace lumen
