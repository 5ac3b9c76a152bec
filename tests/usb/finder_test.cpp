// The driver and the port finder against cartridge simulators on
// pseudo-terminals, through the real serial port: identification, the
// finder's order and de-duplication, slow cartridges and the threads that
// outlive the finder's wait, and the older systems' legacy name.
#include <QString>
#include <QThread>
#include <algorithm>
#include <cctype>

#include "app/device/serialport.h"
#include "usb/device/usbdriver.h"
#include "usbfixture.h"

namespace lumen::usb {
namespace {

using test::ChipsOf;
using usbsim::Bytes;
using usbsim::CartridgeOptions;
using usbsim::ChipOptions;

constexpr std::uint8_t kProbe = 0x90;

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool PortOpens(const std::string& name) {
  SerialPortLink link;
  const bool opened = link.Open(QString::fromStdString(name), kCartridgeLine);
  link.Close();
  return opened;
}

class UsbFinderTest : public test::UsbSimTest {};

// Identification and the finder's verdict for each kind of cartridge, with
// both receive strategies (polled below version code 9).
TEST_F(UsbFinderTest, IdentificationAndVerdict) {
  auto chips = [](std::vector<std::uint8_t> marks) {
    std::vector<ChipOptions> list(marks.size());
    for (std::size_t k = 0; k < marks.size(); ++k) list[k].probeMark = marks[k];
    return list;
  };
  struct Case {
    const char* name;
    std::vector<ChipOptions> chips;
    bool silent;
    int count;
    int lastError;
    bool found;  // the final probe of chip 0 answered
  };
  const Case cases[] = {
      {"two chips", chips({'V', 'V'}), false, 2, kNoError, true},
      {"eight chips", chips(std::vector<std::uint8_t>(8, 'V')), false, 8, kNoError, true},
      {"three chips still open", chips({'V', 'V', 'V'}), false, 3, kErrorChipCount, true},
      {"first probe byte not V", chips({'X', 'V'}), false, 0, kErrorChipCount, false},
      {"chip 1 not V", chips({'V', 'X', 'V'}), false, 1, kErrorChipCount, true},
      {"silent", chips({'V', 'V'}), true, 0, kErrorChipCount, false},
  };
  for (const std::uint16_t version : {std::uint16_t{21}, std::uint16_t{8}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
      CartridgeOptions options;
      options.chips = c.chips;
      options.silent = c.silent;
      test::CartridgeSimulator& sim = AddSim(options);

      {
        TK7xUsbDriver driver(sim.DevicePath(), version);
        int progressCalls = 0;
        driver.OnProgress = [&](int, int) { ++progressCalls; };
        EXPECT_TRUE(driver.OpenAndIdentify());
        EXPECT_EQ(driver.ChipCount, c.count);
        EXPECT_EQ(driver.LastError, c.lastError);
        std::uint8_t value = 0xAA;
        EXPECT_EQ(driver.Probe(0, 0, value), c.found);
        EXPECT_EQ(value, c.found ? 0x01 : 0x00);
        // Only the polled receive tells its progress.
        EXPECT_EQ(progressCalls > 0, version < 9);
      }
      sim.ClearLog();
      UsePorts({sim.DevicePath()}, version);
      const PortSearchResult search = FindCartridgePort(*ProgramPortSource());
      EXPECT_EQ(search.port, c.found ? sim.DevicePath() : "");
      // Probes up to the first chip that failed, then chip 0 once more.
      std::vector<int> probes;
      for (int k = 0; k <= std::min(c.count, kMaxChips - 1); ++k) probes.push_back(k);
      probes.push_back(0);
      EXPECT_EQ(ChipsOf(sim, kProbe), probes);
    }
  }
}

TEST_F(UsbFinderTest, AMissingPortIsNotOpened) {
  TK7xUsbDriver driver("/dev/lumen-no-such-port", 21);
  EXPECT_FALSE(driver.OpenAndIdentify());
  EXPECT_EQ(driver.LastError, kErrorNotOpened);
  EXPECT_FALSE(driver.Opened);
}

// "COM10" sorts before "COM3" without regard to case: it wins when both
// answer; when it falls silent the other is found.
TEST_F(UsbFinderTest, TheFirstAnsweringPortInCaseInsensitiveOrderWins) {
  test::CartridgeSimulator& three = AddCartridge(2, 10);
  test::CartridgeSimulator& ten = AddCartridge(2, 10);
  const std::string com3 = Named("COM3", three);
  const std::string com10 = Named("COM10", ten);
  UsePorts({com3, com10});

  PortSearchResult search = FindCartridgePort(*ProgramPortSource());
  EXPECT_EQ(search.ports, (std::vector<std::string>{com10, com3}));
  EXPECT_EQ(search.found, (std::vector<bool>{true, true}));
  EXPECT_EQ(search.port, com10);
  EXPECT_EQ(ChipsOf(three, kProbe), (std::vector<int>{0, 1, 2, 0}));
  EXPECT_EQ(ChipsOf(ten, kProbe), (std::vector<int>{0, 1, 2, 0}));

  CartridgeOptions silent = ten.Options();
  silent.silent = true;
  ten.SetOptions(silent);
  search = FindCartridgePort(*ProgramPortSource());
  EXPECT_EQ(search.found, (std::vector<bool>{false, true}));
  EXPECT_EQ(search.port, com3);
}

// The list names one port twice in different case: one thread, one set of probes.
TEST_F(UsbFinderTest, APortNamedTwiceInDifferentCaseGetsOneThread) {
  test::CartridgeSimulator& sim = AddCartridge(2, 10);
  const std::string com4 = Named("COM4", sim);
  UsePorts({com4, Lower(com4)});
  const PortSearchResult search = FindCartridgePort(*ProgramPortSource());
  EXPECT_EQ(search.ports, std::vector<std::string>{com4});
  EXPECT_EQ(search.port, com4);
  EXPECT_EQ(ChipsOf(sim, kProbe), (std::vector<int>{0, 1, 2, 0}));
}

// A cartridge whose probes take longer than the finder's wait is not
// connected. Its thread goes on to the end with the port, and frees it then;
// the finder has returned long before.
TEST_F(UsbFinderTest, ACartridgeSlowerThanTheWaitIsNotConnectedUntilItsThreadEnds) {
  CartridgeOptions options;
  options.chips = usbsim::GeneratedChips(2, 0);
  options.probeDelayMs = 150;  // four probes: 600 ms
  test::CartridgeSimulator& sim = AddSim(options);
  UsePorts({sim.DevicePath()});
  UsbTiming timing = ProgramUsbTiming();
  timing.finderWaitMs = 1000;      // 20 ms in the suite
  timing.driverTimeoutMs = 50000;  // 1 s: each slow probe is still answered

  const PortSearchResult search = FindCartridgePort(*ProgramPortSource(), timing);
  EXPECT_EQ(search.port, "");
  EXPECT_EQ(search.found, std::vector<bool>{false});
  LateDetections& late = LateDetections::Instance();
  EXPECT_GE(late.Sweep(), 1) << "the thread outlived the finder";
  // Once its first probe is on the line the thread holds the port for the
  // three slow probes still to come.
  for (int i = 0; i < 500 && sim.CommandCount(kProbe) == 0; ++i) QThread::msleep(10);
  EXPECT_FALSE(PortOpens(sim.DevicePath())) << "its thread still holds the port";

  EXPECT_TRUE(late.WaitAll(10000));
  EXPECT_EQ(late.Sweep(), 0) << "released once ended";
  EXPECT_EQ(ChipsOf(sim, kProbe), (std::vector<int>{0, 1, 2, 0})) << "it ran its steps to the end";
  EXPECT_TRUE(PortOpens(sim.DevicePath()));
}

// Below version code 8 the name comes from the legacy entry and nothing is probed.
TEST_F(UsbFinderTest, OlderSystemsTakeTheLegacyNameWithoutProbing) {
  test::CartridgeSimulator& sim = AddCartridge(2, 10);
  usb::SetProgramPortSource(std::make_shared<test::FakePortSource>(
      std::vector<std::string>{"/dev/lumen-not-tried"}, 5, sim.DevicePath()));
  const PortSearchResult search = FindCartridgePort(*ProgramPortSource());
  EXPECT_FALSE(search.probed);
  EXPECT_EQ(search.port, sim.DevicePath());

  UsbLink link;
  std::string error;
  EXPECT_TRUE(link.OpenCartridgePort(error)) << error;
  link.CloseCartridgePort();
  EXPECT_TRUE(sim.Commands().empty());

  // A wrong name there is tried, and the open fails with the USB error.
  usb::SetProgramPortSource(std::make_shared<test::FakePortSource>(std::vector<std::string>{}, 5,
                                                                  std::string("/dev/lumen-wrong-name")));
  UsbLink wrong;
  EXPECT_FALSE(wrong.OpenCartridgePort(error));
  EXPECT_EQ(error, Translate("ERRO_NAO_ABRIU_USB"));
}

}  // namespace
}  // namespace lumen::usb
