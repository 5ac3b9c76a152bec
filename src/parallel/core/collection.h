#pragma once
// Collection from a parallel cartridge: every chip in turn is read and handed
// over (scanned, kept as a raw copy, converted into the output file) before
// the next chip is read; the first chip without a valid record ends the
// collection. What the user is told is the collection dialogue's.
#include <cstdint>
#include <functional>

#include "records/core/collectiondialogue.h"

namespace lumen {

// Switches a busy cursor on (true) and off (false); the core has no cursor of its own.
using BusyCursor = std::function<void(bool busy)>;

// Counts the chips on `port` and collects them through the target. Nothing is
// read when the target is refused. True when a cartridge was found and every
// chip read could be read; a chip that cannot be read ends the collection with
// the chips before it already converted. Shows nothing itself.
bool CollectFromCartridge(std::uint16_t port, const ConversionTarget& target, CollectionResult& result,
                          const BusyCursor& busy = {});

// The collection dialogue over the result; its Yes runs the main window's
// erase command, which asks its own confirmation before erasing.
void ReportCartridgeCollection(const CollectionResult& result);

}  // namespace lumen
