#pragma once
// The cartridge primitives on top of the port-access library, and the erase
// command of the main window. Everything runs on the user-interface thread;
// nothing is retried.
#include <cstdint>

namespace lumen {

// Reads `count` bytes of a chip from `address` into `buffer` (room for count
// bytes). False when the library refuses the read or count is 0 or less; then
// the buffer is untouched.
bool ReadChipBlock(std::uint8_t* buffer, std::uint16_t port, std::uint8_t chip, std::uint32_t address, int count);

// One byte of a chip; 0 when the read failed.
std::uint8_t ReadChipByte(std::uint8_t chip, std::uint16_t port, std::uint32_t address);

// Writes zeros over every chip of the cartridge. True when every chip's write
// succeeded; a failed chip does not stop the others. False without a cartridge.
bool EraseCartridge(std::uint16_t port);

enum class EraseOutcome { Declined, NoCartridge, Erased, Failed };

// Counts the chips and erases them, without asking: message 3 when there is no
// cartridge, 4 when erased, 2 when a chip's write failed (ShowMessageBox kind 0).
EraseOutcome EraseCartridgeReporting(std::uint16_t port);

// The main window's erase command: asks message 1 (Yes/No) and, on Yes, erases
// the cartridge on PortaParalela through EraseCartridgeReporting.
EraseOutcome LimparCartucho();

}  // namespace lumen
