// The run-time loader of the port-access library and the simulated library
// behind it.
#include <gtest/gtest.h>

#include "app/core/bridgeclient.h"
#include "app/core/messages.h"
#include "app/device/bridgeprocess.h"
#include "app/core/translation.h"
#include "parallel/core/cartridge.h"
#include "records/core/cartridgemessage.h"
#include "scriptedmessages.h"
#include "simcartridge.h"

namespace lumen {
namespace {

using test::ChipImage;

TEST(PortLibraryTest, AMissingLibraryOrFunctionMeansNoCartridge) {
  test::TestEnvironment env;
  test::SimCartridge sim;
  sim.SetChips({ChipImage(2)});
  const std::vector<std::vector<std::string>> unusable = {
      {},
      {env.program.file(kPortLibraryFileName)},
      {std::string(LUMEN_INCOMPLETE_LIBRARY_DIR) + "/" + kPortLibraryFileName},
  };
  for (const auto& candidates : unusable) {
    SCOPED_TRACE(candidates.empty() ? "no candidate" : candidates.front());
    PortLibrary library(candidates);
    EXPECT_FALSE(library.Available());
    EXPECT_TRUE(library.FileName().empty());
    EXPECT_EQ(library.CountChip(888), 0);
    EXPECT_NE(library.RecebeBuffer(888, 0, 0, 1), 0);
    EXPECT_NE(library.EnviaBuffer64(888, 0, 0), 0);

    // The erase command then finds no cartridge, with no other message.
    test::ScriptedMessages messages;
    messages.answers = {kResultYes};
    SetCartridgePort(&library);
    EXPECT_EQ(LimparCartucho(), EraseOutcome::NoCartridge);
    SetCartridgePort(nullptr);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{CartridgeMessage(1), CartridgeMessage(3)}));
  }
  // A usable library later in the list is still found.
  PortLibrary library({env.program.file(kPortLibraryFileName), test::SimulatedLibraryFile()});
  EXPECT_TRUE(library.Available());
  EXPECT_EQ(library.CountChip(888), 1);
}

TEST(PortLibraryTest, ALibraryThatIsThereButCannotBeLoadedIsSaidToBeSo) {
  test::TestEnvironment env;
  const std::string broken = env.program.file(kPortLibraryFileName);
  test::WriteFile(broken, std::string(4096, 'x'));  // not a library at all
  PortLibrary library({broken, env.program.file("missing") + kPortLibraryFileName});
  EXPECT_FALSE(library.Available());
  const std::string reason = library.UnavailableReason();
  EXPECT_NE(reason.find(Translate("NAO FOI POSSIVEL CARREGAR A BIBLIOTECA") + "\r" + broken), std::string::npos);

  // The erase command tells that, with a warning, instead of "no cartridge".
  test::ScriptedMessages messages;
  messages.answers = {kResultYes};
  SetCartridgePort(&library);
  EXPECT_EQ(LimparCartucho(), EraseOutcome::NoCartridge);
  SetCartridgePort(nullptr);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, reason);
  EXPECT_EQ(messages.shown[1].style.icon, BoxIcon::Warning);

  // The stand-in is known by its file, before anything loads it.
  EXPECT_TRUE(IsPortLibraryStandIn(test::SimulatedLibraryFile()));
  EXPECT_FALSE(IsPortLibraryStandIn(broken));
}

TEST(PortLibraryTest, TheSimulatedLibraryIsUsedOnlyWhileItsFolderIsNamed) {
  {
    test::SimCartridge sim;
    sim.SetChips({ChipImage(1), ChipImage(1)});
    PortLibrary library({test::SimulatedLibraryFile()});
    ASSERT_TRUE(library.Available());
    EXPECT_EQ(library.CountChip(632), 2);
  }
  PortLibrary library({test::SimulatedLibraryFile()});
  EXPECT_FALSE(library.Available());
  EXPECT_EQ(library.CountChip(888), 0);
}

