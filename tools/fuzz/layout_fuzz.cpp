// Layout files: the reader, then the formatting of a record through whatever
// the reader accepted.
#include "app/core/errors.h"
#include "fuzzsupport.h"
#include "records/core/conversion.h"
#include "records/core/layout.h"

using namespace lumen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Layout layout{};
  try {
    ReadLayoutText(fuzz::AsText(data, size), layout, "fuzz.lsf");
  } catch (const LumenError&) {
    return 0;
  }
  TRegistros record;
  record.Dia = "14";
  record.Mes = "03";
  record.Ano = "2009";
  record.Hora = "08";
  record.Minuto = "15";
  record.Matricula = "00000000004711";
  record.NumRelogio = "01";
  try {
    const std::string line = FormatRecord(record, layout);
    // Every item lies inside the blank line: the line never outgrows it.
    LUMEN_FUZZ_CHECK(line.size() == BlankLine(layout).size());
  } catch (const RangeError&) {
    // An item ending past column 255.
  }
  // What the writer makes of it reads back to the same positions and widths.
  Layout again{};
  ReadLayoutText(LayoutText(layout), again, "again.lsf");
  for (int i = 0; i < kLayoutItems; ++i) {
    LUMEN_FUZZ_CHECK(again[i].Posicao == layout[i].Posicao);
    LUMEN_FUZZ_CHECK(again[i].Tamanho == layout[i].Tamanho);
  }
  return 0;
}
