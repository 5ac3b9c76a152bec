#pragma once
// A layout: where and how each of the nine record fields stands in an output
// line, and its ".lsf" file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace lumen {

inline constexpr int kLayoutItems = 9;
inline constexpr int kItemEntries = 9;

// One item. Labels, masks, fills and values are Windows-1252; Nome is the
// translated (UTF-8) item name and is converted when the file is written.
struct TCampos {
  std::string Nome;
  std::array<std::string, kItemEntries> Rotulo;
  std::array<std::string, kItemEntries> Mascara;
  std::array<std::string, kItemEntries> Preenchimento;
  std::array<std::string, kItemEntries> Valor;
  std::uint8_t Posicao = 0;        // 1-based column; 0 hides the item
  std::uint8_t PosicaoOrigem = 0;  // items 5 and 6: first badge digit taken (0 and 1: all)
  std::uint8_t Tamanho = 0;        // width in the line
};

using Layout = std::array<TCampos, kLayoutItems>;

// Layout files are about a kilobyte (nine full items of nine entries stay
// under 100 KB); anything this large is not one.
inline constexpr std::size_t kMaxLayoutFileSize = 1 << 20;

// The text between the first "[" and the first "]"; empty when either is missing.
std::string BracketValue(std::string_view line);

// Fills the layout from a file; fields the file does not set keep their values,
// items without a group get Posicao 0. Throws FileRefused when the file is
// missing, not a regular file, larger than kMaxLayoutFileSize or unreadable, ConversionError for a number that is not decimal and RangeError
// for one above 255 or a tenth entry; items read before the error keep their
// new values. A group whose index is not 0-8 is read and ignored.
void ReadLayout(const std::string& fileName, Layout& layout);
// The same from the file's bytes; `fileName` only names the file in errors.
void ReadLayoutText(std::string_view text, Layout& layout, const std::string& fileName);

// Replaces the file with the whole layout (CR LF lines). Throws LumenError.
void WriteLayout(const std::string& fileName, const Layout& layout);
// The file's bytes.
std::string LayoutText(const Layout& layout);

// The translation keys of the nine item names, in item order.
extern const std::array<const char*, kLayoutItems> kItemNameKeys;

// The initial items in the language of ArquivoIdioma: every Nome from the
// translated item names, then the labels, masks, fills, widths and side-by-side
// positions for all items (all) or only item `selected`. PosicaoOrigem is kept.
void InitItems(Layout& layout, bool all, int selected = 0);

}  // namespace lumen
