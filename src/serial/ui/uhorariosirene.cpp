/*
 * The siren-schedule window follows the same pattern as the operation-schedule window, with a
 * firing time and a duration in seconds per entry. The duration is held to 0 to kMaxSirenSeconds
 * at every step: by the spin box range, by DurationBox when a larger number is typed, by clamping
 * when an entry is shown, and by min when it is stored. Before sending, ConfirmSend asks the user
 * about entries that would sound for zero seconds. Transfers park the received table in
 * transferred_ until TakeTransferred moves it into TabelaHorariosSirene.
 */
#include "serial/ui/uhorariosirene.h"

#include <algorithm>

#include <QLabel>
#include <QSpinBox>
#include <QTimeEdit>

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "serial/core/clockfile.h"
#include "serial/core/daysets.h"
#include "serial/ui/userial.h"

namespace lumen {

TfrmHorarioSirene* frmHorarioSirene = nullptr;

namespace {

// Client area of the window; it grows when a language needs more room.
constexpr int kWidth = 576;
constexpr int kHeight = 555;
constexpr int kListWidth = 250;
// This is the duration the box shows before any entry has been shown in it.
constexpr int kInitialSeconds = 10;

// A duration box that takes "75" as typed and makes it the longest siren when
// it is confirmed, instead of dropping the digit that went too far.
class DurationBox : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  // The base validator calls a number above the range Invalid and refuses the keystroke. Here,
  // with a maximum of 60, "75" becomes Intermediate, so it stays in the box as typed. Text that is
  // not a number keeps the base verdict.
  QValidator::State validate(QString& text, int& pos) const override {
    const QValidator::State state = QSpinBox::validate(text, pos);
    if (state != QValidator::Invalid) return state;
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    return number && value > maximum() ? QValidator::Intermediate : state;
  }
  // On confirmation "75" becomes "60". Anything else gets the base fixup.
  void fixup(QString& text) const override {
    bool number = false;
    const int value = text.trimmed().toInt(&number);
    if (number && value > maximum()) text = QString::number(maximum());
    else QSpinBox::fixup(text);
  }
};

}  // namespace

TfrmHorarioSirene::TfrmHorarioSirene(QWidget* parent) : TScheduleForm(parent) {
  setObjectName(QStringLiteral("frmHorarioSirene"));
  BuildCommon(kListWidth);
  QWidget* editors = lblInd->parentWidget();
  Label15 = new QLabel(editors);
  Label16 = new QLabel(editors);
  dtpDisparoSirene = new QTimeEdit(editors);
  dtpDisparoSirene->setDisplayFormat(QStringLiteral("HH:mm"));
  speTempoSirene = new DurationBox(editors);
  // The range is 0 to 60, so 0 (silence) can be entered and is what ConfirmSend asks about.
  speTempoSirene->setRange(0, kMaxSirenSeconds);
  speTempoSirene->setValue(kInitialSeconds);
  AddEditorRow(Label15, dtpDisparoSirene);
  AddEditorRow(Label16, speTempoSirene);
  FinishLayout();
  connect(dtpDisparoSirene, &QTimeEdit::timeChanged, this, [this] { GuardaHorario(); });
  // This goes through speTempoSireneChange rather than calling GuardaHorario directly.
  connect(speTempoSirene, &QSpinBox::valueChanged, this, [this] { speTempoSireneChange(); });

  TranslateCommon(LUMEN_KEY("HORARIOS DE SIRENE"), LUMEN_KEY("O LUMEN CERTO POSSUI 50 TABELAS DE HORARIOS DE SIRENE."),
                  LUMEN_KEY("HORARIOS DE SIRENE"));
  Label15->setText(QString::fromStdString(Translate("HORA DE DISPARO")));
  Label16->setText(QString::fromStdString(Translate("TEMPO(SEGS)")));
  resize(QSize(kWidth, kHeight).expandedTo(sizeHint()));
}

TfrmHorarioSirene::~TfrmHorarioSirene() {
  if (frmHorarioSirene == this) frmHorarioSirene = nullptr;
}

void TfrmHorarioSirene::speTempoSireneChange() {
  GuardaHorario();
  if (speTempoSirene->value() > kMaxSirenSeconds) speTempoSirene->setValue(kMaxSirenSeconds);
}

