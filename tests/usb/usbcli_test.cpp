// usb-detect, usb-collect, usb-erase and usb-remove against the simulator:
// the exit table, the reason on stderr for every non-zero exit, and no erase
// command on the line without --confirm-erase.
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdlib>

#include "app/cli/support/cli.h"
#include "app/core/translation.h"
#include "usbfixture.h"

namespace lumen {
namespace {

using test::ChipsOf;
using usbsim::CartridgeOptions;
using usbsim::ChipOptions;

constexpr std::uint8_t kRead = 0x91;
constexpr std::uint8_t kErase = 0x81;

class UsbCliTest : public test::UsbSimTest {
 protected:
  UsbCliTest() {
    RegisterUsbCommands(registry);
    usb::ProgramUsbTiming().eraseWaitMs = 1000;  // 20 ms in the suite
  }

  // Runs a command through the program's entry point; keeps its stdout and stderr.
  int Run(const std::string& name, std::vector<std::string> args = {}) {
    EXPECT_NE(registry.Find(name), nullptr);
    args.insert(args.begin(), name);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::RunProgram(registry, args);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    return status;
  }

  cli::Registry registry;
  std::string out, err;
};

TEST_F(UsbCliTest, DetectPrintsThePortOrSaysThereIsNone) {
  test::CartridgeSimulator& sim = AddCartridge(2, 1);
  UsePorts({sim.DevicePath()});
  EXPECT_EQ(Run("usb-detect"), cli::kExitOk);
  EXPECT_EQ(out, sim.DevicePath() + "\n");

  UsePorts({"/dev/lumen-no-such-port"});
  EXPECT_EQ(Run("usb-detect"), cli::kExitNoDevice);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("/dev/lumen-no-such-port"), std::string::npos) << err;
}

// Nothing is erased without --confirm-erase: the simulator's log holds no
// erase command, and the refused command lines touch nothing at all.
TEST_F(UsbCliTest, EraseOnlyWithTheConfirmation) {
  test::CartridgeSimulator& sim = AddCartridge(2, 30);
  UsePorts({sim.DevicePath()});
  EXPECT_EQ(Run("usb-erase"), cli::kExitUsage);
  EXPECT_EQ(Run("usb-collect", {"--erase-after"}), cli::kExitUsage);
  EXPECT_FALSE(err.empty());
  EXPECT_TRUE(sim.Commands().empty());

  EXPECT_EQ(Run("usb-collect"), cli::kExitOk);
  EXPECT_EQ(out, "collected 30\n");
  EXPECT_EQ(sim.CommandCount(kErase), 0) << "the erase question is answered No";

  EXPECT_EQ(Run("usb-collect", {"--erase-after", "--confirm-erase"}), cli::kExitOk);
  EXPECT_EQ(out, "collected 30\nerased\n");
  EXPECT_EQ(ChipsOf(sim, kErase), (std::vector<int>{0, 1}));
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 60);

  // Erased: an empty cartridge.
  EXPECT_EQ(Run("usb-collect", {"--erase-after", "--confirm-erase"}), cli::kExitNoRecords);
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(sim.CommandCount(kErase), 2) << "an empty cartridge is not erased again";
}

