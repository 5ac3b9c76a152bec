// Time of a full 8-chip parallel collection through the simulated port-access
// library loaded by the real loader: every chip full of records (2978 a chip),
// read byte by byte, scanned, kept as a raw copy and converted into the
// output file. Also the read alone and the erase (32768 single-byte sends a chip).
//   build/bin/bench_parallelcollect
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "parallel/core/cartridge.h"
#include "parallel/core/collection.h"
#include "parallel/device/iocompnames.h"
#include "parallel/device/portlibrary.h"

namespace {

namespace fs = std::filesystem;
using namespace lumen;

// Eight chips, each written by WriteChips as chip0.bin to chip7.bin for the simulated library to
// read.
constexpr int kChips = 8;
constexpr int kRecordsPerChip = 2978;  // every whole slot before the clock byte's

// Answers every message box with kResultNo and counts it in shown, and returns no file from any
// file dialog, so a run never stops to wait for a user.
class QuietMessages : public MessageService {
 public:
  int Show(const std::string&, const BoxStyle&) override {
    ++shown;
    return kResultNo;
  }
  std::optional<std::string> RunFileDialog(const FileDialogRequest&) override { return std::nullopt; }
  int shown = 0;
};

// Builds a zeroed image of kChipSize bytes with 2978 records of 11 bytes packed from offset 0
// (record r at r * 11). The minute byte is r % 60 and the last byte is 0x10 + chip, so the chips
// differ. The clock number is chip + 1; for example, chip 2 gets last bytes 0x12 and clock number
// 3.
std::vector<std::uint8_t> FullChip(int chip) {
  std::vector<std::uint8_t> image(kChipSize, 0);
  for (int r = 0; r < kRecordsPerChip; ++r) {
    const std::uint8_t record[11] = {0x12, 0x03, 0x84, static_cast<std::uint8_t>(r % 60), 0x00, 0x00,
                                     0x00, 0x12, 0x34, 0x56, static_cast<std::uint8_t>(0x10 + chip)};
    std::copy(record, record + 11, image.begin() + r * 11);
  }
  image[kClockNumberAddress] = static_cast<std::uint8_t>(chip + 1);
  return image;
}

// One throw-away documents folder and chip folder for the whole run.
struct Fixture {
  fs::path root;
  fs::path chips;
  MemorySettingsStore store;
  QuietMessages messages;
  std::unique_ptr<PortLibrary> library;

  // The order of steps matters. The chip files and the simulator folder variable exist before the
  // PortLibrary is loaded. The store and the message service are in place before SyncSettings.
  Fixture() {
    root = fs::temp_directory_path() / ("lumen-bench-parallel-" + std::to_string(std::random_device{}()));
    chips = root / "chips";
    fs::create_directories(chips);
    fs::create_directories(root / "docs");
    WriteChips();
    // Tells the simulated port library which folder holds the chip images; it is set before the
    // library is created below.
    qputenv(kSimulatorDirVariable, QByteArray::fromStdString(chips.string()));
    const std::string docs = (root / "docs").string();
    SetDocumentsFolderProvider([docs] { return docs; });
    SetProgramDirectories({LUMEN_DATA_DIR});
    SetSettingsStore(&store);
    SetMessageService(&messages);
    SyncSettings(false);  // copies the shipped layout into WorkDir
    library = std::make_unique<PortLibrary>(
        std::vector<std::string>{std::string(LUMEN_PORT_LIBRARY_DIR) + "/" + kPortLibraryFileName});
    SetCartridgePort(library.get());
  }
  // Clears the global cartridge port, message service and settings store before this fixture's
  // members that they point to are destroyed.
  ~Fixture() {
    SetCartridgePort(nullptr);
    SetMessageService(nullptr);
    SetSettingsStore(nullptr);
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  void WriteChips() {
    for (int chip = 0; chip < kChips; ++chip) {
      const auto image = FullChip(chip);
      std::ofstream out(chips / ("chip" + std::to_string(chip) + ".bin"), std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
  }

  // Output file and raw copies of the previous run away.
  void ClearOutputs() {
    // Deletes the .qvt and .txt files in WorkDir, so each collection starts without an earlier
    // output file or raw copies.
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(WorkDir)))
      if (entry.path().extension() == ".qvt" || entry.path().extension() == ".txt") fs::remove(entry.path());
  }
};

Fixture& Setup() {
  // A function-local static: it is built on first use, shared by every benchmark here and removed
  // when the program exits.
  static Fixture fixture;
  return fixture;
}

void BM_ReadEightChips(benchmark::State& state) {
  Fixture& f = Setup();
  if (!f.library->Available()) state.SkipWithError("simulated library not loaded");
  std::vector<std::uint8_t> block(kChipBlockSize);
  for (auto _ : state) {
    for (int chip = 0; chip < kChips; ++chip) {
      // Reads the whole block of each chip, then the clock number byte on its own; hence the
      // kChipBlockSize + 1 bytes a chip in the counter below.
      if (!ReadChipBlock(block.data(), Settings.PortaParalela, static_cast<std::uint8_t>(chip), 0,
                         static_cast<int>(kChipBlockSize)))
        state.SkipWithError("read failed");
      benchmark::DoNotOptimize(ReadChipByte(static_cast<std::uint8_t>(chip), Settings.PortaParalela,
                                            kClockNumberAddress));
    }
  }
  state.counters["bytes"] = kChips * static_cast<double>(kChipBlockSize + 1);
}
BENCHMARK(BM_ReadEightChips)->Unit(benchmark::kMillisecond);

void BM_CollectEightFullChips(benchmark::State& state) {
  Fixture& f = Setup();
  if (!f.library->Available()) state.SkipWithError("simulated library not loaded");
  CollectionResult result;
  for (auto _ : state) {
    // The clean-up is paused, so only the collection itself is timed.
    state.PauseTiming();
    f.ClearOutputs();
    state.ResumeTiming();
    if (!CollectFromCartridge(Settings.PortaParalela, TargetFromSettings(), result))
      state.SkipWithError("collection failed");
  }
  // Checks the result of the last iteration against 8 x 2978 = 23824 records.
  if (result.Counted() != kChips * kRecordsPerChip) state.SkipWithError("not every record was collected");
  state.counters["records"] = result.Counted();
}
BENCHMARK(BM_CollectEightFullChips)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EraseEightChips(benchmark::State& state) {
  Fixture& f = Setup();
  if (!f.library->Available()) state.SkipWithError("simulated library not loaded");
  for (auto _ : state) {
    if (!EraseCartridge(Settings.PortaParalela)) state.SkipWithError("erase failed");
  }
  // Erasing empties the simulated chips; rewriting the full images afterwards means any benchmark
  // that runs later still finds records.
  f.WriteChips();
}
BENCHMARK(BM_EraseEightChips)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
