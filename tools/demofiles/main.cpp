// lumen-demofiles: writes the files the demo start needs.
//   chips DIR ...         chip0.bin, chip1.bin, ... for the simulated
//                         port-access library (LUMEN_IOCOMP_SIM_DIR=DIR)
//   clock WORKDIR N PORT  WORKDIR/Banco/nn.ini naming PORT, as the add dialog
//                         writes it
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "app/core/settings.h"
#include "clocksimulator.h"
#include "parallel/core/portaccess.h"
#include "serial/core/clockfile.h"

namespace {

// Printed after every Fail message and on --help.
const char kUsage[] =
    "Usage: lumen-demofiles chips DIR [--chips N] [--records N] [--clock N] [--seed S]\n"
    "       lumen-demofiles clock WORKDIR NUMBER PORT [DESCRIPTION]\n"
    "\n"
    "chips: writes DIR/chip0.bin ... one 32768-byte image per chip for the\n"
    "  simulated port-access library: --records generated valid records (default\n"
    "  40) spread over --chips chips (default 2; chip 0 gets the larger share),\n"
    "  zeros after them, the clock number (default 3) in each chip's last byte.\n"
    "clock: writes the clock file WORKDIR/Banco/NN.ini (the folder must exist)\n"
    "  for clock NUMBER (1..99) on PORT, with DESCRIPTION (default \"Simulador\").\n";

constexpr std::size_t kRecordBytes = 11;
// Only whole 11-byte records fit in a chip; the remainder of kChipSize / 11 stays as zero padding.
constexpr int kSlotsPerChip = static_cast<int>(lumen::kChipSize / kRecordBytes);

// Exit status 2 marks a usage error, the same status main returns when run with no arguments.
[[noreturn]] void Fail(const std::string& text) {
  std::cerr << "lumen-demofiles: " << text << "\n" << kUsage;
  std::exit(2);
}

// Strict parse: empty text, trailing characters (as in "12x"), overflow reported through errno,
// and values outside lo..hi all fail.
int ToInt(const std::string& what, const std::string& value, int lo, int hi) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || end == value.c_str() || *end != '\0' || v < lo || v > hi)
    Fail(what + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(v);
}

// Options after DIR come in name/value pairs; a name without a value fails.
int WriteChips(const std::vector<std::string>& args) {
  if (args.empty()) Fail("chips needs a folder");
  const std::filesystem::path dir = args[0];
  int chips = 2;
  int records = 40;
  int clock = 3;
  unsigned seed = 1;
  for (std::size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) Fail(args[i] + " needs a value");
    const std::string& value = args[i + 1];
    if (args[i] == "--chips") chips = ToInt(args[i], value, 1, 8);
    else if (args[i] == "--records") records = ToInt(args[i], value, 0, 8 * kSlotsPerChip);
    else if (args[i] == "--clock") clock = ToInt(args[i], value, 0, 255);
    else if (args[i] == "--seed") seed = static_cast<unsigned>(ToInt(args[i], value, 0, 0x7FFFFFFF));
    else Fail("unknown option " + args[i]);
  }
  // The per-option bound allows eight full chips, so this checks against the chip count actually
  // chosen.
  if (records > chips * kSlotsPerChip) Fail("--records: more than " + std::to_string(chips) + " chips hold");

  const std::vector<std::uint8_t> generated = lumen::sim::GenerateRecords(records, seed);
  std::error_code ec;
  // Errors here are not reported directly; a folder that cannot be made shows up as a write
  // failure below.
  std::filesystem::create_directories(dir, ec);
  int next = 0;
  for (int chip = 0; chip < chips; ++chip) {
    // Each chip takes its share, rounded up, so earlier chips hold more.
    const int left = records - next;
    // Each chip gets the remainder divided over the chips left, rounded up. With 41 records on 2
    // chips, chip 0 gets (41+1)/2 = 21 and chip 1 gets 20.
    const int share = std::min(kSlotsPerChip, (left + (chips - chip) - 1) / (chips - chip));
    std::vector<std::uint8_t> image(lumen::kChipSize, 0);
    std::copy_n(generated.begin() + static_cast<std::ptrdiff_t>(next * kRecordBytes), share * kRecordBytes,
                image.begin());
    // Written after the records are copied, so this byte holds the clock number.
    image[lumen::kClockNumberAddress] = static_cast<std::uint8_t>(clock);
    next += share;
    const std::filesystem::path file = dir / ("chip" + std::to_string(chip) + ".bin");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.close();
    // Checked after close(), so failures while flushing are caught as well.
    if (!out) {
      std::cerr << "lumen-demofiles: cannot write " << file.string() << '\n';
      return 1;
    }
  }
  return 0;
}

int WriteClock(const std::vector<std::string>& args) {
  if (args.size() < 3 || args.size() > 4) Fail("clock needs WORKDIR NUMBER PORT [DESCRIPTION]");
  std::string dir = args[0];
  // Ensures a trailing slash so the stored WorkDir always ends with '/'.
  if (dir.empty() || dir.back() != '/') dir += '/';
  // Must be set before CreateClockFile and ClockFileName run, since both are called with only the
  // number.
  lumen::WorkDir = dir;
  const int number = ToInt("NUMBER", args[1], lumen::kFirstClockNumber, lumen::kLastClockNumber);
  try {
    lumen::CreateClockFile(number, args[2], args.size() == 4 ? args[3] : "Simulador");
  } catch (const std::exception& e) {
    std::cerr << "lumen-demofiles: " << e.what() << '\n';
    return 1;
  }
  // Prints the resulting file name on success.
  std::cout << lumen::ClockFileName(number) << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kUsage;
    // Running with no arguments prints usage and exits 2; --help or -h exits 0.
    return args.empty() ? 2 : 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "chips") return WriteChips(rest);
  if (args[0] == "clock") return WriteClock(rest);
  Fail("unknown command " + args[0]);
}
