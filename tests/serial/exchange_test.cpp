// The exchange engine against the clock simulator on a pseudo-terminal,
// through QSerialPort; and against a scripted link for what a pty cannot do.
#include <QEventLoop>
#include <QTimer>

#include "app/core/translation.h"
#include "serial/core/frame.h"
#include "app/device/scriptedlink.h"
#include "app/device/serialport.h"
#include "simfixture.h"

namespace lumen {
namespace {

using test::V;
using Exchange = test::SimClockTest;

std::string T(const char* key) { return Translate(key); }

TEST_F(Exchange, CollectsRecordsThroughTheHandOver) {
  sim.SetRecords(sim::GenerateRecords(3));
  const int count = exchange.ColetaRegistros();
  EXPECT_EQ(count, 3);
  EXPECT_EQ(StatusSerial, "OK. 3 registros coletados");
  EXPECT_TRUE(exchange.CollectionSucceeded());
  ASSERT_EQ(sim.Requests().size(), 1u);
  EXPECT_EQ(sim.Requests()[0], V({0xF1, 0x05, 0x93, 0x00, 0x96, 0xF2}));
  EXPECT_EQ(exchange.LastReplyLength(), 6u + 33 + 2);
  // The raw copy holds the block and the clock byte; the records reached the output file.
  const auto copies = RawCopies();
  ASSERT_EQ(copies.size(), 1u);
  const auto records = sim::GenerateRecords(3);
  std::string expected(records.begin(), records.end());
  expected.push_back(static_cast<char>(test::kSimClock));
  EXPECT_EQ(test::ReadFile(copies[0]), expected);
  EXPECT_EQ(OutputLines(), 3);
  EXPECT_TRUE(exchange.RespostaSerial.empty());
  EXPECT_EQ(sim.RecordCount(), 3u);  // nothing erased
}

TEST_F(Exchange, PartlyInvalidBlockIsKeptWholeAndCountedWhole) {
  auto records = sim::GenerateRecords(3);
  std::fill(records.begin() + 11, records.begin() + 22, 0xFF);  // an erased slot in the middle
  sim.SetRecords(records);
  EXPECT_EQ(exchange.ColetaRegistros(), 3);
  EXPECT_EQ(StatusSerial, "OK. 3 registros coletados");
  ASSERT_EQ(RawCopies().size(), 1u);
  EXPECT_EQ(test::ReadFile(RawCopies()[0]).size(), 34u);
  EXPECT_EQ(OutputLines(), 2);
}

TEST_F(Exchange, NoRecordsReadsEightBytesAndTouchesNoFile) {
  const int count = exchange.ColetaRegistros();
  EXPECT_EQ(count, 0);
  EXPECT_EQ(StatusSerial, T("ERRO_SEM_REGISTROS"));
  EXPECT_EQ(exchange.LastReplyLength(), 8u);
  EXPECT_TRUE(RawCopies().empty());
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
}

TEST_F(Exchange, RecordSizeOtherThanElevenIsRejectedAtTheHead) {
  sim.SetRecordSize(12);
  sim.SetRecords(std::vector<std::uint8_t>(24, 0x11));
  EXPECT_EQ(exchange.ColetaRegistros(), -1);
  EXPECT_EQ(exchange.LastReplyLength(), 6u);  // nothing it announced was waited for
  EXPECT_EQ(StatusSerial, T("ERRO_TAMANHO_PACOTE"));
  EXPECT_TRUE(RawCopies().empty());
}

TEST_F(Exchange, ConversionThatCannotWriteIsNotReportedAsCollected) {
  sim.SetRecords(sim::GenerateRecords(2));
  // An output "file" that is a folder: no line can be appended.
  Settings.ArquivoSaida = WorkDir + "saida-folder";
  std::filesystem::create_directory(PathFromUtf8(Settings.ArquivoSaida));
  EXPECT_EQ(exchange.ColetaRegistros(), 2);
  EXPECT_FALSE(exchange.CollectionSucceeded());
  EXPECT_EQ(StatusSerial, T("ERRO_COLETA"));
  EXPECT_EQ(RawCopies().size(), 1u);  // the records are kept
}

TEST_F(Exchange, ReadsAndSetsTheDateTimeBlock) {
  // Markers inside the payload are data.
  sim.SetDateTime({0xF1, 12, 26, 0xF2, 5, 3, 18, 10, 26, 0, 21, 2, 27, 0});
  exchange.RecebeDataHora();
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_EQ(exchange.DataHoraRelogio, (TDataHora{0xF1, 12, 26, 0xF2, 5, 18, 10, 26, 0, 21, 2, 27, 0, 1}));

  StatusSerial = RunningStatus();
  exchange.DataHoraRelogio = EncodeDateTime(2026, 12, 6, 14, 5, std::nullopt);
  exchange.EnviaDataHora();
  EXPECT_EQ(StatusSerial, "OK. ");
  const auto block = sim.DateTime();
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()),
            V({0x06, 0x0C, 0x1A, 0x0E, 0x05, 0x00, 0x01, 0x01, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00}));
  EXPECT_EQ(sim.Requests().back().size(), 20u);
}

