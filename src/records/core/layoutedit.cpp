#include "layoutedit.h"

#include <array>

#include "conversion.h"
#include "texthelpers.h"

namespace lumen {

std::optional<int> ItemPastEnd(const Layout& layout) {
  for (int i = 0; i < kLayoutItems; ++i)
    if (layout[i].Posicao != 0 && layout[i].Posicao + layout[i].Tamanho > kMaxItemEnd) return i;
  return std::nullopt;
}

LayoutPreview PreviewLayout(const Layout& layout) {
  LayoutPreview preview;
  preview.itemPastEnd = ItemPastEnd(layout);
  if (preview.itemPastEnd) return preview;

  std::string line = BlankLine(layout);
  for (const TCampos& item : layout) {
    if (item.Posicao == 0 || item.Mascara[0].empty()) continue;
    const std::string text = ApplyMask(item.Mascara[0], item.Preenchimento[0], item.Valor[0], item.Tamanho);
    line.replace(static_cast<std::size_t>(item.Posicao - 1), text.size(), text);
  }
  preview.ruler.reserve(line.size());
  for (std::size_t k = 1; k <= line.size(); ++k) preview.ruler += static_cast<char>('0' + k % 10);
  preview.sample = std::move(line);
  return preview;
}

namespace {

// Passes are bounded: positions only settle, but a layout that kept moving
// must not hang the editor.
constexpr int kMaxPasses = kLayoutItems * 256;

// The item that follows item i: the nearest other shown item at or after its
// position. `k` is the candidate carried through the pass and is kept when it
// is one of the nearest.
int NextItem(const std::array<int, kLayoutItems>& pos, int i, int k) {
  int best = -1;
  for (int j = 0; j < kLayoutItems; ++j) {
    if (j == i || pos[j] == 0 || pos[j] < pos[i]) continue;
    if (best < 0 || pos[j] < pos[best]) best = j;
  }
  if (best >= 0 && k != i && pos[k] != 0 && pos[k] == pos[best]) return k;
  return best;
}

}  // namespace

AdjustResult AdjustItems(Layout& layout, int selected, bool closeGaps, int rows) {
  Layout work = layout;
  if (selected >= 0 && selected < kLayoutItems) {
    TCampos& item = work[selected];
    for (int r = 0; r < rows && r < kItemEntries; ++r) {
      std::string& mask = item.Mascara[r];
      if (mask.find('@') == std::string::npos) continue;
      // A mask as wide as the item already shows the whole value: fitting it
      // to leave room for a fill would cut the value's first character (a
      // badge loses a digit, a one-character item vanishes).
      if (static_cast<int>(mask.size()) == item.Tamanho) continue;
      // PadToWidth gives an empty mask for a width of 0 or less.
      mask = PadToWidth(mask, '@', item.Tamanho - static_cast<int>(item.Preenchimento[r].size()), true);
    }
  }

  // Positions as ints: a sum past one byte is seen, never wrapped.
  std::array<int, kLayoutItems> pos{};
  for (int i = 0; i < kLayoutItems; ++i) pos[i] = work[i].Posicao;

  AdjustResult result;
  bool changed = true;
  for (int pass = 0; changed; ++pass) {
    if (pass == kMaxPasses) {
      result.refused = true;
      return result;
    }
    changed = false;
    int k = 0;
    for (int i = 0; i < kLayoutItems; ++i) {
      if (pos[i] == 0) continue;
      const int next = NextItem(pos, i, k);
      if (next < 0) continue;
      k = next;
      const int end = pos[i] + work[i].Tamanho;
      if (pos[k] == end || (pos[k] > end && !closeGaps)) continue;
      // Only a move to the right can push an item past the end.
      if (pos[k] < end && end + work[k].Tamanho > kMaxItemEnd) {
        result.refused = true;
        result.item = k;
        return result;
      }
      pos[k] = end;
      changed = true;
    }
  }
  for (int i = 0; i < kLayoutItems; ++i) work[i].Posicao = static_cast<std::uint8_t>(pos[i]);
  layout = std::move(work);
  return result;
}

}  // namespace lumen
