/*
 * Holds each thread's serial status and builds the collection success text.
 */
#include "serial/core/status.h"

namespace lumen {

thread_local std::string StatusSerial;

std::string CollectedStatus(int count) { return std::string(kStatusOk) + std::to_string(count) + " registros coletados"; }

}  // namespace lumen
