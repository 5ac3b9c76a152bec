#pragma once
// The status text of a window that talks to a device: exactly "OK. " (with the
// trailing blank) means success, the translation of "ERRO_EXECUTANDO" means an
// operation is under way, anything else is an error text to show. Sends and
// receives go ahead only under the first two, so the first error stops the
// rest of a sequence. Every device window keeps its own text and asks these.
#include <string>

namespace lumen {

inline constexpr const char* kStatusOk = "OK. ";

// The translation of "ERRO_EXECUTANDO": the value set before each operation.
std::string RunningStatus();

inline bool StatusIsOk(const std::string& status) { return status == kStatusOk; }
// True for "OK. " and the running text: traffic may go on.
bool StatusAllowsTraffic(const std::string& status);

}  // namespace lumen