TEST(PortLibraryTest, TheSimulatedLibraryServesChipImagesAndItsSwitches) {
  test::SimCartridge sim;
  auto chip0 = ChipImage(3, 9);
  chip0[kChipSize - 2] = 0x5A;
  sim.SetChips({chip0, ChipImage(0)});
  PortLibrary library({test::SimulatedLibraryFile()});
  ASSERT_TRUE(library.Available());
  EXPECT_EQ(library.CountChip(888), 2);

  // A chip block is one byte longer than the chip: the last answers FF.
  ASSERT_EQ(library.RecebeBuffer(888, 0, kChipSize - 2, 3), 0);
  EXPECT_EQ(library.PegaByte(), 0x5A);
  EXPECT_EQ(library.PegaByte(), 9);
  EXPECT_EQ(library.PegaByte(), 0xFF);
  EXPECT_NE(library.RecebeBuffer(888, 2, 0, 1), 0);  // no chip 2

  sim.Switch("fail-read-1");
  sim.Switch("fail-write-0");
  EXPECT_NE(library.RecebeBuffer(888, 1, 0, 1), 0);
  EXPECT_EQ(library.RecebeBuffer(888, 0, 0, 1), 0);
  for (std::uint32_t chip = 0; chip < 2; ++chip) {
    library.SetQuantBytesEnvio(kChipSize);
    for (std::size_t i = 0; i < kChipSize; ++i) library.EnviaByte(0);
    EXPECT_EQ(library.EnviaBuffer64(888, chip, 0) == 0, chip == 1);
  }
  EXPECT_EQ(sim.ChipBytes(0), chip0);
  EXPECT_EQ(sim.ChipBytes(1), std::vector<std::uint8_t>(kChipSize, 0));

  // A configured port: the other port has no cartridge.
  sim.Switch("port", "632");
  EXPECT_EQ(library.CountChip(888), 0);
  EXPECT_EQ(library.CountChip(632), 2);
  EXPECT_NE(library.RecebeBuffer(888, 0, 0, 1), 0);
}

// A library the program cannot load for its processor width (error 193 on
// Windows: a 32-bit DLL met by a 64-bit program) is handed to the 32-bit
// helper where there is one, instead of meaning "no cartridge".
TEST(PortLibraryTest, ALibraryOfTheOtherWidthGoesThroughTheHelperWhereThereIsOne) {
  using R = PortAccessRoute;
  const struct {
    bool usable;
    LibraryFailure failure;
    bool bridge;
    PortAccessRoute route;
  } cases[] = {
      {true, LibraryFailure::None, true, R::Library},
      {true, LibraryFailure::None, false, R::Library},
      {false, LibraryFailure::WrongArchitecture, true, R::Bridge},
      {false, LibraryFailure::WrongArchitecture, false, R::None},
      {false, LibraryFailure::NotFound, true, R::None},
      {false, LibraryFailure::Other, true, R::None},
      {false, LibraryFailure::None, true, R::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChoosePortAccess(c.usable, c.failure, c.bridge), c.route)
        << c.usable << " " << static_cast<int>(c.failure) << " " << c.bridge;
  EXPECT_FALSE(BridgeAvailable());  // a Unix build has no 32-bit helper of its own

  if constexpr (sizeof(void*) == 8) {
    // The failure for real: a library of the other word size (an ELF header of class 32).
    test::TestEnvironment env;
    std::string elf32 = std::string("\x7f" "ELF\x01\x01\x01", 7);
    elf32.resize(512, '\0');
    const std::string file = env.program.file(kPortLibraryFileName);
    test::WriteFile(file, elf32);
    PortLibrary library({file});
    ASSERT_FALSE(library.Available());
    EXPECT_EQ(library.Failure(), LibraryFailure::WrongArchitecture);

    // No helper: the library stays, and says why there is no cartridge.
    SetCartridgePort(nullptr);
    EXPECT_EQ(&InstallPortAccess(library, false), &library);
    EXPECT_FALSE(library.UnavailableReason().empty());
    SetCartridgePort(nullptr);

    // A helper: the calls go to it. One that cannot start is an error, never "no cartridge".
    SetBridgeCommand({QString::fromStdString(env.program.file("no-helper.exe"))});
    PortAccess& port = InstallPortAccess(library, true);
    EXPECT_NE(&port, static_cast<PortAccess*>(&library));
    EXPECT_EQ(&CartridgePort(), &port);
    EXPECT_THROW(port.CountChip(kPortLpt1), bridge::BridgeError);
    SetCartridgePort(nullptr);
    SetBridgeCommand({});
  }
}

}  // namespace
}  // namespace lumen
