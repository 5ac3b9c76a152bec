#pragma once
// The outcome of the last serial operation, kept so the window that asked for
// an operation can read it after the serial window closed. The rules over it
// are those of every device status (app/core/status.h).
#include <string>

#include "app/core/status.h"

namespace lumen {

// One per thread: the windows and single commands run every exchange in the
// main thread and see one text; a collection of several clocks runs one
// exchange per port in threads of its own, each with its own outcome.
extern thread_local std::string StatusSerial;

// Sends and receives go ahead only while StatusSerial is "OK. " or the running value.
inline bool StatusAllowsTraffic() { return StatusAllowsTraffic(StatusSerial); }
inline bool StatusIsOk() { return StatusIsOk(StatusSerial); }

// "OK. " + N + " registros coletados" after a collection whose records all
// reached the output file.
std::string CollectedStatus(int count);

}  // namespace lumen
