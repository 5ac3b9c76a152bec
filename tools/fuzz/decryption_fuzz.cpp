// Decryption files: the key built from the first 756 bytes, then badges of the
// records that follow decrypted with it.
#include "app/core/errors.h"
#include "fuzzsupport.h"
#include "records/core/decryption.h"

using namespace lumen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kDecryptionFileSize) return 0;
  DecryptionKey key;
  try {
    key = DecryptionKeyFromBytes(data);
  } catch (const RangeError&) {
    return 0;
  }
  for (std::size_t at = kDecryptionFileSize; at + kRecordSize <= size; at += kRecordSize) {
    RecordElement element{};
    for (std::size_t i = 0; i < kRecordSize; ++i) element[i] = data[at + i];
    const RecordElement before = element;
    bool packedDecimal = true;
    for (std::size_t i = 4; i < kRecordSize; ++i) packedDecimal &= (element[i] >> 4) <= 9 && (element[i] & 0x0F) <= 9;
    try {
      if (!DecryptBadge(element, key)) LUMEN_FUZZ_CHECK(element == before);  // a mismatch changes nothing
      // Only the badge bytes ever change; a badge of decimal digits (all the
      // scanner lets through) stays one.
      for (std::size_t i = 0; i < 4; ++i) LUMEN_FUZZ_CHECK(element[i] == before[i]);
      if (packedDecimal)
        for (std::size_t i = 4; i < kRecordSize; ++i)
          LUMEN_FUZZ_CHECK((element[i] >> 4) <= 9 && (element[i] & 0x0F) <= 9);
    } catch (const RangeError&) {
      LUMEN_FUZZ_CHECK(element == before);
    }
  }
  return 0;
}
