#pragma once
// Shared by the fuzz targets: a message service that shows nothing (the
// readers report bad lines through it, and printing each would drown the run).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/messages.h"

namespace lumen::fuzz {

class SilentMessages : public MessageService {
 public:
  int Show(const std::string&, const BoxStyle&) override { return kResultNo; }
  std::optional<std::string> RunFileDialog(const FileDialogRequest&) override { return std::nullopt; }
};

inline void InstallSilentMessages() {
  static SilentMessages silent;
  SetMessageService(&silent);
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Stops the run when a property of the code under test does not hold. A plain
// abort: libFuzzer then keeps the input that broke it.
#define LUMEN_FUZZ_CHECK(condition) \
  do {                              \
    if (!(condition)) __builtin_trap(); \
  } while (0)

}  // namespace lumen::fuzz