TEST_F(Exchange, DateThatDoesNotExistIsNotSent) {
  exchange.DataHoraRelogio = EncodeDateTime(2026, 2, 30, 10, 0, std::nullopt);
  exchange.EnviaDataHora();
  EXPECT_EQ(StatusSerial, T("DATA OU HORA INVALIDA"));
  EXPECT_TRUE(sim.Requests().empty());
}

TEST_F(Exchange, ScheduleTablesRoundTripInTenGroups) {
  for (int i = 0; i < kScheduleEntries; ++i) {
    exchange.HorariosOperacao[i] = {i % 24, i, (i + 1) % 24, 59 - i, i % 27};
    exchange.HorariosSirene[i] = {(i + 3) % 24, 59 - i, i % 61, (i + 5) % 27};
  }
  exchange.EnviaHorariosOperacao();
  EXPECT_EQ(StatusSerial, "OK. ");
  StatusSerial = RunningStatus();
  exchange.EnviaHorariosSirene();
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_EQ(sim.Requests().size(), 20u);
  EXPECT_EQ(sim.Operation()[49], (std::array<std::uint8_t, 5>{49 % 27, 49 % 24, 49, 50 % 24, 10}));

  SerialExchange reader;
  Prepare(reader);
  StatusSerial = RunningStatus();
  reader.RecebeHorariosOperacao();
  EXPECT_EQ(StatusSerial, "OK. ");
  StatusSerial = RunningStatus();
  reader.RecebeHorariosSirene();
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_EQ(reader.HorariosOperacao, exchange.HorariosOperacao);
  EXPECT_EQ(reader.HorariosSirene, exchange.HorariosSirene);
  // The read requests carry the group index and zeros.
  const auto requests = sim.Requests();
  EXPECT_EQ(requests[20], ReadOperationRequest(test::kSimClock, 0));
  EXPECT_EQ(requests[39], ReadSirenRequest(test::kSimClock, 9));
}

TEST_F(Exchange, ScheduleWriteFailingAtGroupThreeSendsNoLaterGroup) {
  sim::SimOptions o = Options(sim::Fault::ErrorReply);
  o.errorCode = 3;
  o.failOnlyGroup = 3;
  sim.SetOptions(o);
  exchange.HorariosOperacao.fill({8, 0, 17, 0, 3});
  exchange.EnviaHorariosOperacao();
  EXPECT_NE(StatusSerial, "OK. ");
  EXPECT_NE(StatusSerial.find(T("ERRO_TAMANHO_PACOTE")), std::string::npos);
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (int g = 0; g < 4; ++g) EXPECT_EQ(requests[g][4], g);
  const auto table = sim.Operation();
  EXPECT_EQ(table[14][0], 3);  // group 2 was written
  EXPECT_EQ(table[15][0], 0);  // group 3 was refused
  EXPECT_EQ(table[49][0], 0);
}

TEST_F(Exchange, ScheduleReadKeepsGroupsBeforeTheFailure) {
  sim::ClockSimulator::OperationTable table{};
  for (auto& e : table) e = {1, 8, 0, 17, 0};
  sim.SetOperation(table);
  sim::SimOptions o = Options(sim::Fault::Silence);
  o.failOnlyGroup = 3;
  sim.SetOptions(o);
  exchange.RecebeHorariosOperacao();
  EXPECT_EQ(StatusSerial, T("ERRO_CABECALHO"));
  EXPECT_EQ(sim.Requests().size(), 4u);
  EXPECT_EQ(exchange.HorariosOperacao[14].Dias, 1);
  EXPECT_EQ(exchange.HorariosOperacao[15].Dias, 0);
}

