#pragma once
// The outcome of the last serial operation, kept for the whole program so the
// window that asked for an operation can read it after the serial window closed.
// The rules over it are those of every device status (app/core/status.h).
#include <string>

#include "app/core/status.h"

namespace lumen {

extern std::string StatusSerial;

// Sends and receives go ahead only while StatusSerial is "OK. " or the running value.
inline bool StatusAllowsTraffic() { return StatusAllowsTraffic(StatusSerial); }
inline bool StatusIsOk() { return StatusIsOk(StatusSerial); }

// "OK. " + N + " registros coletados" after a collection whose records all
// reached the output file.
std::string CollectedStatus(int count);

}  // namespace lumen
