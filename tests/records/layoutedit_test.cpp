#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

#include "app/core/settings.h"
#include "records/core/layoutedit.h"
#include "recordfixtures.h"
#include "testenv.h"

namespace lumen {
namespace {

constexpr const char* kInitialSample = "@@/@@/@@@@ @@:@@ @@@@@@@@@@@@@@ @@@";

std::array<int, kLayoutItems> Positions(const Layout& layout) {
  std::array<int, kLayoutItems> p{};
  for (int i = 0; i < kLayoutItems; ++i) p[i] = layout[i].Posicao;
  return p;
}

// Shown items {index, position, width} with a one-"@" mask; the rest hidden.
Layout Items(std::initializer_list<std::array<int, 3>> items) {
  Layout layout{};
  for (const auto& [index, position, width] : items) {
    layout[index].Posicao = static_cast<std::uint8_t>(position);
    layout[index].Tamanho = static_cast<std::uint8_t>(width);
    layout[index].Mascara[0] = "@";
    layout[index].Rotulo[0] = "x";
  }
  return layout;
}

class LayoutEditTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings.ArquivoIdioma = "ptBrasil.rez"; }
  test::TestEnvironment env;
};

TEST_F(LayoutEditTest, PreviewOfTheInitialItemsIsThirtyFiveColumnsUnderTheirRuler) {
  const LayoutPreview preview = PreviewLayout(test::InitialLayout());
  EXPECT_EQ(preview.sample, kInitialSample);
  EXPECT_EQ(preview.ruler, "12345678901234567890123456789012345");
  EXPECT_FALSE(preview.itemPastEnd);
}

TEST_F(LayoutEditTest, PreviewCases) {
  struct Case {
    const char* name;
    Layout layout;
    const char* sample;
  };
  Layout later = Items({{0, 1, 3}, {4, 2, 1}});
  later[0].Mascara[0] = "@@@";
  later[4].Mascara[0] = "#";
  Layout maskless = Items({{0, 1, 2}, {6, 4, 3}});
  maskless[6].Mascara[0].clear();
  Layout fill = Items({{3, 3, 6}});
  fill[3].Mascara[0] = "(@@)";
  fill[3].Preenchimento[0] = "-";
  const Case cases[] = {
      {"leading blanks are kept", Items({{2, 4, 1}}), "   @"},
      {"the higher index wins where items overlap", later, "@#@"},
      {"an item without mask still widens the line", maskless, "@     "},
      {"fills follow the masked text", fill, "  (@@)--"},
      {"nothing shown", Layout{}, ""},
  };
  for (const Case& c : cases) {
    const LayoutPreview preview = PreviewLayout(c.layout);
    EXPECT_EQ(preview.sample, c.sample) << c.name;
    EXPECT_EQ(preview.ruler.size(), preview.sample.size()) << c.name;
  }
  // Column 254 is the last a line has; an item reaching past it is named.
  EXPECT_EQ(PreviewLayout(Items({{1, 250, 5}})).sample.size(), 254u);
  const LayoutPreview past = PreviewLayout(Items({{0, 1, 1}, {7, 251, 5}}));
  EXPECT_EQ(past.itemPastEnd, 7);
  EXPECT_TRUE(past.sample.empty());
}

TEST_F(LayoutEditTest, WideningAnItemPushesEveryLaterItemAndFitsItsMask) {
  Layout layout = test::InitialLayout();
  layout[0].Tamanho = 4;
  EXPECT_FALSE(AdjustItems(layout, 0, false).refused);
  EXPECT_EQ(Positions(layout), (std::array<int, 9>{1, 5, 8, 13, 16, 19, 33, 34, 36}));
  EXPECT_EQ(layout[0].Mascara[0], "@@@");  // width 4 less the one-character fill
  EXPECT_EQ(PreviewLayout(layout).sample, "@@@/@@/@@@@ @@:@@ @@@@@@@@@@@@@@ @@@");
}