// What the user is told for each kind of bad reply, for a reply of 20 bytes
// and for an acknowledgement.
TEST_F(Exchange, BadRepliesGiveTheirStatusTexts) {
  struct Case {
    const char* name;
    sim::Fault fault;
    int errorCode;
    std::string check;  // TestaComunicacao, 20-byte reply
    std::string ack;    // ApagaRegistros, 6-byte acknowledgement
  };
  const std::string head = T("ERRO_CABECALHO"), sum = T("ERRO_CHECKSUM_INVALIDO");
  // An 8-byte error reply read as 20 bytes or cut to 6: never a whole frame,
  // and the XOR of 05, code, 02 is not 0x45 for these codes.
  const std::vector<Case> cases = {
      {"silence", sim::Fault::Silence, 0, head, head},
      {"cut", sim::Fault::CutShort, 0, head + sum, head + sum},
      {"checksum", sim::Fault::BadChecksum, 0, sum, sum},
      {"error 4", sim::Fault::ErrorReply, 4, head + sum + T("ERRO_SEM_CARTUCHO"), head + sum + T("ERRO_SEM_CARTUCHO")},
      {"error 1", sim::Fault::ErrorReply, 1, head + sum + T("ERRO_COMANDO"), head + sum + T("ERRO_COMANDO")},
  };
  sim.SetRecords(sim::GenerateRecords(1));
  for (const Case& c : cases) {
    SetFault(c.fault, c.errorCode);
    StatusSerial = RunningStatus();
    exchange.TestaComunicacao();
    EXPECT_EQ(StatusSerial, c.check) << c.name;
    StatusSerial = RunningStatus();
    exchange.ApagaRegistros();
    EXPECT_EQ(StatusSerial, c.ack) << c.name;
  }
}

TEST_F(Exchange, ACutCollectionReplyGivesHeaderAndChecksumErrorsAnErrorReplyItsText) {
  sim.SetRecords(sim::GenerateRecords(4));
  SetFault(sim::Fault::CutShort);
  EXPECT_EQ(exchange.ColetaRegistros(), -1);
  EXPECT_EQ(StatusSerial, T("ERRO_CABECALHO") + T("ERRO_CHECKSUM_INVALIDO"));
  SetFault(sim::Fault::Silence);
  StatusSerial = RunningStatus();
  EXPECT_EQ(exchange.ColetaRegistros(), -1);
  EXPECT_EQ(StatusSerial, T("ERRO_CABECALHO"));
  // The clock's error reply is read whole, at once: its own text alone.
  SetFault(sim::Fault::ErrorReply, 4);
  StatusSerial = RunningStatus();
  EXPECT_EQ(exchange.ColetaRegistros(), -1);
  EXPECT_EQ(StatusSerial, T("ERRO_SEM_CARTUCHO"));
  EXPECT_EQ(exchange.LastReplyLength(), 8u);
  EXPECT_FALSE(exchange.LastReceiveTimedOut());
  EXPECT_TRUE(RawCopies().empty());
}

// The whole reply takes longer than the silence limit: every burst restarts it.
TEST_F(Exchange, RepliesInBurstsAreCollectedWhole) {
  sim::SimOptions o = Options(sim::Fault::Bursts);
  o.burstSize = 5;
  o.burstPauseMs = 40;
  sim.SetOptions(o);
  exchange.timing.silenceBaseMs = 150 / exchange.timing.scale;  // each pause well inside the limit
  sim.SetRecords(sim::GenerateRecords(2));
  EXPECT_EQ(exchange.ColetaRegistros(), 2);
  EXPECT_EQ(StatusSerial, "OK. 2 registros coletados");
}

TEST_F(Exchange, EraseWaitsBeyondTheUsualSilenceLimit) {
  sim.SetRecords(sim::GenerateRecords(2));
  sim::SimOptions o = Options();
  o.eraseAckDelayMs = static_cast<int>(3 * 5000 * test::TestTimeScale());  // three usual limits
  sim.SetOptions(o);
  exchange.ApagaRegistros();
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_EQ(sim.EraseCount(), 1);
  EXPECT_EQ(sim.RecordCount(), 0u);
  EXPECT_EQ(exchange.TempoExtra, kEraseExtraMs);
}

