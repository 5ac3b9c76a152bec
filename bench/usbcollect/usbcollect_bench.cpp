// USB cartridge collection and erase speed, and the idle cost of the finder.
//
// BM_Collect3Chips: the window's collection (chip count, then each chip:
// port search, open, read command, 65,536 bytes, close, hand-over) of a
// cartridge with two full chips and a third holding 2,000 records, from a
// simulator that sends each byte when its last bit would have left a
// 57600 bit/s line. Counter "ratio": the collection's wall time over the wire
// time of every byte the cartridge sends plus the fixed waits the program
// keeps (the finder's 500 ms counted whole each time, though it ends as soon
// as every detection thread has answered). Goal: at most 1.02.
// "ratio_searches_early": the same with the finder's waits left out, which is
// what remains when the searches end early: the program's own overhead.
//
// BM_Erase2Chips: the erasure of 2 chips (chip count, open, 1 s, then per
// chip the command, the 8 s wait and the status), "ratio" against the same
// sum. BM_SilentCartridgeWait: a port search against a cartridge that never
// answers, until its detection thread gives up (two probes of 5 s);
// "cpu_per_wall" is the whole process's CPU time over wall time meanwhile.
#include <chrono>

#include "benchsupport.h"
#include "app/core/status.h"
#include "cartridgesimulator.h"
#include "usb/device/cartridgesession.h"
#include "usb/device/usbdetect.h"
#include "usb/device/usblink.h"

namespace {

using namespace lumen;
using Clock = std::chrono::steady_clock;

constexpr int kFull = 5957;

class OnePort : public usb::PortSource {
 public:
  explicit OnePort(std::string port) : port_(std::move(port)) {}
  std::uint16_t VersionCode() const override { return 21; }
  std::vector<std::string> CandidatePorts() const override { return {port_}; }
  std::optional<std::string> LegacyPortName() const override { return std::nullopt; }

 private:
  std::string port_;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The bench's own folder; the program's port source is put back at the end.
struct Workspace : bench::Workspace {
  Workspace() : bench::Workspace("usb") {}
  ~Workspace() { usb::SetProgramPortSource(nullptr); }
};

bool StartPaced(usbsim::CartridgeSimulator& sim, benchmark::State& state) {
  if (sim.Start()) {
    usb::SetProgramPortSource(std::make_shared<OnePort>(sim.DevicePath()));
    return true;
  }
  state.SkipWithError("simulator did not start");
  return false;
}

// Bytes the cartridge sends in one port search: probes of chips 0..chips
// (the last answers "no chip") and the final probe of chip 0, 2 bytes each.
double SearchReplyBytes(int chips) { return (chips + 2) * 2.0; }

// The fixed waits of the window's chip count: the close before, the search,
// the wait before the open, a gap after every probe (chips + 1), the close.
double CountWaitsMs(const usb::UsbTiming& t, int chips) {
  return t.CloseSettle() + t.FinderWait() + t.OpenDelay() + (chips + 1) * t.ProbeGap() + t.CloseSettle();
}

void BM_Collect3Chips(benchmark::State& state) {
  Workspace workspace;
  usbsim::CartridgeOptions options;
  options.chips = usbsim::GeneratedChips(3, 2 * kFull + 2000, 5);
  options.paced = true;
  usbsim::CartridgeSimulator sim(options);
  if (!StartPaced(sim, state)) return;

  const usb::UsbTiming timing;
  const int chips = 3;
  // One search for the count and one per chip; the count's own probes; the chips.
  const double bytes = (1 + chips) * SearchReplyBytes(chips) + (chips + 1) * 2.0 + chips * 65536.0;
  const double wireSeconds = bytes * 10 / 57600;
  const double waitSeconds = (CountWaitsMs(timing, chips) + chips * timing.ChipReadWaits()) / 1000.0;
  double ratio = 0, elapsed = 0;
  for (auto _ : state) {
    std::filesystem::remove(PathFromUtf8(Settings.ArquivoSaida));
    usb::UsbCartridgeSession session;
    session.status = RunningStatus();
    const auto start = Clock::now();
    const usb::UsbCollection collected = session.CollectUsbCartridge(TargetFromSettings());
    elapsed = Seconds(start);
    if (collected.total != 2 * kFull + 2000) {
      state.SkipWithError(("collection failed: " + session.status).c_str());
      return;
    }
    state.SetIterationTime(elapsed);
    ratio = elapsed / (wireSeconds + waitSeconds);
  }
  const double searchWaits = (1 + chips) * timing.FinderWait() / 1000.0;
  state.counters["ratio"] = ratio;
  state.counters["ratio_searches_early"] = elapsed / (wireSeconds + waitSeconds - searchWaits);
  state.counters["wire_s"] = wireSeconds;
  state.counters["waits_s"] = waitSeconds;
  state.counters["elapsed_s"] = elapsed;
}
BENCHMARK(BM_Collect3Chips)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_Erase2Chips(benchmark::State& state) {
  Workspace workspace;
  usbsim::CartridgeOptions options;
  options.chips = usbsim::GeneratedChips(2, kFull + 10, 5);
  options.paced = true;
  options.eraseDelayMs = 1000;
  usbsim::CartridgeSimulator sim(options);
  if (!StartPaced(sim, state)) return;

  const usb::UsbTiming timing;
  const int chips = 2;
  // Two searches (the count's and the erase's open), the count's probes, the statuses.
  const double bytes = 2 * SearchReplyBytes(chips) + (chips + 1) * 2.0 + chips * 2.0;
  const double wireSeconds = bytes * 10 / 57600;
  const double waitSeconds = (CountWaitsMs(timing, chips) + timing.EraseWaits(chips)) / 1000.0;
  double ratio = 0, elapsed = 0;
  for (auto _ : state) {
    usb::UsbCartridgeSession session;
    session.status = RunningStatus();
    const auto start = Clock::now();
    session.EraseUsbCartridge();
    elapsed = Seconds(start);
    if (!StatusIsOk(session.status)) {
      state.SkipWithError(("erase failed: " + session.status).c_str());
      return;
    }
    state.SetIterationTime(elapsed);
    ratio = elapsed / (wireSeconds + waitSeconds);
  }
  state.counters["ratio"] = ratio;
  state.counters["ratio_searches_early"] = elapsed / (wireSeconds + waitSeconds - 2 * timing.FinderWait() / 1000.0);
  state.counters["waits_s"] = waitSeconds;
  state.counters["elapsed_s"] = elapsed;
}
BENCHMARK(BM_Erase2Chips)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_SilentCartridgeWait(benchmark::State& state) {
  usbsim::CartridgeOptions options;
  options.chips = usbsim::GeneratedChips(2, 0);
  options.silent = true;
  usbsim::CartridgeSimulator sim(options);
  if (!sim.Start()) {
    state.SkipWithError("simulator did not start");
    return;
  }
  const OnePort source(sim.DevicePath());
  double ratio = 0;
  for (auto _ : state) {
    const double cpu0 = bench::CpuSeconds();
    const auto start = Clock::now();
    const usb::PortSearchResult search = usb::FindCartridgePort(source);
    usb::LateDetections::Instance().WaitAll(30000);
    const double elapsed = Seconds(start);
    if (!search.port.empty()) {
      state.SkipWithError("a silent cartridge was found");
      return;
    }
    state.SetIterationTime(elapsed);
    ratio = (bench::CpuSeconds() - cpu0) / elapsed;
  }
  state.counters["cpu_per_wall"] = ratio;
}
BENCHMARK(BM_SilentCartridgeWait)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

LUMEN_QT_BENCHMARK_MAIN()
