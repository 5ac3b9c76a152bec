/*
 * Builds the running status text from the active translation and tests whether traffic may
 * continue.
 */
#include "status.h"

#include "translation.h"

namespace lumen {

std::string RunningStatus() { return Translate("ERRO_EXECUTANDO"); }

bool StatusAllowsTraffic(const std::string& status) {
  return StatusIsOk(status) || status == RunningStatus();
}

}  // namespace lumen
