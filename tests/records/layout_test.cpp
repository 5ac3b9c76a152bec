/*
 * Tests how layouts are read, written and initialised: each item's position, origin, width and its
 * label, mask and fill entries. Most tests pass text straight to ReadLayoutText through Read,
 * starting from a given layout so that fields a group leaves alone can be seen to keep their
 * values. Others go through files in WorkDir. Those set a TestEnvironment and the language file
 * first, because labels and names depend on it. Failures are told apart by exception type:
 * RangeError for numbers that parse but do not fit, ConversionError for malformed text,
 * FileRefused for oversized files.
 */
#include <gtest/gtest.h>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/textcodec.h"
#include "records/core/layout.h"
#include "recordfixtures.h"
#include "testenv.h"

namespace lumen {
namespace {

// The layout is taken by value, so the caller's copy stays as it was and the returned one shows
// only what the text changed. "test.lsf" is the name any error message would carry.
Layout Read(const std::string& text, Layout layout = {}) {
  ReadLayoutText(text, layout, "test.lsf");
  return layout;
}

// A complete group for item 3 (position 12, width 3, one entry with label "Hora", mask "@@" and
// fill ":"), ended by the blank line; later tests reuse it as the one valid group.
const char* kGroup3 = "[Hora]=3\r\nPosicao=[12]\r\nTamanho=[3]\r\nCampo1=[Hora][@@][:]\r\n\r\n";

// The value lies between the first '[' and the first ']'. It is empty when either is missing or
// the ']' comes first, as in "a]b[c]"; a blank between them is kept.
TEST(BracketValue, Cases) {
  const struct {
    const char* line;
    const char* value;
  } cases[] = {
      {"Posicao=[12]", "12"}, {"Campo1=[Dia][@@][/]", "Dia"}, {"[]", ""},       {"no brackets", ""},
      {"[open only", ""},     {"close only]", ""},            {"a]b[c]", ""},   {"[ ]", " "},
  };
  for (const auto& c : cases) EXPECT_EQ(BracketValue(c.line), c.value) << c.line;
}

TEST(ReadLayout, OnlyGroupOfItemThreeHidesTheOthers) {
  Layout before = test::InitialLayout();
  const Layout layout = Read(kGroup3, before);
  for (int i = 0; i < kLayoutItems; ++i) {
    if (i == 3) continue;
    // Reading zeroes every item's position before it sets any, so an item the file does not name
    // ends up hidden.
    EXPECT_EQ(layout[i].Posicao, 0) << i;
    // Fields the file does not set keep their values.
    EXPECT_EQ(layout[i].Tamanho, before[i].Tamanho) << i;
  }
  EXPECT_EQ(layout[3].Posicao, 12);
  EXPECT_EQ(layout[3].Tamanho, 3);
  EXPECT_EQ(layout[3].Mascara[0], "@@");
  EXPECT_EQ(layout[3].Preenchimento[0], ":");
}

TEST(ReadLayout, HeaderNameIsIgnoredAndPositionLineNeedsUpperCaseP) {
  Layout layout = Read("[whatever name]=2\r\nPosicao=[9]\r\nTamanho=[2]\r\nCampo1=[x][@@][ ]\r\n\r\n");
  EXPECT_EQ(layout[2].Posicao, 9);
  layout[2].Posicao = 40;
  // Lines after a header are taken by their order, so the lowercase line still uses up the
  // position slot and the next line is read as the width.
  layout = Read("[Ano]=2\r\nposicao=[9]\r\nTamanho=[2]\r\n\r\n", layout);
  EXPECT_EQ(layout[2].Posicao, 40);  // consumed, ignored
  EXPECT_EQ(layout[2].Tamanho, 2);
}

TEST(ReadLayout, OriginLineOnlyForItemsFiveAndSix) {
  // For items 5 and 6 the line after the position is the origin whatever its name, so their groups
  // are one line longer than the others.
  const Layout layout = Read(
      "[M]=5\r\nPosicao=[1]\r\nxyz=[9]\r\nTamanho=[6]\r\nCampo1=[M][@@@@@@][ ]\r\n\r\n"
      "[E]=6\r\nPosicao=[8]\r\nPosicaoOrigem=[11]\r\nTamanho=[4]\r\n\r\n");
  EXPECT_EQ(layout[5].PosicaoOrigem, 9);  // whatever the line's first letter
  EXPECT_EQ(layout[5].Tamanho, 6);
  EXPECT_EQ(layout[6].PosicaoOrigem, 11);
  EXPECT_EQ(layout[6].Posicao, 8);
}

TEST(ReadLayout, WriteAndReadBackAllLanguages) {
  // Each language writes its own labels, so the round trip is checked under all three files.
  for (const char* language : {"ptBrasil.rez", "espan.rez", "eng.rez"}) {
    test::TestEnvironment env(language);
    Settings.ArquivoIdioma = language;
    Layout layout = test::InitialLayout();
    layout[5].PosicaoOrigem = 9;
    layout[6].PosicaoOrigem = 3;
    layout[0].Preenchimento[0] = " ";
    layout[4].Posicao = 0;  // hidden, its entry stays in the file
    const std::string file = WorkDir + "roundtrip.lsf";
    WriteLayout(file, layout);
    Layout back{};
    ReadLayout(file, back);
    for (int i = 0; i < kLayoutItems; ++i) {
      EXPECT_EQ(back[i].Posicao, layout[i].Posicao) << language << i;
      EXPECT_EQ(back[i].PosicaoOrigem, layout[i].PosicaoOrigem) << language << i;
      EXPECT_EQ(back[i].Tamanho, layout[i].Tamanho) << language << i;
      EXPECT_EQ(back[i].Rotulo[0], layout[i].Rotulo[0]) << language << i;
      EXPECT_EQ(back[i].Mascara[0], layout[i].Mascara[0]) << language << i;
      EXPECT_EQ(back[i].Preenchimento[0], layout[i].Preenchimento[0]) << language << i;
    }
    EXPECT_EQ(back[4].Posicao, 0);
    EXPECT_EQ(back[4].Mascara[0], "@@");
  }
}

TEST(InitItems, LabelsByLanguageAndSideBySidePositions) {
  const struct {
    const char* language;
    const char* label1;
    const char* label5;
    const char* label7;
  } cases[] = {
      {"ptBrasil.rez", "Mês", "Matrícula", "Num. Relógio"},
      {"espan.rez", "Mês", "Matrícula", "Num. Reloj"},
      {"eng.rez", "Month", "Registration", "Time attendance terminal"},
      {"/some/dir/espan.rez", "Mês", "Matrícula", "Num. Relógio"},  // only the exact bare name selects
  };
  test::TestEnvironment env;
  for (const auto& c : cases) {
    Settings.ArquivoIdioma = c.language;
    const Layout layout = test::InitialLayout();
    // Labels are compared after Utf8ToCp1252, because the layout holds them in that encoding.
    EXPECT_EQ(layout[1].Rotulo[0], Utf8ToCp1252(c.label1)) << c.language;
    EXPECT_EQ(layout[5].Rotulo[0], Utf8ToCp1252(c.label5)) << c.language;
    EXPECT_EQ(layout[7].Rotulo[0], Utf8ToCp1252(c.label7)) << c.language;
  }
  Settings.ArquivoIdioma = "ptBrasil.rez";
  Layout layout = test::InitialLayout();
  // Each item starts where the one before ends: item 0 at column 1 with width 3 puts item 1 at 4.
  const int positions[] = {1, 4, 7, 12, 15, 18, 32, 33, 35};
  for (int i = 0; i < kLayoutItems; ++i) {
    EXPECT_EQ(layout[i].Posicao, positions[i]) << i;
    EXPECT_EQ(layout[i].Nome, Translate(kItemNameKeys[i])) << i;
  }
  EXPECT_EQ(layout[6].Mascara[0], "");

  // One item only: the others and the origin stay as they are.
  layout[3].Tamanho = 9;
  layout[3].Rotulo[1] = "second";
  layout[5].PosicaoOrigem = 7;
  layout[4].Posicao = 99;
  // Re-initialising item 3 puts its width back to 3. Item 4's changed position is left alone.
  InitItems(layout, false, 3);
  EXPECT_EQ(layout[3].Tamanho, 3);
  // Every entry of the item is reset, not just the first, so the second label set above is gone.
  EXPECT_EQ(layout[3].Rotulo[1], "");
  EXPECT_EQ(layout[4].Posicao, 99);
  InitItems(layout, false, 5);
  EXPECT_EQ(layout[5].PosicaoOrigem, 7);
}

TEST(DefaultLayoutFile, IsWhatWriteLayoutGivesForThePortugueseItems) {
  test::TestEnvironment env;
  Settings.ArquivoIdioma = "ptBrasil.rez";
  // The shipped file must match LayoutText of the initial Portuguese items byte for byte, CRLF
  // endings and blank separator lines included.
  const std::string shipped = test::ReadFile(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf");
  EXPECT_EQ(shipped, LayoutText(test::InitialLayout()));
  const std::string firstGroup = "[Dia]=0\r\nPosicao=[1]\r\nTamanho=[3]\r\nCampo1=[Dia][@@][/]\r\n\r\n";
  EXPECT_EQ(shipped.substr(0, firstGroup.size()), firstGroup);
  // Item 5's group carries its origin line straight after position 18.
  EXPECT_NE(shipped.find("Posicao=[18]\r\nPosicaoOrigem=[0]\r\n"), std::string::npos);
}

struct BadLayout {
  const char* name;
  std::string text;
  // Chooses which of the two exceptions the case must raise.
  bool range;  // RangeError rather than ConversionError
};

TEST(ReadLayout, BadNumbersAndEntriesRaiseClearErrors) {
  // Numbers must be plain non-negative decimals. Letters, an empty bracket or a minus sign give a
  // ConversionError. Position 256, index 300 or a twenty-digit width parse but do not fit, giving
  // a RangeError. A tenth entry line has no slot left, also a RangeError.
  const BadLayout cases[] = {
      {"letters in a position", "[Dia]=0\r\nPosicao=[1a]\r\n", false},
      {"empty position bracket", "[Dia]=0\r\nPosicao=[]\r\n", false},
      {"negative position", "[Dia]=0\r\nPosicao=[-1]\r\n", false},
      {"position 256", "[Dia]=0\r\nPosicao=[256]\r\n", true},
      {"huge width", "[Dia]=0\r\nPosicao=[1]\r\nTamanho=[99999999999999999999]\r\n", true},
      {"header without index", "[Dia]\r\nPosicao=[1]\r\n", false},
      {"header index not decimal", "[Dia]=x\r\n", false},
      {"header index 300", "[Dia]=300\r\n", true},
      {"truncated after origin header", "[M]=5\r\nPosicao=[1]\r\n", false},
      {"ten entries", "[Dia]=0\r\nPosicao=[1]\r\nTamanho=[3]\r\nC1\r\nC2\r\nC3\r\nC4\r\nC5\r\nC6\r\nC7\r\nC8\r\nC9\r\nC10=[a][b][c]\r\n\r\n", true},
  };
  for (const auto& c : cases) {
    Layout layout{};
    // Each catch checks the kind and that the message names the file. Any other exception escapes
    // and fails the test.
    try {
      ReadLayoutText(c.text, layout, "bad.lsf");
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RangeError& e) {
      EXPECT_TRUE(c.range) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.lsf"), std::string::npos) << c.name;
    } catch (const ConversionError& e) {
      EXPECT_FALSE(c.range) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.lsf"), std::string::npos) << c.name;
    }
  }
}

TEST(ReadLayout, NineEntriesAreAccepted) {
  std::string text = "[Dia]=0\r\nPosicao=[1]\r\nTamanho=[3]\r\n";
  // Nine entry lines fill every slot; the last label lands in Rotulo[8].
  for (int k = 1; k <= 9; ++k) text += "Campo" + std::to_string(k) + "=[L" + std::to_string(k) + "][@][-]\r\n";
  text += "\r\n";
  const Layout layout = Read(text);
  EXPECT_EQ(layout[0].Rotulo[8], "L9");
}

TEST(ReadLayout, IndexOutsideTheArrayIsIgnoredWithoutDisturbingOtherGroups) {
  // Indexes 9 and 255 parse but lie outside the table. Their groups are passed over, and the group
  // for item 3 after them is still read where it begins.
  const Layout layout = Read(std::string("[X]=9\r\nPosicao=[77]\r\nTamanho=[7]\r\nCampo1=[X][@][ ]\r\n\r\n") +
                             "[X]=255\r\nPosicao=[78]\r\nTamanho=[8]\r\n\r\n" + kGroup3);
  EXPECT_EQ(layout[3].Posicao, 12);
  for (int i = 0; i < kLayoutItems; ++i) {
    if (i != 3) {
      EXPECT_EQ(layout[i].Posicao, 0) << i;
    }
  }
}

TEST(ReadLayout, GarbageTruncatedAndOversizedFiles) {
  test::TestEnvironment env;
  // Garbage without any header line sets nothing and hides every item.
  std::string garbage;
  for (int i = 0; i < 4096; ++i) {
    // Bytes from 1 to 251, never zero; any '[' is replaced so no header can be found.
    const char c = static_cast<char>((i * 7919) % 251 + 1);
    garbage += c == '[' ? 'x' : c;
  }
  Layout layout = test::InitialLayout();
  ReadLayoutText(garbage, layout, "g.lsf");
  // Every position is zero even though the initial layout had them set, because reading clears
  // them first.
  for (const TCampos& item : layout) EXPECT_EQ(item.Posicao, 0);

  // A header on the last line: the lines after it read as empty.
  layout = Read("[Dia]=0");
  EXPECT_EQ(layout[0].Posicao, 0);
  layout = Read("[Dia]=0\r\nPosicao=[5]");
  EXPECT_EQ(layout[0].Posicao, 5);
  // Entry lines without closing brackets give empty texts.
  layout = Read("[Dia]=0\r\nPosicao=[5]\r\nTamanho=[2]\r\nCampo1=[abc\r\n\r\n");
  EXPECT_EQ(layout[0].Rotulo[0], "");
  EXPECT_EQ(layout[0].Mascara[0], "");

  const std::string big = WorkDir + "big.lsf";
  // One byte over kMaxLayoutFileSize is refused outright. A missing file, or a write into a folder
  // that does not exist, raises LumenError.
  test::WriteFile(big, std::string(kMaxLayoutFileSize + 1, '\n'));
  EXPECT_THROW(ReadLayout(big, layout), FileRefused);
  EXPECT_THROW(ReadLayout(WorkDir + "missing.lsf", layout), LumenError);
  EXPECT_THROW(WriteLayout(WorkDir + "no/such/dir/x.lsf", layout), LumenError);
}

}  // namespace
}  // namespace lumen
