// lumen-usbsim: serves one simulated USB memory cartridge on a pseudo-terminal.
// The first line on stdout is the device path; it serves until killed or
// until stdin reaches its end.
#include <signal.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cartridgesimulator.h"

namespace {

volatile sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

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
    "  --log                print every command received on stderr\n"
    "  --ignore-stdin       do not stop at the end of stdin (run in background)\n"
    "  --help               this text\n";

[[noreturn]] void Fail(const std::string& text) {
  std::cerr << "lumen-usbsim: " << text << "\n" << kUsage;
  std::exit(2);
}

int ToInt(const std::string& flag, const char* value, int lo, int hi) {
  if (value == nullptr) Fail(flag + " needs a value");
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(value, &end, 10);
  if (errno != 0 || end == value || *end != '\0' || v < lo || v > hi)
    Fail(flag + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(v);
}

lumen::usbsim::Bytes EraseStatus(const std::string& name) {
  if (name.size() == 2 && name[0] == 'E' && name[1] >= '0' && name[1] <= '9')
    return {'E', static_cast<std::uint8_t>(name[1] - '0')};
  if (name == "R") return {'R', 0};
  if (name == "V") return {'V', 0};
  if (name == "X") return {'X', 0};
  if (name == "single") return {'E'};
  if (name == "none") return {};
  Fail("unknown erase status " + name);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumen::usbsim;
  CartridgeOptions options;
  options.eraseDelayMs = 1000;
  int chips = 2;
  int records = 0;
  unsigned seed = 1;
  int clock = 1;
  std::vector<std::string> chipFiles;
  int cutChip = -1;
  int cutAfter = 30000;
  int badProbe = -1;
  Bytes eraseReply = {'E', 0};
  bool log = false;
  bool ignoreStdin = false;

  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (flag == "--chips") {
      chips = ToInt(flag, value, 0, 8);
      ++i;
    } else if (flag == "--records") {
      records = ToInt(flag, value, 0, 8 * static_cast<int>(kRecordsPerChip));
      ++i;
    } else if (flag == "--seed") {
      seed = static_cast<unsigned>(ToInt(flag, value, 0, 0x7FFFFFFF));
      ++i;
    } else if (flag == "--clock") {
      clock = ToInt(flag, value, 0, 255);
      ++i;
    } else if (flag == "--chip-file") {
      if (value == nullptr) Fail("--chip-file needs a file name");
      chipFiles.emplace_back(value);
      ++i;
    } else if (flag == "--paced") {
      options.paced = true;
    } else if (flag == "--silent") {
      options.silent = true;
    } else if (flag == "--cut-chip") {
      cutChip = ToInt(flag, value, 0, 7);
      ++i;
    } else if (flag == "--cut-after") {
      cutAfter = ToInt(flag, value, 0, static_cast<int>(kChipSize));
      ++i;
    } else if (flag == "--bad-probe") {
      badProbe = ToInt(flag, value, 0, 7);
      ++i;
    } else if (flag == "--erase-status") {
      if (value == nullptr) Fail("--erase-status needs a status");
      eraseReply = EraseStatus(value);
      ++i;
    } else if (flag == "--erase-delay") {
      options.eraseDelayMs = ToInt(flag, value, 0, 600000);
      ++i;
    } else if (flag == "--probe-delay") {
      options.probeDelayMs = ToInt(flag, value, 0, 600000);
      ++i;
    } else if (flag == "--log") {
      log = true;
    } else if (flag == "--ignore-stdin") {
      ignoreStdin = true;
    } else {
      Fail("unknown option " + flag);
    }
  }
  if (chipFiles.size() > 8) Fail("at most 8 chip files");
  if (!chipFiles.empty() && records > 0) Fail("--records and --chip-file exclude each other");
  if (records > chips * static_cast<int>(kRecordsPerChip)) Fail("--records does not fit in --chips chips");

  if (chipFiles.empty()) {
    options.chips = GeneratedChips(chips, records, static_cast<std::uint8_t>(clock), seed);
  } else {
    for (const std::string& file : chipFiles) {
      std::ifstream in(file, std::ios::binary);
      if (!in) Fail("cannot read " + file);
      ChipOptions chip;
      chip.image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      if (chip.image.size() > kChipSize) Fail(file + " is larger than a chip (65536 bytes)");
      chip.image.resize(kChipSize, 0);
      options.chips.push_back(std::move(chip));
    }
  }
  for (std::size_t k = 0; k < options.chips.size(); ++k) {
    ChipOptions& chip = options.chips[k];
    chip.eraseReply = eraseReply;
    if (static_cast<int>(k) == cutChip) chip.stopAfter = static_cast<std::size_t>(cutAfter);
    if (static_cast<int>(k) == badProbe) chip.probeMark = 'X';
  }

  CartridgeSimulator sim(options);
  if (!sim.Start()) {
    std::perror("lumen-usbsim: cannot open a pseudo-terminal");
    return 1;
  }

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns on the signal
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);

  std::printf("%s\n", sim.DevicePath().c_str());
  std::fflush(stdout);

  std::size_t logged = 0;
  char buf[256];
  while (!g_quit) {
    if (log) {
      const auto commands = sim.Commands();
      for (; logged < commands.size(); ++logged) {
        std::fprintf(stderr, "lumen-usbsim:");
        for (std::uint8_t b : commands[logged].bytes) std::fprintf(stderr, " %02X", b);
        std::fprintf(stderr, "\n");
      }
    }
    if (ignoreStdin) {
      if (log)
        usleep(100000);
      else
        pause();
      continue;
    }
    // With --log, look at stdin every 100 ms so new commands are printed.
    if (log) {
      fd_set in;
      FD_ZERO(&in);
      FD_SET(STDIN_FILENO, &in);
      timeval tv{0, 100000};
      if (select(STDIN_FILENO + 1, &in, nullptr, nullptr, &tv) <= 0) continue;
    }
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) break;
  }
  sim.Stop();
  return 0;
}
