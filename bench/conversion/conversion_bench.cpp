// A full 8-chip USB cartridge (8 x 5957 valid records) converted through the
// default layout into an output file, against writing the same bytes at once.
//
// BM_ConvertAgainstLineWrites: the conversion and the same lines written one
// write call per line (each flushed), side by side in every iteration.
// Counter "ratio": conversion time over line-write time. Goal: at most 1.5.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "records/core/scanner.h"
#include "records/core/conversion.h"

namespace {

constexpr int kChips = 8;
constexpr std::size_t kChipImage = 65536;

struct Cartridge {
  std::filesystem::path dir;
  std::vector<std::vector<std::uint8_t>> chips;
  std::string expectedOutput;  // what the conversion writes, for the single write

  Cartridge() {
    dir = std::filesystem::temp_directory_path() / ("lumen-bench-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    lumen::WorkDir = lumen::PathToUtf8(dir) + "/";
    lumen::Settings.ArqPersonal = lumen::WorkDir + "LayOut LumenCerto.lsf";
    lumen::Settings.ArquivoSaida = lumen::WorkDir + "Registros.txt";
    lumen::Settings.Descriptografia = false;
    std::filesystem::copy_file(std::filesystem::path(LUMEN_DATA_DIR) / "LayOut LumenCerto.lsf",
                               lumen::PathFromUtf8(lumen::Settings.ArqPersonal));

    long badge = 1;
    for (int chip = 0; chip < kChips; ++chip) {
      std::vector<std::uint8_t> image;
      for (int slot = 0; image.size() + 11 <= kChipImage; ++slot, ++badge) {
        const int day = slot % 28 + 1, hour = slot % 24, minute = slot % 60;
        std::uint8_t r[11] = {static_cast<std::uint8_t>((slot % 2 ? 0x80 : 0) | 9),
                              static_cast<std::uint8_t>(((day & 0x0F) << 4) | (slot % 12 + 1)),
                              static_cast<std::uint8_t>(((day & 0x10) ? 0x80 : 0) | hour),
                              static_cast<std::uint8_t>(minute)};
        long b = badge;
        for (int i = 10; i >= 4; --i, b /= 100) r[i] = static_cast<std::uint8_t>(((b / 10 % 10) << 4) | (b % 10));
        image.insert(image.end(), r, r + 11);
      }
      image.resize(kChipImage, static_cast<std::uint8_t>(chip + 1));  // the clock number ends the image
      chips.push_back(std::move(image));
    }
    Convert();
    std::ifstream in(lumen::PathFromUtf8(lumen::Settings.ArquivoSaida), std::ios::binary);
    expectedOutput.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ~Cartridge() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void RemoveOutput() const { std::filesystem::remove(lumen::PathFromUtf8(lumen::Settings.ArquivoSaida)); }

  // The collection's conversion steps, chip by chip, into a new output file;
  // returns the lines written.
  int Convert() const {
    RemoveOutput();
    return ConvertChips();
  }
  int ConvertChips() const {
    int written = 0;
    for (const auto& image : chips) {
      lumen::ScanRecordBlock(image.data(), image.size());
      written += lumen::ConvertCollected(image.back()).written;
    }
    return written;
  }
};

Cartridge& TheCartridge() {
  static Cartridge cartridge;
  return cartridge;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start) + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

void WriteLinesFlushed(const std::vector<std::string>& lines) {
  std::ofstream out(lumen::PathFromUtf8(lumen::Settings.ArquivoSaida), std::ios::binary | std::ios::app);
  for (const std::string& line : lines) {
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.flush();
  }
}

void BM_ConvertCartridge(benchmark::State& state) {
  const Cartridge& c = TheCartridge();
  int written = 0;
  for (auto _ : state) written = c.Convert();
  if (written != kChips * 5957) state.SkipWithError("not every record was converted");
  state.SetItemsProcessed(state.iterations() * written);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.expectedOutput.size()));
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(written), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ConvertCartridge)->Unit(benchmark::kMillisecond);

// The same bytes in one write: the floor the conversion is measured against.
void BM_SingleWriteOfSameBytes(benchmark::State& state) {
  const Cartridge& c = TheCartridge();
  for (auto _ : state) {
    c.RemoveOutput();
    std::ofstream out(lumen::PathFromUtf8(lumen::Settings.ArquivoSaida), std::ios::binary | std::ios::app);
    out.write(c.expectedOutput.data(), static_cast<std::streamsize>(c.expectedOutput.size()));
    out.close();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(c.expectedOutput.size()));
}
BENCHMARK(BM_SingleWriteOfSameBytes)->Unit(benchmark::kMillisecond);

// The same lines written one by one, each flushed: the system-call floor of a
// conversion that flushes every line.
void BM_FlushedLineWritesOfSameBytes(benchmark::State& state) {
  const Cartridge& c = TheCartridge();
  const std::vector<std::string> lines = LinesOf(c.expectedOutput);
  for (auto _ : state) {
    c.RemoveOutput();
    WriteLinesFlushed(lines);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_FlushedLineWritesOfSameBytes)->Unit(benchmark::kMillisecond);

void BM_ConvertAgainstLineWrites(benchmark::State& state) {
  const Cartridge& c = TheCartridge();
  const std::vector<std::string> lines = LinesOf(c.expectedOutput);
  using Clock = std::chrono::steady_clock;
  double convertSeconds = 0, writeSeconds = 0;
  for (auto _ : state) {
    // Both start without an output file; removing the last one is not timed.
    c.RemoveOutput();
    const auto start = Clock::now();
    const int written = c.ConvertChips();
    const auto converted = Clock::now();
    c.RemoveOutput();
    const auto writeStart = Clock::now();
    WriteLinesFlushed(lines);
    const auto end = Clock::now();
    if (written != kChips * 5957) {
      state.SkipWithError("not every record was converted");
      return;
    }
    convertSeconds += std::chrono::duration<double>(converted - start).count();
    writeSeconds += std::chrono::duration<double>(end - writeStart).count();
    state.SetIterationTime(std::chrono::duration<double>(converted - start).count());
  }
  state.counters["ratio"] = writeSeconds > 0 ? convertSeconds / writeSeconds : 0;
  state.counters["line_writes_ms"] = writeSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ConvertAgainstLineWrites)->UseManualTime()->Unit(benchmark::kMillisecond);

// One chip the way each record used to be handled: the layout read and the
// output opened again for every record.
void BM_ConvertChipRereadingPerRecord(benchmark::State& state) {
  const Cartridge& c = TheCartridge();
  const auto& image = c.chips.front();
  for (auto _ : state) {
    c.RemoveOutput();
    lumen::ScanRecordBlock(image.data(), image.size());
    for (lumen::RecordElement element : lumen::CollectedRecords) {
      lumen::UnpackRecord(element);
      lumen::DecodeRecord(image.back(), element);
    }
  }
  state.SetItemsProcessed(state.iterations() * 5957);
}
BENCHMARK(BM_ConvertChipRereadingPerRecord)->Unit(benchmark::kMillisecond);

// The formatting alone, without any file.
void BM_FormatRecordOnly(benchmark::State& state) {
  const Cartridge& c = TheCartridge();
  lumen::Layout layout{};
  lumen::ReadLayout(lumen::Settings.ArqPersonal, layout);
  lumen::ScanRecordBlock(c.chips.front().data(), c.chips.front().size());
  std::vector<lumen::RecordElement> records = lumen::CollectedRecords;
  for (auto& e : records) lumen::UnpackRecord(e);
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const auto& e : records) bytes += lumen::FormatRecord(lumen::DecodeFields(1, e), layout).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(BM_FormatRecordOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
