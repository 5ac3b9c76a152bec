/*
 * Runs the USB cartridge window as a modal dialog in which only the timer tick starts work.
 * Buttons and the main window just set flags in the shared usbRequests. Each tick checks the
 * connection, then runs a requested erase or collection through RunOperation, which disables the
 * window and marks it busy. A close asked for while it is busy goes into closePending_ and happens
 * at the end of the tick. The session reports progress through the SessionView overrides, which
 * move the two bars, and the global frmUsb points at the live window until it closes or is
 * destroyed.
 */
#include "usb/ui/uusb.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/messages.h"
#include "app/core/osversion.h"
#include "app/core/settings.h"
#include "app/core/status.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "app/ui/outputfile.h"
#include "app/ui/uprincipal.h"
#include "records/core/cartridgemessage.h"
#include "records/core/conversion.h"
#include "usb/core/saferemoval.h"
#include "usb/device/removal.h"
#include "usb/device/usbdetect.h"

namespace lumen {

// Read by every tick; the wiring helpers and buttons set these flags, and the run that uses a flag
// clears it.
UsbRequests usbRequests;
// OpenForCollection and EraseFromMainWindow reuse this window when it is set; FormClose and the
// destructor clear it only while it still names that window.
TfrmUsb* frmUsb = nullptr;

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Shown untranslated in every language, deliberately without a key.
const char* const kConnectedText = "conectado";

// Starts at range 0..1 and value 0; the session widens the range later through AuxRange and
// MainRange, whose floor of 1 keeps min and max from both being 0, which Qt would draw as a busy
// indicator.
QProgressBar* Bar(const char* name, QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(QLatin1String(name));
  bar->setTextVisible(false);
  bar->setFixedHeight(10);
  bar->setRange(0, 1);
  bar->setValue(0);
  return bar;
}

// An unexpected failure of the tick: the program cannot go on safely.
void EndApplication() { QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); }); }

}  // namespace

// The window deletes itself when closed (WA_DeleteOnClose), and the destructor then clears frmUsb;
// the session gets this window as its view before FormCreate queries its link.
TfrmUsb::TfrmUsb(QWidget* parent, std::unique_ptr<SerialLink> link) : QDialog(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  openFile = OpenWithSystem;
  session_ = std::make_unique<usb::UsbCartridgeSession>(std::move(link));
  session_->SetView(this);
  BuildComponents();
  FormCreate();
}

// Compares before clearing, so a newer window stored in frmUsb is not lost.
TfrmUsb::~TfrmUsb() {
  if (frmUsb == this) frmUsb = nullptr;
}

