#pragma once
// The USB cartridge's command protocol as plain functions over bytes: the
// three commands the host sends, how their replies are judged, and the shape
// of a chip. The cartridge is a virtual serial port at 57600 bit/s, 8N1.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "app/core/translation.h"

namespace lumen::usb {

using Bytes = std::vector<std::uint8_t>;

// Line settings of every open: 57600 bit/s, 8 data bits, no parity, 1 stop
// bit, no flow control. A byte on the wire is 10 bits long.
inline constexpr int kLineRate = 57600;
inline constexpr int kBitsPerByte = 10;
// Input queue asked for by the driver's open.
inline constexpr int kDriverInputQueue = 65535;

// Command codes.
inline constexpr std::uint8_t kProbeCommand = 0x90;
inline constexpr std::uint8_t kReadCommand = 0x91;
inline constexpr std::uint8_t kEraseCommand = 0x81;

// Reply bytes.
inline constexpr std::uint8_t kProbeMark = 0x56;  // "V": the chip exists
inline constexpr std::uint8_t kEraseMark = 0x45;  // "E": an erase status follows
inline constexpr std::uint8_t kReadyMark = 0x52;  // "R"

// A chip: 65536 bytes filled from offset 0 with 11-byte records; 5957 whole
// slots; the clock number in the last byte.
inline constexpr std::size_t kChipSize = 65536;
inline constexpr std::size_t kSlotSize = 11;
inline constexpr std::size_t kSlotsPerChip = kChipSize / kSlotSize;  // 5957
inline constexpr std::size_t kFinalSlotOffset = (kSlotsPerChip - 1) * kSlotSize;
inline constexpr std::size_t kClockNumberOffset = kChipSize - 1;
// Chip indices run 0..7; counting stops at the first chip that does not answer.
inline constexpr int kMaxChips = 8;
// Reply lengths.
inline constexpr std::size_t kProbeReplySize = 2;
inline constexpr std::size_t kEraseReplySize = 2;

// LastError of the driver.
inline constexpr int kNoError = 0;
inline constexpr int kErrorNotOpened = 6;
inline constexpr int kErrorChipCount = 406;  // the count was neither 2 nor 8

// Status texts of a device window: "OK. " is success; the translation of
// "ERRO_EXECUTANDO" means an operation is under way.
inline constexpr const char* kStatusOk = "OK. ";
inline constexpr const char* kRunningKey = LUMEN_KEY("ERRO_EXECUTANDO");

// The commands, each sent as one write. The 16-bit parameter goes high byte first.
Bytes ProbeCommand(std::uint8_t chip, std::uint16_t parameter = 0);
Bytes ReadCommand(std::uint8_t chip, std::uint16_t parameter = 0);
Bytes EraseCommand(std::uint8_t chip);

// A probe reply answers for a present chip when both bytes arrived and the
// first is "V"; any other first byte, or a short reply, means no chip there.
bool ProbeAnswered(std::span<const std::uint8_t> reply);
// The value byte of an answered probe (0 otherwise).
std::uint8_t ProbeValue(std::span<const std::uint8_t> reply);

// Probes chip 0, 1, ... 7 while they answer and returns how many did: the
// count stops at the first chip that does not answer.
int CountChips(const std::function<bool(std::uint8_t chip)>& answers);

// How a chip count passes the driver's identification: it never fails the
// open; a count other than 2 or 8 only sets LastError.
int ChipCountError(int count);

// The erase status reply of one chip.
enum class EraseStatus {
  Ok,          // "E" 0, "E" 4..255, "R" or "V" first
  NoAnswer,    // "E" 1: ERRO_CARTUCHO_SEM_RESPOSTA
  Command,     // "E" 2: ERRO_COMANDO
  WriteByte,   // "E" 3: ERRO_GRAVA_BYTE
  BadStatus,   // any other first byte: ERRO_STATUS
  BadHeader,   // fewer than 2 bytes arrived: ERRO_CABECALHO
};
EraseStatus EraseStatusOf(std::span<const std::uint8_t> reply);
// The translation key of a failed status; empty for Ok.
const char* EraseStatusKey(EraseStatus status);
// The window's status text after the reply: "OK. " or the translated key.
std::string EraseStatusText(std::span<const std::uint8_t> reply);

// Whether a status text lets sends and receives go ahead ("OK. " or running).
bool StatusLetsWorkGoOn(const std::string& statusText);

// Time the bytes take on the line at 57600 bit/s, 10 bits a byte.
double WireTimeMs(std::size_t bytes);

// The overall limit of a receive of `bytes` bytes whose idle limit is
// `idleLimitMs`: twice their wire time plus the idle limit, so a cartridge
// that keeps trickling bytes cannot hold a receive open for ever.
int ReceiveDeadlineMs(std::size_t bytes, int idleLimitMs);

// The clock number a chip block carries (its last byte); 0 for a short block.
std::uint8_t ClockNumberOf(std::span<const std::uint8_t> block);

}  // namespace lumen::usb