int TfrmHorarioSirene::Dias(int index) const { return TabelaHorariosSirene[index].Dias; }

void TfrmHorarioSirene::SetDias(int index, int dias) { TabelaHorariosSirene[index].Dias = dias; }

bool TfrmHorarioSirene::EntryValid(int index) const { return IsValidEntry(TabelaHorariosSirene[index]); }

std::string TfrmHorarioSirene::InvalidKeys(int index) const {
  const THorarioSirene& e = TabelaHorariosSirene[index];
  std::string keys;
  NoteOutOfRange(keys, index + 1, "HoraDisp", e.HoraDisp, 0, 23);
  NoteOutOfRange(keys, index + 1, "MinutoDisp", e.MinutoDisp, 0, 59);
  // The duration is checked against the same 0 to 60 range the box enforces.
  NoteOutOfRange(keys, index + 1, kSirenDurationReadField, e.Tempo, 0, kMaxSirenSeconds);
  NoteOutOfRange(keys, index + 1, "Dias", e.Dias, 0, kMaxDaySetCode);
  return keys;
}

std::string TfrmHorarioSirene::ItemCaption(int number) const {
  // The separator here is a space, whereas the operation window uses ": ". Number 7 gives the
  // translated text, a space and TwoDigitText(7).
  return Translate("HORARIO DE SIRENE") + " " + TwoDigitText(number);
}

void TfrmHorarioSirene::ClearTable() { TabelaHorariosSirene = {}; }

void TfrmHorarioSirene::LoadTable(const std::string& fileName) {
  TabelaHorariosSirene = LoadSirenSchedules(fileName).table;
}

void TfrmHorarioSirene::StoreTable(const std::string& fileName) {
  StoreSirenSchedules(fileName, TabelaHorariosSirene);
}

void TfrmHorarioSirene::ShowFields(int index) {
  const THorarioSirene& e = TabelaHorariosSirene[index];
  dtpDisparoSirene->setTime(ShownTime(e.HoraDisp, e.MinutoDisp));
  // A stored duration of 90 shows as 60, and -5 shows as 0. The entry itself changes only when
  // StoreFields runs.
  speTempoSirene->setValue(std::clamp<int>(e.Tempo, 0, kMaxSirenSeconds));
}

void TfrmHorarioSirene::StoreFields(int index) {
  THorarioSirene& e = TabelaHorariosSirene[index];
  e.HoraDisp = dtpDisparoSirene->time().hour();
  e.MinutoDisp = dtpDisparoSirene->time().minute();
  // The min keeps a value above 60 out of the table even if the box held one.
  e.Tempo = std::min(speTempoSirene->value(), kMaxSirenSeconds);
}

// This mirrors the operation window: the table is parked by the hook, and the send or receive flag
// is raised on the serial window.
void TfrmHorarioSirene::PrepareTransfer(TfrmSerial& serial, bool send) {
  transferred_.reset();
  serial.hooks.HorariosSireneTransferidos = [this](const THorariosSirene& table, bool) { transferred_ = table; };
  if (send) {
    serial.HorariosSirene = TabelaHorariosSirene;
    serial.EnviarSirene = true;
  } else {
    serial.ReceberSirene = true;
  }
}

bool TfrmHorarioSirene::TakeTransferred() {
  if (!transferred_) return false;
  TabelaHorariosSirene = *transferred_;
  transferred_.reset();
  return true;
}

// With no active zero-duration entry, sending goes ahead without a question. Otherwise only a Yes
// lets the table go.
bool TfrmHorarioSirene::ConfirmSend() {
  const std::vector<int> silent = ZeroDurationEntries(TabelaHorariosSirene);
  if (silent.empty()) return true;
  return ShowNotice(ZeroDurationQuestion(silent), kNoticeQuestion) == kResultYes;
}

void AbreHorarioSirene(QWidget* parent, int numeroRelogio, const std::string& porta) {
  // An existing window keeps its table and only receives the new clock number and port.
  if (!frmHorarioSirene) frmHorarioSirene = new TfrmHorarioSirene(parent);
  frmHorarioSirene->NumeroRelogio = numeroRelogio;
  frmHorarioSirene->Porta = porta;
  frmHorarioSirene->exec();
}

}  // namespace lumen
