// collect-all through the program's entry point, against several clock
// simulators at once: one pseudo-terminal per port, one clock per address.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "clocksimulator.h"
#include "scriptedmessages.h"
#include "serial/cli/serialcommands.h"
#include "serial/core/clockfile.h"
#include "serial/core/runlock.h"
#include "testenv.h"

namespace lumen {
namespace {

// One tab-separated result line of collect-all: clock number, port, records collected, records
// written, then the status text, which takes the rest of the line after the fourth tab.
struct Line {
  std::string number, port, collected, written, status;
};

class CollectAllTest : public ::testing::Test {
 protected:
  // Points the layout and output settings into WorkDir, installs the shipped layout there,
  // registers the serial commands and scales exchange timing for tests; the destructor restores
  // the default ExchangeTiming so the scale does not carry into other tests.
  CollectAllTest() {
    Settings.ArqPersonal = WorkDir + "LayOut LumenCerto.lsf";
    Settings.ArquivoSaida = WorkDir + "saida.txt";
    test::CopyShippedLayout(Settings.ArqPersonal);
    RegisterSerialCommands(registry);
    SerialCommandTiming().scale = test::TestTimeScale();
  }
  ~CollectAllTest() override { SerialCommandTiming() = ExchangeTiming{}; }

  // A simulator on a port of its own holding clock `address` with `records`
  // records, and its clock file.
  sim::ClockSimulator& AddPort(int address, int records, sim::Fault fault = sim::Fault::None) {
    sim::SimOptions options;
    options.address = static_cast<std::uint8_t>(address);
    options.fault = fault;
    // sims owns each simulator through unique_ptr, so the reference returned here and the pointer
    // kept in simOf stay valid when the vector grows.
    auto& sim = *sims.emplace_back(std::make_unique<sim::ClockSimulator>(options));
    // EXPECT rather than ASSERT: the helper returns a reference, so a failed start is recorded and
    // the simulator is still returned.
    EXPECT_TRUE(sim.Start());
    sim.SetRecords(sim::GenerateRecords(records, static_cast<unsigned>(address)));
    // The clock file ties the clock number to this simulator's device path; the port column of the
    // result line is checked against it.
    CreateClockFile(address, sim.DevicePath(), "clock " + std::to_string(address));
    simOf[address] = &sim;
    return sim;
  }
  // One more clock on a simulator's line.
  void AddClockOn(sim::ClockSimulator& sim, int address, int records) {
    // The extra clock shares the simulator's device path, so both clocks report the same port.
    sim.AddClock(static_cast<std::uint8_t>(address), sim::GenerateRecords(records, static_cast<unsigned>(address)));
    CreateClockFile(address, sim.DevicePath(), "clock " + std::to_string(address));
    simOf[address] = &sim;
  }

  // The command name is prepended, so callers pass only options; stdout and stderr of the run are
  // kept in out and err.
  int Run(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "collect-all");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = cli::RunProgram(registry, args);
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
    if (status != cli::kExitOk) {
      EXPECT_NE(err, "") << "exit " << status << " without a reason";
    }
    return status;
  }

  // The result lines of the last run, by clock number.
  std::map<int, Line> Lines() const {
    // Each output line is keyed by its first field; a repeated number keeps the last line, and a
    // first field that is not a number makes std::stoi throw.
    std::map<int, Line> lines;
    std::istringstream in(out);
    for (std::string text; std::getline(in, text);) {
      Line l;
      std::istringstream fields(text);
      std::getline(fields, l.number, '\t');
      std::getline(fields, l.port, '\t');
      std::getline(fields, l.collected, '\t');
      std::getline(fields, l.written, '\t');
      std::getline(fields, l.status);
      lines[std::stoi(l.number)] = l;
    }
    return lines;
  }

