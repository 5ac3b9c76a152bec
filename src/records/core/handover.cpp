#include "handover.h"

#include <mutex>
#include <vector>

#include "app/core/fileutil.h"
#include "app/core/translation.h"
#include "decryption.h"
#include "rawcopy.h"
#include "scanner.h"

namespace lumen {
namespace {

// Recursive: a conversion processes pending messages after each record, and
// whatever runs from there on the same thread must not hang on this lock.
std::recursive_mutex& HandOverLock() {
  static std::recursive_mutex lock;
  return lock;
}

std::string Refusal(const std::string& firstLine, const std::string& fileName) {
  return firstLine + "\r" + fileName + "\r" + Translate("ESCOLHA OUTRO ARQUIVO DE SAIDA") + "\r" +
         Translate("NENHUM REGISTRO FOI LIDO");
}

}  // namespace

std::optional<std::string> CheckConversionTarget(const ConversionTarget& target) {
  if (SameFile(target.outputFile, target.layoutFile))
    return Refusal(Translate("O ARQUIVO DE SAIDA E O ARQUIVO DE LAYOUT"), target.outputFile);
  if (target.decrypt && SameFile(target.outputFile, target.decryptionFile))
    return Refusal(Translate("O ARQUIVO DE SAIDA E O ARQUIVO DE DESCRIPTOGRAFIA"), target.outputFile);
  if (target.decrypt) {
    if (target.decryptionFile.empty())
      return Translate("DESCRIPTOGRAFIA ATIVADA SEM ARQUIVO") + "\r" + Translate("NENHUM REGISTRO FOI LIDO");
    try {
      LoadDecryptionKey(target.decryptionFile, target.languageFile);
    } catch (const std::exception& e) {
      return std::string(e.what()) + "\r" + Translate("NENHUM REGISTRO FOI LIDO");
    }
  }
  return std::nullopt;
}

HandOverResult HandOverBlock(const CollectedBlock& block, const ConversionTarget& target) {
  const std::lock_guard<std::recursive_mutex> hold(HandOverLock());
  HandOverResult result;
  if (const auto refusal = CheckConversionTarget(target)) {
    result.status = HandOverStatus::Refused;
    result.error = *refusal;
    return result;
  }
  std::vector<RecordElement> records;
  try {
    std::uint8_t clock = 0;
    if (block.order == RawCopyOrder::CopyFirst) {
      clock = block.clockByte ? block.clockByte() : 0;
      result.counted = block.recordCount;
      result.rawCopyFile = WriteRawCopy(block.data, block.length, block.recordCount, clock);
      result.validRecords = ScanRecordBlock(block.data, block.length, records);
    } else {
      result.validRecords = ScanRecordBlock(block.data, block.length, records);
      result.counted = result.validRecords;
      if (result.validRecords <= 0) {
        result.status = HandOverStatus::NoValidRecords;
        return result;
      }
      clock = block.clockByte ? block.clockByte() : 0;
      // The records the scan found, not the first found x 11 bytes: an erased
      // slot before a record would push it out of the copy.
      result.rawCopyFile = WriteRecordsRawCopy(records, clock);
    }
    // The caller tells an unwritable output file once for the whole collection.
    result.run = ConvertRecords(records, clock, target, false);
  } catch (const std::exception& e) {
    result.error = e.what();
    result.status = result.rawCopyFile.empty() ? HandOverStatus::RawCopyFailed : HandOverStatus::NotConverted;
    return result;
  }
  if (result.run.lost > 0) result.status = HandOverStatus::LinesLost;
  else if (result.run.Succeeded()) result.status = HandOverStatus::Converted;
  else result.status = HandOverStatus::NotConverted;
  return result;
}

}  // namespace lumen
