/*
 * Runs the date-and-time dialog of a serial clock: a date and a time, plus an optional
 * daylight-saving window of start and end dates with whole hours. Each showing the program asks
 * for resets the pickers to the PC's time and rereads the port from the clock file. Receive runs
 * the serial window with a hook that puts the clock's values into the pickers. Send builds a
 * TDataHora from the pickers, refusing a window that is out of order, and runs the serial window
 * with it.
 */
#include "serial/ui/udatahoraserial.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "serial/ui/clockwindows.h"
#include "serial/ui/userial.h"

namespace lumen {

TfrmDataHoraSerial* frmDataHoraSerial = nullptr;

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

// What the window pickers show until a read fills them.
const QDate kInitialWindowStart(2005, 7, 24);
const QDate kInitialWindowEnd(2006, 7, 24);

// The clock keeps two-digit years, placed in the 100 years around the present
// one; the pickers offer no date outside them, so what is sent is what is shown.
QDate FirstSendableDate() { return QDate(CurrentLocalYear() - 50, 1, 1); }
QDate LastSendableDate() { return QDate(CurrentLocalYear() + 49, 12, 31); }

QDateEdit* DatePicker(QWidget* parent) {
  auto* picker = new QDateEdit(parent);
  picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  picker->setCalendarPopup(true);
  // The bounds are computed once, when the dialog is built, so a dialog kept open across a new
  // year keeps the old ones.
  picker->setDateRange(FirstSendableDate(), LastSendableDate());
  return picker;
}

QSpinBox* HourBox(QWidget* parent) {
  auto* box = new QSpinBox(parent);
  // The window's start and end are whole hours; the ordering check below treats each as minute 0.
  box->setRange(0, 23);
  return box;
}

}  // namespace

TfrmDataHoraSerial::TfrmDataHoraSerial(QWidget* parent) : QDialog(parent) {
  BuildComponents();
  ApplyWindowTranslations();
}

TfrmDataHoraSerial::~TfrmDataHoraSerial() {
  if (frmDataHoraSerial == this) frmDataHoraSerial = nullptr;
}

