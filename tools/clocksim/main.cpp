// lumen-clocksim: serves simulated serial clocks on one pseudo-terminal.
// The first line on stdout is the device path; it serves until killed or
// until stdin reaches its end.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clocksimulator.h"
#include "simprogram.h"

namespace {

// Help text given to ProgramOptions along with the program name; the option ranges it states are
// the bounds checked below.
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
    "  --erase-delay MS     wait before acknowledging an erase (default 0)\n";

}  // namespace

// Parses options, builds each clock's records, creates the simulator with the first address as its
// primary clock and hands it to ServeDevice, whose result becomes the exit status.
int main(int argc, char** argv) {
  using lumen::sim::Fault;
  lumen::sim::SimOptions options;
  int recordCount = 0;
  unsigned seed = 1;
  std::string rawFile;
  // Addresses are kept in the order given; the first becomes options.address and the rest become
  // extra clocks.
  std::vector<std::uint8_t> addresses;

  lumen::pty::ProgramOptions args("lumen-clocksim", kUsage, argc, argv);
  while (args.Next()) {
    if (args.Is("--address")) {
      // A repeated address is rejected, since AddClock at an existing address would only replace
      // that clock's records.
      const auto address = static_cast<std::uint8_t>(args.Number(0, 255));
      for (std::uint8_t taken : addresses)
        if (taken == address) args.Fail("--address " + std::to_string(address) + " given twice");
      addresses.push_back(address);
    } else if (args.Is("--records")) {
      // The upper bound matches the two-byte record count a collect reply can carry.
      recordCount = args.Number(0, 0xFFFF);
    } else if (args.Is("--seed")) {
      seed = static_cast<unsigned>(args.Number(0, 0x7FFFFFFF));
    } else if (args.Is("--raw")) {
      rawFile = args.Text("a file name");
    } else if (args.Is("--fault")) {
      const std::string value = args.Text("a mode");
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
        options.errorCode = args.ToInt("--fault error:N", value.c_str() + 6, 1, 4);
      } else {
        args.Fail("unknown fault mode " + value);
      }
    } else if (args.Is("--cut-after")) {
      options.cutAfter = args.Number(0, 100000);
    } else if (args.Is("--burst-size")) {
      options.burstSize = args.Number(1, 100000);
    } else if (args.Is("--burst-pause")) {
      options.burstPauseMs = args.Number(0, 600000);
    } else if (args.Is("--trickle-after")) {
      options.trickleAfter = args.Number(0, 100000);
    } else if (args.Is("--trickle-pause")) {
      options.tricklePauseMs = args.Number(0, 600000);
    } else if (args.Is("--fail-group")) {
      // Bounded to 0..9, the same groups Execute accepts.
      options.failOnlyGroup = args.Number(0, 9);
    } else if (args.Is("--paced")) {
      options.paced = true;
    } else if (args.Is("--erase-delay")) {
      options.eraseAckDelayMs = args.Number(0, 600000);
    } else {
      args.Unknown();
    }
  }
  if (!rawFile.empty() && recordCount > 0) args.Fail("--records and --raw exclude each other");

  std::vector<std::uint8_t> records;
  if (!rawFile.empty()) {
    // Whole records are kept, e.g. a 23-byte copy with 2 records keeps 22 bytes, and a file
    // shorter than 11 bytes leaves none.
    records = args.ReadBytes(rawFile);
    // A raw copy ends with the clock byte; only whole records are served.
    records.resize(records.size() - records.size() % 11);
  } else {
    // With no --records, recordCount is 0 and the clock starts empty.
    records = lumen::sim::GenerateRecords(recordCount, seed);
  }

  // Without --address, the default address 1 from SimOptions stays.
  if (!addresses.empty()) options.address = addresses.front();
  lumen::sim::ClockSimulator sim(options);
  sim.SetRecords(std::move(records));
  // Extra clocks use seeds seed+1, seed+2 and so on; under --raw, recordCount is 0, so they hold
  // no records.
  for (std::size_t k = 1; k < addresses.size(); ++k)
    sim.AddClock(addresses[k], lumen::sim::GenerateRecords(recordCount, seed + static_cast<unsigned>(k)));
  return lumen::pty::ServeDevice(args, sim);
}