  // Sums the requests seen by every simulator, to show that no clock was asked anything.
  std::size_t Requests() const {
    std::size_t n = 0;
    for (const auto& sim : sims) n += sim->Requests().size();
    return n;
  }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  std::vector<std::unique_ptr<sim::ClockSimulator>> sims;
  std::map<int, sim::ClockSimulator*> simOf;  // by clock number
  cli::Registry registry;
  std::string out, err;
};

TEST_F(CollectAllTest, EveryClockOnEveryPortIsCollectedAndErased) {
  AddPort(1, 3);
  AddPort(2, 4);
  // AddPort returns the simulator, so clock 8 joins clock 7 on the same line.
  AddClockOn(AddPort(7, 5), 8, 6);  // two clocks on one line
  AddPort(9, 0);             // nothing to collect is no failure

  EXPECT_EQ(Run({"--erase-after", "--confirm-erase"}), cli::kExitOk) << err;
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u) << out;
  // Clock number to records held; clock 9 holds none.
  const std::map<int, int> held{{1, 3}, {2, 4}, {7, 5}, {8, 6}, {9, 0}};
  for (const auto& [number, records] : held) {
    const Line& l = lines.at(number);
    EXPECT_EQ(l.port, GetProfileString(ClockFileName(number), kSectionAtributos, kKeyPorta));
    EXPECT_EQ(l.collected, std::to_string(records));
    EXPECT_EQ(l.written, std::to_string(records));
    if (records > 0) {
      EXPECT_EQ(l.status, "OK. " + std::to_string(records) + " registros coletados; Limpeza efetuada com sucesso");
    } else {
      EXPECT_EQ(l.status, "Não há registros para coleta.");
    }
  }
  // One CR LF line per written record: 3 + 4 + 5 + 6 + 0 = 18.
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 18);
  for (const auto& [number, records] : held) {
    const auto address = static_cast<std::uint8_t>(number);
    EXPECT_EQ(simOf[number]->RecordCount(address), 0u) << number;
    // A clock that held nothing is left alone.
    EXPECT_EQ(simOf[number]->EraseCount(address), records > 0 ? 1 : 0) << number;
  }
}

TEST_F(CollectAllTest, ASilentClockDoesNotStopTheOthers) {
  sim::ClockSimulator& first = AddPort(1, 3);
  // Clock 2 never answers, so it gets a header error and its records are neither collected nor
  // erased.
  AddPort(2, 4, sim::Fault::Silence);
  sim::ClockSimulator& third = AddPort(3, 5);

  EXPECT_EQ(Run({"--erase-after", "--confirm-erase"}), cli::kExitSomeClocksFailed);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u) << out;
  EXPECT_EQ(lines.at(1).written, "3");
  EXPECT_EQ(lines.at(3).written, "5");
  EXPECT_EQ(lines.at(2).collected, "0");
  EXPECT_EQ(lines.at(2).status, "Erro de cabeçalho.");
  EXPECT_EQ(first.EraseCount(), 1);
  EXPECT_EQ(third.EraseCount(), 1);
  // sims[1] is clock 2's simulator, the second one added; its 4 records are still there.
  EXPECT_EQ(sims[1]->RecordCount(), 4u);
  // Only clocks 1 and 3 were written: 3 + 5 = 8 lines.
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 8);
  EXPECT_NE(err.find("2 of 3"), std::string::npos) << err;
}

TEST_F(CollectAllTest, AClockWhoseLinesWereNotAllWrittenIsNotErased) {
  AddPort(1, 3);
  sim::ClockSimulator& shared = AddPort(2, 4);
  AddClockOn(shared, 4, 2);
  // An output file that refuses every line.
  const std::string output = WorkDir + "saida-pasta";
  std::filesystem::create_directory(PathFromUtf8(output));

  EXPECT_EQ(Run({"--output", output, "--erase-after", "--confirm-erase"}), cli::kExitSomeClocksFailed);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u) << out;
  for (const auto& [number, l] : lines) {
    EXPECT_EQ(l.written, "0") << number;
    EXPECT_NE(l.status.find(output), std::string::npos) << l.status;
  }
  EXPECT_EQ(lines.at(4).collected, "2");
  // No clock is erased, because none of their lines were written.
  for (const auto& sim : sims) EXPECT_EQ(sim->EraseCount(), 0);
  EXPECT_EQ(shared.RecordCount(4), 2u);
  // Their records are in the raw copies.
  int rawCopies = 0;
  for (const auto& e : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
    rawCopies += e.path().extension() == ".qvt";
  // One raw copy per clock that had records: clocks 1, 2 and 4.
  EXPECT_EQ(rawCopies, 3);
}

