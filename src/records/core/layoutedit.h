#pragma once
// What the layout editor does to a layout, without a window: the preview line
// with its ruler, and the automatic adjustment that keeps items from
// overlapping. The command line's layout-preview shares the preview.
#include <optional>
#include <string>

#include "layout.h"

namespace lumen {

// The last column an item may reach: Posicao + Tamanho is at most this, so
// every shown item fits the 254-column line the conversion builds.
inline constexpr int kMaxItemEnd = 255;

// The number of entry rows the editor shows per item (one for every item).
inline constexpr int kEditorRows = 1;

struct LayoutPreview {
  std::string ruler;   // one digit per column: 1..9, 0, 1, ...
  std::string sample;  // the line with "@" for every value character (Windows-1252)
  // The first shown item that ends past kMaxItemEnd; the layout then converts
  // nothing, and ruler and sample are empty.
  std::optional<int> itemPastEnd;
};

// The preview of a layout: the blank line of the shown items with each item's
// masked text, value slots as they are (empty in the editor, so "@" shows),
// origin positions ignored.
LayoutPreview PreviewLayout(const Layout& layout);

// The first shown item that ends past kMaxItemEnd, if any.
std::optional<int> ItemPastEnd(const Layout& layout);

struct AdjustResult {
  bool refused = false;  // the layout was left unchanged
  // The item the adjustment would have pushed past kMaxItemEnd; empty when it
  // was refused because it did not settle.
  std::optional<int> item;
};

// The automatic adjustment after a change of item `selected`:
// 1. each entry row of the selected item whose mask holds "@" and is not
//    already as wide as the item is fitted to the item's width less its fill:
//    a longer mask keeps its last characters, a shorter one gets "@" in
//    front; a width of 0 or less empties it;
// 2. passes over the shown items until nothing changes: each item's next item
//    (the nearest at or after its position; of several at one position the
//    one already found in the pass, else the lowest index) moves to the
//    item's end when it overlaps it, and also when a gap separates them and
//    `closeGaps` is set.
// Positions are one byte and a line ends at column 254: when the chaining
// would push an item past kMaxItemEnd, the whole adjustment is refused and
// the layout stays as it was.
AdjustResult AdjustItems(Layout& layout, int selected, bool closeGaps, int rows = kEditorRows);

}  // namespace lumen
