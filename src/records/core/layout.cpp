/*
 * Reads, writes and initialises ".lsf" layouts. ReadLayoutText splits the bytes into lines with
 * LineReader and walks each group: a "[name]=index" header, then a position line, an origin line
 * for items 5 and 6 only, a width line, and "C" entry lines up to the first empty line. LayoutText
 * writes the groups in item order, with CR LF and a blank line after each group, which is the line
 * order the reader consumes. InitItems takes the names from kItemNameKeys and the default entries
 * from kInitialItems, placing each item where the previous one ends.
 */
#include "layout.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"

namespace lumen {

// The index here is the item index used in kInitialItems and after "]=" in a file's group header.
const std::array<const char*, kLayoutItems> kItemNameKeys = {
    LUMEN_KEY("DIA"),       LUMEN_KEY("MES"),     LUMEN_KEY("ANO"),          LUMEN_KEY("HORA"),   LUMEN_KEY("MINUTO"),
    LUMEN_KEY("MATRICULA"), LUMEN_KEY("EMPRESA"), LUMEN_KEY("NUM. RELOGIO"), LUMEN_KEY("ACESSO")};

namespace {

struct InitialItem {
  const char* portuguese;
  const char* spanish;
  const char* english;
  const char* mask;
  const char* fill;
  std::uint8_t width;
};

// Labels are UTF-8 here and converted when they go into the layout.
const InitialItem kInitialItems[kLayoutItems] = {
    {"Dia", "Día", "Day", "@@", "/", 3},
    {"Mês", "Mês", "Month", "@@", "/", 3},
    {"Ano", "Año", "Year", "@@@@", " ", 5},
    {"Hora", "Hora", "Hour", "@@", ":", 3},
    {"Minuto", "Minuto", "Minute", "@@", " ", 3},
    {"Matrícula", "Matrícula", "Registration", "@@@@@@@@@@@@@@", " ", 14},
    {"Empresa", "Empresa", "Companie", "", " ", 1},
    {"Num. Relógio", "Num. Reloj", "Time attendance terminal", "@@", "0", 2},
    {"Acesso", "Acesso", "Access", "@", " ", 1},
};

// Lines of a layout file; reading past the end gives empty lines, as the
// format expects.
class LineReader {
 public:
  explicit LineReader(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      // Stripping the CR lets CR LF and LF files split alike. A final newline adds no empty line,
      // because the loop stops once start reaches the end.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line);
      start = end + 1;
    }
  }
  const std::string& Next() {
    ++number_;
    // The count keeps rising past the end, so an error about a missing line names a line after the
    // last one.
    return number_ <= lines_.size() ? lines_[number_ - 1] : empty_;
  }
  // True once the last line has been handed out, even though Next still works after that.
  bool AtEnd() const { return number_ >= lines_.size(); }
  std::size_t number() const { return number_; }

 private:
  std::vector<std::string> lines_;
  std::string empty_;
  std::size_t number_ = 0;
};

std::string Where(const std::string& fileName, std::size_t line) {
  return "Layout file \"" + fileName + "\", line " + std::to_string(line) + ": ";
}

// Only decimal digits are accepted. Leading zeros are skipped before the range test, and more than
// three significant digits are refused before stoi runs, so stoi cannot overflow. For example,
// "0007" gives 7, "000" gives 0 and "256" throws RangeError.
std::uint8_t LayoutNumber(const std::string& text, const std::string& fileName, std::size_t line) {
  if (text.empty()) throw ConversionError(Where(fileName, line) + "a number is missing");
  for (char c : text)
    if (c < '0' || c > '9')
      throw ConversionError(Where(fileName, line) + "\"" + Cp1252ToUtf8(text) + "\" is not a valid number");
  const std::size_t first = text.find_first_not_of('0');
  if (first != std::string::npos && (text.size() - first > 3 || std::stoi(text.substr(first)) > 255))
    throw RangeError(Where(fileName, line) + text + " is out of range (0-255)");
  return static_cast<std::uint8_t>(first == std::string::npos ? 0 : std::stoi(text.substr(first)));
}

// The rest of a line after its first "]"; empty when there is none.
std::string_view AfterBracket(std::string_view line) {
  const std::size_t pos = line.find(']');
  return pos == std::string_view::npos ? std::string_view() : line.substr(pos + 1);
}

}  // namespace

