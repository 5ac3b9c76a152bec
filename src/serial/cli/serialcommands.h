#pragma once
// The serial clock commands of lumencerto-cli.
#include "serial/device/exchange.h"

namespace lumen {

// The time limits the commands' exchanges use (tests shrink them).
ExchangeTiming& SerialCommandTiming();

}  // namespace lumen
