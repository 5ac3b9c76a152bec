#pragma once
// The outcome of the last serial operation, kept for the whole program so the
// window that asked for an operation can read it after the serial window closed.
#include <string>

namespace lumen {

// Exactly "OK. " on success.
inline constexpr const char* kStatusOk = "OK. ";

extern std::string StatusSerial;

// The translation of "ERRO_EXECUTANDO": the value set before each operation.
std::string RunningStatus();
// Sends and receives go ahead only while the status is "OK. " or the running value.
bool StatusAllowsTraffic();
inline bool StatusIsOk() { return StatusSerial == kStatusOk; }

}  // namespace lumen