TEST_F(CollectAllTest, ASecondRunIsRefusedWhileOneRunsAndTheLogKeepsEveryRun) {
  sim::ClockSimulator& clock = AddPort(1, 3);
  {
    // Another run holds the working folder's lock.
    RunLock other(WorkDir + "collect-all.lock");
    // The holder text given here must appear in the refusal on stderr.
    ASSERT_EQ(other.TryTake("process 4242, started 2026-05-01 02:00:00"), RunLock::Outcome::Taken);
    EXPECT_EQ(Run(), cli::kExitAlreadyRunning);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("process 4242"), std::string::npos) << err;
    // The refused run sends no request before giving up.
    EXPECT_TRUE(clock.Requests().empty());
  }
  // The lock object went out of scope with the block above, and this run is not refused.
  EXPECT_EQ(Run(), cli::kExitOk) << err;
  // New records for the third run, whose log line is checked below.
  clock.SetRecords(sim::GenerateRecords(2, 9));
  EXPECT_EQ(Run(), cli::kExitOk) << err;

  const std::string log = test::ReadFile(WorkDir + "collect-all.log");
  std::vector<std::string> events;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    ASSERT_TRUE(!line.empty() && line.back() == '\r') << "CR LF line ends";
    // "YYYY-MM-DD hh:mm:ss<tab>..."
    ASSERT_GT(line.size(), 20u);
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[19], '\t');
    // Each log line is a 19-character timestamp, a tab at index 19, then the event up to the first
    // ':' or tab; a clock line "<ts>\t01\t<port>..." gives "01".
    events.push_back(line.substr(20, line.find_first_of(":\t", 20) - 20));
  }
  // The refused run logs one event; each of the two later runs logs its start, one line for clock
  // 01 and its end.
  EXPECT_EQ(events, (std::vector<std::string>{"collect-all refused", "collect-all started", "01",
                                              "collect-all ended", "collect-all started", "01", "collect-all ended"}));
  // Third run: 2 collected, 2 written, and no cleanup text since no erase was asked.
  EXPECT_NE(log.find("\t01\t" + clock.DevicePath() + "\t2\t2\tOK. 2 registros coletados\r\n"), std::string::npos) << log;
}

TEST_F(CollectAllTest, NothingIsAskedOfAClockWhenTheRunCannotKeepItsRecords) {
  AddPort(1, 3);
  // Clock 5's file names no port.
  CreateClockFile(5, "", "no port yet");
  EXPECT_EQ(Run({"--layout", WorkDir + "missing.lsf"}), cli::kExitLayoutMissing);
  // An output path equal to the layout file is refused.
  EXPECT_EQ(Run({"--output", Settings.ArqPersonal}), cli::kExitRefused);
  // Neither refused run sent a request to any clock.
  EXPECT_EQ(Requests(), 0u);
  // A clock without a port, or whose port does not open, fails alone, saying why.
  CreateClockFile(6, WorkDir + "no-such-port", "");
  EXPECT_EQ(Run(), cli::kExitSomeClocksFailed);
  EXPECT_EQ(Lines().at(1).status, "OK. 3 registros coletados");
  EXPECT_NE(Lines().at(5).status.find("names no port"), std::string::npos);
  // rfind at position 0 is a prefix test; the text after ": " comes from the failed open.
  EXPECT_EQ(Lines().at(6).status.rfind("Não foi possível abrir a porta serial. " + WorkDir + "no-such-port: ", 0), 0u)
      << Lines().at(6).status;
  // Without --confirm-erase, --erase-after is a usage error, unlike the runs above that pass both.
  EXPECT_EQ(Run({"--erase-after"}), cli::kExitUsage);
}

}  // namespace
}  // namespace lumen
