// lumen-clocksim: serves simulated serial clocks on one pseudo-terminal.
// The first line on stdout is the device path; it serves until killed or
// until stdin reaches its end.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "clocksimulator.h"

namespace {

volatile sig_atomic_t g_quit = 0;
void OnSignal(int) { g_quit = 1; }

const char kUsage[] =
    "Usage: lumen-clocksim [options]\n"
    "Plays serial time clocks on a pseudo-terminal (one clock, or several at\n"
    "different addresses on one line). Prints the device path (open it as the\n"
    "clocks' serial port) on the first line, then serves until killed or until\n"
    "stdin is closed.\n"
    "\n"
    "  --address N          clock number the simulator answers to (1..255, default 1);\n"
    "                       given again, one more clock on the same line\n"
    "  --records N          each clock holds N generated valid records (default 0)\n"
    "  --seed S             seed for --records (default 1; the next clocks S+1, S+2...)\n"
    "  --raw FILE.qvt       the first clock holds the records of a raw copy (11*n\n"
    "                       bytes + clock byte)\n"
    "  --fault MODE         silence | cut | checksum | error:N (N = 1..4) | bursts |\n"
    "                       echo | trickle | flood\n"
    "  --cut-after N        bytes sent of each reply under --fault cut (default 3)\n"
    "  --burst-size N       bytes per burst under --fault bursts (default 7)\n"
    "  --burst-pause MS     pause between bursts (default 50)\n"
    "  --trickle-after N    bytes of each reply sent at once under --fault trickle (default 6)\n"
    "  --trickle-pause MS   pause before each further byte (default 50)\n"
    "  --fail-group G       apply the fault only to schedule transfers of group G\n"
    "  --paced              send at the real line rate (9600 bit/s, ~1.042 ms/byte)\n"
    "  --erase-delay MS     wait before acknowledging an erase (default 0)\n"
    "  --ignore-stdin       do not stop at the end of stdin (run in background)\n"
    "  --help               this text\n";

[[noreturn]] void Fail(const std::string& text) {
  std::cerr << "lumen-clocksim: " << text << "\n" << kUsage;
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

}  // namespace

int main(int argc, char** argv) {
  using lumen::sim::Fault;
  lumen::sim::SimOptions options;
  int recordCount = 0;
  unsigned seed = 1;
  std::string rawFile;
  bool ignoreStdin = false;
  std::vector<std::uint8_t> addresses;

  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (flag == "--help" || flag == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (flag == "--address") {
      const auto address = static_cast<std::uint8_t>(ToInt(flag, value, 0, 255));
      for (std::uint8_t taken : addresses)
        if (taken == address) Fail("--address " + std::to_string(address) + " given twice");
      addresses.push_back(address);
      ++i;
    } else if (flag == "--records") {
      recordCount = ToInt(flag, value, 0, 0xFFFF);
      ++i;
    } else if (flag == "--seed") {
      seed = static_cast<unsigned>(ToInt(flag, value, 0, 0x7FFFFFFF));
      ++i;
    } else if (flag == "--raw") {
      if (value == nullptr) Fail("--raw needs a file name");
      rawFile = value;
      ++i;
    } else if (flag == "--fault") {
      if (value == nullptr) Fail("--fault needs a mode");
      const std::string_view mode = value;
      if (mode == "silence") {
        options.fault = Fault::Silence;
      } else if (mode == "cut") {
        options.fault = Fault::CutShort;
      } else if (mode == "checksum") {
        options.fault = Fault::BadChecksum;
      } else if (mode == "bursts") {
        options.fault = Fault::Bursts;
      } else if (mode == "echo") {
        options.fault = Fault::Echo;
      } else if (mode == "trickle") {
        options.fault = Fault::Trickle;
      } else if (mode == "flood") {
        options.fault = Fault::Flood;
      } else if (mode.substr(0, 6) == "error:") {
        options.fault = Fault::ErrorReply;
        options.errorCode = ToInt("--fault error:N", value + 6, 1, 4);
      } else {
        Fail("unknown fault mode " + std::string(mode));
      }
      ++i;
    } else if (flag == "--cut-after") {
      options.cutAfter = ToInt(flag, value, 0, 100000);
      ++i;
    } else if (flag == "--burst-size") {
      options.burstSize = ToInt(flag, value, 1, 100000);
      ++i;
    } else if (flag == "--burst-pause") {
      options.burstPauseMs = ToInt(flag, value, 0, 600000);
      ++i;
    } else if (flag == "--trickle-after") {
      options.trickleAfter = ToInt(flag, value, 0, 100000);
      ++i;
    } else if (flag == "--trickle-pause") {
      options.tricklePauseMs = ToInt(flag, value, 0, 600000);
      ++i;
    } else if (flag == "--fail-group") {
      options.failOnlyGroup = ToInt(flag, value, 0, 9);
      ++i;
    } else if (flag == "--paced") {
      options.paced = true;
    } else if (flag == "--erase-delay") {
      options.eraseAckDelayMs = ToInt(flag, value, 0, 600000);
      ++i;
    } else if (flag == "--ignore-stdin") {
      ignoreStdin = true;
    } else {
      Fail("unknown option " + flag);
    }
  }
  if (!rawFile.empty() && recordCount > 0) Fail("--records and --raw exclude each other");

  std::vector<std::uint8_t> records;
  if (!rawFile.empty()) {
    std::ifstream in(rawFile, std::ios::binary);
    if (!in) Fail("cannot read " + rawFile);
    records.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A raw copy ends with the clock byte; only whole records are served.
    records.resize(records.size() - records.size() % 11);
  } else {
    records = lumen::sim::GenerateRecords(recordCount, seed);
  }

  if (!addresses.empty()) options.address = addresses.front();
  lumen::sim::ClockSimulator sim(options);
  sim.SetRecords(std::move(records));
  for (std::size_t k = 1; k < addresses.size(); ++k)
    sim.AddClock(addresses[k], lumen::sim::GenerateRecords(recordCount, seed + static_cast<unsigned>(k)));
  if (!sim.Start()) {
    std::perror("lumen-clocksim: cannot open a pseudo-terminal");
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

  char buf[256];
  while (!g_quit) {
    if (ignoreStdin) {
      pause();
      continue;
    }
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) break;
  }
  sim.Stop();
  return 0;
}
