// "Padrão Normal" lines read back from a text source, each formatted again
// through the initial layout.
#include <string>

#include "fuzzsupport.h"
#include "records/core/conversion.h"
#include "records/core/padraonormal.h"

using namespace lumen;

// Splits the input at newlines, dropping a trailing carriage return, and reads each line as a
// Padrão Normal record into one reused record; a refused line must leave the day "00", and an
// accepted one formats through the initial layout to an empty or 35-byte line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once per process, installing the silent messages first so refused lines print nothing.
  static const Layout initial = [] {
    fuzz::InstallSilentMessages();
    Layout layout{};
    InitItems(layout, true);
    return layout;
  }();
  const std::string_view text = fuzz::AsText(data, size);
  TRegistros record{};
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    start = end + 1;
    if (!ReadPadraoNormalLine(line, record)) {
      LUMEN_FUZZ_CHECK(record.Dia == "00");
      continue;
    }
    Layout layout = initial;
    const std::string out = FormatRecord(record, layout);
    LUMEN_FUZZ_CHECK(out.empty() || out.size() == 35);
  }
  return 0;
}
