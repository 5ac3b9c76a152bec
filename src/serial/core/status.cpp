#include "serial/core/status.h"

namespace lumen {

std::string StatusSerial;

}  // namespace lumen
