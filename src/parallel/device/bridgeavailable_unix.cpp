// Away from Windows the port-access library is a shared object of the
// program's own width: there is no 32-bit helper to hand its calls to.
#include "parallel/device/portlibrary.h"

namespace lumen {

bool BridgeAvailable() { return false; }

}  // namespace lumen
