#include "padraonormal.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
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

// One line of the source, CR LF removed; false at the end. A line longer than
// `limit` is read to its end but handed back cut, so it fails the parse.
// `consumed` grows by the bytes read, line end included.
bool ReadSourceLine(std::istream& in, std::string& line, std::size_t limit, std::uint64_t& consumed) {
  line.clear();
  char c;
  bool any = false;
  while (in.get(c)) {
    any = true;
    ++consumed;
    if (c == '\n') break;
    if (line.size() <= limit) line += c;
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// Lines between two progress reports.
constexpr int kProgressLines = 256;

}  // namespace

bool ReadPadraoNormalLine(const std::string& line, TRegistros& record) {
  TRegistros parsed = record;
  if (ParseLine(line, parsed)) {
    record = std::move(parsed);
    return true;
  }
  ShowMessageBox(kInvalidSourceText, kBoxInformation);
  record.Dia = "00";
  return false;
}

TextConversion ConvertTextFile(const std::string& sourceFile, const std::string& destinationFile, Layout& layout,
                               TRegistros& record, const TextProgress& progress) {
  if (SameFile(sourceFile, destinationFile))
    throw LumenError("\"" + sourceFile + "\" and \"" + destinationFile + "\" are the same file");
  std::ifstream in(PathFromUtf8(sourceFile), std::ios::binary);
  if (!in) throw TextFileError("Cannot open source file \"" + sourceFile + "\"", sourceFile, false, 0);
  std::ofstream out(PathFromUtf8(destinationFile), std::ios::binary | std::ios::app);
  if (!out) throw TextFileError("Cannot open destination file \"" + destinationFile + "\"", destinationFile, true, 0);

  std::error_code ec;
  const std::uint64_t total = std::filesystem::file_size(PathFromUtf8(sourceFile), ec);
  std::uint64_t consumed = 0;
  TextConversion result;
  std::string line;
  for (int number = 1; ReadSourceLine(in, line, kMaxPadraoNormalLine, consumed); ++number) {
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
    if (progress && number % kProgressLines == 0) progress(consumed, ec ? 0 : total);
  }
  if (in.bad())
    throw TextFileError("Cannot read source file \"" + sourceFile + "\"", sourceFile, false, result.written);
  if (progress) progress(consumed, ec ? 0 : total);
  return result;
}

}  // namespace lumen