void TfrmUsb::BuildComponents() {
  setObjectName(QStringLiteral("frmUsb"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  top_ = new QWidget(this);
  auto* layout = new QVBoxLayout(top_);
  layout->setContentsMargins(6, 6, 6, 4);
  layout->setSpacing(4);

  // bbtnArqClick dispatches on the browse button's "tag" property: 0 fills EdtArquivo, 1 fills
  // EdtPersonalizado.
  std::tie(grpArqSaida, EdtArquivo, bbtnArq) =
      NewFileRow(QStringLiteral("Especifique onde será gravado o Arquivo:"), 0, top_);
  std::tie(grpLayout, EdtPersonalizado, bbtnPers) = NewFileRow(QStringLiteral("Personalizar Conforme:"), 1, top_);

  Panel1 = new QWidget(top_);
  btnVisualisar = new QPushButton(QStringLiteral("Visualizar"), Panel1);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), Panel1);
  btnColetar = new QPushButton(QStringLiteral("Coletar Dados"), Panel1);
  // Stays disabled until a tick finds the cartridge connected.
  btnColetar->setEnabled(false);
  // With autoDefault off on all three and Collect as the default, Enter presses only Collect,
  // never the button that has focus.
  for (QPushButton* button : {btnVisualisar, btnCancelar, btnColetar}) button->setAutoDefault(false);
  btnColetar->setDefault(true);
  sbtnSafeRemoval = new QToolButton(Panel1);
  sbtnSafeRemoval->setIcon(QIcon(QStringLiteral(":/images/unplug.png")));
  sbtnSafeRemoval->setIconSize(QSize(20, 20));
  sbtnSafeRemoval->setAutoRaise(true);
  sbtnSafeRemoval->setToolTip(QStringLiteral("Desconectar Cartucho USB"));
  // FormCreate shows it only when the link's version code is 8 or more.
  sbtnSafeRemoval->hide();
  {
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(sbtnSafeRemoval);
    row->addWidget(btnVisualisar);
    row->addStretch(1);
    row->addWidget(btnCancelar);
    row->addWidget(btnColetar);
  }
  layout->addWidget(grpArqSaida);
  layout->addWidget(grpLayout);
  layout->addStretch(1);
  layout->addWidget(Panel1);

  // The bars belong to the dialog and sit below top_, so they stay visible when ShrinkToBars hides
  // top_.
  pgrAux = Bar("pgrAux", this);
  pgrMain = Bar("pgrMain", this);
  stbMain = new QStatusBar(this);
  stbMain->setObjectName(QStringLiteral("stbMain"));
  stbMain->setSizeGripEnabled(false);
  stbMain->setFixedHeight(20);

  outer->addWidget(top_, 1);
  outer->addWidget(pgrAux);
  outer->addWidget(pgrMain);
  outer->addWidget(stbMain);
  // The client area of the design, grown where a language needs more room.
  setFixedSize(sizeHint().expandedTo(QSize(306, 168)));

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(usb::ProgramUsbTiming().TimerInterval());
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  for (QToolButton* browse : {bbtnArq, bbtnPers})
    connect(browse, &QToolButton::clicked, this, [this, browse] { bbtnArqClick(browse->property("tag").toInt()); });
  connect(btnColetar, &QPushButton::clicked, this, [this] { btnColetarClick(); });
  connect(btnVisualisar, &QPushButton::clicked, this, [this] { btnVisualisarClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
  connect(sbtnSafeRemoval, &QToolButton::clicked, this, [this] { sbtnSafeRemovalClick(); });
  // Every way of closing (button, Esc, the title bar, the handlers) ends here.
  connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

// Loads the saved paths into the edits, applies the translated captions, sizes the window again
// for them, and only then starts the tick.
void TfrmUsb::FormCreate() {
  setWindowTitle(QStringLiteral("Lumen Certo Modo USB"));
  EdtArquivo->setText(QString::fromStdString(Settings.ArquivoSaida));
  EdtPersonalizado->setText(QString::fromStdString(Settings.ArqPersonal));
  sbtnSafeRemoval->setVisible(session_->Link().VersionCode() >= 8);
  pgrAux->setValue(0);
  pgrMain->setValue(0);

  grpArqSaida->setTitle(Tr("ESPECIFIQUE ONDE SERA GRAVADO O ARQUIVO"));
  grpLayout->setTitle(Tr("PERSONALIZAR CONFORME"));
  btnVisualisar->setText(Tr("VISUALIZAR"));
  btnVisualisar->setToolTip(Tr("VISUALIZAR GERADO"));
  btnCancelar->setText(Tr("CANCELAR"));
  btnColetar->setText(Tr("COLETAR"));
  btnColetar->setToolTip(Tr("COLETAR DADOS DO CARTUCHO"));
  setWindowTitle(Tr("LUMEN CERTO USB"));
  sbtnSafeRemoval->setToolTip(IsAdministrator() ? Tr("DESCONECTAR CARTUCHO COM SEGURANÇA")
                                                : Tr("DESCONECTAR CARTUCHO USB"));
  AssignMnemonics(this, {btnColetar});
  // Translated labels can be wider than the defaults, so the fixed size is recomputed.
  setFixedSize(sizeHint().expandedTo(QSize(306, 168)));

  Timer1->start();
}

// closing_ makes any tick already queued return at once.
void TfrmUsb::FormClose() {
  closing_ = true;
  Timer1->stop();
  if (frmUsb == this) frmUsb = nullptr;
}

// Example: a 20-pixel status bar and two 10-pixel bars, with no margins or spacing, give a window
// 40 pixels high.
void TfrmUsb::ShrinkToBars() {
  top_->hide();
  setFixedSize(width(), stbMain->height() + pgrAux->height() + pgrMain->height());
}

QString TfrmUsb::StatusBarText() const { return stbMain->currentMessage(); }

// The operation runs inside the tick and blocks the event loop, so the status bar is repainted at
// once instead of waiting for the loop.
void TfrmUsb::ShowStatus() {
  stbMain->showMessage(QString::fromStdString(session_->status));
  stbMain->repaint();
}

// The port object lives in this window: it must not go while an operation
// uses it. A close asked for meanwhile happens when the operation ends.
void TfrmUsb::closeEvent(QCloseEvent* event) {
  if (running_) {
    closePending_ = true;
    event->ignore();
    return;
  }
  // closing_ is set before the timer stops, so a tick already queued does nothing.
  closing_ = true;
  Timer1->stop();
  QDialog::closeEvent(event);
}

// Esc takes this route, and while an operation runs the close is deferred exactly as in
// closeEvent.
void TfrmUsb::reject() {
  if (running_) {
    closePending_ = true;
    return;
  }
  QDialog::reject();
}

// The scope guard clears running_ and enables the window again even when the operation throws, so
// the exception reaches the tick's handler with the window usable.
void TfrmUsb::RunOperation(const std::function<void()>& operation) {
  setEnabled(false);
  running_ = true;
  const auto restore = qScopeGuard([this] {
    running_ = false;
    setEnabled(true);
  });
  operation();
}

// The flag is cleared before erasing, so a failed erase is not started again on the next tick.
void TfrmUsb::RunErase() {
  usbRequests.erase = false;
  session_->status = RunningStatus();
  ShowStatus();
  session_->EraseUsbCartridge();
  ShowStatus();
  if (StatusIsOk(session_->status)) ShowMessageBox(CartridgeMessage(kMsgEraseDone), kBoxInformation);
  else ShowMessageBox(CartridgeMessage(kMsgEraseProblem), kBoxInformation);
}

// The edits are written to Settings first, so the collection takes its target from what the user
// typed.
void TfrmUsb::RunCollect() {
  usbRequests.collect = false;
  Settings.ArquivoSaida = Text(EdtArquivo);
  Settings.ArqPersonal = Text(EdtPersonalizado);
  session_->status = RunningStatus();
  ShowStatus();
  const usb::UsbCollection collection = session_->CollectUsbCartridge(TargetFromSettings());
  ShowStatus();
  // Lets queued paints and status updates show before the collection dialogue opens.
  ProcessPendingMessages();
  // One dialogue for every collection path: the count with the erase offer
  // only when every chip that holds records arrived whole and all its records
  // reached the output file; otherwise which chip failed, and the cartridge kept.
  if (RunCollectionDialogue(collection.result, MessageForm::Box).eraseWanted) usbRequests.erase = true;
}

void TfrmUsb::Timer1Timer() {
  // The timer is stopped while the tick runs and started again at its end, so a long operation
  // never lets ticks pile up.
  Timer1->stop();
  if (closing_) return;

  bool connected = false;
  try {
    connected = session_->CheckConnection();
  } catch (const std::exception&) {
    ShowMessageBox(TranslateOr(LUMEN_KEY("OCORREU UM ERRO GRAVE. O SOFTWARE SERÁ FECHADO."),
                               "Ocorreu um erro grave. O Software será fechado."),
                   kBoxStop);
    EndApplication();
    // With no connection no operation runs; the queued exit ends the program afterwards.
    connected = false;
  }
  stbMain->showMessage(connected ? QString::fromLatin1(kConnectedText) : Tr("NÃO CONECTADO"));
  btnColetar->setEnabled(connected);

  if (connected) {
    try {
      // When both flags are set, the erase runs before the collection in the same tick.
      if (usbRequests.erase) RunOperation([this] { RunErase(); });
      if (usbRequests.collect) {
        RunOperation([this] { RunCollect(); });
        // A collection cancels any close-after, so the window stays open for the user to see the
        // result.
        usbRequests.closeAfter = false;
        Timer1->start();
      }
      // After the main window's erase the close is only recorded here and carried out below, which
      // is the one place a tick closes.
      if (usbRequests.closeAfter) {
        usbRequests.closeAfter = false;
        closePending_ = true;
      }
    } catch (const std::exception&) {
      ShowMessageBox(CartridgeMessage(kMsgCannotRead), kBoxInformation);
      closePending_ = true;
      EndApplication();
    }
  }
  // Also carries out a close that closeEvent or reject recorded while an operation ran.
  if (closePending_) {
    closePending_ = false;
    close();
    return;
  }
  if (!closing_) Timer1->start();
}

// Sets a flag only; the next tick that finds the cartridge runs the collection.
void TfrmUsb::btnColetarClick() { usbRequests.collect = true; }

void TfrmUsb::btnCancelarClick() { close(); }

void TfrmUsb::btnVisualisarClick() {
  // Opens the path held in Settings, which RunCollect copies from the edit, not the edit's current
  // text.
  ViewOutputFile(Settings.ArquivoSaida, openFile);
}

void TfrmUsb::bbtnArqClick(int tag) {
  if (tag == 0) EdtArquivo->setText(QString::fromStdString(ChooseFile(0)));
  else if (tag == 1) EdtPersonalizado->setText(QString::fromStdString(ChooseFile(1)));
  SyncSettings(true);
}

void TfrmUsb::sbtnSafeRemovalClick() {
  if (!AskSafeRemoval()) return;
  // No connection check or operation may touch the port meanwhile.
  Timer1->stop();
  // Lets pending events run before the removal call blocks the event loop.
  ProcessPendingMessages();
  RunSafeRemoval();
  // Removed or not, the window goes on watching the connection: after a
  // removal it shows the cartridge gone, after a failure it still works. A
  // failing status has closed the window through the general error handler.
  if (!closing_) Timer1->start();
}

// Example: AuxRange(0) gives a maximum of 1.
void TfrmUsb::AuxRange(int maximum) { pgrAux->setMaximum(std::max(maximum, 1)); }

// Example: position 150 with a maximum of 100 shows 100, and -3 shows 0.
void TfrmUsb::AuxPosition(int position) { pgrAux->setValue(std::clamp(position, 0, pgrAux->maximum())); }

void TfrmUsb::AuxAdvance(qint64 count) {
  // The sum is capped in 64 bits before the cast to int; for example value 90, maximum 100 and
  // count 5000000000 give 100.
  AuxPosition(static_cast<int>(std::min<qint64>(pgrAux->value() + count, pgrAux->maximum())));
}

void TfrmUsb::MainRange(int maximum) { pgrMain->setMaximum(std::max(maximum, 1)); }

void TfrmUsb::MainPosition(int position) { pgrMain->setValue(std::clamp(position, 0, pgrMain->maximum())); }

void TfrmUsb::Repaint() { repaint(); }

// exec blocks until the window closes, and WA_DeleteOnClose then deletes it; the collect and
// close-after flags are cleared so no earlier request starts or closes it at once, while a pending
// erase flag is kept.
void OpenForCollection(QWidget* mainWindow) {
  if (!frmUsb) frmUsb = new TfrmUsb(mainWindow);
  usbRequests.collect = false;
  usbRequests.closeAfter = false;
  frmUsb->exec();
}

// A window that is already open is only shrunk and flagged, and its own tick erases and closes it;
// only a window created here is shown with exec.
void EraseFromMainWindow(QWidget* mainWindow) {
  const bool created = frmUsb == nullptr;
  if (created) frmUsb = new TfrmUsb(mainWindow);
  frmUsb->ShrinkToBars();
  usbRequests.erase = true;
  usbRequests.closeAfter = true;
  if (created) frmUsb->exec();
}

// The timer stops first so no tick runs during the close; close is still deferred while an
// operation runs.
void StopUsbWindow() {
  if (!frmUsb) return;
  frmUsb->Timer1->stop();
  frmUsb->close();
}

bool AskSafeRemoval() { return ShowMessageBox(usb::RemovalQuestion(), kBoxQuestion) == kResultYes; }

// The port is looked up only when RemoveCartridgeSafely calls the lambda. An Error result goes to
// the general error handler and returns false; any other result shows its message and returns
// whether the cartridge was removed.
bool RunSafeRemoval() {
  const std::shared_ptr<const usb::PortSource> source = usb::ProgramPortSource();
  const usb::RemovalOutcome outcome = usb::RemoveCartridgeSafely(
      source->VersionCode(), [&source] { return usb::FindCartridgePort(*source).port; });
  if (outcome.result == usb::RemovalResult::Error) {
    // A failing status is an error of the system: the general handler shows
    // it and closes the USB window.
    ShowGeneralError(Translate("O CARTUCHO NÃO FOI REMOVIDO.") + "\r" + outcome.detail);
    return false;
  }
  const usb::RemovalMessage message = usb::MessageAfterRemoval(outcome);
  ShowMessageBox(message.text, message.kind);
  return outcome.Removed();
}

}  // namespace lumen
