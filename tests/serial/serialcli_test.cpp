// The serial commands of lumencerto-cli against the clock simulator.
#include "app/cli/support/cli.h"
#include "serial/cli/serialcommands.h"
#include "simfixture.h"

namespace lumen {
namespace {

using test::V;

class SerialCommandsTest : public test::SimClockTest {
 protected:
  SerialCommandsTest() {
    RegisterSerialCommands(registry);
    SerialCommandTiming().scale = test::TestTimeScale();
  }
  ~SerialCommandsTest() override { SerialCommandTiming() = ExchangeTiming{}; }

  // Runs a command with --port and --clock of the simulator; returns the exit status.
  int Cli(const std::string& name, std::vector<std::string> args) {
    EXPECT_NE(registry.Find(name), nullptr) << name;
    args.insert(args.begin(), {name, "--port", sim.DevicePath(), "--clock", "5"});
    testing::internal::CaptureStdout();
    const int status = cli::RunProgram(registry, args);
    out = testing::internal::GetCapturedStdout();
    return status;
  }

  cli::Registry registry;
  std::string out;
};

TEST_F(SerialCommandsTest, CollectErasesOnlyWithBothFlags) {
  const ProgramSettings settingsBefore = Settings;
  sim.SetRecords(sim::GenerateRecords(3));
  EXPECT_EQ(Cli("serial-collect", {}), 0);
  EXPECT_EQ(out.rfind("collected 3\nraw-copy ", 0), 0u) << out;
  EXPECT_EQ(out.find("erased"), std::string::npos);
  EXPECT_EQ(sim.Requests().size(), 1u);

  EXPECT_EQ(Cli("serial-collect", {"--erase-after"}), cli::kExitUsage);
  EXPECT_EQ(sim.Requests().size(), 1u);

  const std::string other = WorkDir + "other.txt";
  EXPECT_EQ(Cli("serial-collect", {"--erase-after", "--confirm-erase", "--output", other}), 0);
  EXPECT_NE(out.find("\nerased\n"), std::string::npos) << out;
  EXPECT_EQ(sim.RecordCount(), 0u);
  EXPECT_EQ(test::ReadFile(other).size(), test::ReadFile(Settings.ArquivoSaida).size());

  EXPECT_EQ(Cli("serial-collect", {}), cli::kExitNoRecords);
  EXPECT_EQ(out, "collected 0\n");
  EXPECT_EQ(Cli("serial-collect", {"--layout", WorkDir + "missing.lsf"}), cli::kExitLayoutMissing);
  // An output file that is the layout: nothing is asked of the clock.
  const std::size_t requests = sim.Requests().size();
  EXPECT_EQ(Cli("serial-collect", {"--output", Settings.ArqPersonal}), cli::kExitRefused);
  EXPECT_EQ(sim.Requests().size(), requests);
  // The options were this run's own: the settings are those before.
  EXPECT_TRUE(Settings == settingsBefore);
}

TEST_F(SerialCommandsTest, EraseRefusesWithoutConfirmation) {
  sim.SetRecords(sim::GenerateRecords(1));
  EXPECT_EQ(Cli("serial-erase", {}), cli::kExitUsage);
  EXPECT_TRUE(sim.Requests().empty());
  EXPECT_EQ(Cli("serial-erase", {"--confirm-erase"}), 0);
  EXPECT_EQ(out, "erased\n");
  EXPECT_EQ(sim.EraseCount(), 1);
}

TEST_F(SerialCommandsTest, DateAndTimeOutAndBack) {
  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-12-06", "--time", "14:05"}), 0);
  EXPECT_EQ(out, "payload 06 0C 1A 0E 05 00 01 01 01 00 02 01 01 00\n");
  EXPECT_EQ(Cli("serial-read-time", {}), 0);
  EXPECT_EQ(out, "date 2026-12-06\ntime 14:05\ndaylight-saving none\nblock 6 12 26 14 5  1 1 1 0  2 1 1 0\n");

  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-12-07", "--time", "08:30", "--dst-start", "2026-10-18",
                                    "--dst-end", "2027-02-21", "--dst-end-hour", "1"}),
            0);
  EXPECT_EQ(out, "payload 07 0C 1A 08 1E 01 12 0A 1A 00 15 02 1B 01\n");
  EXPECT_EQ(Cli("serial-read-time", {}), 0);
  EXPECT_NE(out.find("daylight-saving 2026-10-18 00 2027-02-21 01\n"), std::string::npos) << out;

  // A window ending before it starts goes as zeros.
  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-12-07", "--time", "08:30", "--dst-start", "2026-10-18",
                                    "--dst-end", "2026-10-18", "--dst-start-hour", "2", "--dst-end-hour", "1"}),
            0);
  EXPECT_EQ(out, "payload 07 0C 1A 08 1E 01 00 00 00 00 00 00 00 00\n");

  EXPECT_EQ(Cli("serial-set-time", {"--date", "2026-02-30"}), cli::kExitUsage);
  sim.SetDateTime({31, 2, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Cli("serial-read-time", {}), cli::kExitInvalidData);
  EXPECT_EQ(out, "block 31 2 26 14 5  0 0 0 0  0 0 0 0\n");
}

TEST_F(SerialCommandsTest, SchedulesFromAndToFiles) {
  const std::string sent = WorkDir + "sent.txt", back = WorkDir + "back.txt";
  test::WriteFile(sent, "# weekdays\r\n01 03 08:00 12:00\r\n02 03 13:00 18:00\r\n50 07 09:00 10:00\r\n");
  EXPECT_EQ(Cli("serial-send-operation", {"--file", sent}), 0);
  EXPECT_EQ(out, "sent 50\n");
  EXPECT_EQ(sim.Operation()[1], (std::array<std::uint8_t, 5>{3, 13, 0, 18, 0}));
  EXPECT_EQ(Cli("serial-read-operation", {"--file", back}), 0);
  const std::string text = test::ReadFile(back);
  EXPECT_NE(text.find("\r\n01 03 08:00 12:00\r\n02 03 13:00 18:00\r\n03 00 00:00 00:00\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\n50 07 09:00 10:00\r\n"), std::string::npos);

  test::WriteFile(sent, "01 03 12:00 10\r\n");
  EXPECT_EQ(Cli("serial-send-siren", {"--file", sent}), 0);
  EXPECT_EQ(Cli("serial-read-siren", {}), 0);
  EXPECT_NE(out.find("\r\n01 03 12:00 10\r\n02 00 00:00 00\r\n"), std::string::npos) << out;

  const std::size_t before = sim.Requests().size();
  test::WriteFile(sent, "01 03 12:00 61\r\n");
  EXPECT_EQ(Cli("serial-send-siren", {"--file", sent}), cli::kExitInvalidData);
  EXPECT_EQ(sim.Requests().size(), before);
}

TEST_F(SerialCommandsTest, FailuresHaveTheirExitStatus) {
  SetFault(sim::Fault::BadChecksum);
  EXPECT_EQ(Cli("serial-read-time", {}), cli::kExitFailure);
  EXPECT_EQ(out, "");
  testing::internal::CaptureStdout();
  EXPECT_EQ(cli::RunProgram(registry, {"serial-read-time", "--port", sim.DevicePath() + "-missing", "--clock", "5"}),
            cli::kExitNoDevice);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(cli::RunProgram(registry, {"serial-read-time", "--port", sim.DevicePath(), "--clock", "100"}),
            cli::kExitUsage);
}

}  // namespace
}  // namespace lumen
