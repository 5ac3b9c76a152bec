/*
 * Runs the operations the serial window has been asked for against one SerialExchange, reading
 * each operation's outcome from the shared StatusSerial right after its call. RunSerialFlags walks
 * the eight flags in a fixed order. Because the collection comes before the erase, a collection
 * whose dialogue asks for the erase raises ApagarRegistros in time for the erase step of the same
 * run. The windows' hooks get results only when the status is OK, and failures reach the user
 * through ShowNotice.
 */
#include "serial/device/serialdialogue.h"

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "records/core/cartridgemessage.h"

namespace lumen {

namespace {

void ShowStatusIfFailed() {
  if (!StatusIsOk()) ShowNotice(StatusSerial, kNoticeInformation);
}

void Collect(SerialExchange& ex, SerialFlags& flags, SerialRunReport& report) {
  report.collectedCount = ex.ColetaRegistros();
  // The erase is offered only when every record reached the output file.
  if (RunCollectionDialogue(ex.LastCollection()).eraseWanted) flags.ApagarRegistros = true;
}

void Erase(SerialExchange& ex, SerialRunReport& report) {
  report.eraseAsked = true;
  // No is the default button: a hasty Return keeps the clock's records.
  if (ShowNotice(CartridgeMessage(kMsgConfirmErase), kNoticeQuestionNoFirst) != kResultYes) return;
  // A check exchange goes first, so a line that does not answer never receives the erase command,
  // and eraseSent stays false.
  ex.TestaComunicacao();
  if (!StatusIsOk()) {
    ShowNotice(StatusSerial, kNoticeInformation);
    return;
  }
  report.eraseSent = true;
  ex.ApagaRegistros();
  if (!StatusIsOk()) {
    ShowNotice(StatusSerial, kNoticeInformation);
    return;
  }
  report.eraseSucceeded = true;
  ShowNotice(CartridgeMessage(kMsgEraseDone), kNoticeInformation);
}

void ReadDateTime(SerialExchange& ex, const SerialHooks& hooks, SerialRunReport& report) {
  ex.RecebeDataHora();
  if (!StatusIsOk()) return;
  if (!IsShowableDateTime(ex.DataHoraRelogio, CurrentLocalYear())) {
    // Cannot go into the date pickers: the user is told, nothing else changes.
    report.dateTimeUnshowable = true;
    StatusSerial = Translate(kInvalidDateKey);
    return;
  }
  if (hooks.MostraDataHora) hooks.MostraDataHora(ex.DataHoraRelogio);
}

}  // namespace

SerialRunReport RunSerialFlags(SerialExchange& ex, SerialFlags& flags, const SerialHooks& hooks) {
  SerialRunReport report;
  // take lowers a raised flag before its handler runs, so each flag is handled at most once per
  // run. It also resets StatusSerial to the running status, so no operation is judged by an
  // earlier operation's outcome.
  auto take = [](bool& flag) {
    if (!flag) return false;
    flag = false;
    StatusSerial = RunningStatus();
    return true;
  };
  if (take(flags.ColetarRegistros)) Collect(ex, flags, report);
  // The erase handles its own notices, which is why no ShowStatusIfFailed follows it.
  if (take(flags.ApagarRegistros)) Erase(ex, report);
  if (take(flags.ReceberDataHora)) {
    ReadDateTime(ex, hooks, report);
    ShowStatusIfFailed();
  }
  if (take(flags.EnviarDataHora)) {
    ex.EnviaDataHora();
    ShowStatusIfFailed();
  }
  if (take(flags.ReceberOperacao)) {
    ex.RecebeHorariosOperacao();
    if (StatusIsOk() && hooks.HorariosOperacaoTransferidos) hooks.HorariosOperacaoTransferidos(ex.HorariosOperacao, true);
    ShowStatusIfFailed();
  }
  if (take(flags.EnviarOperacao)) {
    ex.EnviaHorariosOperacao();
    if (StatusIsOk() && hooks.HorariosOperacaoTransferidos) hooks.HorariosOperacaoTransferidos(ex.HorariosOperacao, false);
    ShowStatusIfFailed();
  }
  if (take(flags.ReceberSirene)) {
    ex.RecebeHorariosSirene();
    if (StatusIsOk() && hooks.HorariosSireneTransferidos) hooks.HorariosSireneTransferidos(ex.HorariosSirene, true);
    ShowStatusIfFailed();
  }
  if (take(flags.EnviarSirene)) {
    ex.EnviaHorariosSirene();
    if (StatusIsOk() && hooks.HorariosSireneTransferidos) hooks.HorariosSireneTransferidos(ex.HorariosSirene, false);
    ShowStatusIfFailed();
  }
  return report;
}

}  // namespace lumen
