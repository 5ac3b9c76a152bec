/*
 * Builds the cartridge's command bytes and judges its replies. ChipCommand packs a code, a chip
 * index and a 16-bit parameter; the probe helpers, CountChips and ChipCountError turn probe
 * replies into a chip count and a driver error. EraseStatusOf maps an erase reply to a status,
 * which EraseStatusKey and EraseStatusText turn into text. The timing helpers derive receive
 * limits from the line rate.
 */
#include "usb/core/protocol.h"

#include <algorithm>
#include <cmath>

#include "app/core/translation.h"

namespace lumen::usb {
namespace {

Bytes ChipCommand(std::uint8_t code, std::uint8_t chip, std::uint16_t parameter) {
  // High byte first: ReadCommand(3, 0x1234) gives {0x91, 3, 0x12, 0x34}.
  return {code, chip, static_cast<std::uint8_t>(parameter >> 8), static_cast<std::uint8_t>(parameter & 0xFF)};
}

}  // namespace

Bytes ProbeCommand(std::uint8_t chip, std::uint16_t parameter) { return ChipCommand(kProbeCommand, chip, parameter); }

Bytes ReadCommand(std::uint8_t chip, std::uint16_t parameter) { return ChipCommand(kReadCommand, chip, parameter); }

// Only the code and the chip index are sent; the erase takes no parameter.
Bytes EraseCommand(std::uint8_t chip) { return {kEraseCommand, chip}; }

bool ProbeAnswered(std::span<const std::uint8_t> reply) {
  return reply.size() >= kProbeReplySize && reply[0] == kProbeMark;
}

std::uint8_t ProbeValue(std::span<const std::uint8_t> reply) { return ProbeAnswered(reply) ? reply[1] : 0; }

int CountChips(const std::function<bool(std::uint8_t chip)>& answers) {
  int count = 0;
  while (count < kMaxChips && answers(static_cast<std::uint8_t>(count))) ++count;
  return count;
}

int ChipCountError(int count) { return count == 2 || count == 8 ? kNoError : kErrorChipCount; }

EraseStatus EraseStatusOf(std::span<const std::uint8_t> reply) {
  // The length is checked before either byte is read.
  if (reply.size() < kEraseReplySize) return EraseStatus::BadHeader;
  switch (reply[0]) {
    case kEraseMark:
      switch (reply[1]) {
        case 1:
          return EraseStatus::NoAnswer;
        case 2:
          return EraseStatus::Command;
        case 3:
          return EraseStatus::WriteByte;
        default:
          // A second byte of 0 or anything from 4 up counts as success.
          return EraseStatus::Ok;
      }
    case kReadyMark:
    case kProbeMark:
      return EraseStatus::Ok;
    default:
      return EraseStatus::BadStatus;
  }
}

const char* EraseStatusKey(EraseStatus status) {
  switch (status) {
    case EraseStatus::Ok:
      return "";
    case EraseStatus::NoAnswer:
      return LUMEN_KEY("ERRO_CARTUCHO_SEM_RESPOSTA");
    case EraseStatus::Command:
      return LUMEN_KEY("ERRO_COMANDO");
    case EraseStatus::WriteByte:
      return LUMEN_KEY("ERRO_GRAVA_BYTE");
    case EraseStatus::BadStatus:
      return LUMEN_KEY("ERRO_STATUS");
    case EraseStatus::BadHeader:
      return LUMEN_KEY("ERRO_CABECALHO");
  }
  // Reached only for a value outside the enumerators.
  return LUMEN_KEY("ERRO_STATUS");
}

std::string EraseStatusText(std::span<const std::uint8_t> reply) {
  const EraseStatus status = EraseStatusOf(reply);
  return status == EraseStatus::Ok ? std::string(kStatusOk) : Translate(EraseStatusKey(status));
}

bool StatusLetsWorkGoOn(const std::string& statusText) {
  return statusText == kStatusOk || statusText == Translate(kRunningKey);
}

double WireTimeMs(std::size_t bytes) {
  // A full chip of 65536 bytes at 10 bits a byte takes about 11377.8 ms.
  return static_cast<double>(bytes) * kBitsPerByte * 1000.0 / kLineRate;
}

int ReceiveDeadlineMs(std::size_t bytes, int idleLimitMs) {
  // For a full chip, twice the wire time rounds up to 22756 ms, plus the idle limit; a negative
  // idle limit counts as 0.
  return static_cast<int>(std::ceil(2.0 * WireTimeMs(bytes))) + std::max(idleLimitMs, 0);
}

std::uint8_t ClockNumberOf(std::span<const std::uint8_t> block) {
  // The block must exceed 65535 bytes to reach the last byte, so a block one byte short gives 0.
  return block.size() > kClockNumberOffset ? block[kClockNumberOffset] : 0;
}

}  // namespace lumen::usb