void TfrmDataHoraSerial::BuildComponents() {
  setObjectName(QStringLiteral("frmDataHoraSerial"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  Label3 = new QLabel(this);
  Label4 = new QLabel(this);
  Label5 = new QLabel(this);
  Label6 = new QLabel(this);
  Label7 = new QLabel(this);
  Label8 = new QLabel(this);
  Label9 = new QLabel(this);
  Label10 = new QLabel(this);
  dtpData = DatePicker(this);
  dtpHorario = new QTimeEdit(this);
  // Seconds taken from the PC time are not shown, and only hour and minute are passed on when
  // sending.
  dtpHorario->setDisplayFormat(QStringLiteral("HH:mm"));
  chkHorarioVerao = new QCheckBox(this);
  dtpInicioHorarioVerao = DatePicker(this);
  dtpInicioHorarioVerao->setDate(kInitialWindowStart);
  speIniVerHora = HourBox(this);
  dtpFimHorarioVerao = DatePicker(this);
  dtpFimHorarioVerao->setDate(kInitialWindowEnd);
  speFimVerHora = HourBox(this);
  btnAtualizaDataHora = new QPushButton(this);
  btnRecebeDataHora = new QPushButton(this);
  btnEnviaDataHora = new QPushButton(this);
  for (QPushButton* button : {btnAtualizaDataHora, btnRecebeDataHora, btnEnviaDataHora}) button->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(8);
  grid->addWidget(Label3, 0, 0);
  grid->addWidget(dtpData, 0, 1);
  grid->addWidget(Label4, 0, 2, Qt::AlignRight);
  grid->addWidget(dtpHorario, 0, 3);
  grid->addWidget(chkHorarioVerao, 1, 0, 1, 5);
  grid->addWidget(Label5, 2, 0);
  grid->addWidget(dtpInicioHorarioVerao, 2, 1);
  grid->addWidget(Label9, 2, 2, Qt::AlignRight);
  grid->addWidget(speIniVerHora, 2, 3);
  grid->addWidget(Label7, 2, 4);
  grid->addWidget(Label6, 3, 0);
  grid->addWidget(dtpFimHorarioVerao, 3, 1);
  grid->addWidget(Label10, 3, 2, Qt::AlignRight);
  grid->addWidget(speFimVerHora, 3, 3);
  grid->addWidget(Label8, 3, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAtualizaDataHora);
  buttons->addStretch(1);
  buttons->addWidget(btnRecebeDataHora);
  buttons->addWidget(btnEnviaDataHora);
  grid->addLayout(buttons, 4, 0, 1, 5);
  grid->setColumnStretch(1, 1);
  // The window keeps the size its layout asks for and cannot be resized by the user.
  grid->setSizeConstraint(QLayout::SetFixedSize);

  connect(chkHorarioVerao, &QCheckBox::toggled, this, [this] { chkHorarioVeraoClick(); });
  connect(btnAtualizaDataHora, &QPushButton::clicked, this, [this] { btnAtualizaDataHoraClick(); });
  connect(btnRecebeDataHora, &QPushButton::clicked, this, [this] { btnRecebeDataHoraClick(); });
  connect(btnEnviaDataHora, &QPushButton::clicked, this, [this] { btnEnviaDataHoraClick(); });
  // Run once so the window controls start disabled, matching the unchecked box; toggled fires only
  // on later changes.
  chkHorarioVeraoClick();
}

void TfrmDataHoraSerial::ApplyWindowTranslations() {
  setWindowTitle(Tr("DATA E HORA"));
  Label3->setText(Tr("DATA"));
  Label4->setText(Tr("HORA"));
  chkHorarioVerao->setText(Tr("CONFIGURAR HORARIO DE VERAO"));
  btnAtualizaDataHora->setText(Tr("ATUALIZA"));
  btnRecebeDataHora->setText(Tr("RECEBE"));
  btnEnviaDataHora->setText(Tr("ENVIA"));
  for (QLabel* label : {Label5, Label6}) label->setText(Tr("DE"));
  for (QLabel* label : {Label9, Label10}) label->setText(Tr("ATE"));
  for (QLabel* label : {Label7, Label8}) label->setText(Tr("HORAS"));
  AssignMnemonics(this, {btnEnviaDataHora, btnRecebeDataHora});
}

// Every showing starts from the PC's present time, never from a clock's; a
// window brought back from the task bar keeps what it showed.
void TfrmDataHoraSerial::showEvent(QShowEvent* event) {
  // A show that the window system sends, such as a restore from the task bar, counts as
  // spontaneous and skips this block.
  if (!event->spontaneous()) {
    btnAtualizaDataHoraClick();
    // Porta is replaced by what ClockPortFromFile returns for this clock, given the present Porta,
    // before either transfer can start.
    Porta = ClockPortFromFile(NumeroRelogio, Porta);
    CentreOnScreen(this);
  }
  QDialog::showEvent(event);
}

void TfrmDataHoraSerial::btnAtualizaDataHoraClick() {
  const QDateTime now = QDateTime::currentDateTime();
  dtpData->setDate(now.date());
  dtpHorario->setTime(now.time());
}

void TfrmDataHoraSerial::chkHorarioVeraoClick() {
  const bool on = chkHorarioVerao->isChecked();
  // The element type is spelled out because the list mixes date edits and spin boxes, and a braced
  // list could not deduce one type from them.
  for (QWidget* control : std::initializer_list<QWidget*>{dtpInicioHorarioVerao, dtpFimHorarioVerao, speIniVerHora,
                                                          speFimVerHora})
    control->setEnabled(on);
}

void TfrmDataHoraSerial::btnRecebeDataHoraClick() {
  TfrmSerial& serial = SerialWindowFor(this, NumeroRelogio, Porta);
  // Set before exec, so a value the serial window receives is passed to MostraDataHora.
  serial.hooks.MostraDataHora = [this](const TDataHora& value) { MostraDataHora(value); };
  serial.ReceberDataHora = true;
  serial.exec();
}

void TfrmDataHoraSerial::btnEnviaDataHoraClick() {
  const std::optional<TDataHora> value = DataHoraParaEnviar();
  // Nothing is sent when the window was refused; the user has already been warned.
  if (!value) return;
  TfrmSerial& serial = SerialWindowFor(this, NumeroRelogio, Porta);
  serial.DataHoraRelogio = *value;
  serial.EnviarDataHora = true;
  serial.exec();
}

std::optional<TDataHora> TfrmDataHoraSerial::DataHoraParaEnviar() {
  const QDate date = dtpData->date();
  const QTime time = dtpHorario->time();
  if (!chkHorarioVerao->isChecked())
    return EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), std::nullopt);

  const QDate start = dtpInicioHorarioVerao->date();
  const QDate end = dtpFimHorarioVerao->date();
  const CalendarPoint from{start.year(), start.month(), start.day(), speIniVerHora->value()};
  const CalendarPoint to{end.year(), end.month(), end.day(), speFimVerHora->value()};
  // Encoded first: value.HorarioVerao then tells whether the encoding kept the window.
  const TDataHora value = EncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                         std::make_pair(from, to));
  // A window that ends before it starts would reach the clock as no window
  // at all: the user asked for daylight saving and would silently get none.
  // The order is taken with the two-digit years read as 20yy, while the user
  // sees full years: the window must be in order both ways.
  const bool ordered = QDateTime(start, QTime(from.hour, 0)) < QDateTime(end, QTime(to.hour, 0));
  // Either failure gives the same warning and returns nothing to send.
  if (!value.HorarioVerao || !ordered) {
    ShowMessageBox(Translate("O FIM DO HORARIO DE VERAO DEVE SER DEPOIS DO INICIO"), kBoxWarning);
    return std::nullopt;
  }
  return value;
}

