// Serial collection speed and idle cost.
//
// BM_Collect2000: ColetaRegistros (open, request, the 6-byte head, 22,002 more
// bytes, close, validation, raw copy, scan, conversion) against a clock that
// releases each byte when its last bit would have left a 9600 bit/s line.
// Counter "ratio": the collection's wall time over the wire time of its bytes
// (request + reply, 10 bits a byte). Goal: at most 1.02. "ratio_reply": the
// same against the reply's bytes alone.
//
// BM_SilentClockWait: one read of the date against a clock that never answers
// (the whole 5 s silence limit). Counter "cpu_per_wall": the engine thread's
// CPU time (user + system) over wall time while it waits.
#include <chrono>

#include "benchsupport.h"
#include "clocksimulator.h"
#include "serial/core/status.h"
#include "serial/device/exchange.h"

namespace {

using namespace lumen;

constexpr int kRecords = 2000;

void BM_Collect2000(benchmark::State& state) {
  bench::Workspace workspace("serial");
  sim::SimOptions options;
  options.address = 1;
  options.paced = true;
  sim::ClockSimulator clock(options);
  if (!clock.Start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  clock.SetRecords(sim::GenerateRecords(kRecords));
  SerialExchange exchange;
  exchange.NumeroRelogio = 1;
  exchange.Porta = clock.DevicePath();

  const double replyBytes = 6 + kRecords * 11.0 + 2;
  const double wireSeconds = (6 + replyBytes) * 10 / 9600;
  // The pseudo-terminal takes the request at once; against the reply alone the
  // ratio shows only what the program adds.
  const double replySeconds = replyBytes * 10 / 9600;
  double ratio = 0, ratioReply = 0, cpu = 0;
  for (auto _ : state) {
    StatusSerial = RunningStatus();
    const double cpu0 = bench::CpuSeconds(true);
    const auto start = std::chrono::steady_clock::now();
    const int count = exchange.ColetaRegistros();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = bench::CpuSeconds(true) - cpu0;
    if (count != kRecords || !exchange.CollectionSucceeded()) {
      state.SkipWithError(("collection failed: " + StatusSerial).c_str());
      return;
    }
    state.SetIterationTime(elapsed);
    ratio = elapsed / wireSeconds;
    ratioReply = elapsed / replySeconds;
  }
  state.counters["ratio"] = ratio;
  state.counters["ratio_reply"] = ratioReply;
  state.counters["wire_s"] = wireSeconds;
  state.counters["cpu_s"] = cpu;
}
BENCHMARK(BM_Collect2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_SilentClockWait(benchmark::State& state) {
  sim::SimOptions options;
  options.fault = sim::Fault::Silence;
  sim::ClockSimulator clock(options);
  if (!clock.Start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  SerialExchange exchange;
  exchange.NumeroRelogio = 1;
  exchange.Porta = clock.DevicePath();
  double ratio = 0;
  for (auto _ : state) {
    StatusSerial = RunningStatus();
    const double cpu0 = bench::CpuSeconds(true);
    const auto start = std::chrono::steady_clock::now();
    exchange.TestaComunicacao();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    ratio = (bench::CpuSeconds(true) - cpu0) / elapsed;
  }
  state.counters["cpu_per_wall"] = ratio;
}
BENCHMARK(BM_SilentClockWait)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

LUMEN_QT_BENCHMARK_MAIN()
