#include "padraonormal.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/translation.h"
#include "conversion.h"
#include "texthelpers.h"

namespace lumen {
namespace {

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The fields of a line, or false when it is not a "Padrão Normal" line.
bool ParseLine(const std::string& line, TRegistros& r) {
  if (line.size() < 16 || line.size() > kMaxPadraoNormalLine) return false;
  if (line[2] != '/' || line[5] != '/') return false;
  const std::string day = line.substr(0, 2);
  const std::string month = line.substr(3, 2);

  // The year runs from column 7 to the first blank: four digits, or two.
  const std::size_t blank = line.find(' ');
  if (blank == std::string::npos || blank < 8 || blank > 10) return false;
  std::string year = line.substr(6, blank - 6);

  // Hour and minute sit around the first ":".
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon < 2 || colon + 3 > line.size()) return false;
  const std::string rest = line.substr(colon - 2);
  const std::string hour = rest.substr(0, 2);
  const std::string minute = rest.substr(3, 2);

  // The badge follows the next blank, up to the blank after it.
  const std::size_t badgeStart = rest.find(' ');
  if (badgeStart == std::string::npos) return false;
  const std::size_t badgeEnd = rest.find(' ', badgeStart + 1);
  const std::string badge =
      rest.substr(badgeStart + 1, badgeEnd == std::string::npos ? std::string::npos : badgeEnd - badgeStart - 1);

  if (!AllDigits(day) || !AllDigits(month) || !AllDigits(year) || !AllDigits(hour) || !AllDigits(minute) ||
      hour.size() != 2 || minute.size() != 2 || !AllDigits(badge) || badge.size() > 14)
    return false;

  if (year.size() == 2) year = "20" + year;
  r.Dia = day;
  r.Mes = month;
  r.Ano = year;
  r.Hora = hour;
  r.Minuto = minute;
  r.Matricula = badge;

  // Columns 33-35 of the initial layout: clock number and direction.
  if (line.size() >= 35 && line[31] == ' ' && AllDigits(line.substr(32, 2)) && (line[34] == 'E' || line[34] == 'S')) {
    r.NumRelogio = line.substr(32, 2);
    r.Acesso = line[34] == 'E' ? 0 : 1;
  } else {
    r.Acesso = static_cast<std::uint8_t>(HexToInt(line.substr(0, 2)));
  }
  return true;
}

// The lines of a source file as it was when opened: lines appended while it is
// converted are not read, so even an output that reaches the source by a path
// no identity check sees cannot feed the conversion for ever.
class SourceLines {
 public:
  explicit SourceLines(RegularFileReader& file) : file_(file), left_(file.size()) {}

  // One line, CR LF removed; false at the end. A line longer than `limit` is
  // read to its end but handed back cut, so it fails the parse.
  bool Next(std::string& line, std::size_t limit) {
    line.clear();
    bool any = false;
    for (;;) {
      if (pos_ == buffer_.size() && !Fill()) break;
      any = true;
      const std::size_t end = buffer_.find('\n', pos_);
      const std::size_t stop = end == std::string::npos ? buffer_.size() : end;
      if (line.size() <= limit) line.append(buffer_, pos_, std::min(stop - pos_, limit + 1 - line.size()));
      pos_ = end == std::string::npos ? stop : end + 1;
      if (end != std::string::npos) break;
    }
    if (!any) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }

  // Bytes of the file taken as lines so far.
  std::uint64_t Consumed() const { return file_.size() - left_ - (buffer_.size() - pos_); }

 private:
  bool Fill() {
    if (left_ == 0) return false;
    buffer_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(left_, 64 * 1024)));
    const std::size_t got = file_.Read(buffer_.data(), buffer_.size());
    buffer_.resize(got);
    pos_ = 0;
    left_ = got == 0 ? 0 : left_ - got;
    return got > 0;
  }

  RegularFileReader& file_;
  std::uint64_t left_;  // bytes of the file not yet in the buffer
  std::string buffer_;
  std::size_t pos_ = 0;
};

// Lines between two progress reports.
constexpr int kProgressLines = 256;

}  // namespace

std::string InvalidSourceText() {
  return TranslateOr(LUMEN_KEY("ARQUIVO DE ORIGEM INVÁLIDO! DEVE SER O PADRÃO NORMAL."),
                     "Arquivo de origem inválido! Deve ser o Padrão Normal.");
}

bool ReadPadraoNormalLine(const std::string& line, TRegistros& record) {
  TRegistros parsed = record;
  if (ParseLine(line, parsed)) {
    record = std::move(parsed);
    return true;
  }
  ShowMessageBox(InvalidSourceText(), kBoxInformation);
  record.Dia = "00";
  return false;
}

TextConversion ConvertTextFile(const std::string& sourceFile, const std::string& destinationFile, Layout& layout,
                               TRegistros& record, const std::string& layoutFile, const TextProgress& progress) {
  TextConversion result;
  // Compared as files, not names: appending to the source would feed the
  // conversion its own output, appending to the layout would destroy it.
  if (SameFile(destinationFile, sourceFile) || (!layoutFile.empty() && SameFile(destinationFile, layoutFile))) {
    ShowMessageBox(SameFileText(destinationFile), kBoxStop);
    result.outcome = TextConversionOutcome::SameFile;
    return result;
  }
  RegularFileReader in(sourceFile, kMaxTextSourceSize);
  std::ofstream out(PathFromUtf8(destinationFile), std::ios::binary | std::ios::app);
  if (!out) throw TextFileError("Cannot open destination file \"" + destinationFile + "\"", destinationFile, true, 0);

  SourceLines lines(in);
  std::string line;
  for (int number = 1; lines.Next(line, kMaxPadraoNormalLine); ++number) {
    if (!ReadPadraoNormalLine(line, record)) result.invalidLine = true;
    const std::string converted = FormatRecord(record, layout);
    if (converted.empty()) {
      result.stopped = true;
      result.stopLine = number;
      break;
    }
    out << converted << "\r\n";
    out.flush();
    if (!out)
      throw TextFileError("Cannot write destination file \"" + destinationFile + "\"", destinationFile, true,
                          result.written);
    ++result.written;
    if (progress && number % kProgressLines == 0) progress(lines.Consumed(), in.size());
  }
  if (progress) progress(lines.Consumed(), in.size());
  return result;
}

}  // namespace lumen
