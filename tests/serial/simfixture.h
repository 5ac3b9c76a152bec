#pragma once
// A clock simulator on a pseudo-terminal, an engine pointed at it with time
// limits scaled down, a throw-away working folder with the shipped layout, and
// scripted answers to the questions asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "clocksimulator.h"
#include "scriptedmessages.h"
#include "serial/core/status.h"
#include "serial/device/exchange.h"
#include "testenv.h"

namespace lumen::test {

inline constexpr int kSimClock = 5;

class SimClockTest : public ::testing::Test {
 protected:
  SimClockTest() : sim(Options()) {
    Settings.ArqPersonal = WorkDir + "LayOut LumenCerto.lsf";
    Settings.ArquivoSaida = WorkDir + "saida.txt";
    test::CopyShippedLayout(Settings.ArqPersonal);
  }

  void SetUp() override {
    ASSERT_TRUE(sim.Start());
    Prepare(exchange);
    StatusSerial = RunningStatus();
  }

  static sim::SimOptions Options(sim::Fault fault = sim::Fault::None) {
    sim::SimOptions o;
    o.address = kSimClock;
    o.fault = fault;
    return o;
  }

  void Prepare(SerialExchange& ex) {
    ex.NumeroRelogio = kSimClock;
    ex.Porta = sim.DevicePath();
    ex.timing.scale = TestTimeScale();
  }

  void SetFault(sim::Fault fault, int errorCode = 1) {
    sim::SimOptions o = Options(fault);
    o.errorCode = errorCode;
    sim.SetOptions(o);
  }

  // Files the collection wrote into the working folder.
  std::vector<std::string> RawCopies() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
      if (e.path().extension() == ".qvt") names.push_back(PathToUtf8(e.path()));
    return names;
  }
  int OutputLines() const { return CrLfLines(Settings.ArquivoSaida); }

  TestEnvironment env;
  ScriptedMessages messages;
  sim::ClockSimulator sim;
  SerialExchange exchange;
};

inline std::vector<std::uint8_t> V(std::initializer_list<int> v) {
  std::vector<std::uint8_t> b;
  for (int x : v) b.push_back(static_cast<std::uint8_t>(x));
  return b;
}

}  // namespace lumen::test
