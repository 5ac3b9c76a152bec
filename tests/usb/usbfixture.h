#pragma once
// USB cartridge simulators on pseudo-terminals, the program's USB waits scaled
// down, the program's port source pointed at the simulators, a throw-away
// working folder with the shipped layout, and scripted answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "cartridgesimulator.h"
#include "records/core/scanner.h"
#include "scriptedmessages.h"
#include "testenv.h"
#include "usb/core/portorder.h"
#include "usb/core/timing.h"
#include "usb/device/usbdetect.h"
#include "usb/device/usblink.h"

namespace lumen::test {

// The ports and version code the program sees.
class FakePortSource : public usb::PortSource {
 public:
  FakePortSource(std::vector<std::string> ports, std::uint16_t version = 21, std::optional<std::string> legacy = {})
      : ports_(std::move(ports)), version_(version), legacy_(std::move(legacy)) {}
  std::uint16_t VersionCode() const override { return version_; }
  std::vector<std::string> CandidatePorts() const override { return ports_; }
  std::optional<std::string> LegacyPortName() const override { return legacy_; }

 private:
  std::vector<std::string> ports_;
  std::uint16_t version_;
  std::optional<std::string> legacy_;
};

using usbsim::CartridgeOptions;
using usbsim::CartridgeSimulator;
using usbsim::ChipOptions;

class UsbSimTest : public ::testing::Test {
 protected:
  UsbSimTest() {
    usb::UsbTiming& timing = usb::ProgramUsbTiming();
    timing = usb::UsbTiming{};
    timing.scale = TestTimeScale();
    // The finder's wait is a budget that ends once every thread has answered:
    // a large one costs nothing and keeps a loaded machine from missing a
    // cartridge. Replies get 100 ms of silence instead of 20 for the same reason.
    timing.finderWaitMs = 100000;
    timing.replyIdleMs = 5000;
    Settings.ArqPersonal = WorkDir + "LayOut LumenCerto.lsf";
    Settings.ArquivoSaida = WorkDir + "saida.txt";
    CopyShippedLayout(Settings.ArqPersonal);
  }

  ~UsbSimTest() override {
    usb::SetProgramPortSource(nullptr);
    usb::LateDetections::Instance().WaitAll(10000);
    usb::ProgramUsbTiming() = usb::UsbTiming{};
  }

  // A started simulator; it lives as long as the test.
  CartridgeSimulator& AddSim(CartridgeOptions options) {
    sims_.push_back(std::make_unique<CartridgeSimulator>(std::move(options)));
    EXPECT_TRUE(sims_.back()->Start());
    return *sims_.back();
  }
  // A cartridge of `chips` chips holding `records` generated records, filled in order.
  CartridgeSimulator& AddCartridge(int chips, int records, std::uint8_t clock = 7) {
    CartridgeOptions options;
    options.chips = usbsim::GeneratedChips(chips, records, clock);
    return AddSim(std::move(options));
  }

  // A name for a simulator's port that sorts as the test wants ("COM3", "COM10").
  std::string Named(const std::string& name, const CartridgeSimulator& sim) {
    const std::string path = names_.file(name);
    std::filesystem::create_symlink(sim.DevicePath(), path);
    return path;
  }

  // The program's USB operations see these ports and this version code.
  void UsePorts(std::vector<std::string> ports, std::uint16_t version = 21) {
    usb::SetProgramPortSource(std::make_shared<FakePortSource>(std::move(ports), version));
  }

  // The raw copies in the order they were written: by time stamp, then by the
  // "-2", "-3" ... a second copy within the same second gets.
  static std::vector<std::string> RawCopies() {
    std::vector<std::pair<std::pair<std::string, int>, std::string>> copies;
    for (const auto& e : std::filesystem::directory_iterator(PathFromUtf8(WorkDir))) {
      if (e.path().extension() != ".qvt") continue;
      const std::string stem = PathToUtf8(e.path().stem());
      const auto dash = stem.find('-');
      const int suffix = dash == std::string::npos ? 1 : std::stoi(stem.substr(dash + 1));
      copies.push_back({{stem.substr(0, dash), suffix}, PathToUtf8(e.path())});
    }
    std::sort(copies.begin(), copies.end());
    std::vector<std::string> names;
    for (const auto& c : copies) names.push_back(c.second);
    return names;
  }

  // A chip's raw copy as the records core keeps it: every valid slot, then the clock byte.
  static std::string ExpectedRawCopy(const usbsim::Bytes& chip) {
    std::string copy;
    for (std::size_t at = 0; at + 11 <= chip.size(); at += 11)
      if (IsValidRecordSlot(chip.data() + at)) copy.append(reinterpret_cast<const char*>(chip.data() + at), 11);
    copy.push_back(static_cast<char>(chip.back()));
    return copy;
  }

  TestEnvironment env;
  ScriptedMessages messages;

 private:
  TempDir names_;
  std::vector<std::unique_ptr<CartridgeSimulator>> sims_;
};

// The commands of one code the simulator received, by chip.
inline std::vector<int> ChipsOf(const CartridgeSimulator& sim, std::uint8_t code) {
  std::vector<int> chips;
  for (const usbsim::Command& c : sim.Commands())
    if (c.known && c.code == code) chips.push_back(c.chip);
  return chips;
}

}  // namespace lumen::test