std::string BracketValue(std::string_view line) {
  const std::size_t open = line.find('[');
  const std::size_t close = line.find(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return std::string(line.substr(open + 1, close - open - 1));
}

void ReadLayoutText(std::string_view text, Layout& layout, const std::string& fileName) {
  std::array<bool, kLayoutItems> seen{};
  LineReader reader(text);
  while (!reader.AtEnd()) {
    const std::string header = reader.Next();
    // Lines outside a group that do not start with "[" are skipped, such as the blank line between
    // groups.
    if (header.empty() || header[0] != '[') continue;
    const std::size_t headerLine = reader.number();
    // A header without "]=" passes an empty string, which gives "a number is missing".
    const std::size_t mark = header.find("]=");
    const std::uint8_t index =
        LayoutNumber(mark == std::string::npos ? std::string() : header.substr(mark + 2), fileName, headerLine);
    // A group with an index outside the array is read like any other and dropped.
    TCampos scratch;
    const bool known = index < kLayoutItems;
    TCampos& item = known ? layout[index] : scratch;
    if (known) seen[index] = true;

    // The line is consumed even when it does not start with "P", and then Posicao keeps its old
    // value.
    const std::string& position = reader.Next();
    if (!position.empty() && position[0] == 'P') item.Posicao = LayoutNumber(BracketValue(position), fileName, reader.number());
    if (index == 5 || index == 6) {
      const std::string& origin = reader.Next();
      // This line is read for items 5 and 6 without a prefix check, so an empty or bracketless
      // line throws.
      item.PosicaoOrigem = LayoutNumber(BracketValue(origin), fileName, reader.number());
    }
    const std::string& width = reader.Next();
    if (!width.empty() && width[0] == 'T') item.Tamanho = LayoutNumber(BracketValue(width), fileName, reader.number());

    for (int k = 0;; ++k) {
      const std::string& line = reader.Next();
      if (line.empty()) break;
      if (line[0] != 'C') continue;
      if (k >= kItemEntries)
        throw RangeError(Where(fileName, reader.number()) + "more than " + std::to_string(kItemEntries) +
                         " entries in one item");
      // For "Campo1=[Dia][@@][/]", the first value is "Dia". AfterBracket then leaves "[@@][/]",
      // which gives "@@", and then "[/]", which gives "/". A missing pair of brackets yields an
      // empty value.
      std::string_view rest = line;
      item.Rotulo[k] = BracketValue(rest);
      rest = AfterBracket(rest);
      item.Mascara[k] = BracketValue(rest);
      rest = AfterBracket(rest);
      item.Preenchimento[k] = BracketValue(rest);
    }
  }
  // Only Posicao is reset, which hides an item that has no group. Its other fields keep their
  // values.
  for (int i = 0; i < kLayoutItems; ++i)
    if (!seen[i]) layout[i].Posicao = 0;
}

void ReadLayout(const std::string& fileName, Layout& layout) {
  // Files larger than kMaxLayoutFileSize are refused before any parsing.
  ReadLayoutText(ReadRegularFileText(fileName, kMaxLayoutFileSize), layout, fileName);
}

std::string LayoutText(const Layout& layout) {
  std::string out;
  for (int i = 0; i < kLayoutItems; ++i) {
    const TCampos& item = layout[i];
    out += "[" + Utf8ToCp1252(item.Nome) + "]=" + std::to_string(i) + "\r\n";
    out += "Posicao=[" + std::to_string(item.Posicao) + "]\r\n";
    if (i == 5 || i == 6) out += "PosicaoOrigem=[" + std::to_string(item.PosicaoOrigem) + "]\r\n";
    out += "Tamanho=[" + std::to_string(item.Tamanho) + "]\r\n";
    // Writing stops at the first empty label, so entries after it are not saved.
    for (int k = 0; k < kItemEntries && !item.Rotulo[k].empty(); ++k)
      out += "Campo" + std::to_string(k + 1) + "=[" + item.Rotulo[k] + "][" + item.Mascara[k] + "][" +
             item.Preenchimento[k] + "]\r\n";
    out += "\r\n";
  }
  return out;
}

void WriteLayout(const std::string& fileName, const Layout& layout) {
  const std::string text = LayoutText(layout);
  std::error_code ec;
  // A failed remove is ignored; the trunc open below still replaces the content.
  std::filesystem::remove(PathFromUtf8(fileName), ec);
  std::ofstream out(PathFromUtf8(fileName), std::ios::binary | std::ios::trunc);
  if (!out) throw LumenError("Cannot create layout file \"" + fileName + "\"");
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // close flushes the stream, so checking after it also catches a failed write.
  if (!out) throw LumenError("Cannot write layout file \"" + fileName + "\"");
}

void InitItems(Layout& layout, bool all, int selected) {
  // Names are set for every item, even when only `selected` is reset.
  for (int i = 0; i < kLayoutItems; ++i) layout[i].Nome = Translate(kItemNameKeys[i]);
  const std::string& language = Settings.ArquivoIdioma;
  for (int i = 0; i < kLayoutItems; ++i) {
    if (!all && i != selected) continue;
    const InitialItem& init = kInitialItems[i];
    TCampos& item = layout[i];
    for (int k = 0; k < kItemEntries; ++k) {
      item.Rotulo[k].clear();
      item.Mascara[k].clear();
      item.Preenchimento[k].clear();
    }
    // Positions are one byte: an edited layout far to the right stops at 255 instead of wrapping.
    const int position = i == 0 ? 1 : layout[i - 1].Posicao + layout[i - 1].Tamanho;
    item.Posicao = static_cast<std::uint8_t>(position > 255 ? 255 : position);
    // "espan.rez" selects Spanish and "eng.rez" selects English; any other value selects
    // Portuguese.
    const char* label = language == "espan.rez" ? init.spanish : language != "eng.rez" ? init.portuguese : init.english;
    item.Rotulo[0] = Utf8ToCp1252(label);
    item.Mascara[0] = init.mask;
    item.Preenchimento[0] = init.fill;
    item.Tamanho = init.width;
  }
}

}  // namespace lumen
