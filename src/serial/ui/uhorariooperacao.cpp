/*
 * The operation-schedule window builds on TScheduleForm by adding a start and an end time picker
 * to the shared editor area, and every change of either picker calls GuardaHorario. The overrides
 * give the shared form entry-by-entry access to TabelaHorariosOperacao (day set, validity,
 * out-of-range keys, showing and storing the pickers) and to the clock file (clear, load, store).
 * A transfer with the clock takes two steps. PrepareTransfer installs a hook on the serial window
 * that parks the arriving table in transferred_, and TakeTransferred then moves that table into
 * TabelaHorariosOperacao once.
 */
#include "serial/ui/uhorariooperacao.h"

#include <QLabel>
#include <QTimeEdit>

#include "app/core/translation.h"
#include "serial/core/clockfile.h"
#include "serial/ui/userial.h"

namespace lumen {

TfrmHorarioOperacao* frmHorarioOperacao = nullptr;

namespace {

// Client area of the window; it grows when a language needs more room.
constexpr int kWidth = 578;
constexpr int kHeight = 544;
constexpr int kListWidth = 250;

// Hours and minutes only: StoreFields reads nothing finer, so seconds never reach the table.
QTimeEdit* TimePicker(QWidget* parent) {
  auto* picker = new QTimeEdit(parent);
  picker->setDisplayFormat(QStringLiteral("HH:mm"));
  return picker;
}

}  // namespace

TfrmHorarioOperacao::TfrmHorarioOperacao(QWidget* parent) : TScheduleForm(parent) {
  setObjectName(QStringLiteral("frmHorarioOperacao"));
  BuildCommon(kListWidth);
  // The new rows share the parent of lblInd, which BuildCommon creates, so BuildCommon must run
  // before any editor is added.
  QWidget* editors = lblInd->parentWidget();
  Label12 = new QLabel(editors);
  Label13 = new QLabel(editors);
  dtpIniOperacao = TimePicker(editors);
  dtpFimOperacao = TimePicker(editors);
  AddEditorRow(Label12, dtpIniOperacao);
  AddEditorRow(Label13, dtpFimOperacao);
  FinishLayout();
  connect(dtpIniOperacao, &QTimeEdit::timeChanged, this, [this] { GuardaHorario(); });
  connect(dtpFimOperacao, &QTimeEdit::timeChanged, this, [this] { GuardaHorario(); });

  TranslateCommon(LUMEN_KEY("HORARIOS DE OPERACAO"), LUMEN_KEY("O LUMEN CERTO POSSUI 50 TABELAS DE HORARIOS DE OPERACAO."),
                  LUMEN_KEY("HORARIOS DE OPERACAO"));
  Label12->setText(QString::fromStdString(Translate("HORA DE INICIO")));
  Label13->setText(QString::fromStdString(Translate("HORA DE TERMINO")));
  // The fixed size is only a floor. A translation whose sizeHint is 620 wide gives a 620 x 544
  // window.
  resize(QSize(kWidth, kHeight).expandedTo(sizeHint()));
}

TfrmHorarioOperacao::~TfrmHorarioOperacao() {
  // The global is emptied only when it still points at this window.
  if (frmHorarioOperacao == this) frmHorarioOperacao = nullptr;
}

int TfrmHorarioOperacao::Dias(int index) const { return TabelaHorariosOperacao[index].Dias; }

void TfrmHorarioOperacao::SetDias(int index, int dias) { TabelaHorariosOperacao[index].Dias = dias; }

bool TfrmHorarioOperacao::EntryValid(int index) const { return IsValidEntry(TabelaHorariosOperacao[index]); }

std::string TfrmHorarioOperacao::InvalidKeys(int index) const {
  const THorarioOperacao& e = TabelaHorariosOperacao[index];
  std::string keys;
  // Entries are checked with their 1-based number, so index 0 holding HoraIni 24 is noted against
  // entry 1, outside 0 to 23.
  NoteOutOfRange(keys, index + 1, "HoraIni", e.HoraIni, 0, 23);
  NoteOutOfRange(keys, index + 1, "MinutoIni", e.MinutoIni, 0, 59);
  NoteOutOfRange(keys, index + 1, "HoraFim", e.HoraFim, 0, 23);
  NoteOutOfRange(keys, index + 1, "MinutoFim", e.MinutoFim, 0, 59);
  NoteOutOfRange(keys, index + 1, "Dias", e.Dias, 0, kMaxDaySetCode);
  return keys;
}

std::string TfrmHorarioOperacao::ItemCaption(int number) const {
  return Translate("HORARIO DE OPERACAO") + ": " + TwoDigitText(number);
}

// Value-initialising the array resets every one of its entries at once.
void TfrmHorarioOperacao::ClearTable() { TabelaHorariosOperacao = {}; }

void TfrmHorarioOperacao::LoadTable(const std::string& fileName) {
  // Only the table part of what the file yields is kept.
  TabelaHorariosOperacao = LoadOperationSchedules(fileName).table;
}

void TfrmHorarioOperacao::StoreTable(const std::string& fileName) {
  StoreOperationSchedules(fileName, TabelaHorariosOperacao);
}

void TfrmHorarioOperacao::ShowFields(int index) {
  const THorarioOperacao& e = TabelaHorariosOperacao[index];
  dtpIniOperacao->setTime(ShownTime(e.HoraIni, e.MinutoIni));
  dtpFimOperacao->setTime(ShownTime(e.HoraFim, e.MinutoFim));
}

void TfrmHorarioOperacao::StoreFields(int index) {
  THorarioOperacao& e = TabelaHorariosOperacao[index];
  e.HoraIni = dtpIniOperacao->time().hour();
  e.MinutoIni = dtpIniOperacao->time().minute();
  e.HoraFim = dtpFimOperacao->time().hour();
  e.MinutoFim = dtpFimOperacao->time().minute();
}

void TfrmHorarioOperacao::PrepareTransfer(TfrmSerial& serial, bool send) {
  // Clearing first means a table left over from an earlier transfer can never be taken as this
  // one's result.
  transferred_.reset();
  // The hook's second argument is ignored; any table that arrives is parked, whatever the
  // direction.
  serial.hooks.HorariosOperacaoTransferidos = [this](const THorariosOperacao& table, bool) { transferred_ = table; };
  if (send) {
    // Sending copies the whole table into the serial window; receiving only raises the flag.
    serial.HorariosOperacao = TabelaHorariosOperacao;
    serial.EnviarOperacao = true;
  } else {
    serial.ReceberOperacao = true;
  }
}

// This returns false when no table arrived. A parked table is taken once, so a second call returns
// false.
bool TfrmHorarioOperacao::TakeTransferred() {
  if (!transferred_) return false;
  TabelaHorariosOperacao = *transferred_;
  transferred_.reset();
  return true;
}

void AbreHorarioOperacao(QWidget* parent, int numeroRelogio, const std::string& porta) {
  // An existing window keeps its table and only receives the new clock number and port.
  if (!frmHorarioOperacao) frmHorarioOperacao = new TfrmHorarioOperacao(parent);
  frmHorarioOperacao->NumeroRelogio = numeroRelogio;
  frmHorarioOperacao->Porta = porta;
  frmHorarioOperacao->exec();
}

}  // namespace lumen
