#pragma once
// Reading back the "Padrão Normal" lines that the initial layout produces,
// so an output file can be converted again through another layout.
#include <cstdint>
#include <functional>
#include <string>

#include "app/core/errors.h"

#include "layout.h"
#include "record.h"

namespace lumen {

// Lines longer than this are not "Padrão Normal" lines (those are 35 columns).
inline constexpr std::size_t kMaxPadraoNormalLine = 1024;

// The message shown for a line that is not a "Padrão Normal" line, in the
// language in use.
std::string InvalidSourceText();

// Fills the date, time and badge of `record` from one line (CR LF removed).
// When the line carries a clock number and "E"/"S" in columns 33-35, those
// set NumRelogio and Acesso; otherwise Acesso comes from the first two
// characters read as hexadecimal and NumRelogio is left as it was. A line that
// cannot be read shows InvalidSourceText() and sets Dia to "00". Returns
// whether the line was read.
bool ReadPadraoNormalLine(const std::string& line, TRegistros& record);

// "Padrão Normal" sources are output files, which only grow: a year of four
// punches a day for a thousand badges is about 55 MB.
inline constexpr std::uint64_t kMaxTextSourceSize = std::uint64_t{1} << 30;

enum class TextConversionOutcome {
  Converted,  // the source was read (see the other fields for how far)
  SameFile,   // the destination is the source or the layout: nothing read or written
};

struct TextConversion {
  TextConversionOutcome outcome = TextConversionOutcome::Converted;
  int written = 0;         // lines appended to the destination
  bool stopped = false;    // a line that formatted to nothing ended the conversion early
  bool invalidLine = false;  // ... because it was not a "Padrão Normal" line (the user was told)
  int stopLine = 0;        // the 1-based source line that ended it early; 0 when it ran to the end
};

// A destination that cannot be opened or written (a source that cannot be read
// is refused with FileRefused). Lines written before a failure stay in the
// destination.
class TextFileError : public LumenError {
 public:
  TextFileError(const std::string& message, std::string fileName, bool destination, int written)
      : LumenError(message), fileName_(std::move(fileName)), destination_(destination), written_(written) {}
  const std::string& fileName() const { return fileName_; }
  bool destination() const { return destination_; }
  int written() const { return written_; }  // lines appended before the failure

 private:
  std::string fileName_;
  bool destination_;
  int written_;
};

// Told how far a conversion has come: bytes of the source read, of `total`
// (0 when the size is unknown). Called every few hundred lines and at the end.
using TextProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Converts each line of the source through the layout and appends it (blanks
// kept) with CR LF to the destination, until the end of the source as it was
// when opened or the first line that formats to nothing. `record` carries
// fields a line does not set over to the next line. `layoutFile` names the file
// the layout came from, when there is one. A destination that is the same file
// as the source or the layout is refused before anything is read or written
// (outcome SameFile, the user is told). Throws FileRefused when the source is
// missing, not a regular file, larger than kMaxTextSourceSize or unreadable,
// TextFileError when the destination cannot be opened or written.
TextConversion ConvertTextFile(const std::string& sourceFile, const std::string& destinationFile, Layout& layout,
                               TRegistros& record, const std::string& layoutFile = {},
                               const TextProgress& progress = {});

}  // namespace lumen
