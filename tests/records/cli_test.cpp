/*
 * Runs the records commands convert-raw, convert-text and layout-preview through cli::RunProgram,
 * the program's own entry point, and checks their files, standard output and exit statuses. The
 * fixture registers the commands and writes the initial layout to WorkDir/layout.lsf. RunReporting
 * captures stdout and stderr into `out` and `err`, so each failure can be checked for a reason.
 * Collect drives the collection's own steps on a record block, so convert-raw's output can be
 * compared byte for byte with what a collection wrote. Other tests require that every status a
 * command returns is listed in its help, that failed runs leave Settings unchanged, and that
 * outputs naming an input are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "records/core/conversion.h"
#include "records/core/decryption.h"
#include "records/core/rawcopy.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace lumen {
namespace {

using test::MakeRaw;

class RecordsCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts with a fresh registry holding the records commands, the language file
    // setting fixed and the initial layout written.
    RegisterRecordsCommands(registry);
    Settings.ArquivoIdioma = "ptBrasil.rez";
    layout = WorkDir + "layout.lsf";
    WriteLayout(layout, test::InitialLayout());
  }
  // Through the program's entry point, as the program runs a command.
  int Run(const std::string& name, std::vector<std::string> args) {
    // A name missing from the registry is flagged here, separately from the status. The name is
    // then put first in `args`, as the program receives it.
    EXPECT_NE(registry.Find(name), nullptr);
    args.insert(args.begin(), name);
    return cli::RunProgram(registry, args);
  }
  // As the program runs it: messages to stderr. Keeps stdout and stderr in `out` and `err`.
  int RunReporting(const std::string& name, std::vector<std::string> args) {
    // Capture starts before the run so everything the command prints is caught; Take stores it in
    // `out` and `err` after the run.
    test::CapturedProgramOutput output;
    const int status = Run(name, std::move(args));
    output.Take(out, err);
    return status;
  }
  std::string RawFile(const std::string& bytes) {
    // The counter gives each raw copy its own name (copy0.qvt, copy1.qvt, ...), so files made
    // while one case table is built do not overwrite each other.
    const std::string name = WorkDir + "copy" + std::to_string(files++) + ".qvt";
    test::WriteFile(name, bytes);
    return name;
  }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  cli::Registry registry;
  std::string layout;
  std::string out, err;
  int files = 0;
};

// A layout whose one item ends past column 255: readable, but no line can be made.
const char* kFarLayout = "[Dia]=0\r\nPosicao=[250]\r\nTamanho=[9]\r\nCampo1=[Dia][@@][/]\r\n\r\n";
// A single line in the initial layout's format, used as a text source.
const char* kLine = "14/03/2009 08:15 00000000004711 01E\r\n";

// The conversion steps of a collection for one block; returns the raw copy's
// name and leaves the collected lines in `lines`.
std::string Collect(const std::vector<std::uint8_t>& block, std::uint8_t clock, bool scattered,
                    const std::string& output, std::string& lines) {
  // ScanRecordBlock fills the collected records from the block and returns how many it found.
  // WriteRawCopy is told that count.
  const int count = ScanRecordBlock(block.data(), block.size());
  // For blocks with blank slots between records, the copy is written from the collected records;
  // otherwise it is written from the block itself.
  const std::string raw = scattered ? WriteCollectedRawCopy(clock) : WriteRawCopy(block.data(), block.size(), count, clock);
  // ConvertCollected writes to the output setting, so that setting is pointed at `output` before
  // the call.
  Settings.ArquivoSaida = output;
  EXPECT_TRUE(ConvertCollected(clock).Succeeded());
  lines = test::ReadFile(output);
  return raw;
}

TEST_F(RecordsCliTest, ConvertRawGivesTheLinesOfTheCollection) {
  Settings.ArqPersonal = layout;
  // A chip as clocks fill it: records from the start (an invalid badge, exits,
  // days past 15, the century's last year), then erased memory.
  auto block = test::BlockOf({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), MakeRaw(1, 9, 3, 19, 17, 59, "12345678901234"),
                              MakeRaw(0, 10, 12, 31, 23, 0, "00000000000000"), MakeRaw(1, 99, 1, 1, 0, 0, "99999999999999"),
                              MakeRaw(0, 5, 7, 16, 12, 30, "00000000000001")});
  block.resize(32769, 0x00);
  std::string collected;
  const std::string raw = Collect(block, 0x0C, false, WorkDir + "collected.txt", collected);
  // Five records produce four lines: one of them is not converted.
  ASSERT_EQ(std::count(collected.begin(), collected.end(), '\n'), 4);

  // A bare layout name is looked up in WorkDir. The result must match the collection's lines byte
  // for byte.
  EXPECT_EQ(Run("convert-raw", {raw, "layout.lsf", "--output", WorkDir + "again.txt"}), 0);
  EXPECT_EQ(test::ReadFile(WorkDir + "again.txt"), collected);
  // Without --output the lines go to registrosLC.txt in the working folder.
  EXPECT_EQ(Run("convert-raw", {raw, layout}), 0);
  EXPECT_EQ(test::ReadFile(WorkDir + "registrosLC.txt"), collected);

  // Valid records after blank slots: the copy of the collected records keeps them all.
  auto scattered = test::BlockOf({test::Raw{}, MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711"), test::Raw{},
                                  MakeRaw(1, 9, 3, 19, 17, 59, "12345678901234")});
  scattered.resize(65536, 0xFF);
  const std::string rawScattered = Collect(scattered, 0x03, true, WorkDir + "collected2.txt", collected);
  // The two valid records after the blank slots both reach the output.
  ASSERT_EQ(std::count(collected.begin(), collected.end(), '\n'), 2);
  EXPECT_EQ(Run("convert-raw", {rawScattered, layout, "--output", WorkDir + "again2.txt"}), 0);
  EXPECT_EQ(test::ReadFile(WorkDir + "again2.txt"), collected);
}

TEST_F(RecordsCliTest, ConvertRawExitCodes) {
  const auto one = test::BytesOf(test::BlockOf({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")}));
  // One 11-byte record plus a clock byte: twelve bytes, read as a raw copy holding one record.
  const std::string good = RawFile(one + "\x01");
  // Posicao is not a number, so this layout cannot be read.
  test::WriteFile(WorkDir + "broken.lsf", "[Dia]=0\r\nPosicao=[x]\r\n");
  test::WriteFile(WorkDir + "far.lsf", kFarLayout);
  // A folder named like the output file makes the output unwritable.
  std::filesystem::create_directory(PathFromUtf8(WorkDir + "dir.txt"));
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"converted", {good, layout, "--output", WorkDir + "o.txt"}, 0},
      {"layout item past column 255", {good, WorkDir + "far.lsf", "--output", WorkDir + "o.txt"}, cli::kExitRunError},
      {"raw copy missing", {WorkDir + "none.qvt", layout}, cli::kExitUnreadable},
      {"raw copy of 11 bytes", {RawFile(one), layout}, cli::kExitInvalidData},
      {"layout missing", {good, WorkDir + "none.lsf"}, cli::kExitLayoutMissing},
      {"layout unreadable", {good, WorkDir + "broken.lsf"}, cli::kExitRunError},
      {"decryption file missing", {good, layout, "--decrypt", WorkDir + "none.dat"}, cli::kExitRunError},
      {"output not writable", {good, layout, "--output", WorkDir + "dir.txt"}, cli::kExitLinesLost},
      {"no valid record", {RawFile(std::string(11, '\0') + "\x01"), layout}, cli::kExitNoRecords},
  };
  // Snapshot of the settings, compared after every case has run.
  const ProgramSettings before = Settings;
  for (const auto& c : cases) {
    EXPECT_EQ(RunReporting("convert-raw", c.args), c.status) << c.name;
    // Every failure says why on stderr.
    EXPECT_EQ(err.empty(), c.status == 0) << c.name << ": " << err;
  }
  // A run's output file and decryption file are its own: the settings stay.
  EXPECT_TRUE(Settings == before);
  // Too few positional arguments, or an unknown option, give the usage status before anything is
  // read.
  EXPECT_EQ(Run("convert-raw", {good}), cli::kExitUsage);
  EXPECT_EQ(Run("convert-raw", {good, layout, "--bogus"}), cli::kExitUsage);
  const std::string help = cli::CommandHelp(*registry.Find("convert-raw"));
  // Every status the command can give is listed in its help.
  for (const auto& c : cases) {
    // Help lists each status at the start of a line after two spaces. The trailing space stops
    // status 1 from matching the line of 18.
    const std::string code = "\n  " + std::to_string(c.status) + " ";
    EXPECT_NE(help.find(code), std::string::npos) << code;
  }
  // Status 18 comes from no case above, yet must still be listed.
  EXPECT_NE(help.find("\n  18  "), std::string::npos);
}

TEST_F(RecordsCliTest, ConvertText) {
  const std::string source = WorkDir + "source.txt";
  test::WriteFile(source, "14/03/2009 08:15 00000000004711 01E\r\n15/03/2009 17:02 00000000004712 03S\r\n");
  // Item 7 fills columns 1 to 3: "01" through mask "@@" plus the fill "-". Item 8 puts the
  // direction in column 4. So an entry line gives "01-E".
  Layout clockAndBadge{};
  clockAndBadge[7].Posicao = 1;
  clockAndBadge[7].Tamanho = 3;
  clockAndBadge[7].Mascara[0] = "@@";
  clockAndBadge[7].Preenchimento[0] = "-";
  clockAndBadge[7].Rotulo[0] = "clock";
  // Both items carry a label; an entry without one is not written to a file.
  clockAndBadge[8].Rotulo[0] = "direction";
  clockAndBadge[8].Posicao = 4;
  clockAndBadge[8].Tamanho = 1;
  clockAndBadge[8].Mascara[0] = "@";
  WriteLayout(WorkDir + "clock.lsf", clockAndBadge);
  EXPECT_EQ(Run("convert-text", {source, WorkDir + "dest.txt", "--layout", WorkDir + "clock.lsf"}), 0);
  EXPECT_EQ(test::ReadFile(WorkDir + "dest.txt"), "01-E\r\n03-S\r\n");

  const std::string invalid = WorkDir + "invalid.txt";
  test::WriteFile(invalid, "not a line\r\n");
  test::WriteFile(WorkDir + "far.lsf", kFarLayout);
  test::WriteFile(WorkDir + "broken.lsf", "[Dia]=0\r\nPosicao=[x]\r\n");
  std::filesystem::create_directory(PathFromUtf8(WorkDir + "dir.txt"));
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } failures[] = {
      {"not a Padrão Normal line", {invalid, WorkDir + "d.txt", "--layout", layout}, cli::kExitInvalidData},
      {"layout missing", {source, WorkDir + "d.txt", "--layout", WorkDir + "none.lsf"}, cli::kExitLayoutMissing},
      {"layout a folder", {source, WorkDir + "d.txt", "--layout", WorkDir + "dir.txt"}, cli::kExitRunError},
      {"layout unreadable", {source, WorkDir + "d.txt", "--layout", WorkDir + "broken.lsf"}, cli::kExitRunError},
      // The same status as a raw copy's conversion through the same layout.
      {"layout item past column 255", {source, WorkDir + "d.txt", "--layout", WorkDir + "far.lsf"}, cli::kExitRunError},
      {"source missing", {WorkDir + "none.txt", WorkDir + "d.txt", "--layout", layout}, cli::kExitUnreadable},
      {"destination a folder", {source, WorkDir + "dir.txt", "--layout", layout}, cli::kExitUnreadable},
      {"destination is the source", {source, source, "--layout", layout}, cli::kExitRefused},
  };
  const std::string help = cli::CommandHelp(*registry.Find("convert-text"));
  for (const auto& c : failures) {
    EXPECT_EQ(RunReporting("convert-text", c.args), c.status) << c.name;
    EXPECT_FALSE(err.empty()) << c.name;
    // Each failure's status must also appear in the command's help.
    EXPECT_NE(help.find("\n  " + std::to_string(c.status) + " "), std::string::npos) << c.name;
  }
  // convert-text requires --layout; without it the command ends with the usage status.
  EXPECT_EQ(Run("convert-text", {source, WorkDir + "d.txt"}), cli::kExitUsage);
}

// An output that is one of the command's inputs under another name, or an
// input that is not a file: refused at once with its status and its reason,
// every file left as it was.
TEST_F(RecordsCliTest, OutputsThatAreInputsAndInputsThatAreNoFilesAreRefused) {
  namespace fs = std::filesystem;
  const std::string source = WorkDir + "source.txt", raw = WorkDir + "copy.qvt", key = WorkDir + "key.dat";
  test::WriteFile(source, kLine);
  test::WriteFile(raw, test::BytesOf(test::BlockOf({MakeRaw(0, 9, 3, 14, 8, 15, "00000000004711")})) + "\x01");
  // A file of the decryption file's size, so --decrypt names a file that exists.
  test::WriteFile(key, std::string(kDecryptionFileSize, '\0'));
  // Each file under its other names: "./", a symbolic link, a hard link.
  const auto names = [](const std::string& file) {
    const std::string stem = fs::path(file).filename().string();
    // Links are created in WorkDir under the file's stem. Each of the four files has a different
    // stem, so calling names once per file never collides.
    fs::create_symlink(file, WorkDir + "link-" + stem);
    fs::create_hard_link(file, WorkDir + "hard-" + stem);
    return std::vector<std::string>{file, WorkDir + "./" + stem, WorkDir + "link-" + stem, WorkDir + "hard-" + stem};
  };
  std::map<std::string, std::string> before;
  // Contents of every input before the runs, compared after each refused case.
  for (const std::string& f : {layout, source, raw, key}) before[f] = test::ReadFile(f);

  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string output;  // the output's name, named in the message
  };
  std::vector<Case> cases;
  for (const std::string& n : names(source))
    cases.push_back({"text into its source as " + n, {source, n, "--layout", layout}, n});
  for (const std::string& n : names(layout)) {
    cases.push_back({"text into its layout as " + n, {source, n, "--layout", layout}, n});
    // The layout is tried as output of both commands: as convert-text's destination and as
    // convert-raw's --output.
    cases.push_back({"raw copy into its layout as " + n, {raw, layout, "--output", n}, n});
  }
  for (const std::string& n : names(raw)) cases.push_back({"raw copy into itself as " + n, {raw, layout, "--output", n}, n});
  for (const std::string& n : names(key))
    cases.push_back({"raw copy into its decryption file as " + n, {raw, layout, "--decrypt", key, "--output", n}, n});
  for (const Case& c : cases) {
    // Only convert-text cases start with the source file, so the first argument picks the command.
    const std::string command = c.args[0] == source ? "convert-text" : "convert-raw";
    EXPECT_EQ(RunReporting(command, c.args), cli::kExitRefused) << c.name;
    // The message must name the output. It is matched by file name, because the "./" and link
    // forms differ in their full path.
    EXPECT_NE(err.find(fs::path(c.output).filename().string()), std::string::npos) << c.name << ": " << err;
    for (const auto& [file, bytes] : before) EXPECT_EQ(test::ReadFile(file), bytes) << c.name << ": " << file;
  }
  // No refused convert-raw run falls back to the default output file.
  EXPECT_FALSE(fs::exists(WorkDir + "registrosLC.txt"));

#ifndef _WIN32
  // Not files: a device that never ends, a pipe without a writer, a folder.
  const std::string fifo = WorkDir + "fifo", folder = WorkDir + "folder";
  // Reading a FIFO with no writer would block, and /dev/zero never ends. These cases expect both,
  // and a folder, to be rejected with the input's name and no output file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(folder);
  // Each non-file is tried as a raw copy, a layout and a text source. Layouts give the run-error
  // status; sources give the unreadable status.
  for (const std::string& input : {std::string("/dev/zero"), fifo, folder}) {
    const struct {
      const char* command;
      std::vector<std::string> args;
      int status;
    } reads[] = {
        {"convert-raw", {input, layout, "--output", WorkDir + "out.txt"}, cli::kExitUnreadable},
        {"convert-raw", {raw, input, "--output", WorkDir + "out.txt"}, cli::kExitRunError},
        {"convert-text", {input, WorkDir + "out.txt", "--layout", layout}, cli::kExitUnreadable},
        {"convert-text", {source, WorkDir + "out.txt", "--layout", input}, cli::kExitRunError},
        {"layout-preview", {"--layout", input}, cli::kExitRunError},
    };
    for (const auto& r : reads) {
      SCOPED_TRACE(std::string(r.command) + " " + r.args[0] + " " + r.args[1]);
      EXPECT_EQ(RunReporting(r.command, r.args), r.status);
      EXPECT_NE(err.find(input), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(WorkDir + "out.txt"));
    }
  }
#endif
}

TEST_F(RecordsCliTest, LayoutPreviewPrintsTheEditorsRulerAndSampleLine) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("layout-preview", {"--layout", layout}), 0);
  // A ruler of column digits as wide as the blank line (35 columns here), then the sample line
  // with each item's mask and fill.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "12345678901234567890123456789012345\n@@/@@/@@@@ @@:@@ @@@@@@@@@@@@@@ @@@\n");

  // Layout files are Windows-1252; the terminal gets UTF-8.
  test::WriteFile(WorkDir + "ordinal.lsf", "[Dia]=0\r\nPosicao=[2]\r\nTamanho=[3]\r\nCampo1=[Dia][@@][\xBA]\r\n\r\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(Run("layout-preview", {"--layout", WorkDir + "ordinal.lsf"}), 0);
  // The item covers columns 2 to 4, so the ruler is "1234" and the sample is a blank, the mask
  // "@@" and the fill byte. That byte is converted to two UTF-8 bytes.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1234\n @@\xC2\xBA\n");

  // The same text as kFarLayout: its item reaches column 258.
  test::WriteFile(WorkDir + "far.lsf", "[Dia]=0\r\nPosicao=[250]\r\nTamanho=[9]\r\nCampo1=[Dia][@@][/]\r\n\r\n");
  test::WriteFile(WorkDir + "broken.lsf", "[Dia]=0\r\nPosicao=[x]\r\n");
  const struct {
    std::string file;
    int status;
  } failures[] = {
      {WorkDir + "far.lsf", cli::kExitRunError},
      {WorkDir + "broken.lsf", cli::kExitRunError},
      {WorkDir + "none.lsf", cli::kExitLayoutMissing},
  };
  const std::string help = cli::CommandHelp(*registry.Find("layout-preview"));
  for (const auto& f : failures) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Run("layout-preview", {"--layout", f.file}), f.status) << f.file;
    // A failed preview prints nothing on stdout; its reason goes to stderr.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << f.file;
    EXPECT_NE(help.find("  " + std::to_string(f.status) + "  "), std::string::npos) << f.status;
  }
  // The layout must be given with --layout; a bare positional name gives the usage status.
  EXPECT_EQ(Run("layout-preview", {layout}), cli::kExitUsage);
}

}  // namespace
}  // namespace lumen
