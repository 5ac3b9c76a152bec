/*
 * A modal progress window that runs one clock operation through a SerialExchange built around the
 * given link (or none), and whose public data references point into that exchange. A 500 ms timer
 * polls the flags; the first tick that finds one raised copies the clock number and port into the
 * exchange and runs RunSerialFlags with the hooks, synchronously. It then stores the report and
 * closes. Close and Escape are refused while running_ is set. WA_DeleteOnClose destroys the window
 * on closing, and the destructor clears frmSerial, so SerialWindow builds a fresh window next
 * time.
 */
#include "serial/ui/userial.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace lumen {

TfrmSerial* frmSerial = nullptr;

TfrmSerial::TfrmSerial(QWidget* parent, std::unique_ptr<SerialLink> link)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      exchange_(std::make_unique<SerialExchange>(std::move(link))),
      DataHoraRelogio(exchange_->DataHoraRelogio),
      HorariosOperacao(exchange_->HorariosOperacao),
      HorariosSirene(exchange_->HorariosSirene) {
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  // A fixed caption (with its blank) in every language, deliberately without a key.
  setWindowTitle(QStringLiteral("Status "));

  pgrMain = new QProgressBar(this);
  pgrMain->setObjectName(QStringLiteral("pgrMain"));
  pgrMain->setTextVisible(false);
  pgrMain->setFixedHeight(10);
  // A range of 0..1 at value 0 shows an empty bar until the first progress report sets the real
  // maximum.
  pgrMain->setRange(0, 1);
  pgrMain->setValue(0);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addStretch();
  layout->addWidget(pgrMain);
  resize(300, pgrMain->height());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  exchange_->onProgress = [this](int position, int maximum) {
    // The floor of 1 keeps the range non-empty: a maximum of 0 gives 0..1. Clamping keeps the
    // value inside it, so position 7 with maximum 5 shows 5, and -2 shows 0.
    pgrMain->setMaximum(std::max(1, maximum));
    pgrMain->setValue(std::clamp(position, 0, std::max(1, maximum)));
  };
  exchange_->onCaption = [this](const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); };

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TfrmSerial::Timer1Timer);
  Timer1->start();
}

TfrmSerial::~TfrmSerial() {
  if (frmSerial == this) frmSerial = nullptr;
}

void TfrmSerial::Timer1Timer() {
  // Stopping first means no further tick can arrive during the run; only the idle path restarts
  // the timer.
  Timer1->stop();
  if (!flags_.Any()) {
    Timer1->start();
    return;
  }
  // Copied at tick time, so values the caller sets after construction but before showing still
  // reach the exchange.
  exchange_->NumeroRelogio = NumeroRelogio;
  exchange_->Porta = Porta;
  running_ = true;
  report_ = RunSerialFlags(*exchange_, flags_, hooks);
  running_ = false;
  // running_ is already false, so closeEvent accepts this close and the window deletes itself.
  close();
}

// The port object lives in this window: it must not go while an operation uses it.
void TfrmSerial::closeEvent(QCloseEvent* event) {
  if (running_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TfrmSerial::reject() {
  if (running_) return;
  QDialog::reject();
}

TfrmSerial* SerialWindow(QWidget* parent) {
  if (!frmSerial) frmSerial = new TfrmSerial(parent);
  return frmSerial;
}

}  // namespace lumen