TEST_F(UsbCliTest, ExitStatusesWithTheirReasons) {
  test::TempDir files;
  CartridgeOptions cut;
  cut.chips = usbsim::GeneratedChips(2, 5957 + 10);
  cut.chips[1].stopAfter = 1000;
  CartridgeOptions failingErase;
  failingErase.chips = usbsim::GeneratedChips(2, 10);
  for (ChipOptions& chip : failingErase.chips) chip.eraseReply = {'E', 3};

  struct Case {
    const char* name;
    CartridgeOptions cartridge;
    std::vector<std::string> args;
    int status;
    std::vector<int> reads;
  };
  const Case cases[] = {
      {"no cartridge", {}, {}, cli::kExitNoDevice, {}},
      {"empty cartridge", {usbsim::GeneratedChips(2, 0)}, {}, cli::kExitNoRecords, {0}},
      {"a chip cut short", cut, {"--erase-after", "--confirm-erase"}, cli::kExitUnreadable, {0, 1}},
      {"layout missing", {usbsim::GeneratedChips(2, 3)}, {"--layout", files.file("none.lsf")},
       cli::kExitLayoutMissing, {}},
      {"layout a folder", {usbsim::GeneratedChips(2, 3)}, {"--layout", files.path()}, cli::kExitRunError, {}},
      {"output is the layout", {usbsim::GeneratedChips(2, 3)}, {"--output", Settings.ArqPersonal},
       cli::kExitRefused, {}},
      {"output refuses lines", {usbsim::GeneratedChips(2, 3)}, {"--output", files.path()}, cli::kExitLinesLost, {0}},
      {"erase fails", failingErase, {"--erase-after", "--confirm-erase"}, cli::kExitEraseFailed, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::CartridgeSimulator& sim = AddSim(c.cartridge);
    UsePorts({sim.DevicePath()});
    EXPECT_EQ(Run("usb-collect", c.args), c.status);
    EXPECT_FALSE(err.empty()) << "every failure says why on stderr";
    EXPECT_EQ(ChipsOf(sim, kRead), c.reads);
    if (c.status != cli::kExitEraseFailed) {
      EXPECT_EQ(sim.CommandCount(kErase), 0);
    }
  }

  test::CartridgeSimulator& failing = AddSim(failingErase);
  UsePorts({failing.DevicePath()});
  EXPECT_EQ(Run("usb-erase", {"--confirm-erase"}), cli::kExitEraseFailed);
  EXPECT_NE(err.find(Translate("ERRO_GRAVA_BYTE")), std::string::npos) << err;
  EXPECT_EQ(ChipsOf(failing, kErase), std::vector<int>{0}) << "the erase stops at the failing chip";

  UsePorts({});
  EXPECT_EQ(Run("usb-erase", {"--confirm-erase"}), cli::kExitNoDevice);
  EXPECT_FALSE(err.empty());
}

// Away from Windows the removal needs the cartridge's USB device in sysfs; a
// pseudo-terminal has none, and no cartridge at all is "no device".
TEST_F(UsbCliTest, RemoveNeverClaimsARemovalThatDidNotHappen) {
  test::TempDir emptySysfs;
  ::setenv("LUMEN_SYSFS_ROOT", emptySysfs.path().c_str(), 1);
  test::CartridgeSimulator& sim = AddCartridge(2, 1);
  UsePorts({sim.DevicePath()});
  EXPECT_EQ(Run("usb-remove"), cli::kExitFailure);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find(sim.DevicePath()), std::string::npos) << err;

  UsePorts({});
  EXPECT_EQ(Run("usb-remove"), cli::kExitNoDevice);
  EXPECT_EQ(out, "");
  ::unsetenv("LUMEN_SYSFS_ROOT");
}

// The program itself ends at once after a search whose detection thread still
// runs against a slow cartridge: a clean exit, no crash, no hang.
TEST(UsbProgram, EndsWhileADetectionThreadStillRuns) {
  usbsim::CartridgeOptions slow;
  slow.chips = usbsim::GeneratedChips(2, 0);
  slow.probeDelayMs = 700;  // longer than the finder's 500 ms for one probe alone
  usbsim::CartridgeSimulator sim(slow);
  ASSERT_TRUE(sim.Start());
  test::TempDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString(home.path()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(home.path() + "/.config"));
  env.insert("LUMEN_USB_PORTS", QString::fromStdString(sim.DevicePath()));
  QProcess process;
  process.setProcessEnvironment(env);
  process.start(QStringLiteral(LUMEN_CLI), {QStringLiteral("usb-detect")});
  ASSERT_TRUE(process.waitForFinished(30000));
  EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(process.exitCode(), cli::kExitNoDevice) << process.readAllStandardError().toStdString();
  // The thread sent its first probe and, the program ending, no other.
  EXPECT_EQ(sim.CommandCount(0x90), 1);
}

}  // namespace
}  // namespace lumen
