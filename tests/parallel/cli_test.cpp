// parallel-collect and parallel-erase through the simulated library.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "scriptedmessages.h"
#include "simcartridge.h"
#include "parallel/device/portlibrary.h"

namespace lumen {
namespace {

using test::ChipImage;

class ParallelCliTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so `env`, `messages` and `sim` exist before `library`
  // loads the simulated file; that library serves chip images only while the simulator folder is
  // named, so `sim` must stay declared ahead of `library`.
  ParallelCliTest() : library({test::SimulatedLibraryFile()}) {
    // Puts the shipped layout at the settings path; the "output into the layout" case later points
    // `--output` at that same file.
    test::CopyShippedLayout(Settings.ArqPersonal);
    // Every command reaches the cartridge through this global port, so the destructor clears it
    // before `library` is destroyed.
    SetCartridgePort(&library);
    RegisterParallelCommands(registry);
  }
  ~ParallelCliTest() override { SetCartridgePort(nullptr); }

  // Runs a command through the program's entry point; returns its status and keeps its stdout.
  int Run(const std::string& name, std::vector<std::string> args) {
    // An unregistered name fails the test but the run still goes ahead.
    EXPECT_NE(registry.Find(name), nullptr);
    // The command name becomes the first argument, as in the program's argv.
    args.insert(args.begin(), name);
    // Only stdout is captured, so messages the program shows elsewhere do not end up in `out`.
    testing::internal::CaptureStdout();
    const int status = cli::RunProgram(registry, args);
    out = testing::internal::GetCapturedStdout();
    return status;
  }

  // The same, as the program shows messages: on stderr, kept in `err`.
  int RunReporting(const std::string& name, std::vector<std::string> args) {
    EXPECT_NE(registry.Find(name), nullptr);
    args.insert(args.begin(), name);
    test::CapturedProgramOutput output;
    const int status = cli::RunProgram(registry, args);
    // Take fills `out` and `err` from what `output` captured during the run.
    output.Take(out, err);
    return status;
  }

  // Counts `.qvt` files directly in WorkDir, not in its subfolders; each matching entry adds the
  // bool as 1.
  int RawCopies() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
      n += entry.path().extension() == ".qvt";
    return n;
  }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  test::SimCartridge sim;
  PortLibrary library;
  cli::Registry registry;
  std::string out, err;
};

TEST_F(ParallelCliTest, EraseIsRefusedWithoutTheConfirmationFlag) {
  sim.SetChips({ChipImage(2)});
  // Without `--confirm-erase` both commands stop with a usage error before touching the chip,
  // showing no message and writing no copy.
  EXPECT_EQ(Run("parallel-erase", {}), cli::kExitUsage);
  EXPECT_EQ(Run("parallel-collect", {"--erase-after"}), cli::kExitUsage);
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(2));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(RawCopies(), 0);

  EXPECT_EQ(Run("parallel-erase", {"--confirm-erase"}), cli::kExitOk);
  EXPECT_EQ(out, "erased\n");
  // Erasing leaves every byte of the chip at zero.
  EXPECT_EQ(sim.ChipBytes(0), std::vector<std::uint8_t>(kChipSize, 0));
}

TEST_F(ParallelCliTest, CollectKeepsEveryChipsRawCopyAndErasesOnlyWhenAsked) {
  // The chips hold 2, 3 and 0 records, so a full collect reads 2 + 3 = 5.
  sim.SetChips({ChipImage(2, 1), ChipImage(3, 2), ChipImage(0)});
  EXPECT_EQ(Run("parallel-collect", {}), cli::kExitOk);
  EXPECT_EQ(out, "collected 5\n");
  EXPECT_EQ(RawCopies(), 2);  // two chips within one second, two raw copies
  // A collect without `--erase-after` leaves the chips as they were.
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(2, 1));

  EXPECT_EQ(Run("parallel-collect", {"--erase-after", "--confirm-erase"}), cli::kExitOk);
  EXPECT_EQ(out, "collected 5\nerased\n");
  // The second run adds two more raw copies to the two already there: 2 + 2 = 4.
  EXPECT_EQ(RawCopies(), 4);
  EXPECT_EQ(sim.ChipBytes(1), std::vector<std::uint8_t>(kChipSize, 0));
}

TEST_F(ParallelCliTest, ABlankCartridgeIsAnEmptyDevice) {
  sim.SetChips({ChipImage(0), ChipImage(3)});
  // Chip 1 holds three records, yet the blank first chip makes the whole cartridge count as empty,
  // even with erase requested.
  EXPECT_EQ(RunReporting("parallel-collect", {"--erase-after", "--confirm-erase"}), cli::kExitNoRecords);
  EXPECT_EQ(out, "collected 0\n");
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(sim.ChipBytes(1), ChipImage(3));  // nothing erased
  EXPECT_EQ(RawCopies(), 0);
}

