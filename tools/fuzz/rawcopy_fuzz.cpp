// Raw copies and collected blocks: the record scanner, the unpacking and the
// decoding of every record it keeps, and the line the initial layout makes.
#include "app/core/errors.h"
#include "fuzzsupport.h"
#include "records/core/scanner.h"
#include "records/core/conversion.h"
#include "records/core/record.h"

using namespace lumen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Layout initial = [] {
    fuzz::InstallSilentMessages();
    Layout layout{};
    InitItems(layout, true);
    return layout;
  }();
  if (size == 0) return 0;
  // As a raw copy: the records, then the clock number.
  const std::uint8_t clock = data[size - 1];
  const int count = ScanRecordBlock(data, size - 1);
  LUMEN_FUZZ_CHECK(count == static_cast<int>(CollectedRecords.size()));
  LUMEN_FUZZ_CHECK(CollectedRecords.size() <= (size - 1) / kRecordSize);
  for (RecordElement element : CollectedRecords) {
    // The scanner keeps only records the unpacking accepts.
    LUMEN_FUZZ_CHECK(UnpackRecord(element));
    const TRegistros record = DecodeFields(clock, element);
    LUMEN_FUZZ_CHECK(record.Matricula.size() == 14);
    if (!IsValidRecord(record)) continue;
    Layout layout = initial;
    const std::string line = FormatRecord(record, layout);
    LUMEN_FUZZ_CHECK(line.size() == 35);
  }
  return 0;
}
