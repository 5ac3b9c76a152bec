#pragma once
// Collection from a parallel cartridge: every chip in turn is read, scanned,
// kept as a raw copy and converted into the output file before the next chip
// is read; the first chip without a valid record ends the collection.
#include <functional>
#include <string>

namespace lumen {

// Switches a busy cursor on (true) and off (false); the core has no cursor of its own.
using BusyCursor = std::function<void(bool busy)>;

struct CartridgeCollection {
  int chips = 0;           // what CountChip answered; 0 or less: no cartridge
  int total = 0;           // records of the chips whose conversion succeeded
  int chipsRead = 0;       // chip blocks read
  bool linesLost = false;  // a chip's conversion could not write some valid records
};

// Counts the chips on PortaParalela and collects them through `layoutFile`
// into `outputFile`. False (after message 3 or 6) when there is no cartridge
// or a chip cannot be read; the chips before it have been converted already.
// A raw copy that cannot be written throws LumenError (the cursor is restored).
bool CollectFromCartridge(const std::string& layoutFile, const std::string& outputFile, CartridgeCollection& result,
                          const BusyCursor& busy = {});
bool CollectFromCartridge(const std::string& layoutFile, const std::string& outputFile, int& total);

// What the collection window shows after a collection that ran (true result):
// message 5 when nothing was collected, else message 7 (Yes/No) whose Yes runs
// the erase command, which asks message 1 before erasing. A collection that
// lost lines shows the count without the erase question, so nothing that
// missed the output file is erased.
void ReportCartridgeCollection(const CartridgeCollection& result);

}  // namespace lumen