TEST_F(Exchange, PortThatDoesNotOpenStopsTheWholeOperation) {
  exchange.Porta = sim.DevicePath() + "-missing";
  exchange.RecebeHorariosSirene();
  EXPECT_TRUE(exchange.OpenFailed());
  EXPECT_EQ(StatusSerial, T("ERRO_CABECALHO"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(Exchange, PortIsOpenedAtTheClockLineSettings) {
  auto link = std::make_unique<SerialPortLink>();
  SerialPortLink* port = link.get();
  SerialExchange ex(std::move(link));
  Prepare(ex);
  ASSERT_TRUE(ex.AbrePorta(ex.Porta)) << port->ErrorText().toStdString();
  EXPECT_EQ(port->Port().baudRate(), 9600);
  EXPECT_EQ(port->Port().flowControl(), QSerialPort::NoFlowControl);
  EXPECT_EQ(port->LastError(), LinkError::None);
  // Exclusive: a second opening of the same port is refused while the first holds it.
  SerialPortLink second;
  EXPECT_FALSE(second.Open(QString::fromStdString(ex.Porta), kClockLine));
  EXPECT_NE(second.LastError(), LinkError::None);
  ex.FechaPorta();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_TRUE(second.Open(QString::fromStdString(ex.Porta), kClockLine)) << second.ErrorText().toStdString();
  second.Close();
}

// A late reply of an earlier exchange is discarded when the port opens again.
TEST(ExchangeScripted, LateBytesAreDiscardedWhenThePortOpens) {
  test::TestEnvironment env;
  auto link = std::make_unique<ScriptedLink>();
  ScriptedLink* l = link.get();
  SerialExchange ex(std::move(link));
  ex.timing.scale = test::TestTimeScale();
  ex.NumeroRelogio = 1;
  StatusSerial = RunningStatus();
  const Bytes ack = BuildFrame(1, kCmdErase);
  l->respond = [&](const QByteArray&) {
    QByteArray r(reinterpret_cast<const char*>(ack.data()), static_cast<int>(ack.size()));
    return r;
  };
  ASSERT_TRUE(ex.AbrePorta("x"));
  l->Deliver(QByteArray("\xF1\x01\x90", 3));  // stale bytes already waiting
  ASSERT_TRUE(ex.AbrePorta("x"));
  EXPECT_EQ(l->BytesWaiting(), 0);
  ex.FechaPorta();
  ex.ApagaRegistros();
  EXPECT_EQ(StatusSerial, "OK. ");
}

TEST(ExchangeScripted, ReadErrorsAreRetriedABoundedNumberOfTimes) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  auto link = std::make_unique<ScriptedLink>();
  ScriptedLink* l = link.get();
  SerialExchange ex(std::move(link));
  ex.timing.scale = test::TestTimeScale();
  ex.timing.readRetryGapMs = 1;
  ex.NumeroRelogio = 1;
  const Bytes ack = BuildFrame(1, kCmdSetDateTime);
  l->respond = [&](const QByteArray&) {
    return QByteArray(reinterpret_cast<const char*>(ack.data()), static_cast<int>(ack.size()));
  };
  ex.DataHoraRelogio = EncodeDateTime(2026, 12, 6, 14, 5, std::nullopt);

  // A few failed reads: the bytes are read in the end.
  l->readErrors = ex.timing.readRetries;
  StatusSerial = RunningStatus();
  ex.EnviaDataHora();
  EXPECT_EQ(StatusSerial, "OK. ");

  // A port that keeps failing: the receive gives up after its retries, not by
  // the silence limit, and the reply fails.
  l->readErrors = 1000;
  StatusSerial = RunningStatus();
  ex.EnviaDataHora();
  EXPECT_FALSE(ex.LastReceiveTimedOut());
  EXPECT_EQ(l->readErrors, 1000 - ex.timing.readRetries - 1);
  EXPECT_EQ(StatusSerial, Translate("ERRO_CABECALHO"));
}

TEST(ExchangeScripted, FailedSendShowsErroAndGoesOnToItsReceive) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  auto link = std::make_unique<ScriptedLink>();
  link->failWrite = true;
  SerialExchange ex(std::move(link));
  ex.timing.scale = test::TestTimeScale();
  StatusSerial = RunningStatus();
  ex.TestaComunicacao();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "erro!");
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::None);
  EXPECT_TRUE(ex.LastReceiveTimedOut());
  EXPECT_EQ(StatusSerial, Translate("ERRO_CABECALHO"));
}

}  // namespace
}  // namespace lumen
