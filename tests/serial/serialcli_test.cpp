// The serial commands of lumencerto-cli against the clock simulator.
#include <sys/stat.h>

#include "app/cli/support/cli.h"
#include "serial/cli/serialcommands.h"
#include "serial/core/clockfile.h"
#include "simfixture.h"

namespace lumen {
namespace {

using sim::ClockSimulator;
using test::V;

class SerialCommandsTest : public test::SimClockTest {
 protected:
  // Timing is scaled for tests through the global SerialCommandTiming, which the destructor puts
  // back to its defaults so later tests start from them.
  SerialCommandsTest() {
    RegisterSerialCommands(registry);
    SerialCommandTiming().scale = test::TestTimeScale();
  }
  ~SerialCommandsTest() override { SerialCommandTiming() = ExchangeTiming{}; }

  // Runs a command with --port and --clock of the simulator; returns the exit status.
  int Cli(const std::string& name, std::vector<std::string> args) {
    // Every command through Cli talks to the simulator's device as clock 5, the clock the
    // clock-file tests create with test::kSimClock.
    args.insert(args.begin(), {"--port", sim.DevicePath(), "--clock", "5"});
    return Run(name, args);
  }

  // Runs a command line as the program does; stdout in `out`, stderr in `err`.
  // Every failure must say why on stderr.
  int Run(const std::string& name, std::vector<std::string> args) {
    // An unregistered name fails the test but is still run, so the exit status shows what the
    // program does with it.
    EXPECT_NE(registry.Find(name), nullptr) << name;
    // The command name goes first in the argument list, ahead of its options.
    args.insert(args.begin(), name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::RunProgram(registry, args);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    // Any status other than kExitOk with an empty stderr fails the test, which holds every command
    // to giving a reason.
    if (status != cli::kExitOk) {
      EXPECT_NE(err, "") << name << " gave " << status << " without a reason";
    }
    return status;
  }

  std::string ClockFile() const { return ClockFileName(test::kSimClock); }

  cli::Registry registry;
  std::string out, err;
};

TEST_F(SerialCommandsTest, CollectErasesOnlyWithBothFlags) {
  // Kept so the end of the test can check that the run's options never changed the global
  // settings.
  const ProgramSettings settingsBefore = Settings;
  sim.SetRecords(sim::GenerateRecords(3));
  EXPECT_EQ(Cli("serial-collect", {}), 0);
  EXPECT_EQ(out.rfind("collected 3\nraw-copy ", 0), 0u) << out;
  EXPECT_EQ(out.find("erased"), std::string::npos);
  // One request in all: the collection, with no erase.
  EXPECT_EQ(sim.Requests().size(), 1u);

  // --erase-after without --confirm-erase is a usage error raised before the port is used, as the
  // unchanged request count shows.
  EXPECT_EQ(Cli("serial-collect", {"--erase-after"}), cli::kExitUsage);
  EXPECT_EQ(sim.Requests().size(), 1u);

  const std::string other = WorkDir + "other.txt";
  EXPECT_EQ(Cli("serial-collect", {"--erase-after", "--confirm-erase", "--output", other}), 0);
  EXPECT_NE(out.find("\nerased\n"), std::string::npos) << out;
  EXPECT_EQ(sim.RecordCount(), 0u);
  // Both runs collected the same three records, so the --output file matches the size of the
  // default output file written by the first run.
  EXPECT_EQ(test::ReadFile(other).size(), test::ReadFile(Settings.ArquivoSaida).size());

  // The erase emptied the clock, so this run reports zero records and exits with kExitNoRecords.
  EXPECT_EQ(Cli("serial-collect", {}), cli::kExitNoRecords);
  EXPECT_EQ(out, "collected 0\n");
  // A layout that is missing, or a folder: nothing is asked of the clock.
  const std::size_t requests = sim.Requests().size();
  // A missing layout and a layout path that is a folder get different statuses, and both are
  // refused before the clock is asked anything.
  EXPECT_EQ(Cli("serial-collect", {"--layout", WorkDir + "missing.lsf"}), cli::kExitLayoutMissing);
  EXPECT_EQ(Cli("serial-collect", {"--layout", WorkDir}), cli::kExitRunError);
  EXPECT_EQ(sim.Requests().size(), requests);
  // An output file that is the layout: nothing is asked of the clock either.
  EXPECT_EQ(Cli("serial-collect", {"--output", Settings.ArqPersonal}), cli::kExitRefused);
  EXPECT_EQ(sim.Requests().size(), requests);
  // The options were this run's own: the settings are those before.
  EXPECT_TRUE(Settings == settingsBefore);
}

TEST_F(SerialCommandsTest, EraseRefusesWithoutConfirmation) {
  sim.SetRecords(sim::GenerateRecords(1));
  // Without --confirm-erase not even one request reaches the clock.
  EXPECT_EQ(Cli("serial-erase", {}), cli::kExitUsage);
  EXPECT_TRUE(sim.Requests().empty());
  EXPECT_EQ(Cli("serial-erase", {"--confirm-erase"}), 0);
  EXPECT_EQ(out, "erased\n");
  EXPECT_EQ(sim.EraseCount(), 1);
}

TEST_F(SerialCommandsTest, DateAndTimeOutAndBack) {
  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-12-06", "--time", "14:05"}), 0);
  // The first five payload bytes are the date and time as given: 06 0C 1A 0E 05 is day 6, month
  // 12, year 26, 14:05. The sixth byte is 00 with no daylight-saving window, and fixed bytes
  // follow it.
  EXPECT_EQ(out, "payload 06 0C 1A 0E 05 00 01 01 01 00 02 01 01 00\n");
  EXPECT_EQ(Cli("serial-read-time", {}), 0);
  EXPECT_EQ(out, "date 2026-12-06\ntime 14:05\ndaylight-saving none\nblock 6 12 26 14 5  1 1 1 0  2 1 1 0\n");

  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-12-07", "--time", "08:30", "--dst-start", "2026-10-18",
                                    "--dst-end", "2027-02-21", "--dst-end-hour", "1"}),
            0);
  // With a window the sixth byte is 01 and the window follows: 12 0A 1A 00 is 18/10/26 at hour 00,
  // and 15 02 1B 01 is 21/02/27 at hour 01.
  EXPECT_EQ(out, "payload 07 0C 1A 08 1E 01 12 0A 1A 00 15 02 1B 01\n");
  EXPECT_EQ(Cli("serial-read-time", {}), 0);
  EXPECT_NE(out.find("daylight-saving 2026-10-18 00 2027-02-21 01\n"), std::string::npos) << out;

