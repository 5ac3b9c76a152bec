// A safe-removal library without its export: the loader must not call it
// and must not report a removal.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t RemoverOutraCoisa(unsigned char* removed) {
  *removed = 1;
  return 0;
}