TEST_F(LayoutEditTest, MovingTheLastItemAwayLeavesTheGapUnlessGapsAreClosed) {
  Layout layout = test::InitialLayout();
  layout[8].Posicao = 40;
  EXPECT_FALSE(AdjustItems(layout, 8, false).refused);
  EXPECT_EQ(layout[8].Posicao, 40);
  EXPECT_FALSE(AdjustItems(layout, 8, true).refused);
  EXPECT_EQ(layout[8].Posicao, 35);
  // The one-character direction keeps its mask, so it still shows.
  EXPECT_EQ(PreviewLayout(layout).sample, kInitialSample);
}

TEST_F(LayoutEditTest, NextItemIsTheNearestByPosition) {
  struct Case {
    const char* name;
    Layout layout;
    bool closeGaps;
    std::array<int, 9> expected;
  };
  const Case cases[] = {
      // Item 2 sits in the gap between items 0 and 1 and overlaps nothing: it stays.
      {"an item in a gap is not moved", Items({{0, 1, 3}, {1, 10, 3}, {2, 5, 3}}), false, {1, 10, 5, 0, 0, 0, 0, 0, 0}},
      {"packing follows the columns, not the indices", Items({{0, 1, 3}, {1, 10, 3}, {2, 5, 3}}), true,
       {1, 7, 4, 0, 0, 0, 0, 0, 0}},
      {"of two items at one column the lower index comes first", Items({{0, 1, 3}, {1, 4, 3}, {2, 4, 3}}), false,
       {1, 4, 7, 0, 0, 0, 0, 0, 0}},
      {"hidden items take no part", Items({{0, 1, 3}, {5, 2, 4}}), false, {1, 0, 0, 0, 0, 4, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Layout layout = c.layout;
    EXPECT_FALSE(AdjustItems(layout, 0, c.closeGaps).refused) << c.name;
    EXPECT_EQ(Positions(layout), c.expected) << c.name;
  }
}

TEST_F(LayoutEditTest, MaskFittingCases) {
  struct Case {
    const char* mask;
    const char* fill;
    int width;
    const char* expected;
  };
  const Case cases[] = {
      {"@@", "/", 6, "@@@@@"},           // a shorter mask gets "@" in front
      {"(@@@@)", " ", 4, "@@)"},         // a longer one keeps its last characters
      {"@@", "ABC", 3, ""},              // no room left beside the fill: the item will not show
      {"XYZ", " ", 8, "XYZ"},            // a mask without "@" is left alone
      {"@@@@@@@@@@@@@@", " ", 14, "@@@@@@@@@@@@@@"},  // as wide as the item: the whole badge stays
      {"@", " ", 1, "@"},
  };
  for (const Case& c : cases) {
    Layout layout = Items({{3, 1, c.width}});
    layout[3].Mascara[0] = c.mask;
    layout[3].Preenchimento[0] = c.fill;
    AdjustItems(layout, 3, false);
    EXPECT_EQ(layout[3].Mascara[0], c.expected) << c.mask << " width " << c.width;
  }
}

TEST_F(LayoutEditTest, ChainOfWideItemsStopsAtColumn255WithoutLooping) {
  // Nine items of width 28 side by side end at column 253.
  Layout layout{};
  for (int i = 0; i < kLayoutItems; ++i) {
    layout[i].Posicao = static_cast<std::uint8_t>(1 + 28 * i);
    layout[i].Tamanho = 28;
    layout[i].Mascara[0] = "@";
  }
  Layout fits = layout;
  fits[0].Tamanho = 30;  // the last item then ends exactly at 255
  EXPECT_FALSE(AdjustItems(fits, 0, true).refused);
  EXPECT_EQ(fits[8].Posicao + fits[8].Tamanho, 255);
  EXPECT_FALSE(PreviewLayout(fits).itemPastEnd);

  for (bool closeGaps : {false, true}) {
    Layout tooWide = layout;
    tooWide[0].Tamanho = 31;
    const Layout before = tooWide;
    const AdjustResult result = AdjustItems(tooWide, 0, closeGaps);
    EXPECT_TRUE(result.refused);
    EXPECT_EQ(result.item, 8);
    EXPECT_EQ(Positions(tooWide), Positions(before));
    EXPECT_EQ(tooWide[0].Mascara[0], "@");  // nothing of the adjustment is kept
  }
}

}  // namespace
}  // namespace lumen
