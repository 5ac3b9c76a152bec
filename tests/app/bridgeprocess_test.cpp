// The helper as a child process: the program's channel against a stand-in
// helper that speaks the protocol, and against programs that start and then
// end, stay silent or answer garbage.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include "app/device/bridgeprocess.h"
#include "testenv.h"

namespace lumen {
namespace {

using bridge::BridgeError;
using bridge::RemovalStep;

class BridgeProcessTest : public ::testing::Test {
 protected:
  ~BridgeProcessTest() override {
    SetBridgeCommand({});
    qunsetenv("LUMEN_FAKE_REMOVAL");
  }

  // The message of the error the call raises; empty (and a failure) when none.
  template <typename Call>
  static std::string ErrorOf(const Call& call) {
    try {
      call();
    } catch (const BridgeError& e) {
      return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
  }

  test::TestEnvironment env{"eng.rez"};
};

TEST_F(BridgeProcessTest, EveryCallRoundTripsThroughTheHelperProcess) {
  SetBridgeCommand({QStringLiteral(LUMEN_FAKE_BRIDGE)});
  bridge::Client& client = SharedBridge();
  EXPECT_EQ(client.CountChip(888), 2);
  EXPECT_EQ(client.Info().portLibraryFile, "fake");
  ASSERT_EQ(client.RecebeBuffer(888, 1, 3, 2), 0);
  EXPECT_EQ(client.PegaByte(), (3 * 7 + 1) & 0xFF);
  EXPECT_EQ(client.PegaByte(), (4 * 7 + 1) & 0xFF);
  std::vector<std::uint8_t> block;
  ASSERT_EQ(client.ReadBlock(888, 0, 0, 32769, block), 0);  // a whole chip block in one reply
  ASSERT_EQ(block.size(), 32769u);
  EXPECT_EQ(block[32768], (32768 * 7) & 0xFF);
  client.SetQuantBytesEnvio(32768);
  client.EnviaBytes(std::vector<std::uint32_t>(32768, 0));
  EXPECT_EQ(client.EnviaBuffer64(888, 0, 0), 0);

  const std::pair<const char*, bridge::RemovalResult> removals[] = {
      {"removed", {RemovalStep::Called, 0, true, 0}},
      {"kept", {RemovalStep::Called, 0, false, 0}},
      {"notfound", {RemovalStep::LibraryNotFound, 0, false, 0}},
  };
  for (const auto& [answer, expected] : removals) {
    // The helper reads its environment when it starts.
    qputenv("LUMEN_FAKE_REMOVAL", answer);
    SetBridgeCommand({QStringLiteral(LUMEN_FAKE_BRIDGE)});
    const bridge::RemovalResult got = SafeRemoveThroughBridge();
    EXPECT_EQ(got.step, expected.step) << answer;
    EXPECT_EQ(got.removed, expected.removed) << answer;
  }
}

TEST_F(BridgeProcessTest, HelpersThatAreMissingEndSilentOrSpeakGarbageAreErrors) {
  SetBridgeCommand({QStringLiteral("/nonexistent/lumencerto-bridge.exe")});
  std::string error = ErrorOf([] { SharedBridge().CountChip(888); });
  EXPECT_NE(error.find("could not start"), std::string::npos) << error;
  EXPECT_NE(error.find("/nonexistent/lumencerto-bridge.exe"), std::string::npos) << error;
  error = ErrorOf([] { SafeRemoveThroughBridge(); });
  EXPECT_NE(error.find("could not start"), std::string::npos) << error;

  const std::pair<QStringList, const char*> helpers[] = {
      {{"/bin/sh", "-c", "exit 3"}, "stopped answering"},
      {{"/bin/sh", "-c", "printf 'garbage!!'; cat >/dev/null"}, "invalid reply"},
      {{"/bin/cat"}, "invalid reply"},  // its own request echoed is no reply
      {{"/bin/sh", "-c", "cat >/dev/null"}, "no reply within 300 ms"},
  };
  for (const auto& [command, fragment] : helpers) {
    HelperProcessChannel channel(command);
    bridge::Client client(channel, {300, 300});
    error = ErrorOf([&] { client.CountChip(888); });
    EXPECT_NE(error.find(fragment), std::string::npos) << command.join(' ').toStdString() << ": " << error;
    EXPECT_FALSE(client.Running());
  }
}

}  // namespace
}  // namespace lumen
