// lumen-usbsim: serves one simulated USB memory cartridge on a pseudo-terminal.
// The first line on stdout is the device path; it serves until killed or
// until stdin reaches its end.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cartridgesimulator.h"
#include "simprogram.h"

namespace {

const char kUsage[] =
    "Usage: lumen-usbsim [options]\n"
    "Plays a USB memory cartridge on a pseudo-terminal. Prints the device path\n"
    "(name it in LUMEN_USB_PORTS so the program finds it) on the first line,\n"
    "then serves until killed or until stdin is closed.\n"
    "\n"
    "  --chips N            chips that answer the probe, 0..8 (default 2)\n"
    "  --records N          generated records, filling chip 0 first (5957 a chip; default 0)\n"
    "  --seed S             seed for --records (default 1)\n"
    "  --clock N            clock number in each chip's last byte (default 1)\n"
    "  --chip-file FILE     one chip image (up to 65536 bytes, padded with zeros);\n"
    "                       repeat for more chips; replaces --chips and --records\n"
    "  --paced              send at the real line rate (57600 bit/s, ~0.17 ms/byte)\n"
    "  --silent             take commands, never answer\n"
    "  --cut-chip K         chip K's read stops after --cut-after bytes\n"
    "  --cut-after N        bytes of the cut chip sent (default 30000)\n"
    "  --bad-probe K        chip K answers the probe with \"X\" instead of \"V\"\n"
    "  --erase-status S     status after every erase: E0 E1 E2 E3 E7 R V X (unknown byte),\n"
    "                       single (one byte), none (default E0)\n"
    "  --erase-delay MS     wait before each erase status (default 1000)\n"
    "  --probe-delay MS     wait before each probe reply (default 0)\n"
    "  --log                print every command received on stderr\n";

// Accepts "E" followed by any single digit. "R", "V" and "X" carry a second byte of 0, "single"
// sends only 'E', and "none" sends no status at all; anything else ends the program through Fail.
lumen::usbsim::Bytes EraseStatus(const lumen::pty::ProgramOptions& args, const std::string& name) {
  if (name.size() == 2 && name[0] == 'E' && name[1] >= '0' && name[1] <= '9')
    return {'E', static_cast<std::uint8_t>(name[1] - '0')};
  if (name == "R") return {'R', 0};
  if (name == "V") return {'V', 0};
  if (name == "X") return {'X', 0};
  if (name == "single") return {'E'};
  if (name == "none") return {};
  args.Fail("unknown erase status " + name);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumen::usbsim;
  CartridgeOptions options;
  // Unlike the CartridgeOptions default, erases here wait 1000 ms unless --erase-delay is given.
  options.eraseDelayMs = 1000;
  int chips = 2;
  int records = 0;
  unsigned seed = 1;
  int clock = 1;
  std::vector<std::string> chipFiles;
  // -1 matches no chip index, so no chip is cut and no chip probes badly unless these options are
  // given.
  int cutChip = -1;
  int cutAfter = 30000;
  int badProbe = -1;
  Bytes eraseReply = {'E', 0};
  bool log = false;

  lumen::pty::ProgramOptions args("lumen-usbsim", kUsage, argc, argv);
  while (args.Next()) {
    if (args.Is("--chips")) {
      chips = args.Number(0, 8);
    } else if (args.Is("--records")) {
      // The bound is 8 full chips, 47656 records; the fit against --chips is checked only after
      // the loop, since --chips may come later.
      records = args.Number(0, 8 * static_cast<int>(kRecordsPerChip));
    } else if (args.Is("--seed")) {
      seed = static_cast<unsigned>(args.Number(0, 0x7FFFFFFF));
    } else if (args.Is("--clock")) {
      clock = args.Number(0, 255);
    } else if (args.Is("--chip-file")) {
      chipFiles.push_back(args.Text("a file name"));
    } else if (args.Is("--paced")) {
      options.paced = true;
    } else if (args.Is("--silent")) {
      options.silent = true;
    } else if (args.Is("--cut-chip")) {
      cutChip = args.Number(0, 7);
    } else if (args.Is("--cut-after")) {
      cutAfter = args.Number(0, static_cast<int>(kChipSize));
    } else if (args.Is("--bad-probe")) {
      badProbe = args.Number(0, 7);
    } else if (args.Is("--erase-status")) {
      eraseReply = EraseStatus(args, args.Text("a status"));
    } else if (args.Is("--erase-delay")) {
      options.eraseDelayMs = args.Number(0, 600000);
    } else if (args.Is("--probe-delay")) {
      options.probeDelayMs = args.Number(0, 600000);
    } else if (args.Is("--log")) {
      log = true;
    } else {
      args.Unknown();
    }
  }
  // The cross-option checks run after the whole command line is read, so option order does not
  // matter; for example, --chips 1 --records 6000 fails because 6000 exceeds 5957.
  if (chipFiles.size() > 8) args.Fail("at most 8 chip files");
  if (!chipFiles.empty() && records > 0) args.Fail("--records and --chip-file exclude each other");
  if (records > chips * static_cast<int>(kRecordsPerChip)) args.Fail("--records does not fit in --chips chips");

  // Chip files replace generation, so --chips is ignored and the chip count is the number of
  // files.
  if (chipFiles.empty()) {
    options.chips = GeneratedChips(chips, records, static_cast<std::uint8_t>(clock), seed);
  } else {
    for (const std::string& file : chipFiles) {
      ChipOptions chip;
      chip.image = args.ReadBytes(file);
      // Shorter files are padded with zeros, so the clock byte of a file under 65536 bytes is 0.
      if (chip.image.size() > kChipSize) args.Fail(file + " is larger than a chip (65536 bytes)");
      chip.image.resize(kChipSize, 0);
      options.chips.push_back(std::move(chip));
    }
  }
  // The erase reply and the fault options apply only to the chips that exist; a --cut-chip or
  // --bad-probe index at or past the chip count has no effect.
  for (std::size_t k = 0; k < options.chips.size(); ++k) {
    ChipOptions& chip = options.chips[k];
    chip.eraseReply = eraseReply;
    if (static_cast<int>(k) == cutChip) chip.stopAfter = static_cast<std::size_t>(cutAfter);
    if (static_cast<int>(k) == badProbe) chip.probeMark = 'X';
  }

  CartridgeSimulator sim(options);
  // With --log, every command received is printed on stderr as it arrives.
  std::size_t logged = 0;
  auto printLog = [&] {
    const auto commands = sim.Commands();
    for (; logged < commands.size(); ++logged) {
      std::fprintf(stderr, "lumen-usbsim:");
      for (std::uint8_t b : commands[logged].bytes) std::fprintf(stderr, " %02X", b);
      std::fprintf(stderr, "\n");
    }
  };
  // With --log, the printing runs as the tick, first at start and then about every 100 ms; without
  // it, no tick is passed and the loop waits without a timeout.
  return lumen::pty::ServeDevice(args, sim, log ? std::function<void()>(printLog) : std::function<void()>());
}
