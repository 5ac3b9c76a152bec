// The port-access library reached through the helper's protocol: the same
// collection and erase as with the library itself, in a handful of round trips.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "fakeport.h"
#include "loopbackbridge.h"
#include "parallel/core/bridgedportaccess.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/collection.h"
#include "records/core/cartridgemessage.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using bridge::Op;
using test::ChipImage;
using test::FakePort;

// The helper's view of a loaded library: the fake cartridge.
class PortTarget : public bridge::Target {
 public:
  explicit PortTarget(PortAccess& port) : port_(port) {}
  bool PortLibraryLoaded() const override { return true; }
  std::uint32_t PortLibraryError() const override { return 0; }
  std::string PortLibraryFile() const override { return "_IoComp.dll"; }
  std::int32_t CountChip(std::uint32_t p) override { return port_.CountChip(p); }
  std::int32_t RecebeBuffer(std::uint32_t p, std::uint32_t c, std::uint32_t a, std::uint32_t n) override {
    return port_.RecebeBuffer(p, c, a, n);
  }
  std::int32_t PegaByte() override { return port_.PegaByte(); }
  void SetQuantBytesEnvio(std::uint32_t n) override { port_.SetQuantBytesEnvio(n); }
  void EnviaByte(std::uint32_t v) override { port_.EnviaByte(v); }
  std::int32_t EnviaBuffer64(std::uint32_t p, std::uint32_t c, std::uint32_t a) override {
    return port_.EnviaBuffer64(p, c, a);
  }
  Removal RemoveCartridge() override { return {}; }

 private:
  PortAccess& port_;
};

class BridgedPortTest : public ::testing::Test {
 protected:
  BridgedPortTest() {
    std::filesystem::copy_file(PathFromUtf8(std::string(LUMEN_DATA_DIR) + "/LayOut LumenCerto.lsf"),
                               PathFromUtf8(Settings.ArqPersonal));
    SetCartridgePort(&bridged);
  }
  ~BridgedPortTest() override { SetCartridgePort(nullptr); }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  FakePort cartridge;
  PortTarget target{cartridge};
  test::LoopbackChannel channel{target};
  bridge::Client client{channel};
  BridgedPortAccess bridged{client};
};

TEST_F(BridgedPortTest, CollectionReadsEveryChipWholeInAFewRoundTrips) {
  cartridge.chips = {ChipImage(3, 4), ChipImage(2, 9), ChipImage(0)};
  CollectionResult result;
  ASSERT_TRUE(CollectFromCartridge(Settings.PortaParalela, TargetFromSettings(), result));
  EXPECT_EQ(result.Counted(), 5);
  EXPECT_EQ(static_cast<int>(result.blocks.size()), 3);
  EXPECT_TRUE(bridged.Available());

  // The same collection straight from the library, into another output file.
  const std::string direct = test::ReadFile(Settings.ArquivoSaida);
  test::WriteFile(Settings.ArquivoSaida, "");
  FakePort same;
  same.chips = cartridge.chips;
  SetCartridgePort(&same);
  ASSERT_TRUE(CollectFromCartridge(Settings.PortaParalela, TargetFromSettings(), result));
  EXPECT_EQ(test::ReadFile(Settings.ArquivoSaida), direct);
  EXPECT_FALSE(direct.empty());

  // The library saw the same calls: a block read of 32769 bytes per chip and
  // the clock number byte of each chip with records.
  ASSERT_EQ(cartridge.reads.size(), same.reads.size());
  for (std::size_t i = 0; i < same.reads.size(); ++i) {
    EXPECT_EQ(cartridge.reads[i].chip, same.reads[i].chip);
    EXPECT_EQ(cartridge.reads[i].address, same.reads[i].address);
    EXPECT_EQ(cartridge.reads[i].count, same.reads[i].count);
  }
  EXPECT_EQ(cartridge.pegaCalls, same.pegaCalls);
  // Greeting, count, then per chip a block read and (with records) the clock byte.
  EXPECT_EQ(channel.requests.size(), 2u + 3 + 2);
  EXPECT_EQ(channel.Requests(Op::PegaByte), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(BridgedPortTest, EraseSendsEveryByteBeforeEachChipsWrite) {
  cartridge.chips = {ChipImage(3), ChipImage(1)};
  cartridge.failWrite = {0};
  EXPECT_FALSE(EraseCartridge(cartridge.port));  // chip 0 fails, chip 1 is still written
  ASSERT_EQ(cartridge.writes.size(), 2u);
  for (const auto& w : cartridge.writes) {
    EXPECT_EQ(w.announced, kChipSize);
    EXPECT_EQ(w.bytes, std::vector<std::uint8_t>(kChipSize, 0));
  }
  EXPECT_EQ(cartridge.chips[1], std::vector<std::uint8_t>(kChipSize, 0));
  EXPECT_EQ(channel.Requests(Op::EnviaBytes), 2);  // one batch per chip
}

TEST_F(BridgedPortTest, PegaBytePastTheFetchedBytesAsksTheLibrary) {
  cartridge.chips = {ChipImage(1, 42)};
  std::uint8_t byte[2] = {};
  ASSERT_TRUE(ReadChipBlock(byte, cartridge.port, 0, kClockNumberAddress, 1));
  EXPECT_EQ(byte[0], 42);
  // One more than was read: the library's own answer past its buffer.
  EXPECT_EQ(bridged.PegaByte(), 0xFF);
  EXPECT_EQ(channel.Requests(Op::PegaByte), 1);
  // A failed read leaves nothing to answer from.
  EXPECT_NE(bridged.RecebeBuffer(cartridge.port, 5, 0, 4), 0);
  EXPECT_EQ(bridged.PegaByte(), 0xFF);
  EXPECT_EQ(channel.Requests(Op::PegaByte), 2);
}

// A helper that ends in the middle of an erase stops it with an error: no
// message says the cartridge was erased, or that there is none.
TEST_F(BridgedPortTest, AHelperEndingMidwayIsAnErrorNeverNoCartridgeOrSuccess) {
  cartridge.chips = {ChipImage(3), ChipImage(3)};
  channel.endAfterRequests = 4;  // greeting, count, chip 0's announcement and bytes
  EXPECT_THROW(EraseCartridgeReporting(cartridge.port), bridge::BridgeError);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(cartridge.writes.empty());
  EXPECT_EQ(cartridge.chips[0], ChipImage(3));

  channel.endAfterRequests = 1;  // greeted, then gone
  CollectionResult result;
  EXPECT_THROW(CollectFromCartridge(Settings.PortaParalela, TargetFromSettings(), result), bridge::BridgeError);
  EXPECT_TRUE(messages.shown.empty());

  // The main window's erase command: the question, then the error.
  channel.refuseStart = true;
  messages.answers.push_back(kResultYes);
  EXPECT_THROW(LimparCartucho(), bridge::BridgeError);
  EXPECT_EQ(messages.shown.size(), 1u);
}

}  // namespace
}  // namespace lumen
