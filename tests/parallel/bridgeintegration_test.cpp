// The parallel collection of this program through the 32-bit helper under
// Wine, with the 32-bit stand-in library, against the same collection through
// the Unix stand-in: the same output file and the same raw copies, byte for
// byte. Needs Wine and a 32-bit Windows build (LUMEN_WIN32_BUILD_DIR, set by
// scripts/test-windows.sh); skipped without them.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <algorithm>
#include <filesystem>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/device/bridgeprocess.h"
#include "parallel/core/bridgedportaccess.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/collection.h"
#include "scriptedmessages.h"
#include "simcartridge.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;
using test::ChipImage;

struct Collected {
  bool ok = false;
  CollectionResult result;
  std::string output;
  std::vector<std::string> rawCopies;  // contents, in the order of their names
};

// Collects the cartridge through `port` in a fresh environment.
Collected Collect(PortAccess& port, test::SimCartridge& sim, const std::vector<std::vector<std::uint8_t>>& chips) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  fs::copy_file(PathFromUtf8(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf"), PathFromUtf8(Settings.ArqPersonal));
  sim.SetChips(chips);
  SetCartridgePort(&port);
  Collected c;
  c.ok = CollectFromCartridge(Settings.PortaParalela, TargetFromSettings(), c.result);
  SetCartridgePort(nullptr);
  c.output = test::ReadFile(Settings.ArquivoSaida);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(PathFromUtf8(WorkDir)))
    if (entry.path().extension() == ".qvt") names.push_back(PathToUtf8(entry.path()));
  std::sort(names.begin(), names.end());
  for (const auto& name : names) c.rawCopies.push_back(test::ReadFile(name));
  EXPECT_TRUE(messages.shown.empty());
  return c;
}

// Records in chip 1 after blank slots, another clock number per chip, a
// last chip without records that ends the collection.
std::vector<std::vector<std::uint8_t>> Cartridge() {
  std::vector<std::uint8_t> gappy = ChipImage(0, 23);
  for (std::size_t slot : {0u, 5u, 2000u, 2977u})
    std::copy(test::kValidRecord.begin(), test::kValidRecord.end(), gappy.begin() + slot * 11);
  gappy[5 * 11 + 3] = 0x3B;  // minute 59
  return {ChipImage(40, 4), gappy, ChipImage(0, 1)};
}

TEST(BridgeIntegration, CollectionThroughTheHelperUnderWineEqualsTheUnixStandIn) {
  const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
  if (wine.isEmpty()) GTEST_SKIP() << "Wine is not installed";
  const std::string build = qEnvironmentVariable("LUMEN_WIN32_BUILD_DIR").toStdString();
  if (build.empty() || !FileExists(build + "/bin/lumencerto-bridge.exe") || !FileExists(build + "/testlibs/_IoComp.dll"))
    GTEST_SKIP() << "no 32-bit Windows build: set LUMEN_WIN32_BUILD_DIR (scripts/test-windows.sh does)";

  test::SimCartridge unixSim;
  PortLibrary library({test::SimulatedLibraryFile()});
  ASSERT_TRUE(library.Available());
  const Collected direct = Collect(library, unixSim, Cartridge());

  // The helper and the 32-bit stand-in side by side, as they ship.
  test::TempDir program;
  fs::copy_file(PathFromUtf8(build + "/bin/lumencerto-bridge.exe"), PathFromUtf8(program.file("lumencerto-bridge.exe")));
  fs::copy_file(PathFromUtf8(build + "/testlibs/_IoComp.dll"), PathFromUtf8(program.file("_IoComp.dll")));
  SetBridgeCommand({wine, QString::fromStdString(program.file("lumencerto-bridge.exe"))});
  test::SimCartridge windowsSim;
  BridgedPortAccess bridged(SharedBridge());
  const Collected through = Collect(bridged, windowsSim, Cartridge());

  ASSERT_TRUE(direct.ok);
  ASSERT_TRUE(through.ok);
  // The helper served the collection with the 32-bit library beside it.
  const std::string served = SharedBridge().Info().portLibraryFile;
  EXPECT_TRUE(served.size() > 12 && served.substr(served.size() - 12) == "\\_IoComp.dll") << served;
  EXPECT_EQ(through.result.Counted(), direct.result.Counted());
  EXPECT_EQ(direct.result.Counted(), 44);
  EXPECT_EQ(static_cast<int>(through.result.blocks.size()), 3);
  EXPECT_FALSE(direct.output.empty());
  EXPECT_TRUE(through.output == direct.output) << "output files differ";
  ASSERT_EQ(through.rawCopies.size(), 2u);
  EXPECT_TRUE(through.rawCopies == direct.rawCopies) << "raw copies differ";

  // And the erase through the helper clears the 32-bit stand-in's chips.
  SetCartridgePort(&bridged);
  EXPECT_TRUE(EraseCartridge(kPortLpt1));
  SetCartridgePort(nullptr);
  for (int chip = 0; chip < 3; ++chip) EXPECT_EQ(windowsSim.ChipBytes(chip), std::vector<std::uint8_t>(kChipSize, 0));
  SetBridgeCommand({});
}

}  // namespace
}  // namespace lumen
