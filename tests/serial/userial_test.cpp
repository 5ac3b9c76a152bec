// The serial window against the clock simulator: the tick runs one flag with
// its dialogue, the user's answers decide the erase, the hooks get their data.
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"
#include "serial/ui/userial.h"
#include "simfixture.h"

namespace lumen {
namespace {

using test::V;

// The window runs against the simulator from SimClockTest, and the fixture's messages answer its
// questions in order.
class SerialWindowTest : public test::SimClockTest {
 protected:
  // Creates the window the way callers do, lets `setup` raise a flag, shows it modally.
  void Run(const std::function<void(TfrmSerial&)>& setup) {
    // SerialWindow creates the window and keeps it in frmSerial, as the assertion checks.
    TfrmSerial* frm = SerialWindow();
    ASSERT_EQ(frm, frmSerial);
    frm->NumeroRelogio = test::kSimClock;
    frm->Porta = sim.DevicePath();
    frm->Exchange().timing.scale = test::TestTimeScale();
    // The tick interval is scaled like the exchange's time limits, so the flag raised in setup
    // runs on a scaled tick.
    frm->Timer1->setInterval(static_cast<int>(500 * test::TestTimeScale()));
    setup(*frm);
    frm->exec();
    // The window frees itself through a deferred delete; running those posted events here is what
    // puts frmSerial back to null before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmSerial, nullptr);  // the window freed itself
  }
  std::vector<std::string> Texts() const { return messages.Texts(); }
  // Notices are shown wrapped by BreakNoticeText, so texts are compared in that form.
  bool Shown(const std::string& text) const {
    for (const auto& t : Texts())
      if (t == BreakNoticeText(text)) return true;
    return false;
  }
};

TEST_F(SerialWindowTest, CollectionThenTwoYesesEraseTheClock) {
  sim.SetRecords(sim::GenerateRecords(2));
  messages.answers = {kResultYes, kResultYes};
  Run([](TfrmSerial& f) { f.ColetarRegistros = true; });
  EXPECT_EQ(StatusSerial, "OK. ");
  // Three boxes: the collection notice with the count "2", then the two questions.
  ASSERT_EQ(Texts().size(), 3u);
  EXPECT_TRUE(Shown(CartridgeMessage(7, "2")));
  // Both questions erase the clock on Yes: No is their default.
  for (int i : {0, 1}) {
    EXPECT_EQ(messages.shown[i].style.buttons, BoxButtons::YesNo);
    EXPECT_TRUE(messages.shown[i].style.noIsDefault);
  }
  EXPECT_TRUE(Shown(CartridgeMessage(1)));
  EXPECT_TRUE(Shown(CartridgeMessage(4)));
  // Collect, check, erase.
  const auto requests = sim.Requests();
  // Collect, a date/time read (command 0x90) as the check, then the erase.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1][2], 0x90);
  // The erase to clock 5 has checksum 0x05 ^ 0x83 ^ 0x00 = 0x86.
  EXPECT_EQ(requests[2], V({0xF1, 0x05, 0x83, 0x00, 0x86, 0xF2}));
  EXPECT_EQ(sim.RecordCount(), 0u);
  // Both records reached the output file, one CRLF line each.
  EXPECT_EQ(OutputLines(), 2);
}

// The erase is never sent without the user's Yes.
TEST_F(SerialWindowTest, NoToEitherQuestionSendsNothingMore) {
  sim.SetRecords(sim::GenerateRecords(2));
  messages.answers = {kResultNo};
  Run([](TfrmSerial& f) { f.ColetarRegistros = true; });
  // The simulator keeps its requests across runs within a test, so each count below includes the
  // earlier ones.
  EXPECT_EQ(sim.Requests().size(), 1u);  // the collection only
  // Without the erase, the status keeps the count of collected records.
  EXPECT_EQ(StatusSerial, "OK. 2 registros coletados");

  messages.answers = {kResultYes, kResultNo};
  Run([](TfrmSerial& f) { f.ColetarRegistros = true; });
  // Yes then No: this run adds only its collection.
  EXPECT_EQ(sim.Requests().size(), 2u);

  messages.answers = {kResultNo};
  Run([](TfrmSerial& f) { f.ApagarRegistros = true; });
  // With ApagarRegistros the question comes before anything is sent, so No sends nothing.
  EXPECT_EQ(sim.Requests().size(), 2u);
  EXPECT_EQ(sim.EraseCount(), 0);
  EXPECT_EQ(sim.RecordCount(), 2u);
}

TEST_F(SerialWindowTest, FailedCheckStopsTheErase) {
  sim.SetRecords(sim::GenerateRecords(1));
  SetFault(sim::Fault::Silence);
  messages.answers = {kResultYes};
  Run([](TfrmSerial& f) { f.ApagarRegistros = true; });
  // After Yes the check read goes first; the silent clock fails it and the erase is never sent.
  ASSERT_EQ(sim.Requests().size(), 1u);
  EXPECT_EQ(sim.Requests()[0][2], 0x90);
  EXPECT_TRUE(Shown(Translate("ERRO_CABECALHO")));
  EXPECT_EQ(StatusSerial, Translate("ERRO_CABECALHO"));
}

TEST_F(SerialWindowTest, NoRecordsAndFailedCollectionAreToldWithoutAnOffer) {
  Run([](TfrmSerial& f) { f.ColetarRegistros = true; });
  // With no records only CartridgeMessage(5) is shown and no question follows.
  EXPECT_EQ(Texts(), std::vector<std::string>{BreakNoticeText(CartridgeMessage(5))});

  messages.shown.clear();
  SetFault(sim::Fault::BadChecksum);
  sim.SetRecords(sim::GenerateRecords(1));
  Run([](TfrmSerial& f) { f.ColetarRegistros = true; });
  EXPECT_EQ(Texts(), std::vector<std::string>{BreakNoticeText(Translate("ERRO_CHECKSUM_INVALIDO"))});
  // A collection failing its checksum leaves no raw .qvt copy.
  EXPECT_TRUE(RawCopies().empty());
}

TEST_F(SerialWindowTest, RecordsThatWereNotConvertedAreNotOfferedForErasure) {
  sim.SetRecords(sim::GenerateRecords(2));
  // A folder where the output file should be makes the conversion fail.
  Settings.ArquivoSaida = WorkDir + "saida-folder";
  std::filesystem::create_directory(PathFromUtf8(Settings.ArquivoSaida));
  messages.answers = {kResultYes, kResultYes};
  Run([](TfrmSerial& f) { f.ColetarRegistros = true; });
  for (const auto& box : messages.shown) EXPECT_EQ(box.style.buttons, BoxButtons::Ok) << box.text;
  EXPECT_NE(messages.shown.back().text.find(BreakNoticeText(Translate("ERRO_COLETA"))), std::string::npos);
  EXPECT_EQ(sim.Requests().size(), 1u);
  // The raw copy is still written; only the offer to erase is withheld.
  EXPECT_EQ(RawCopies().size(), 1u);
}

TEST_F(SerialWindowTest, DateTimeReadGoesToTheHookOnlyWhenItIsARealDate) {
  sim.SetDateTime({6, 12, 26, 14, 5, 0, 1, 1, 1, 0, 2, 1, 1, 0});
  std::optional<TDataHora> shown;
  Run([&](TfrmSerial& f) {
    f.ReceberDataHora = true;
    f.hooks.MostraDataHora = [&](const TDataHora& v) { shown = v; };
  });
  ASSERT_TRUE(shown);
  // Byte 5 of the block is dropped, and the flag is 1 because a window, even the
  // no-daylight-saving one, is present.
  EXPECT_EQ(*shown, (TDataHora{6, 12, 26, 14, 5, 1, 1, 1, 0, 2, 1, 1, 0, 1}));
  EXPECT_TRUE(messages.shown.empty());

  shown.reset();
  // 31 February fails the check, so the hook is skipped and the invalid-date text is shown.
  sim.SetDateTime({31, 2, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Run([&](TfrmSerial& f) {
    f.ReceberDataHora = true;
    f.hooks.MostraDataHora = [&](const TDataHora& v) { shown = v; };
  });
  EXPECT_FALSE(shown);
  EXPECT_TRUE(Shown(Translate("DATA OU HORA INVALIDA")));
}

TEST_F(SerialWindowTest, DateTimeIsSentFromTheFields) {
  Run([](TfrmSerial& f) {
    f.DataHoraRelogio = EncodeDateTime(2026, 12, 7, 8, 30, std::make_pair(CalendarPoint{2026, 10, 18, 0},
                                                                          CalendarPoint{2027, 2, 21, 0}));
    f.EnviarDataHora = true;
  });
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_TRUE(messages.shown.empty());
  const auto block = sim.DateTime();
  // Byte 5 is 1, the day of week computed for 7 December.
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()),
            V({7, 12, 26, 8, 30, 1, 0x12, 0x0A, 0x1A, 0x00, 0x15, 0x02, 0x1B, 0x00}));
}

TEST_F(SerialWindowTest, SchedulesAreDeliveredOnlyAfterAWholeTransfer) {
  int deliveries = 0;
  THorariosSirene delivered{};
  // Counts deliveries and checks that each one is flagged as read from the clock.
  auto hook = [&](const THorariosSirene& t, bool read) {
    ++deliveries;
    delivered = t;
    EXPECT_TRUE(read);
  };
  sim::ClockSimulator::SirenTable table{};
  table[7] = {3, 12, 0, 10};
  sim.SetSiren(table);
  Run([&](TfrmSerial& f) {
    f.ReceberSirene = true;
    f.hooks.HorariosSireneTransferidos = hook;
  });
  EXPECT_EQ(deliveries, 1);
  // The simulator holds entries in wire order, day-set first, so {3,12,0,10} arrives as
  // {12,0,10,3}.
  EXPECT_EQ(delivered[7], (THorarioSirene{12, 0, 10, 3}));

  sim::SimOptions o = Options(sim::Fault::Silence);
  // Only group 3 goes unanswered, so the transfer breaks partway through.
  o.failOnlyGroup = 3;
  sim.SetOptions(o);
  bool operationDelivered = false;
  Run([&](TfrmSerial& f) {
    f.HorariosOperacao.fill({8, 0, 17, 0, 3});
    f.EnviarOperacao = true;
    f.hooks.HorariosOperacaoTransferidos = [&](const THorariosOperacao&, bool) { operationDelivered = true; };
  });
  EXPECT_FALSE(operationDelivered);
  EXPECT_TRUE(Shown(Translate("ERRO_CABECALHO")));
  // Entry 15, the first of group 3, was never written.
  EXPECT_EQ(sim.Operation()[15][0], 0);
}

// The port object lives in the window: closing it mid-operation is refused.
TEST_F(SerialWindowTest, CloseRequestWhileAnOperationRunsIsIgnored) {
  sim.SetRecords(sim::GenerateRecords(1));
  sim::SimOptions o = Options();
  o.eraseAckDelayMs = 400;
  sim.SetOptions(o);
  messages.answers = {kResultYes};
  bool stillOpenAfterClose = false;
  bool runningWhenAsked = false;
  Run([&](TfrmSerial& f) {
    f.ApagarRegistros = true;
    // Fires 150 ms after the first scaled tick, while the erase waits for its delayed
    // acknowledgement.
    QTimer::singleShot(static_cast<int>(500 * test::TestTimeScale()) + 150, &f, [&] {
      runningWhenAsked = f.OperationRunning();
      f.close();
      f.reject();
      stillOpenAfterClose = f.isVisible();
    });
  });
  EXPECT_TRUE(runningWhenAsked);
  EXPECT_TRUE(stillOpenAfterClose);
  EXPECT_EQ(StatusSerial, "OK. ");
  // The operation still ran to its end: one erase and an OK status.
  EXPECT_EQ(sim.EraseCount(), 1);
}

}  // namespace
}  // namespace lumen
