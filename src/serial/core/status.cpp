#include "serial/core/status.h"

#include "app/core/translation.h"

namespace lumen {

std::string StatusSerial;

std::string RunningStatus() { return Translate("ERRO_EXECUTANDO"); }

bool StatusAllowsTraffic() { return StatusSerial == kStatusOk || StatusSerial == RunningStatus(); }

}  // namespace lumen
