#pragma once
// The conversion engine: punch records through a layout into output lines.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "filestamp.h"
#include "layout.h"
#include "output.h"
#include "record.h"
#include "scanner.h"

namespace lumen {

// How a conversion run ended.
enum class ConversionEnd {
  Completed,      // every record was handled
  LayoutMissing,  // "ARQUIVO NÃO EXISTE": nothing converted
  Error,          // an error ended the run (layout, decryption); its text is in `error`
  UnpackFailed,   // "FALHA AO CONVERTER": the remaining records were not converted
};

struct ConversionRun {
  bool converted = false;   // at least one record got past UnpackRecord
  int written = 0;          // lines appended to the output file
  int invalid = 0;          // records reported "REGISTRO INVALIDO"
  int lost = 0;             // valid records whose line could not be written (message shown once per run)
  int checkMismatches = 0;  // decrypted badges whose check digits did not match (kept with stored digits)
  bool Succeeded() const { return converted && lost == 0; }
  ConversionEnd end = ConversionEnd::Completed;
  std::string error;        // the text shown when end is Error
};

// The text of one item: the value through the mask, padded with the fill,
// exactly `width` characters when the mask is not empty.
std::string ApplyMask(const std::string& mask, const std::string& fill, const std::string& value, int width);
// Blanks up to the rightmost end of the shown items (one less than the largest
// Posicao + Tamanho); empty when nothing is shown. RangeError past 255.
std::string BlankLine(const Layout& layout);
// Puts the record's value for item `index` into that item's first value slot.
void ItemValue(const TRegistros& record, int index, Layout& layout);
// The output line of one record; empty when its Dia is "00".
std::string FormatRecord(const TRegistros& record, Layout& layout);

// Reads the layout file into a fresh layout, formats the record and appends
// the line. Returns whether the line was written.
bool ConvertRecord(const std::string& outputFile, const std::string& layoutFile, const TRegistros& record);

// A layout file kept in memory for a run and read again only when its
// modification time or size changed. The file's stamp is looked at no more
// often than every kRecheckInterval of wall time (looking at it for every
// record cost more than formatting and writing the record), so a layout
// replaced during a run applies at most that long afterwards.
class LayoutFileCache {
 public:
  using TimePoint = std::chrono::milliseconds;  // since an arbitrary start
  using Clock = std::function<TimePoint()>;
  static constexpr std::chrono::milliseconds kRecheckInterval{100};

  // The layout of the file, value slots cleared. Throws as ReadLayout does.
  Layout& Get(const std::string& fileName);

  // The clock every cache reads; tests install one that they advance. An
  // empty function restores CoarseMonotonicTime.
  static void SetClock(Clock clock);

 private:
  bool loaded_ = false;
  std::string name_;
  FileStamp stamp_{};
  TimePoint checkedAt_{};
  Layout layout_{};
};

// Where a conversion run writes and what it reads. The caller takes it from
// the settings (TargetFromSettings) or from its own options and passes it on,
// so a run never changes the settings and one collection cannot leak into the
// next.
struct ConversionTarget {
  std::string outputFile;      // ArquivoSaida
  std::string layoutFile;      // ArqPersonal
  bool decrypt = false;        // Descriptografia
  std::string decryptionFile;  // ArquivoT
  std::string languageFile;    // ArquivoIdioma: the language of the decryption file's own message
};

// The target the program-wide settings name.
ConversionTarget TargetFromSettings();

// Converts the records through the target's layout into its output file
// (decrypting when the target says so), in list order, changing the elements
// in place. Shows its own messages through ShowNotice; with
// reportUnwritableOutput false an output file that refuses lines is left for
// the caller to report (once for a whole collection). A run with lost lines
// must not be reported as collected and must not lead to an erase offer:
// callers use Succeeded(). An output that is the same file as the layout or
// the decryption file ends the run (Error) before anything is written. The
// layout file is read again when it changes on
// disk, so a layout replaced during a run applies from the next record.
ConversionRun ConvertRecords(std::vector<RecordElement>& records, std::uint8_t clockNumber,
                             const ConversionTarget& target, bool reportUnwritableOutput = true);
// ConvertRecords over the program-wide CollectedRecords.
ConversionRun ConvertCollected(std::uint8_t clockNumber, const ConversionTarget& target);
// The same with the target the settings name.
ConversionRun ConvertCollected(std::uint8_t clockNumber);

// Raw copies larger than this are not raw copies. The largest real ones: a
// full 8-chip USB cartridge, 47,656 records (524,217 bytes); a serial clock's
// largest reply, 65,535 records (720,886 bytes).
inline constexpr std::size_t kMaxRawCopySize = 8u << 20;

// Overrides of a raw copy re-conversion (the command line's options).
struct RawCopyOptions {
  std::optional<std::string> outputFile;      // instead of WorkDir + "registrosLC.txt"
  std::optional<std::string> decryptionFile;  // decrypt with this file for this run
};

enum class RawCopyOutcome {
  Converted,    // the run took place (see run for how it went)
  Unreadable,   // "FALHA AO GERAR ARQUIVO DE SAIDA": missing, a folder, a device, a pipe, unreadable
  InvalidData,  // "DADOS INVALIDOS": length not 11 * n + 1, or larger than kMaxRawCopySize
  SameFile,     // the output is the raw copy, the layout or the decryption file: nothing written
};

struct RawCopyResult {
  RawCopyOutcome outcome = RawCopyOutcome::Unreadable;
  ConversionRun run;
  std::string outputFile;  // where the lines went
};

// The layout a raw copy re-conversion uses: WorkDir + name when that file
// exists, else the name as given.
std::string RawCopyLayoutName(const std::string& layoutName);

// Re-converts a raw copy file: its records through the layout into
// WorkDir + "registrosLC.txt", its last byte the clock number. The settings
// are left as they were. The raw copy is read only when it is a regular file
// of at most kMaxRawCopySize bytes, and nothing is written when the output is
// the same file as an input; each refusal is shown with the file's name.
RawCopyResult ConvertRawCopy(const std::string& rawFileName, const std::string& layoutName,
                             const RawCopyOptions& options = {});

}  // namespace lumen
