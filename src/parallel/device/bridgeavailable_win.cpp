// Windows: a 64-bit program cannot load the 32-bit port-access library, and
// hands its calls to the 32-bit helper instead. A 32-bit program loads the
// library itself; a library it cannot load is no helper's either.
#include "parallel/device/portlibrary.h"

namespace lumen {

bool BridgeAvailable() {
#if defined(_WIN64)
  return true;
#else
  return false;
#endif
}

}  // namespace lumen
