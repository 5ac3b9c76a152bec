/*
 * Tests how single "Padrão Normal" text lines are read into a TRegistros and how whole text files
 * are converted through a Layout. ReadPadraoNormalLine is checked field by field on good lines. It
 * is also checked on malformed input, where it must return false, set Dia to "00", leave other
 * fields alone and show exactly one message. ConvertTextFile is checked for appending to an
 * existing destination and stopping silently at a day 00 line. It must end with a message at an
 * invalid or oversized line and refuse a missing source, a folder destination, or the source
 * itself under another name. Its progress callback is checked as well. Each case builds its own
 * ScriptedMessages, which records every message shown while it is alive.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "records/core/conversion.h"
#include "records/core/padraonormal.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

// Each row gives a line and the fields expected after reading it. In the first two rows the letter
// E gives Acesso 0 and S gives 1. Where that letter is missing, misplaced by a two-digit year, or
// is some other letter such as X, Acesso is 20 or comes from the day, and NumRelogio keeps its
// earlier value.
TEST(ReadPadraoNormalLine, ReadsFields) {
  const struct {
    const char* line;
    const char *dia, *mes, *ano, *hora, *minuto, *badge, *relogio;
    int acesso;
  } cases[] = {
      {"14/03/2009 08:15 00000000004711 01E", "14", "03", "2009", "08", "15", "00000000004711", "01", 0},
      {"31/12/2010 23:59 99999999999999 42S", "31", "12", "2010", "23", "59", "99999999999999", "42", 1},
      // A two-digit year moves the clock number off columns 33-35.
      {"14/03/09 08:15 00000000004711 07S", "14", "03", "2009", "08", "15", "00000000004711", "xx", 20},
      // Without columns 33-35 the direction comes from the day read as hexadecimal
      // and the clock number is left as it was.
      {"01/03/2009 08:15 00000000004711", "01", "03", "2009", "08", "15", "00000000004711", "xx", 1},
      {"00/03/2009 08:15 00000000004711", "00", "03", "2009", "08", "15", "00000000004711", "xx", 0},
      {"14/03/2009 08:15 00000000004711 01X", "14", "03", "2009", "08", "15", "00000000004711", "xx", 20},
  };
  for (const auto& c : cases) {
    test::ScriptedMessages messages;
    TRegistros r;
    // Seeding NumRelogio with "xx" lets the rows that expect "xx" prove that the reader did not
    // write that field.
    r.NumRelogio = "xx";
    EXPECT_TRUE(ReadPadraoNormalLine(c.line, r)) << c.line;
    EXPECT_EQ(r.Dia, c.dia) << c.line;
    EXPECT_EQ(r.Mes, c.mes) << c.line;
    EXPECT_EQ(r.Ano, c.ano) << c.line;
    EXPECT_EQ(r.Hora, c.hora) << c.line;
    EXPECT_EQ(r.Minuto, c.minuto) << c.line;
    EXPECT_EQ(r.Matricula, c.badge) << c.line;
    EXPECT_EQ(r.NumRelogio, c.relogio) << c.line;
    EXPECT_EQ(r.Acesso, c.acesso) << c.line;
    // A line that is read correctly must not show any message.
    EXPECT_TRUE(messages.shown.empty()) << c.line;
  }
}

TEST(ReadPadraoNormalLine, TruncatedGarbageAndOversizedLinesAreRefused) {
  const std::string valid = "14/03/2009 08:15 00000000004711 01E";
  // Covers empty and short lines, non-digits in the day, minute and badge, and a wrong date
  // separator. It also covers a 15-digit badge, a 5-digit year, a 5000-digit run, a good line
  // padded past kMaxPadraoNormalLine, and a line made only of NUL bytes.
  std::vector<std::string> lines = {"", "1", "14/03/2009", "14/03/2009 08", "14/03/2009 08:15",
                                    "14/03/2009 08:15 ", "xx/03/2009 08:15 00000000004711 01E",
                                    "14-03-2009 08:15 00000000004711 01E", "14/03/2009 08:1x 00000000004711 01E",
                                    "14/03/2009 08:15 0000000000471A 01E", "14/03/2009 08:15 000000000047110 01E",
                                    "14/03/20090 08:15 00000000004711 01E", std::string(5000, '7'),
                                    valid + std::string(kMaxPadraoNormalLine, ' '), std::string("\0\0\0\0", 4)};
  // Only prefixes with cut below 18 are added, so every cut of the good line from empty up to
  // "14/03/2009 08:15 " (17 characters) must be refused.
  for (std::size_t cut = 0; cut < valid.size(); ++cut)
    if (cut < 18) lines.push_back(valid.substr(0, cut));
  for (const std::string& line : lines) {
    test::ScriptedMessages messages;
    TRegistros r;
    // Dia and Matricula are preset so the checks below show a refused line resetting Dia to "00"
    // while Matricula keeps "keep".
    r.Dia = "14";
    r.Matricula = "keep";
    // The line is cut to 60 characters in the failure output so that the 5000-character case stays
    // readable.
    EXPECT_FALSE(ReadPadraoNormalLine(line, r)) << line.substr(0, 60);
    EXPECT_EQ(r.Dia, "00");
    EXPECT_EQ(r.Matricula, "keep");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Arquivo de origem inválido! Deve ser o Padrão Normal.");
  }
}

// env is declared first, so it is constructed before source and destination are built from
// WorkDir.
class ConvertTextFileTest : public ::testing::Test {
 protected:
  test::TestEnvironment env;
  std::string source = WorkDir + "source.txt";
  std::string destination = WorkDir + "dest.txt";
};

TEST_F(ConvertTextFileTest, ConvertsAppendsAndStops) {
  test::ScriptedMessages messages;
  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\r\n15/03/09 17:02 00000000004712 01S\r\n");
  // Only item 5 is set: four characters taken from position 11 of the 14-digit badge. For
  // 00000000004711 this yields "4711".
  Layout badge{};
  badge[5].Posicao = 1;
  badge[5].Tamanho = 4;
  badge[5].Mascara[0] = "@@@@";
  badge[5].PosicaoOrigem = 11;
  TRegistros record{};
  // The second run writes into the same destination and adds to it, so the file ends up with both
  // runs' two lines. The second source line has a two-digit year and is still converted.
  EXPECT_EQ(ConvertTextFile(source, destination, badge, record).written, 2);
  EXPECT_EQ(ConvertTextFile(source, destination, badge, record).written, 2);
  EXPECT_EQ(test::ReadFile(destination), "4711\r\n4712\r\n4711\r\n4712\r\n");

  // The initial layout gives the lines back, blanks kept; a day 00 line ends silently.
  Settings.ArquivoIdioma = "ptBrasil.rez";
  Layout initial = test::InitialLayout();
  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\n00/03/2009 08:15 00000000004711 01E\n"
                          "16/03/2009 08:15 00000000004711 01E\n");
  const std::string copy = WorkDir + "copy.txt";
  const TextConversion result = ConvertTextFile(source, copy, initial, record);
  EXPECT_TRUE(result.stopped);
  EXPECT_FALSE(result.invalidLine);
  EXPECT_EQ(result.stopLine, 2);  // so the user can be told where it stopped
  EXPECT_EQ(test::ReadFile(copy), "14/03/2009 08:15 00000000004711 01E\r\n");
  EXPECT_TRUE(messages.shown.empty());

  // A line that is not "Padrão Normal" ends the conversion with the message.
  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\r\n\r\n16/03/2009 08:15 00000000004711 01E\r\n");
  const TextConversion invalid = ConvertTextFile(source, WorkDir + "third.txt", initial, record);
  EXPECT_TRUE(invalid.invalidLine);
  EXPECT_EQ(invalid.written, 1);
  EXPECT_EQ(invalid.stopLine, 2);
  EXPECT_EQ(messages.shown.size(), 1u);
}

// A 200000-digit line between two good lines is refused as invalid with one message. The good line
// after it is never written.
TEST_F(ConvertTextFileTest, OversizedLineEndsTheConversion) {
  test::ScriptedMessages messages;
  Settings.ArquivoIdioma = "ptBrasil.rez";
  Layout initial = test::InitialLayout();
  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\r\n" + std::string(200000, '9') +
                              "\r\n15/03/2009 08:15 00000000004711 01E\r\n");
  TRegistros record{};
  const TextConversion result = ConvertTextFile(source, destination, initial, record);
  EXPECT_TRUE(result.invalidLine);
  EXPECT_EQ(result.written, 1);
  EXPECT_EQ(messages.shown.size(), 1u);
}

TEST_F(ConvertTextFileTest, FileFailuresNameTheFileAndTheSameFileIsRefused) {
  Layout layout{};
  TRegistros record{};
  // Returns the TextFileError thrown by the conversion, or nullopt when none is thrown. Other
  // exception types pass through.
  const auto failure = [&](const std::string& from, const std::string& to) -> std::optional<TextFileError> {
    try {
      ConvertTextFile(from, to, layout, record);
    } catch (const TextFileError& e) {
      return e;
    }
    return std::nullopt;
  };
  // A missing source throws FileRefused, which names the file and reports FileProblem::Missing.
  try {
    ConvertTextFile(WorkDir + "missing.txt", destination, layout, record);
    ADD_FAILURE() << "a missing source was read";
  } catch (const FileRefused& e) {
    EXPECT_EQ(e.fileName(), WorkDir + "missing.txt");
    EXPECT_EQ(e.problem(), FileProblem::Missing);
  }

  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\r\n");
  // WorkDir itself as destination must throw a TextFileError that names it and is flagged as a
  // destination failure.
  const auto folder = failure(source, WorkDir);  // a folder where the destination should be
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->fileName(), WorkDir);
  EXPECT_TRUE(folder->destination());

  // The source under another name: appending to the file being read would
  // never end, so nothing is read or written.
  const std::string link = WorkDir + "link.txt";
  // A hard link and a path with "./" both reach the source file. Each must give SameFile, and the
  // check after the loop shows the source unchanged.
  std::filesystem::create_hard_link(PathFromUtf8(source), PathFromUtf8(link));
  for (const std::string& same : {link, WorkDir + "./source.txt"})
    EXPECT_EQ(ConvertTextFile(source, same, layout, record).outcome, TextConversionOutcome::SameFile) << same;
  EXPECT_EQ(test::ReadFile(source), "14/03/2009 08:15 00000000004711 01E\r\n");
}

TEST_F(ConvertTextFileTest, ProgressRunsUpToTheSourceSize) {
  Settings.ArquivoIdioma = "ptBrasil.rez";
  Layout initial = test::InitialLayout();
  std::string text;
  // Each line is 37 bytes, so the source is 37000 bytes. That is the value both fields of the last
  // report must reach.
  for (int i = 0; i < 1000; ++i) text += "14/03/2009 08:15 00000000004711 01E\r\n";
  test::WriteFile(source, text);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  TRegistros record{};
  const TextConversion result = ConvertTextFile(source, destination, initial, record, {},
                                                [&](std::uint64_t done, std::uint64_t total) {
                                                  reports.emplace_back(done, total);
                                                });
  EXPECT_EQ(result.written, 1000);
  ASSERT_GE(reports.size(), 2u);
  // The done counts must rise strictly from one report to the next.
  for (std::size_t i = 1; i < reports.size(); ++i) EXPECT_GT(reports[i].first, reports[i - 1].first);
  EXPECT_EQ(reports.back(), std::make_pair(std::uint64_t{text.size()}, std::uint64_t{text.size()}));
}

}  // namespace
}  // namespace lumen
