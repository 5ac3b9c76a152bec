// A port-access library that lacks five of the six functions: the loader must
// treat it as no library at all.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) std::int32_t CountChip(std::uint32_t) { return 3; }