  // A window that does not end after it starts is refused, not sent as "no window".
  const std::size_t requests = sim.Requests().size();
  // The windows are, in turn: the same day ending at an earlier hour, the same day at the same
  // default hour, an end before the start, and 2099 to 2100, which are 99 and 00 on the clock.
  for (const std::vector<std::string>& window :
       {std::vector<std::string>{"--dst-start", "2026-10-18", "--dst-end", "2026-10-18", "--dst-start-hour", "2",
                                 "--dst-end-hour", "1"},
        {"--dst-start", "2026-10-18", "--dst-end", "2026-10-18"},
        {"--dst-start", "2027-02-21", "--dst-end", "2026-10-18"},
        // The clock keeps two-digit years: 2100 comes before 2099 there.
        {"--dst-start", "2099-10-18", "--dst-end", "2100-02-21"}}) {
    std::vector<std::string> args{"--date", "2026-12-07", "--time", "08:30"};
    args.insert(args.end(), window.begin(), window.end());
    // window[1] and window[3] are the start and end dates, which name the failing case.
    EXPECT_EQ(Cli("serial-set-time", args), cli::kExitUsage) << window[1] << " " << window[3];
    EXPECT_NE(err.find("must end after it starts"), std::string::npos) << err;
  }
  // None of the refused windows reached the clock.
  EXPECT_EQ(sim.Requests().size(), requests);
  // --no-dst together with a window is contradictory and refused.
  EXPECT_EQ(Cli("serial-set-time", {"--no-dst", "--dst-start", "2026-10-18", "--dst-end", "2027-02-21"}),
            cli::kExitUsage);
  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-12-07", "--time", "08:30", "--no-dst"}), 0);
  // --no-dst sends the same bytes as giving no window at all.
  EXPECT_EQ(out, "payload 07 0C 1A 08 1E 01 01 01 01 00 02 01 01 00\n");

