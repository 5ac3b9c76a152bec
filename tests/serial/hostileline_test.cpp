// Lines that are not a clock, or never go quiet: an echo of every request, a
// reply that trickles on for ever, a flood of random bytes. Every read ends in
// time with its error, stores nothing, and the command's exit status and
// stderr say so.
#include <QElapsedTimer>
#include <functional>

#include "app/cli/support/cli.h"
#include "app/core/translation.h"
#include "serial/cli/serialcommands.h"
#include "serial/device/serialdialogue.h"
#include "simfixture.h"

namespace lumen {
namespace {

class HostileLine : public test::SimClockTest {
 protected:
  HostileLine() {
    RegisterSerialCommands(registry);
    SerialCommandTiming().scale = test::TestTimeScale();
    sim.SetRecords(sim::GenerateRecords(20));
  }
  ~HostileLine() override { SerialCommandTiming() = ExchangeTiming{}; }

  // A read of the serial window's and the command that does the same.
  struct Read {
    const char* name;
    bool SerialFlags::*flag;
    std::size_t replyLength;  // the whole reply it waits for
    const char* command;
    bool writesFile;  // the command takes --file
  };
  static std::vector<Read> Reads() {
    return {
        {"date", &SerialFlags::ReceberDataHora, kDateTimeReplyLength, "serial-read-time", false},
        {"operation groups", &SerialFlags::ReceberOperacao, kOperationReplyLength, "serial-read-operation", true},
        {"siren groups", &SerialFlags::ReceberSirene, kSirenReplyLength, "serial-read-siren", true},
        {"collection", &SerialFlags::ColetarRegistros, kAckLength + 20 * kRecordSizeOnWire + 2, "serial-collect",
         false},
    };
  }

  // Runs the read as the serial window does; fails the test when anything
  // reached the windows, the exchange's date or the files.
  void RunAndExpectNothingStored(const Read& read) {
    SerialExchange ex;
    Prepare(ex);
    ex.timing.silenceBaseMs = silenceBaseMs;
    const TDataHora mark{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1};
    ex.DataHoraRelogio = mark;
    int delivered = 0;
    SerialHooks hooks;
    hooks.MostraDataHora = [&](const TDataHora&) { ++delivered; };
    hooks.HorariosOperacaoTransferidos = [&](const THorariosOperacao&, bool) { ++delivered; };
    hooks.HorariosSireneTransferidos = [&](const THorariosSirene&, bool) { ++delivered; };
    SerialFlags flags;
    flags.*(read.flag) = true;
    RunSerialFlags(ex, flags, hooks);
    last.timedOut = ex.LastReceiveTimedOut();
    last.deadlineReached = ex.LastReceiveDeadlineReached();
    EXPECT_EQ(delivered, 0);
    EXPECT_EQ(ex.DataHoraRelogio, mark);
    EXPECT_FALSE(ex.CollectionSucceeded());
    EXPECT_TRUE(RawCopies().empty());
    EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  }

  // The command through the program's entry point; `file` is where a schedule
  // read would write. Returns the status; stderr is kept.
  int Command(const Read& read, const std::string& file) {
    std::vector<std::string> args{read.command, "--port", sim.DevicePath(), "--clock", std::to_string(test::kSimClock)};
    if (read.writesFile) args.insert(args.end(), {"--file", file});
    test::CapturedProgramOutput output;
    const int status = cli::RunProgram(registry, args);
    std::string out;
    output.Take(out, err);
    return status;
  }

  static std::string T(const char* key) { return Translate(key); }
  // Whether stderr holds the text of the key; a notice breaks texts after
  // their full stops, so the text up to the first one is looked for.
  bool Told(const char* key) const {
    const std::string text = T(key);
    return err.find(text.substr(0, text.find('.'))) != std::string::npos;
  }

