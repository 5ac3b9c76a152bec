/*
 * Tests the record conversion core. ApplyMask and the text helpers shape single values.
 * FormatRecord and BlankLine place a layout's items into a line, and ConvertCollected turns
 * scanned records into output lines through the layout file. ConvertRawCopy does the same from a
 * raw copy file of 11-byte records followed by one clock byte. ConvertCollectedTest writes the
 * initial layout and points the output setting at WorkDir/out.txt; Scan fills the collected
 * records that ConvertCollected then reads. FakeLayoutClock and the ScriptedMessages subclasses
 * use the message pump, called during a run, to change the layout file and the cache's clock
 * between records, showing when the cache rereads its file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/conversion.h"
#include "records/core/texthelpers.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::MakeRaw;

// Worked cases: "7" is zero-padded into "@@" as "07", and the one column left takes the fill "/".
// A value longer than the mask keeps its right end. An empty value leaves the mask. With fill
// "ABC", leftovers of 2, 3 and 5 columns become "BC", "ABC" and "ABCBC".
TEST(ApplyMask, Cases) {
  const struct {
    const char *mask, *fill, *value;
    int width;
    const char* result;
  } cases[] = {
      {"@@", "/", "7", 3, "07/"},
      {"@@@@", " ", "2009", 2, "09"},
      {"(@@)", "-", "15", 6, "(15)--"},
      {"@@", "0", "", 2, "@@"},
      {"@@", "ABC", "12", 4, "12BC"},
      {"@@", "ABC", "12", 7, "12ABCBC"},
      {"@@", "ABC", "12", 5, "12ABC"},
      {"@@", "", "12", 4, "12  "},
      {"@@", "/", "12345", 2, "45"},  // leading characters lost
      {"@@@@@@", " ", "4711", 6, "004711"},
      {"@", " ", "S", 1, "S"},
      {"@@", "/", "12", 0, ""},
      {"", " ", "12", 3, "   "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApplyMask(c.mask, c.fill, c.value, c.width), c.result)
        << c.mask << " " << c.fill << " " << c.value << " " << c.width;
}

TEST(TextHelpers, Cases) {
  // The last argument keeps the right end (true) or the left end (false) when cutting, and decides
  // which side padding goes to.
  EXPECT_EQ(PadToWidth("123", '0', 2, true), "23");
  EXPECT_EQ(PadToWidth("123", '0', 2, false), "12");
  EXPECT_EQ(PadToWidth("7", '0', 2, true), "07");
  EXPECT_EQ(PadToWidth("7", '@', 3, false), "7@@");
  EXPECT_EQ(PadToWidth("7", '@', 0, false), "");
  EXPECT_EQ(ZeroPad("7", 3), "007");
  // ZeroPad only pads and never cuts a longer value.
  EXPECT_EQ(ZeroPad("1234", 3), "1234");
  EXPECT_EQ(RepeatText("ab", 3), "ababab");
  EXPECT_EQ(RepeatText("ab", 0), "");
  EXPECT_EQ(HexToInt("01"), 1);
  EXPECT_EQ(HexToInt("ff"), 255);
  EXPECT_EQ(HexToInt("1A"), 26);
  // Read as hexadecimal: "14" is 20.
  EXPECT_EQ(HexToInt("14"), 20);
  EXPECT_THROW(HexToInt(""), RangeError);
  EXPECT_NO_THROW(HexToInt(std::string(100, 'Z')));  // wraps, never overflows
}

// Access code 0 formats as "E" and 1 as "S", as the expected lines below show.
TRegistros Sample(std::uint8_t acesso = 0) {
  TRegistros r;
  r.Ano = "2009";
  r.Mes = "03";
  r.Dia = "14";
  r.Hora = "08";
  r.Minuto = "15";
  r.Matricula = "12345678904711";
  r.NumRelogio = "01";
  r.Acesso = acesso;
  return r;
}

// Builds a layout with one item at 1-based column `position`, `width` columns wide, with one mask
// and fill.
Layout Only(int index, int position, const char* mask, int width, const char* fill = " ") {
  Layout layout{};
  layout[index].Posicao = static_cast<std::uint8_t>(position);
  layout[index].Tamanho = static_cast<std::uint8_t>(width);
  layout[index].Mascara[0] = mask;
  layout[index].Preenchimento[0] = fill;
  layout[index].Rotulo[0] = "item";  // entries without a label are not written to a file
  return layout;
}

TEST(FormatRecord, InitialLayoutGivesPadraoNormal) {
  test::TestEnvironment env;
  Layout layout = test::InitialLayout();
  TRegistros r = Sample();
  r.Matricula = "00000000004711";
  // Clock "01" and access 0 make the last field "01E"; the initial layout's line is 35 columns.
  EXPECT_EQ(FormatRecord(r, layout), "14/03/2009 08:15 00000000004711 01E");
  EXPECT_EQ(BlankLine(layout).size(), 35u);
  r.Dia = "00";
  // A record with day "00" gives an empty line.
  EXPECT_EQ(FormatRecord(r, layout), "");
}

TEST(FormatRecord, ItemCases) {
  TRegistros r = Sample();
  Layout year = Only(2, 1, "@@", 2);
  // Item 2 through "@@" keeps the last two digits of "2009".
  EXPECT_EQ(FormatRecord(r, year), "09");
  Layout year3 = Only(2, 1, "@@", 2);
  year3[8].Posicao = 4;
  year3[8].Tamanho = 1;
  year3[8].Mascara[0] = "@";
  // Column 3 lies between the items and stays blank.
  EXPECT_EQ(FormatRecord(r, year3), "09 E");

  Layout exitItem = Only(8, 1, "@", 1);
  exitItem[0].Posicao = 2;
  exitItem[0].Tamanho = 3;
  exitItem[0].Mascara[0] = "@@";
  exitItem[0].Preenchimento[0] = "/";
  Layout fresh = exitItem;
  TRegistros out = Sample(1);
  // Access code 1 puts "S" in column 1. The day fills columns 2 to 4 as "14" plus the fill "/".
  EXPECT_EQ(FormatRecord(out, exitItem), "S14/");
  TRegistros other = Sample(7);  // an unknown code leaves the slot as it was: empty, so the mask shows
  EXPECT_EQ(FormatRecord(other, fresh), "@14/");
  // exitItem was used with an exit record just before and keeps "S" for the unknown code. fresh,
  // copied before that call, shows the mask.
  EXPECT_EQ(FormatRecord(other, exitItem), "S14/");

  // Items 5 and 6 both cut the badge from item 5's origin.
  Layout badge{};
  for (int i : {5, 6}) {
    badge[i].Tamanho = 6;
    badge[i].Mascara[0] = "@@@@@@";
    badge[i].Preenchimento[0] = " ";
  }
  badge[5].Posicao = 1;
  badge[6].Posicao = 8;
  badge[5].PosicaoOrigem = 9;
  badge[6].PosicaoOrigem = 1;
  badge[7].Posicao = 15;
  badge[7].Tamanho = 2;
  badge[7].Mascara[0] = "@@";
  // The badge "12345678904711" cut from origin 9 for six characters is "904711", placed at columns
  // 1 and 8. Item 7 puts "01" at column 15.
  EXPECT_EQ(FormatRecord(r, badge), "904711 904711 01");
  badge[5].PosicaoOrigem = 20;  // past the end: empty value, the mask shows
  // Origin 20 lies past the 14-character badge.
  EXPECT_EQ(FormatRecord(r, badge), "@@@@@@ @@@@@@ 01");

  // Overlapping items: the later index wins.
  Layout overlap = Only(3, 1, "@@", 2);
  overlap[4] = overlap[3];
  overlap[8].Posicao = 3;
  overlap[8].Tamanho = 2;
  overlap[8].Mascara[0] = "@";
  // Items 3 and 4 both fill columns 1 and 2, and item 4's "15" replaces item 3's "08". Item 8 then
  // writes "E" and a fill blank in columns 3 and 4.
  EXPECT_EQ(FormatRecord(r, overlap), "15E ");
}

TEST(BlankLine, Cases) {
  Layout none{};
  EXPECT_EQ(BlankLine(none), "");
  Layout hiddenMask = Only(6, 10, "", 5);
  // Position 10 and width 5 end at column 14.
  EXPECT_EQ(BlankLine(hiddenMask).size(), 14u);  // an item without mask still widens the line
  Layout edge = Only(0, 250, "@", 5);
  // 250 + 5 − 1 = 254 columns fits. Width 6 ends at column 255 and throws RangeError.
  EXPECT_EQ(BlankLine(edge).size(), 254u);
  Layout over = Only(0, 250, "@", 6);
  EXPECT_THROW(BlankLine(over), RangeError);
}

// A run fixture: WorkDir, a layout file, the output file and a record block.
class ConvertCollectedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.ArquivoIdioma = "ptBrasil.rez";
    Settings.ArqPersonal = WorkDir + "layout.lsf";
    Settings.ArquivoSaida = WorkDir + "out.txt";
    WriteLayout(Settings.ArqPersonal, test::InitialLayout());
  }
  void Scan(const std::vector<test::Raw>& records) {
    const auto block = test::BlockOf(records);
    ScanRecordBlock(block.data(), block.size());
  }
  std::string Output() const { return test::ReadFile(Settings.ArquivoSaida); }

  test::TestEnvironment env;
};

// The all-zero badge is the one record reported invalid. The other two become lines, including
// year 10 as 2010 and access 1 as "S".
TEST_F(ConvertCollectedTest, ConvertsValidAndReportsInvalid) {
  test::ScriptedMessages messages;
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(1, 9, 3, 14, 17, 2, "00000000000000"),
        MakeRaw(1, 10, 12, 31, 23, 59, "99999999999999")});
  const ConversionRun run = ConvertCollected(1);
  EXPECT_TRUE(run.converted);
  EXPECT_TRUE(run.Succeeded());
  EXPECT_EQ(run.written, 2);
  EXPECT_EQ(run.invalid, 1);
  EXPECT_EQ(Output(), "14/03/2009 08:15 00000000004711 01E\r\n31/12/2010 23:59 99999999999999 01S\r\n");
  ASSERT_EQ(messages.Texts(), std::vector<std::string>{BreakNoticeText(Translate("REGISTRO INVALIDO"))});
  // pumps counts message-pump calls during the run: three, as many as the records.
  EXPECT_EQ(messages.pumps, 3);
}

TEST_F(ConvertCollectedTest, LeadingBlanksAreNotWrittenAndHiddenLayoutGivesEmptyLines) {
  Layout layout = Only(0, 5, "@@", 2);
  WriteLayout(Settings.ArqPersonal, layout);
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  EXPECT_EQ(ConvertCollected(1).written, 1);
  // The day alone at column 5 gives "    14"; leading blanks are not written, so the line is "14".
  EXPECT_EQ(Output(), "14\r\n");

  WriteLayout(Settings.ArqPersonal, Layout{});
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(0, 9, 3, 15, 8, 15, "00000000004711")});
  EXPECT_EQ(ConvertCollected(1).written, 2);
  // Lines are appended to the existing file: the earlier "14" line stays, and each record under
  // the empty layout adds an empty line.
  EXPECT_EQ(Output(), "14\r\n\r\n\r\n");
}

TEST_F(ConvertCollectedTest, MissingLayoutConvertsNothing) {
  test::ScriptedMessages messages;
  Settings.ArqPersonal = WorkDir + "nope.lsf";
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  const ConversionRun run = ConvertCollected(1);
  EXPECT_FALSE(run.converted);
  EXPECT_EQ(run.end, ConversionEnd::LayoutMissing);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, BreakNoticeText(Translate("ARQUIVO NÃO EXISTE") + " " + Settings.ArqPersonal));
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
}

TEST_F(ConvertCollectedTest, UnreadableLayoutEndsRunWithStopSign) {
  test::ScriptedMessages messages;
  test::WriteFile(Settings.ArqPersonal, "[Dia]=0\r\nPosicao=[abc]\r\n");
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  const ConversionRun run = ConvertCollected(1);
  EXPECT_FALSE(run.converted);
  EXPECT_EQ(run.end, ConversionEnd::Error);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Stop);
  EXPECT_NE(messages.shown[0].text.find("abc"), std::string::npos);
}

TEST_F(ConvertCollectedTest, UnpackFailureStopsTheRunKeepingEarlierLines) {
  test::ScriptedMessages messages;
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(0, 9, 3, 15, 8, 15, "00000000004711"),
        MakeRaw(0, 9, 3, 16, 8, 15, "00000000004711")});
  // Overwrites the second collected record after scanning, so its unpacking fails. The run stops
  // there with only the first line written.
  CollectedRecords[1][1] = 0x30;  // month 0: this element did not come from the scanner
  const ConversionRun run = ConvertCollected(1);
  EXPECT_EQ(run.end, ConversionEnd::UnpackFailed);
  EXPECT_EQ(run.written, 1);
  EXPECT_EQ(messages.Texts().back(), BreakNoticeText(Translate("FALHA AO CONVERTER")));
}

// The clock of the layout cache, moved by the test: the cache looks at its
// file again only once LayoutFileCache::kRecheckInterval has passed.
class FakeLayoutClock {
 public:
  FakeLayoutClock() {
    // Replaces the cache's time source with this object's `now`. The destructor puts back an empty
    // one.
    LayoutFileCache::SetClock([this] { return now; });
  }
  ~FakeLayoutClock() { LayoutFileCache::SetClock({}); }
  void Pass(std::chrono::milliseconds time) { now += time; }

 private:
  // Starts at the clock's zero; only Pass moves it.
  LayoutFileCache::TimePoint now{};
};

// Replaces the layout file while the run lets pending messages through: after
// the first record, with no time passing until after the second.
class LayoutSwapper : public test::ScriptedMessages {
 public:
  Layout next;
  std::string file;
  FakeLayoutClock clock;
  void ProcessEvents() override {
    test::ScriptedMessages::ProcessEvents();
    // After the first record the file is rewritten, but the interval passes only after the second.
    // So the second record still uses the cached initial layout, and records 3 and 4 get the new
    // one.
    if (pumps == 1) WriteLayout(file, next);
    if (pumps == 2) clock.Pass(LayoutFileCache::kRecheckInterval);
  }
};

TEST_F(ConvertCollectedTest, LayoutReplacedDuringRunAppliesOnceTheIntervalHasPassed) {
  LayoutSwapper swapper;
  swapper.file = Settings.ArqPersonal;
  swapper.next = Only(5, 1, "@@@@", 4);
  // Item 5 cuts four characters from origin 11 of "00000000004713", giving "4713".
  swapper.next[5].PosicaoOrigem = 11;
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(0, 9, 3, 15, 8, 15, "00000000004712"),
        MakeRaw(0, 9, 3, 16, 8, 15, "00000000004713"), MakeRaw(0, 9, 3, 17, 8, 15, "00000000004714")});
  EXPECT_EQ(ConvertCollected(1).written, 4);
  EXPECT_EQ(Output(),
            "14/03/2009 08:15 00000000004711 01E\r\n15/03/2009 08:15 00000000004712 01E\r\n4713\r\n4714\r\n");
}

TEST_F(ConvertCollectedTest, LayoutBrokenDuringRunEndsItThere) {
  class Breaker : public test::ScriptedMessages {
   public:
    std::string file;
    FakeLayoutClock clock;
    void ProcessEvents() override {
      test::ScriptedMessages::ProcessEvents();
      if (pumps == 1) {
        // After the first record the layout becomes unreadable and the interval passes at once, so
        // the second record meets the broken file.
        test::WriteFile(file, "[Dia]=0\r\nPosicao=[999]\r\n");
        clock.Pass(LayoutFileCache::kRecheckInterval);
      }
    }
  } breaker;
  breaker.file = Settings.ArqPersonal;
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(0, 9, 3, 15, 8, 15, "00000000004712")});
  const ConversionRun run = ConvertCollected(1);
  EXPECT_EQ(run.end, ConversionEnd::Error);
  // The run still counts as converted because one line was written before the error.
  EXPECT_TRUE(run.converted);
  EXPECT_EQ(run.written, 1);
  EXPECT_EQ(breaker.shown.back().style.icon, BoxIcon::Stop);
}

TEST_F(ConvertCollectedTest, UnwritableOutputIsReportedOnceAndIsNoSuccess) {
  test::ScriptedMessages messages;
  // A folder where the output file should be: every line fails.
  Settings.ArquivoSaida = WorkDir + "busy.txt";
  std::filesystem::create_directory(PathFromUtf8(Settings.ArquivoSaida));
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(0, 9, 3, 15, 8, 15, "00000000004712"),
        MakeRaw(0, 9, 3, 16, 8, 15, "00000000004713")});
  const ConversionRun run = ConvertCollected(1);
  EXPECT_TRUE(run.converted);
  // Every line that could not be written is counted as lost. A single message covers all of them.
  EXPECT_EQ(run.lost, 3);
  EXPECT_EQ(run.written, 0);
  EXPECT_FALSE(run.Succeeded());
  ASSERT_EQ(messages.shown.size(), 1u);
  // The file name whole: no line break at the dot of "busy.txt".
  EXPECT_EQ(messages.shown[0].text, OutputUnavailableText(Settings.ArquivoSaida));
}

TEST_F(ConvertCollectedTest, OutputFolderIsCreated) {
  Settings.ArquivoSaida = WorkDir + "a/b/out.txt";
  Scan({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  EXPECT_TRUE(ConvertCollected(1).Succeeded());
  EXPECT_EQ(Output(), "14/03/2009 08:15 00000000004711 01E\r\n");
}

TEST_F(ConvertCollectedTest, AppendOutputLineTrimsAndAppends) {
  test::ScriptedMessages messages;
  const std::string file = WorkDir + "lines.txt";
  // Leading and trailing blanks and tabs are removed, and each line ends with CRLF.
  EXPECT_TRUE(AppendOutputLine(file, "  a b \t"));
  EXPECT_TRUE(AppendOutputLine(file, "c"));
  EXPECT_EQ(test::ReadFile(file), "a b\r\nc\r\n");
  // WorkDir is a folder, so appending fails and shows one message.
  EXPECT_FALSE(AppendOutputLine(WorkDir, "x"));
  EXPECT_EQ(messages.shown.size(), 1u);
}

class ConvertRawCopyTest : public ConvertCollectedTest {
 protected:
  std::string RawFile(const std::string& bytes) {
    const std::string name = WorkDir + "copy.qvt";
    test::WriteFile(name, bytes);
    return name;
  }
};

TEST_F(ConvertRawCopyTest, TwelveByteFileConvertsOneRecordWithLastByteAsClock) {
  test::ScriptedMessages messages;
  const auto block = test::BlockOf({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  const ProgramSettings before = Settings;
  // The bare layout name is found in WorkDir.
  const RawCopyResult result = ConvertRawCopy(RawFile(test::BytesOf(block) + "\x2A"), "layout.lsf");
  EXPECT_EQ(result.outcome, RawCopyOutcome::Converted);
  EXPECT_TRUE(result.run.Succeeded());
  EXPECT_EQ(result.outputFile, WorkDir + "registrosLC.txt");
  EXPECT_EQ(test::ReadFile(WorkDir + "registrosLC.txt"), "14/03/2009 08:15 00000000004711 42E\r\n");
  EXPECT_TRUE(Settings == before);  // the run's files were its own
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ConvertRawCopyTest, BadLengthsAndUnreadableFiles) {
  test::ScriptedMessages messages;
  const auto block = test::BlockOf({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  // Lengths 0, 11 and 13 do not fit whole records plus one clock byte.
  for (const std::string& bytes : {std::string(), test::BytesOf(block), test::BytesOf(block) + "ab"}) {
    EXPECT_EQ(ConvertRawCopy(RawFile(bytes), "layout.lsf").outcome, RawCopyOutcome::InvalidData) << bytes.size();
    EXPECT_EQ(messages.Texts().back(), BreakNoticeText(Translate("DADOS INVALIDOS")));
  }
  // Far larger than any cartridge: refused without being read (a sparse file).
  const std::string huge = RawFile("");
  // Only the size is set, so the file is sparse and is refused by size alone.
  std::filesystem::resize_file(PathFromUtf8(huge), kMaxRawCopySize + 12);
  EXPECT_EQ(ConvertRawCopy(huge, "layout.lsf").outcome, RawCopyOutcome::InvalidData);
  // Garbage of the right length holds no record: nothing is converted, nothing is said.
  const std::size_t before = messages.shown.size();
  // 34 bytes: three 11-byte records and a clock byte, of the right length but with no valid
  // record.
  const RawCopyResult garbage = ConvertRawCopy(RawFile(std::string(11 * 3, '\xEE') + "\x01"), "layout.lsf");
  EXPECT_EQ(garbage.outcome, RawCopyOutcome::Converted);
  EXPECT_FALSE(garbage.run.converted);
  EXPECT_EQ(messages.shown.size(), before);
  EXPECT_EQ(ConvertRawCopy(WorkDir + "missing.qvt", "layout.lsf").outcome, RawCopyOutcome::Unreadable);
  EXPECT_EQ(messages.Texts().back(), FileProblemText(FileProblem::Missing, WorkDir + "missing.qvt", 0) + "\r" +
                                         Translate("FALHA AO GERAR ARQUIVO DE SAIDA"));
  // The default output holds nothing after all these failed runs.
  EXPECT_EQ(test::ReadFile(WorkDir + "registrosLC.txt"), "");
}

TEST_F(ConvertRawCopyTest, LayoutOutsideWorkDirIsTakenAsPassed) {
  test::TempDir elsewhere;
  const std::string layout = elsewhere.file("other.lsf");
  WriteLayout(layout, Only(7, 1, "@@", 2));
  const auto block = test::BlockOf({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")});
  RawCopyOptions options;
  options.outputFile = WorkDir + "mine.txt";
  // Clock byte 0x07 through item 7 "@@" gives "07"; the output goes to the option's file rather
  // than registrosLC.txt.
  const RawCopyResult result = ConvertRawCopy(RawFile(test::BytesOf(block) + "\x07"), layout, options);
  EXPECT_TRUE(result.run.Succeeded());
  EXPECT_EQ(test::ReadFile(WorkDir + "mine.txt"), "07\r\n");
}

}  // namespace
}  // namespace lumen
