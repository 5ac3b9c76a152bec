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

// The message shown for a line that is not a "Padrão Normal" line.
inline constexpr const char* kInvalidSourceText = "Arquivo de origem inválido! Deve ser o Padrão Normal.";

// Fills the date, time and badge of `record` from one line (CR LF removed).
// When the line carries a clock number and "E"/"S" in columns 33-35, those
// set NumRelogio and Acesso; otherwise Acesso comes from the first two
// characters read as hexadecimal and NumRelogio is left as it was. A line that
// cannot be read shows kInvalidSourceText and sets Dia to "00". Returns
// whether the line was read.
bool ReadPadraoNormalLine(const std::string& line, TRegistros& record);

struct TextConversion {
  int written = 0;         // lines appended to the destination
  bool stopped = false;    // a line that formatted to nothing ended the conversion early
  bool invalidLine = false;  // ... because it was not a "Padrão Normal" line (the user was told)
  int stopLine = 0;        // the 1-based source line that ended it early; 0 when it ran to the end
};

// A source that cannot be opened or read, or a destination that cannot be
// opened or written. Lines written before a failure stay in the destination.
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
// kept) with CR LF to the destination, until the end of the source or the
// first line that formats to nothing. `record` carries fields a line does not
// set over to the next line. Throws TextFileError when a file cannot be
// opened, read or written, LumenError when both names reach the same file
// (appending to the file being read would never end).
TextConversion ConvertTextFile(const std::string& sourceFile, const std::string& destinationFile, Layout& layout,
                               TRegistros& record, const TextProgress& progress = {});

}  // namespace lumen
