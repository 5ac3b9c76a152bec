// Clock files: the new file byte for byte, free numbers, captions, delete, and
// the schedule tables stored and loaded with every fault of a file reported
// instead of half a table.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "serial/core/clockfile.h"
#include "testenv.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lumen {
namespace {

class ClockFileTest : public ::testing::Test {
 protected:
  test::TestEnvironment env;
};

// The new file as the Windows tools write it, key by key into an empty file.
std::string ExpectedNewFile(const std::string& numero, const std::string& descricaoCp1252, const std::string& porta) {
  // The literal is split after \xE7 because a hex escape keeps taking hex digits, and without the
  // split the following "a" would be read into the escape. The CP1252 byte E7 is the ç of the
  // Descrição key.
  std::string f = "[Atributos]\r\nNumero=" + numero + "\r\nDescri\xE7" "ao=" + descricaoCp1252 + "\r\nPorta=" + porta +
                  "\r\n[HorariosDeOperacao]\r\n";
  // 50 entries times 5 operation keys gives 250 lines, each named with the two-digit entry number
  // in front, so "01HoraIni=00" comes first and "50Dias=00" comes last in this section.
  for (int e = 1; e <= 50; ++e)
    for (const char* k : {"HoraIni", "MinutoIni", "HoraFim", "MinutoFim", "Dias"})
      f += TwoDigitText(e) + k + "=00\r\n";
  f += "[HorariosDeSirene]\r\n";
  // 50 entries times 4 siren keys adds 200 lines, so a new file has 450 schedule keys, all with
  // the value "00".
  for (int e = 1; e <= 50; ++e)
    for (const char* k : {"HoraDisp", "MinutoDisp", "Tempo", "Dias"}) f += TwoDigitText(e) + k + "=00\r\n";
  return f;
}

TEST_F(ClockFileTest, NewClockFileHoldsTheAttributesThen450ZeroKeysInOrder) {
  CreateClockFile(2, "COM3", "Portaria");
  const std::string name = ClockFileName(2);
  // WorkDir.back() supplies the separator, so the expected path uses the same separator WorkDir
  // ends with on either platform.
  EXPECT_EQ(name, WorkDir + "Banco" + WorkDir.back() + "02.ini");
  const std::string bytes = test::ReadFile(name);
  EXPECT_EQ(bytes, ExpectedNewFile("02", "Portaria", "COM3"));
  // The first 60 bytes are spelled out literally, so the layout is pinned even if ExpectedNewFile
  // and the code under test were wrong in the same way.
  EXPECT_EQ(bytes.substr(0, 60), "[Atributos]\r\nNumero=02\r\nDescri\xE7" "ao=Portaria\r\nPorta=COM3\r\n[Hor");

  // The UTF-8 description reaches the file in CP1252: ç, ã and é become the single bytes E7, E3
  // and E9. The caption below reads them back as UTF-8.
  CreateClockFile(45, "/dev/ttyUSB0", "Recepção - térreo");
  EXPECT_EQ(test::ReadFile(ClockFileName(45)), ExpectedNewFile("45", "Recep\xE7\xE3o - t\xE9rreo", "/dev/ttyUSB0"));
  const ClockAttributes a = ReadClockAttributes(ClockFileName(45));
  EXPECT_EQ(ClockCaption(a), "45 - /dev/ttyUSB0 - Recepção - térreo");
  EXPECT_EQ(ClockNumberFromCaption(ClockCaption(a)), 45);
}

TEST_F(ClockFileTest, CaptionsGiveTheirNumberFromTheFirstTwoCharacters) {
  // The number comes only from the first two characters, so "7 - ..." gives 0 because "7 " is not
  // two digits, and "00", an empty caption and a leading " - " also give 0.
  const std::pair<const char*, int> cases[] = {{"02 - COM3 - Portaria", 2}, {"99 - COM1 - ", 99}, {" - COM1 - x", 0},
                                               {"7 - COM1 - x", 0},         {"", 0},                {"00 - COM1", 0}};
  for (const auto& [caption, number] : cases) EXPECT_EQ(ClockNumberFromCaption(caption), number) << caption;
  // A file without Numero still gives a caption, with an empty number.
  test::WriteFile(ClockFileName(4), "[Atributos]\r\nPorta=COM2\r\n");
  // With Numero and Descrição both missing, the caption keeps its two " - " separators around the
  // port and leaves the number and description empty.
  EXPECT_EQ(ClockCaption(ReadClockAttributes(ClockFileName(4))), " - COM2 - ");
}

TEST_F(ClockFileTest, FreeNumbersSkipEveryTakenName) {
  test::WriteFile(ClockFileName(1), "");
  test::WriteFile(ClockFileName(3), "");
  // A directory under a clock's name still counts as taken, for both the free list and the
  // existing list.
  std::filesystem::create_directory(PathFromUtf8(ClockFileName(50)));  // a folder takes the name too
  // Only names from 01 to 99 count: 100.ini is neither free nor existing, and neither is a
  // leftover temporary name such as 03.ini.tmp1-0.
  test::WriteFile(ClockFolder() + "100.ini", "");                        // beyond 99: not a clock
  test::WriteFile(ClockFolder() + "03.ini.tmp1-0", "");

  std::vector<int> free;
  // With 1, 3 and 50 taken, the free list is 2 to 99 in ascending order without 3 and 50, which is
  // 96 numbers.
  for (int n = 2; n <= 99; ++n)
    if (n != 3 && n != 50) free.push_back(n);
  EXPECT_EQ(FreeClockNumbers(), free);
  EXPECT_EQ(ExistingClockNumbers(), (std::vector<int>{1, 3, 50}));
}

TEST_F(ClockFileTest, AnUnwritableFolderLeavesNoClockBehind) {
  std::filesystem::remove_all(PathFromUtf8(ClockFolder()));
  // A plain file named Banco where the clock folder belongs makes every write under it fail, so
  // creation has to throw without leaving a partial file behind.
  test::WriteFile(WorkDir + "Banco", "not a folder");
  EXPECT_THROW(CreateClockFile(2, "COM3", "Portaria"), LumenError);
  EXPECT_TRUE(ExistingClockNumbers().empty());
}

TEST_F(ClockFileTest, AddingOverAnExistingFileUpdatesItsKeysAndKeepsTheRest) {
  // A prepared file already under the name (the renamed config.txt of the add step).
  test::WriteFile(ClockFileName(6), "; prepared\r\n[Atributos]\r\nPorta=COM9\r\nModelo=X\r\n");
  CreateClockFile(6, "COM3", "Doca");
  const ProfileDocument doc = ReadProfileFile(ClockFileName(6));
  EXPECT_EQ(doc.Read("Atributos", "Porta"), "COM3");
  EXPECT_EQ(doc.Read("Atributos", "Modelo"), "X");
  EXPECT_EQ(doc.Read("HorariosDeSirene", "50Dias"), "00");
  EXPECT_EQ(test::ReadFile(ClockFileName(6)).substr(0, 12), "; prepared\r\n");
}

TEST_F(ClockFileTest, DeleteRemovesOnlyARemovableFile) {
  CreateClockFile(2, "COM3", "Portaria");
  std::string reason;
  EXPECT_TRUE(DeleteClockFile(ClockFileName(2), &reason));
  EXPECT_FALSE(FileExists(ClockFileName(2)));
  EXPECT_EQ(FreeClockNumbers().front(), 1);
  // A second delete of the same name fails, and the reason it writes names the file.
  EXPECT_FALSE(DeleteClockFile(ClockFileName(2), &reason));
  EXPECT_NE(reason.find("02.ini"), std::string::npos);
  std::filesystem::create_directory(PathFromUtf8(ClockFileName(8)));
  EXPECT_FALSE(DeleteClockFile(ClockFileName(8)));
#ifndef _WIN32
  // On POSIX a file's own mode does not stop an unlink, so this case expects DeleteClockFile to
  // refuse a file without write permission by itself.
  CreateClockFile(9, "COM1", "");
  ::chmod(ClockFileName(9).c_str(), 0444);
  EXPECT_FALSE(DeleteClockFile(ClockFileName(9)));
  EXPECT_TRUE(FileExists(ClockFileName(9)));
#endif
}

THorariosOperacao SampleOperation() {
  THorariosOperacao t{};
  // Every field stays within the range a clock accepts: Dias is i % 27 and MinutoFim runs from 59
  // down to 10. Entry 1 has HoraIni 1, which the "02HoraIni=1" check below relies on.
  for (int i = 0; i < 50; ++i) t[i] = {i % 24, (i * 7) % 60, (i + 8) % 24, 59 - i, i % 27};
  // Entry 0 is set by hand to 8, 0, 12, 30, 3 so the stored lines can be matched literally below.
  t[0] = {8, 0, 12, 30, 3};
  return t;
}

THorariosSirene SampleSiren() {
  THorariosSirene t{};
  // Entry 0 is 23, 0, 60, 26, the siren line matched literally below. Tempo runs from 60 down to
  // 11, and 60 is still a valid value.
  for (int i = 0; i < 50; ++i) t[i] = {23 - (i % 24), i, 60 - i, 26 - (i % 27)};
  return t;
}

TEST_F(ClockFileTest, SchedulesRoundTripAsPlainNumbersInEntryOrder) {
  CreateClockFile(2, "COM3", "Portaria");
  const std::string f = ClockFileName(2);
  StoreOperationSchedules(f, SampleOperation());
  StoreSirenSchedules(f, SampleSiren());

  const LoadedOperationSchedules op = LoadOperationSchedules(f);
  const LoadedSirenSchedules si = LoadSirenSchedules(f);
  EXPECT_EQ(op.table, SampleOperation());
  EXPECT_EQ(si.table, SampleSiren());
  EXPECT_FALSE(op.AnyInvalid());
  EXPECT_FALSE(si.AnyInvalid());

  const std::string bytes = test::ReadFile(f);
  // The first 66 bytes cover the whole attributes section and the start of the operation header,
  // so storing the schedules must leave them unchanged.
  EXPECT_EQ(bytes.substr(0, 66), ExpectedNewFile("02", "Portaria", "COM3").substr(0, 66));  // attributes untouched
  EXPECT_NE(bytes.find("\r\n[HorariosDeOperacao]\r\n01HoraIni=8\r\n01MinutoIni=0\r\n01HoraFim=12\r\n"
                       "01MinutoFim=30\r\n01Dias=3\r\n02HoraIni=1\r\n"),
            std::string::npos);
  // The siren key is found as "01tempo" after the store even though the new file spelled it
  // "01Tempo". The old lines were matched regardless of case and rewritten with the store's own
  // spelling.
  EXPECT_NE(bytes.find("\r\n[HorariosDeSirene]\r\n01HoraDisp=23\r\n01MinutoDisp=0\r\n01tempo=60\r\n01Dias=26\r\n"),
            std::string::npos);
  EXPECT_EQ(bytes.find("Tempo="), std::string::npos);  // rewritten in place, not added twice
  // Siren entry 49 has Dias 26 - 49 % 27 = 4, a single digit. The file must therefore end one
  // digit and CR LF after the last "50Dias=", with no trailing blank line or second section.
  EXPECT_EQ(bytes.size(), bytes.rfind("50Dias=") + std::string("50Dias=").size() + 3);  // 50Dias=3 + CR LF last
}

TEST_F(ClockFileTest, ANewFileLoadsAsAllZeros) {
  CreateClockFile(3, "COM1", "");
  // All "00" values load as a value-initialised table, every field zero.
  EXPECT_EQ(LoadOperationSchedules(ClockFileName(3)).table, THorariosOperacao{});
  EXPECT_EQ(LoadSirenSchedules(ClockFileName(3)).table, THorariosSirene{});
}

// Replaces one key's line of the file.
void SetLine(const std::string& file, const std::string& line, const std::string& replacement) {
  std::string bytes = test::ReadFile(file);
  // Searching with CR LF on both sides matches a whole line rather than the end of a longer key.
  // find returns the first match, so "01Dias=00" hits the operation section, which comes before
  // the siren section.
  const auto at = bytes.find("\r\n" + line + "\r\n");
  // An ASSERT in a void helper returns only from the helper, so the calling test goes on and fails
  // later on the unchanged file.
  ASSERT_NE(at, std::string::npos) << line;
  // The line is replaced together with its CR LF, so a replacement must bring its own line end,
  // and an empty replacement removes the key entirely.
  bytes.replace(at + 2, line.size() + 2, replacement);
  test::WriteFile(file, bytes);
}

TEST_F(ClockFileTest, AMissingOrNonNumericKeyNamesFileAndKeyAndGivesNoTable) {
  struct Case {
    const char* line;
    const char* replacement;
    const char* section;
    const char* key;
  };
  // The cases cover a missing key, trailing text, an empty value, hex, a number too large for an
  // int, and a decimal. Each must throw with the file path and "[section] key" in its text instead
  // of returning a partial table.
  const Case cases[] = {
      {"17MinutoFim=00", "", "HorariosDeOperacao", "17MinutoFim"},
      {"01HoraIni=00", "01HoraIni=8h\r\n", "HorariosDeOperacao", "01HoraIni"},
      {"50Dias=00", "50Dias=\r\n", "HorariosDeOperacao", "50Dias"},
      {"09HoraFim=00", "09HoraFim=0x10\r\n", "HorariosDeOperacao", "09HoraFim"},
      {"09HoraFim=00", "09HoraFim=99999999999\r\n", "HorariosDeOperacao", "09HoraFim"},
      {"09HoraFim=00", "09HoraFim=8.5\r\n", "HorariosDeOperacao", "09HoraFim"},
  };
  for (const auto& c : cases) {
    CreateClockFile(2, "COM3", "Portaria");
    SetLine(ClockFileName(2), c.line, c.replacement);
    try {
      (void)LoadOperationSchedules(ClockFileName(2));
      ADD_FAILURE() << c.line << " loaded";
    } catch (const LumenError& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(ClockFileName(2)), std::string::npos) << text;
      EXPECT_NE(text.find(std::string("[") + c.section + "] " + c.key), std::string::npos) << text;
    }
    // Deleting between cases makes each case start from a newly created file, rather than adding
    // over the file the previous case edited.
    ASSERT_TRUE(DeleteClockFile(ClockFileName(2)));
  }