  // An impossible date is refused before sending.
  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-02-30"}), cli::kExitUsage);
  sim.SetDateTime({31, 2, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Cli("serial-read-time", {}), cli::kExitInvalidData);
  // A 31 February read from the clock gives kExitInvalidData, yet the raw block is still printed
  // so the bad bytes can be seen.
  EXPECT_EQ(out, "block 31 2 26 14 5  0 0 0 0  0 0 0 0\n");
}

TEST_F(SerialCommandsTest, SchedulesFromAndToFiles) {
  const std::string sent = WorkDir + "sent.txt", back = WorkDir + "back.txt";
  // The '#' line is skipped. Each entry line is number, days, start and end.
  test::WriteFile(sent, "# weekdays\r\n01 03 08:00 12:00\r\n02 03 13:00 18:00\r\n50 07 09:00 10:00\r\n");
  EXPECT_EQ(Cli("serial-send-operation", {"--file", sent}), 0);
  // All 50 entries are sent even though the file names only three, so the entries left out go as
  // zeros.
  EXPECT_EQ(out, "sent 50\n");
  // Entry 02 is index 1, and the simulator keeps the days first: {3, 13, 0, 18, 0}.
  EXPECT_EQ(sim.Operation()[1], (std::array<std::uint8_t, 5>{3, 13, 0, 18, 0}));
  EXPECT_EQ(Cli("serial-read-operation", {"--file", back}), 0);
  const std::string text = test::ReadFile(back);
  // Entry 03, absent from the sent file, reads back as zeros.
  EXPECT_NE(text.find("\r\n01 03 08:00 12:00\r\n02 03 13:00 18:00\r\n03 00 00:00 00:00\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n50 07 09:00 10:00\r\n"), std::string::npos);

  test::WriteFile(sent, "01 03 12:00 10\r\n");
  EXPECT_EQ(Cli("serial-send-siren", {"--file", sent}), 0);
  EXPECT_EQ(Cli("serial-read-siren", {}), 0);
  // Without --file the siren read prints its table to stdout. Each siren line is number, days,
  // time and duration.
  EXPECT_NE(out.find("\r\n01 03 12:00 10\r\n02 00 00:00 00\r\n"), std::string::npos) << out;

  const std::size_t before = sim.Requests().size();
  test::WriteFile(sent, "01 03 12:00 61\r\n");
  // A duration of 61 is refused as invalid data before any request is made, as the unchanged count
  // shows.
  EXPECT_EQ(Cli("serial-send-siren", {"--file", sent}), cli::kExitInvalidData);
  EXPECT_EQ(sim.Requests().size(), before);
}

TEST_F(SerialCommandsTest, FailuresHaveTheirExitStatus) {
  SetFault(sim::Fault::BadChecksum);
  // A reply with a bad checksum gives kExitFailure and prints nothing to stdout.
  EXPECT_EQ(Cli("serial-read-time", {}), cli::kExitFailure);
  EXPECT_EQ(out, "");
  // RunProgram is called directly so the port can be made wrong. Only stdout is captured here.
  testing::internal::CaptureStdout();
  EXPECT_EQ(cli::RunProgram(registry, {"serial-read-time", "--port", sim.DevicePath() + "-missing", "--clock", "5"}),
            cli::kExitNoDevice);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Clock 100 lies outside the numbers accepted, as the clock-add refusals of 0 and 100 also show.
  EXPECT_EQ(cli::RunProgram(registry, {"serial-read-time", "--port", sim.DevicePath(), "--clock", "100"}),
            cli::kExitUsage);
}

TEST_F(SerialCommandsTest, ClockListAddAndDelete) {
  EXPECT_EQ(Run("clock-list", {}), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run("clock-add", {"--number", "2", "--port", "COM3", "--description", "Portaria - fundos"}), 0);
  // The line printed is the two-digit number, the port and the description, separated by tabs.
  EXPECT_EQ(out, "02\tCOM3\tPortaria - fundos\n");
  EXPECT_EQ(Run("clock-add", {"--number", "1", "--port", sim.DevicePath()}), 0);
  EXPECT_EQ(Run("clock-add", {"--number", "45", "--port", "COM1", "--description", "Recepção"}), 0);
  EXPECT_EQ(Run("clock-list", {}), 0);
  // The list is ordered by number, and a clock without a description still ends its field with a
  // tab.
  EXPECT_EQ(out, "01\t" + sim.DevicePath() + "\t\n02\tCOM3\tPortaria - fundos\n45\tCOM1\tRecepção\n");
  // The add dialog's file, byte for byte.
  const std::string added = test::ReadFile(ClockFileName(2));
  {
    // The expected bytes come from the same writer that the add dialog uses.
    ProfileDocument expected;
    WriteNewClockKeys(expected, 2, "COM3", "Portaria - fundos");
    EXPECT_EQ(added, expected.ToBytes());
  }

  struct Refusal {
    std::vector<std::string> args;
    int status;
  };
  // Refused in turn: an existing number, 0, 100, a missing port, and a description in Japanese
  // script, while "Recepção" above was accepted.
  const Refusal refusals[] = {
      {{"--number", "2", "--port", "COM4"}, cli::kExitClockExists},
      {{"--number", "0", "--port", "COM4"}, cli::kExitUsage},
      {{"--number", "100", "--port", "COM4"}, cli::kExitUsage},
      {{"--number", "7"}, cli::kExitUsage},
      {{"--number", "7", "--port", "COM4", "--description", "時計"}, cli::kExitUsage},
  };
  // r.args[1] is the clock number, which labels the failing case.
  for (const Refusal& r : refusals) EXPECT_EQ(Run("clock-add", r.args), r.status) << r.args[1];
  EXPECT_EQ(test::ReadFile(ClockFileName(2)), added) << "an existing clock is not overwritten";
  EXPECT_FALSE(FileExists(ClockFileName(7)));

  // Deleting removes that one clock file and nothing else.
  test::WriteFile(ClockFolder() + "notes.txt", "keep");
  EXPECT_EQ(Run("clock-delete", {"--number", "2"}), 0);
  EXPECT_EQ(out, "deleted 02\n");
  EXPECT_FALSE(FileExists(ClockFileName(2)));
  // The delete removed only clock 2's file, leaving the other clock files and the unrelated
  // notes.txt.
  EXPECT_TRUE(FileExists(ClockFileName(1)) && FileExists(ClockFileName(45)) && FileExists(ClockFolder() + "notes.txt"));
  // A second delete of the same clock finds nothing and gives kExitNoClock.
  EXPECT_EQ(Run("clock-delete", {"--number", "2"}), cli::kExitNoClock);
  std::filesystem::create_directory(PathFromUtf8(ClockFileName(3)));
  // A directory in place of clock 3's file is reported as unreadable and is not removed.
  EXPECT_EQ(Run("clock-delete", {"--number", "3"}), cli::kExitUnreadable);
  EXPECT_TRUE(DirectoryExists(ClockFileName(3)));
  // A clock file that cannot be read is named; the others still list.
  EXPECT_EQ(Run("clock-list", {}), cli::kExitUnreadable);
  EXPECT_EQ(out, "01\t" + sim.DevicePath() + "\t\n45\tCOM1\tRecepção\n");
  EXPECT_NE(err.find("03.ini"), std::string::npos) << err;
}

TEST_F(SerialCommandsTest, ClockAloneTakesItsPortFromTheClockList) {
  // With no clock file and no --port, the command fails with kExitNoClock and names clock "05".
  EXPECT_EQ(Run("serial-read-time", {"--clock", "5"}), cli::kExitNoClock);
  EXPECT_NE(err.find("05"), std::string::npos) << err;
  CreateClockFile(test::kSimClock, sim.DevicePath(), "Portaria");
  EXPECT_EQ(Run("serial-read-time", {"--clock", "5"}), 0);
  EXPECT_EQ(out.rfind("date 2026-12-06\n", 0), 0u) << out;
  sim.SetRecords(sim::GenerateRecords(2));
  EXPECT_EQ(Run("serial-collect", {"--clock", "5"}), 0);
  EXPECT_EQ(out.rfind("collected 2\n", 0), 0u) << out;

  // --port wins over the file's port.
  SetProfileString(ClockFile(), kSectionAtributos, kKeyPorta, sim.DevicePath() + "-gone");
  // Without --port the clock file's port is used, even when that device does not exist.
  EXPECT_EQ(Run("serial-read-time", {"--clock", "5"}), cli::kExitNoDevice);
  // Cli passes --port, which wins over the file and reaches the simulator.
  EXPECT_EQ(Cli("serial-read-time", {}), 0);
  SetProfileString(ClockFile(), kSectionAtributos, kKeyPorta, "");
  // An empty port in the file counts as no clock at all.
  EXPECT_EQ(Run("serial-read-time", {"--clock", "5"}), cli::kExitNoClock);
}

TEST_F(SerialCommandsTest, ScheduleTransfersKeepTheClockFile) {
  CreateClockFile(test::kSimClock, sim.DevicePath(), "Portaria");
  ClockSimulator::OperationTable operation{};
  // The simulator keeps the days first, {days, start hour, start minute, end hour, end minute},
  // while THorarioOperacao keeps them last, as stored.table below shows.
  operation[0] = {3, 8, 0, 12, 0};
  operation[49] = {7, 9, 5, 10, 0};
  sim.SetOperation(operation);
  EXPECT_EQ(Run("serial-read-operation", {"--clock", "5"}), 0);
  const LoadedOperationSchedules stored = LoadOperationSchedules(ClockFile());
  EXPECT_EQ(stored.table[0], (THorarioOperacao{8, 0, 12, 0, 3}));
  EXPECT_EQ(stored.table[49], (THorarioOperacao{9, 5, 10, 0, 7}));
  const std::string text = test::ReadFile(ClockFile());
  // Keys carry the one-based two-digit entry number, so index 0 is written as "01HoraIni".
  EXPECT_NE(text.find("\r\n01HoraIni=8\r\n01MinutoIni=0\r\n01HoraFim=12\r\n"), std::string::npos);
  // An operation read rewrites only the operation keys and leaves the siren keys as they were.
  EXPECT_NE(text.find("\r\n01Tempo=00\r\n"), std::string::npos) << "siren keys untouched";

  // A failed read leaves the file as it was.
  SetFault(sim::Fault::BadChecksum);
  EXPECT_EQ(Run("serial-read-siren", {"--clock", "5"}), cli::kExitFailure);
  // The failed siren read left the clock file byte for byte as it was.
  EXPECT_EQ(test::ReadFile(ClockFile()), text);
  SetFault(sim::Fault::None);

  // A siren send from a file lands in the clock file as the siren window writes it.
  const std::string sirenFile = WorkDir + "siren.txt";
  test::WriteFile(sirenFile, "01 03 12:00 10\r\n02 01 13:00 00\r\n");
  EXPECT_EQ(Run("serial-send-siren", {"--clock", "5", "--file", sirenFile}), 0);
  // An active entry with a zero duration only draws a notice on stderr, and the send still
  // succeeds.
  EXPECT_NE(err.find("siren schedule 2: active with a duration of 0 seconds"), std::string::npos) << err;
  const std::string withSiren = test::ReadFile(ClockFile());
  // The siren keys are written in this order, with "tempo" in lower case, as the siren window
  // writes them.
  EXPECT_NE(withSiren.find("\r\n01HoraDisp=12\r\n01MinutoDisp=0\r\n01tempo=10\r\n01Dias=3\r\n"), std::string::npos);

  // Another port than the file's: another clock, whose schedules stay out of this file.
  CreateClockFile(test::kSimClock, "COM9", "Portaria");
  const std::string before = test::ReadFile(ClockFile());
  // Cli's --port names the simulator, not the COM9 now in the file, so the read is treated as
  // another clock. The file stays unchanged and stderr says it was not updated.
  EXPECT_EQ(Cli("serial-read-operation", {}), 0);
  EXPECT_EQ(test::ReadFile(ClockFile()), before);
  EXPECT_NE(err.find("not updated"), std::string::npos) << err;
}

TEST_F(SerialCommandsTest, SendFromTheClockFileOnlyWhenEveryEntryHolds) {
  CreateClockFile(test::kSimClock, sim.DevicePath(), "Portaria");
  THorariosOperacao table{};
  // Index 4 is entry 05. The simulator shows it with the days first: {3, 7, 30, 17, 45}.
  table[4] = {7, 30, 17, 45, 3};
  StoreOperationSchedules(ClockFile(), table);
  EXPECT_EQ(Run("serial-send-operation", {"--clock", "5", "--from-clock-file"}), 0);
  EXPECT_EQ(out, "sent 50\n");
  EXPECT_EQ(sim.Operation()[4], (std::array<std::uint8_t, 5>{3, 7, 30, 17, 45}));

  // Nothing reaches the clock from a table that is not whole and valid, nor from a file that is no file.
  const std::size_t requests = sim.Requests().size();
  const std::string fifo = WorkDir + "schedules.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void()> spoil;
    int status;
  };
  // Spoiling the file is not undone between cases, so the second case overwrites the first's value
  // of "07HoraIni" (entry index 6). The FIFO and /dev/zero are refused as unreadable instead of
  // being read, and giving both sources is a usage error.
  const Case cases[] = {
      {"an hour above 23", {"--from-clock-file"}, [&] { SetProfileString(ClockFile(), kSectionOperacao, "07HoraIni", "25"); },
       cli::kExitInvalidData},
      {"a key that is no number", {"--from-clock-file"}, [&] { SetProfileString(ClockFile(), kSectionOperacao, "07HoraIni", "x"); },
       cli::kExitInvalidData},
      {"a FIFO", {"--file", fifo}, [] {}, cli::kExitUnreadable},
      {"a device", {"--file", "/dev/zero"}, [] {}, cli::kExitUnreadable},
      {"both sources", {"--file", fifo, "--from-clock-file"}, [] {}, cli::kExitUsage},
  };
  for (const Case& c : cases) {
    c.spoil();
    std::vector<std::string> args{"--clock", "5"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run("serial-send-operation", args), c.status) << c.what;
    // The clock file's fault is named: the entry, or the key.
    if (c.status == cli::kExitInvalidData) {
      // For invalid data the message must point at the entry, "07".
      EXPECT_NE(err.find("07"), std::string::npos) << err;
    }
  }
  // Not one of the refused sends asked anything of the clock.
  EXPECT_EQ(sim.Requests().size(), requests);
}

}  // namespace
}  // namespace lumen
