// Language files.
#include "app/core/errors.h"
#include "app/core/translation.h"
#include "fuzzsupport.h"

using namespace lumen;

// Parses the bytes as a language file; a LumenError refusal is ignored, but any file it accepts
// must have a display name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const LanguageFile file = ParseLanguageFile(fuzz::AsText(data, size));
    LUMEN_FUZZ_CHECK(!file.displayName.empty());
  } catch (const LumenError&) {
  }
  return 0;
}