  CreateClockFile(2, "COM3", "Portaria");
  // Removing a siren key breaks only the siren load; the operation table of the same file still
  // loads.
  SetLine(ClockFileName(2), "33Tempo=00", "");
  EXPECT_THROW(LoadSirenSchedules(ClockFileName(2)), LumenError);
  EXPECT_NO_THROW(LoadOperationSchedules(ClockFileName(2)));  // the other table is whole
  // Signs as the system's conversion takes them.
  SetLine(ClockFileName(2), "01Dias=00", "01Dias=-1\r\n");
  SetLine(ClockFileName(2), "02Dias=00", "02Dias=+4\r\n");
  const auto op = LoadOperationSchedules(ClockFileName(2));
  EXPECT_EQ(op.table[0].Dias, -1);
  EXPECT_EQ(op.table[1].Dias, 4);
}

TEST_F(ClockFileTest, ValuesNoClockTakesMarkTheirEntryInvalid) {
  CreateClockFile(2, "COM3", "Portaria");
  const std::string f = ClockFileName(2);
  // Limits themselves are valid.
  SetLine(f, "01HoraIni=00", "01HoraIni=23\r\n");
  SetLine(f, "01MinutoFim=00", "01MinutoFim=59\r\n");
  SetLine(f, "01Dias=00", "01Dias=26\r\n");
  SetLine(f, "01Tempo=00", "01Tempo=60\r\n");
  // One fault each.
  SetLine(f, "02HoraIni=00", "02HoraIni=24\r\n");
  SetLine(f, "03MinutoIni=00", "03MinutoIni=60\r\n");
  SetLine(f, "04Dias=00", "04Dias=27\r\n");
  SetLine(f, "05Dias=00", "05Dias=-1\r\n");
  SetLine(f, "06HoraFim=00", "06HoraFim=-3\r\n");
  SetLine(f, "02Tempo=00", "02Tempo=61\r\n");
  SetLine(f, "03MinutoDisp=00", "03MinutoDisp=75\r\n");
  SetLine(f, "04Tempo=00", "04Tempo=-1\r\n");

  const auto op = LoadOperationSchedules(f);
  // InvalidEntries reports 1-based entry numbers, while table is 0-based, so entry 2 is table[1].
  EXPECT_EQ(op.InvalidEntries(), (std::vector<int>{2, 3, 4, 5, 6}));
  EXPECT_EQ(op.table[1].HoraIni, 24);  // kept as stored, to be shown as invalid
  // The siren faults are in entries 2, 3 and 4: Tempo 61, MinutoDisp 75 and Tempo -1.
  EXPECT_EQ(LoadSirenSchedules(f).InvalidEntries(), (std::vector<int>{2, 3, 4}));
}

TEST_F(ClockFileTest, SchedulesAreStoredOnlyIntoAnExistingClock) {
  // Storing only updates an existing clock file; when there is none, it throws and does not create
  // one.
  EXPECT_THROW(StoreOperationSchedules(ClockFileName(5), SampleOperation()), LumenError);
  EXPECT_FALSE(FileExists(ClockFileName(5)));
}

}  // namespace
}  // namespace lumen
