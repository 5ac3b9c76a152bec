// collect-all speed: the whole command (clock list, lock, log, threads,
// exchanges, raw copies, conversion) through the program's entry point.
//
// Four clocks of 500 records each; every simulated clock releases each byte
// of its reply when its last bit would have left a 9600 bit/s line. A clock's
// wire time is its request and reply at 10 bits a byte (6 + 6 + 500 x 11 + 2
// bytes: 5.74 s).
//
// BM_FourPorts: one clock per port, collected at the same time. Counter
// "ratio": the run's wall time over the slowest clock's wire time. Goal: at
// most 1.10.
// BM_OnePortFourAddresses: four clocks at addresses 1..4 of one line, one
// after the other. Counter "ratio": wall time over the sum of the four wire
// times. Goal: at most 1.03.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/cli/support/cli.h"
#include "benchsupport.h"
#include "clocksimulator.h"
#include "serial/cli/serialcommands.h"
#include "serial/core/clockfile.h"

namespace {

using namespace lumen;

constexpr int kClocks = 4;
constexpr int kRecords = 500;
constexpr double kWireSecondsPerClock = (6 + 6 + kRecords * 11.0 + 2) * 10 / 9600;

std::unique_ptr<sim::ClockSimulator> PacedClock(int address) {
  sim::SimOptions options;
  options.address = static_cast<std::uint8_t>(address);
  options.paced = true;
  auto clock = std::make_unique<sim::ClockSimulator>(options);
  if (!clock->Start()) return nullptr;
  clock->SetRecords(sim::GenerateRecords(kRecords, static_cast<unsigned>(address)));
  return clock;
}

// One collect-all; its result lines kept from the benchmark's own output.
double TimedRun(benchmark::State& state) {
  cli::Registry registry;
  RegisterSerialCommands(registry);
  std::ostringstream lines;
  std::streambuf* const stdoutBuffer = std::cout.rdbuf(lines.rdbuf());
  const auto start = std::chrono::steady_clock::now();
  const int status = cli::RunProgram(registry, {"collect-all"});
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout.rdbuf(stdoutBuffer);
  if (status != cli::kExitOk) state.SkipWithError(("collect-all gave " + std::to_string(status) + ":\n" + lines.str()).c_str());
  return elapsed;
}

void BM_FourPorts(benchmark::State& state) {
  bench::Workspace workspace("collectall-ports");
  std::vector<std::unique_ptr<sim::ClockSimulator>> clocks;
  for (int address = 1; address <= kClocks; ++address) {
    clocks.push_back(PacedClock(address));
    if (!clocks.back()) return state.SkipWithError("simulator did not start");
    CreateClockFile(address, clocks.back()->DevicePath(), "bench");
  }
  double elapsed = 0;
  for (auto _ : state) {
    elapsed = TimedRun(state);
    state.SetIterationTime(elapsed);
  }
  state.counters["ratio"] = elapsed / kWireSecondsPerClock;
  state.counters["wire_s"] = kWireSecondsPerClock;
}
BENCHMARK(BM_FourPorts)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_OnePortFourAddresses(benchmark::State& state) {
  bench::Workspace workspace("collectall-addresses");
  auto line = PacedClock(1);
  if (!line) return state.SkipWithError("simulator did not start");
  CreateClockFile(1, line->DevicePath(), "bench");
  for (int address = 2; address <= kClocks; ++address) {
    line->AddClock(static_cast<std::uint8_t>(address), sim::GenerateRecords(kRecords, static_cast<unsigned>(address)));
    CreateClockFile(address, line->DevicePath(), "bench");
  }
  double elapsed = 0;
  for (auto _ : state) {
    elapsed = TimedRun(state);
    state.SetIterationTime(elapsed);
  }
  state.counters["ratio"] = elapsed / (kClocks * kWireSecondsPerClock);
  state.counters["wire_s"] = kClocks * kWireSecondsPerClock;
}
BENCHMARK(BM_OnePortFourAddresses)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

LUMEN_QT_BENCHMARK_MAIN()
