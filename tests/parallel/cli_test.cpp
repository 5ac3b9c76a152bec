// parallel-collect and parallel-erase through the simulated library.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "scriptedmessages.h"
#include "simcartridge.h"

namespace lumen {
namespace {

using test::ChipImage;

class ParallelCliTest : public ::testing::Test {
 protected:
  ParallelCliTest() : library({test::SimulatedLibraryFile()}) {
    std::filesystem::copy_file(PathFromUtf8(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf"),
                               PathFromUtf8(Settings.ArqPersonal));
    SetCartridgePort(&library);
    RegisterParallelCommands(registry);
  }
  ~ParallelCliTest() override { SetCartridgePort(nullptr); }

  // Runs a command; returns its status and keeps its stdout.
  int Run(const std::string& name, const std::vector<std::string>& args) {
    EXPECT_NE(registry.Find(name), nullptr);
    testing::internal::CaptureStdout();
    const int status = cli::RunCommand(registry, name, args);
    out = testing::internal::GetCapturedStdout();
    return status;
  }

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
  std::string out;
};

TEST_F(ParallelCliTest, EraseIsRefusedWithoutTheConfirmationFlag) {
  sim.SetChips({ChipImage(2)});
  EXPECT_EQ(Run("parallel-erase", {}), cli::kExitUsage);
  EXPECT_EQ(Run("parallel-collect", {"--erase-after"}), cli::kExitUsage);
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(2));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(RawCopies(), 0);

  EXPECT_EQ(Run("parallel-erase", {"--confirm-erase"}), cli::kExitOk);
  EXPECT_EQ(out, "erased\n");
  EXPECT_EQ(sim.ChipBytes(0), std::vector<std::uint8_t>(kChipSize, 0));
}

TEST_F(ParallelCliTest, CollectKeepsEveryChipsRawCopyAndErasesOnlyWhenAsked) {
  sim.SetChips({ChipImage(2, 1), ChipImage(3, 2), ChipImage(0)});
  EXPECT_EQ(Run("parallel-collect", {}), cli::kExitOk);
  EXPECT_EQ(out, "collected 5\n");
  EXPECT_EQ(RawCopies(), 2);  // two chips within one second, two raw copies
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(2, 1));

  EXPECT_EQ(Run("parallel-collect", {"--erase-after", "--confirm-erase"}), cli::kExitOk);
  EXPECT_EQ(out, "collected 5\nerased\n");
  EXPECT_EQ(RawCopies(), 4);
  EXPECT_EQ(sim.ChipBytes(1), std::vector<std::uint8_t>(kChipSize, 0));
}

TEST_F(ParallelCliTest, StatusesForPortReadFailureLostLinesAndMissingLayout) {
  sim.SetChips({ChipImage(2), ChipImage(3)});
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.failSwitch) sim.Switch(c.failSwitch);
    EXPECT_EQ(Run("parallel-collect", c.args), c.status);
    if (c.failSwitch) std::filesystem::remove(PathFromUtf8(sim.folder.file(c.failSwitch)));
    EXPECT_EQ(sim.ChipBytes(0), untouched);  // no case erases
  }
  Settings.PortaParalela = kPortLpt2;
  EXPECT_EQ(Run("parallel-erase", {"--confirm-erase"}), cli::kExitNoDevice);
  EXPECT_EQ(Run("parallel-erase", {"--confirm-erase", "--port", "lpt1"}), 0);
}

}  // namespace
}  // namespace lumen