TEST_F(ParallelCliTest, StatusesForPortReadFailureLostLinesAndMissingLayout) {
  sim.SetChips({ChipImage(2), ChipImage(3)});
  // Moves the simulated cartridge to port 888; 0x378 is 888 in hex, so the case naming it by
  // address succeeds.
  sim.Switch("port", "888");
  const auto untouched = sim.ChipBytes(0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* failSwitch;
    int status;
  };
  const Case cases[] = {
      {"other port", {"--port", "lpt2"}, nullptr, cli::kExitNoDevice},
      {"setting's port named by address", {"--port", "0x378", "--output", WorkDir + "a.txt"}, nullptr, 0},
      {"bad port", {"--port", "lpt3"}, nullptr, cli::kExitUsage},
      {"unreadable chip 1", {"--erase-after", "--confirm-erase"}, "fail-read-1", cli::kExitUnreadable},
      {"lines lost", {"--output", env.documents.path(), "--erase-after", "--confirm-erase"}, nullptr, cli::kExitLinesLost},
      {"layout missing", {"--layout", WorkDir + "none.lsf"}, nullptr, cli::kExitLayoutMissing},
      {"layout a folder", {"--layout", WorkDir}, nullptr, cli::kExitRunError},
      {"output into the layout", {"--output", Settings.ArqPersonal}, nullptr, cli::kExitRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failSwitch) sim.Switch(c.failSwitch);
    EXPECT_EQ(RunReporting("parallel-collect", c.args), c.status);
    // Only failing cases must explain themselves on stderr; the one success writes to a.txt
    // instead.
    if (c.status != 0) {
      EXPECT_FALSE(err.empty()) << "every failure says why";
    }
    // Deleting the switch file from the simulator folder restores normal reads for the next case.
    if (c.failSwitch) std::filesystem::remove(PathFromUtf8(sim.folder.file(c.failSwitch)));
    // Each case fails before erasing or has no erase flags, so chip 0 keeps its bytes.
    EXPECT_EQ(sim.ChipBytes(0), untouched);  // no case erases
  }
  // With the setting on lpt2, an erase without `--port` finds no device; naming lpt1 overrides the
  // setting and reaches port 888.
  Settings.PortaParalela = kPortLpt2;
  EXPECT_EQ(RunReporting("parallel-erase", {"--confirm-erase"}), cli::kExitNoDevice);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(Run("parallel-erase", {"--confirm-erase", "--port", "lpt1"}), 0);
}

// lumencerto-cli as users start it: a process of its own, with its own home
// folder (settings, documents) and the library search path it is given.
struct ProgramRun {
  // Stays -1 when the process does not finish in time or ends abnormally.
  int status = -1;
  std::string out, err;
};

ProgramRun RunProgram(const QStringList& args, const std::string& home, const std::string& librarySearchPath,
                      const std::string& simulatorFolder = {}) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // HOME and XDG_CONFIG_HOME point into `home`, so settings and documents are kept apart from the
  // user's own.
  env.insert("HOME", QString::fromStdString(home));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/.config"));
  env.insert("LD_LIBRARY_PATH", QString::fromStdString(librarySearchPath));
  if (simulatorFolder.empty()) env.remove(kSimulatorDirVariable);
  else env.insert(kSimulatorDirVariable, QString::fromStdString(simulatorFolder));
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(LUMEN_CLI), args);
  ProgramRun run;
  // Waits at most 60000 ms; on timeout the result keeps status -1 and empty output.
  if (!process.waitForFinished(60000)) return run;
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

TEST(ParallelProgram, ALibraryOnTheSearchPathIsUsedWhateverSitsBesideTheProgram) {
  // The project's stand-in lies beside the program, as in every build tree.
  ASSERT_TRUE(IsPortLibraryStandIn(DirectoryPart(LUMEN_CLI) + kPortLibraryFileName));
  test::TempDir home;
  const std::string output = home.file("out.txt");
  const ProgramRun run = RunProgram({"parallel-collect", "--output", QString::fromStdString(output)}, home.path(),
                                    LUMEN_OTHER_LIBRARY_DIR);
  EXPECT_EQ(run.status, cli::kExitOk) << run.err;
  EXPECT_EQ(run.out, "collected 3\n");
  EXPECT_NE(test::ReadFile(output).find(" 09E\r\n"), std::string::npos);  // clock 9 of the other library

  // With a folder of chip images named, the stand-in serves it: a blank
  // cartridge is an empty device.
  test::TempDir chips;
  test::WriteFile(chips.file("chip0.bin"), std::string(kChipSize, '\0'));
  // Same home and search path as the first run; only the simulator folder is added, so the changed
  // result comes from that variable.
  const ProgramRun blank = RunProgram({"parallel-collect", "--output", QString::fromStdString(output)}, home.path(),
                                      LUMEN_OTHER_LIBRARY_DIR, chips.path());
  EXPECT_EQ(blank.status, cli::kExitNoRecords) << blank.err;
  EXPECT_EQ(blank.out, "collected 0\n");
}

}  // namespace
}  // namespace lumen