QDate TfrmDataHoraSerial::ClockDate(int day, int month, int twoDigitYear) {
  // The two-digit year is placed relative to the present year, in the same span the picker bounds
  // come from.
  return QDate(FullYearInWindow(twoDigitYear, CurrentLocalYear()), month, day);
}

void TfrmDataHoraSerial::MostraDataHora(const TDataHora& v) {
  dtpData->setDate(ClockDate(v.RelDia, v.RelMes, v.RelAno));
  dtpHorario->setTime(QTime(v.RelHora, v.RelMinuto));
  // The window fields change only when the clock reports a window; otherwise the window pickers
  // keep what they showed.
  bool window = v.HorarioVerao == 1;
  if (window) {
    dtpInicioHorarioVerao->setDate(ClockDate(v.IniVerDia, v.IniVerMes, v.IniVerAno));
    speIniVerHora->setValue(v.IniVerHora);
    dtpFimHorarioVerao->setDate(ClockDate(v.FimVerDia, v.FimVerMes, v.FimVerAno));
    speFimVerHora->setValue(v.FimVerHora);
    // The clock's way of saying "no daylight saving": shown, but not checked.
    if (IsNoDaylightSavingWindow(v)) window = false;
  }
  chkHorarioVerao->setChecked(window);
  // Called directly as well, because setChecked emits toggled only when the state changes.
  chkHorarioVeraoClick();
}

void AbreDataHora(QWidget* parent, int numeroRelogio, const std::string& porta) {
  // Reuses the live dialog and only updates its clock. After a close the destructor has emptied
  // the pointer, so a new dialog is built.
  if (!frmDataHoraSerial) frmDataHoraSerial = new TfrmDataHoraSerial(parent);
  frmDataHoraSerial->NumeroRelogio = numeroRelogio;
  frmDataHoraSerial->Porta = porta;
  frmDataHoraSerial->exec();
}

}  // namespace lumen
