// Schedule text files, operation and siren: whatever reads back writes out and
// reads in again to the same table.
#include <sstream>

#include "app/core/errors.h"
#include "fuzzsupport.h"
#include "serial/core/schedules.h"

using namespace lumen;

namespace {

template <typename Table>
void RoundTrip(const std::string& text, Table (*read)(std::istream&), void (*write)(std::ostream&, const Table&)) {
  std::istringstream in(text);
  Table table;
  try {
    table = read(in);
  } catch (const LumenError&) {
    return;
  }
  std::ostringstream out;
  write(out, table);
  std::istringstream back(out.str());
  LUMEN_FUZZ_CHECK(read(back) == table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(fuzz::AsText(data, size));
  RoundTrip<THorariosOperacao>(text, ReadOperationText, WriteOperationText);
  RoundTrip<THorariosSirene>(text, ReadSirenText, WriteSirenText);
  return 0;
}