  cli::Registry registry;
  std::string err;
  int silenceBaseMs = ExchangeTiming{}.silenceBaseMs;
  struct {
    bool timedOut = false;
    bool deadlineReached = false;
  } last;
};

// A looped-back cable: every request comes back as its reply. No read takes
// it for the clock's answer, none waits for more than the echo.
TEST_F(HostileLine, AnEchoIsRefusedByEveryRead) {
  SetFault(sim::Fault::Echo);
  for (const Read& read : Reads()) {
    SCOPED_TRACE(read.name);
    RunAndExpectNothingStored(read);
    EXPECT_EQ(StatusSerial, T("ERRO_TAMANHO_PACOTE"));
    EXPECT_FALSE(last.timedOut);

    const std::string file = WorkDir + "schedules.txt";
    EXPECT_EQ(Command(read, file), cli::kExitFailure);
    EXPECT_TRUE(Told("ERRO_TAMANHO_PACOTE")) << err;
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(RawCopies().empty());
  }
  // A clock whose schedules are all empty answers with the requests' very
  // bytes: one date read at the end tells it from an echo. A clock with any
  // entry needs no such check.
  sim.SetOptions(Options());
  for (const bool empty : {true, false}) {
    SCOPED_TRACE(empty ? "empty clock" : "one entry");
    sim::ClockSimulator::OperationTable table{};
    if (!empty) table[49] = {3, 8, 0, 17, 30};
    sim.SetOperation(table);
    const std::size_t before = sim.Requests().size();
    StatusSerial = RunningStatus();
    exchange.RecebeHorariosOperacao();
    EXPECT_EQ(StatusSerial, "OK. ");
    EXPECT_EQ(exchange.HorariosOperacao[49], (empty ? THorarioOperacao{} : THorarioOperacao{8, 0, 17, 30, 3}));
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size() - before, empty ? 11u : 10u);
    EXPECT_EQ(requests.back()[2], empty ? kCmdReadDateTime : kCmdReadOperation);
  }
}

// A reply that comes a byte at a time, each well inside the silence limit,
// and never stops: the deadline ends the receive with the header error.
TEST_F(HostileLine, ATrickleEndsAtTheDeadline) {
  // A silence limit roomy enough that a late byte under load does not end
  // the receive before the deadline does.
  const int silence = 200;
  silenceBaseMs = static_cast<int>(silence / test::TestTimeScale());
  SerialCommandTiming().silenceBaseMs = silenceBaseMs;
  for (const Read& read : Reads()) {
    // The head at once where a head leads to more; the date read gets only a trickle.
    for (int atOnce : {0, static_cast<int>(kAckLength)}) {
      if (atOnce == 0 && read.replyLength != kDateTimeReplyLength) continue;
      SCOPED_TRACE(std::string(read.name) + ", " + std::to_string(atOnce) + " bytes at once");
      sim::SimOptions o = Options(sim::Fault::Trickle);
      o.trickleAfter = atOnce;
      o.tricklePauseMs = silence / 2;  // six bytes take longer than their deadline
      sim.SetOptions(o);
      QElapsedTimer clock;
      clock.start();
      RunAndExpectNothingStored(read);
      const qint64 elapsed = clock.elapsed();
      EXPECT_TRUE(last.deadlineReached);
      EXPECT_EQ(StatusSerial.rfind(T("ERRO_CABECALHO"), 0), 0u) << StatusSerial;
      // Without the deadline the receive would not have ended at all.
      const int bound = ReceiveDeadlineMs(kClockLine, kAckLength, silence) +
                        ReceiveDeadlineMs(kClockLine, static_cast<qint64>(read.replyLength), silence);
      EXPECT_LT(elapsed, bound + 1000);
    }
  }
  sim::SimOptions o = Options(sim::Fault::Trickle);
  o.tricklePauseMs = silence / 2;
  sim.SetOptions(o);
  EXPECT_EQ(Command(Reads().back(), {}), cli::kExitFailure);
  EXPECT_TRUE(Told("ERRO_CABECALHO")) << err;
}

// Random bytes without pause: the head is no clock's reply, refused as soon
// as it is there.
TEST_F(HostileLine, AFloodIsRefusedAtTheHead) {
  SetFault(sim::Fault::Flood);
  for (const Read& read : Reads()) {
    SCOPED_TRACE(read.name);
    RunAndExpectNothingStored(read);
    EXPECT_TRUE(StatusSerial == T("ERRO_CABECALHO") || StatusSerial == T("ERRO_TAMANHO_PACOTE")) << StatusSerial;
    EXPECT_FALSE(last.timedOut);
    EXPECT_EQ(Command(read, WorkDir + "flood.txt"), cli::kExitFailure);
    EXPECT_FALSE(err.empty());
    EXPECT_FALSE(FileExists(WorkDir + "flood.txt"));
  }
}

}  // namespace
}  // namespace lumen
