/*
 * Builds the collection dialog and passes its two file names on to the serial window. Each showing
 * copies the output-file and layout settings into the edits. Every edit change re-checks whether
 * collecting is allowed. A collection saves both edits as settings, then hands the clock number
 * and port to the serial window with its collect flag set and runs it modally. The dialog deletes
 * itself on close, and AbreColeta builds a new one the next time.
 */
#include "serial/ui/ucoleta.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "app/ui/outputfile.h"
#include "serial/ui/userial.h"

namespace lumen {

TfrmColeta* frmColeta = nullptr;

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

}  // namespace

TfrmColeta::TfrmColeta(QWidget* parent) : QDialog(parent) {
  // Set before the controls are built, so the view button uses the system opener unless a test
  // replaces the member.
  openFile = OpenWithSystem;
  BuildComponents();
  ApplyWindowTranslations();
}

TfrmColeta::~TfrmColeta() {
  if (frmColeta == this) frmColeta = nullptr;
}

void TfrmColeta::BuildComponents() {
  setObjectName(QStringLiteral("frmColeta"));
  // Deletion on close runs the destructor, which empties frmColeta.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  // The rows get 0 and 1, the same numbers bbtnArqClick uses for the output file and the layout.
  std::tie(grpArqSaida, EdtArquivo, bbtnArq) = NewFileRow(QString(), 0, this);
  std::tie(grpLayout, EdtPersonalizado, bbtnPers) = NewFileRow(QString(), 1, this);

  btnVisualisar = new QPushButton(this);
  btnCancelar = new QPushButton(this);
  btnColetar = new QPushButton(this);
  for (QPushButton* button : {btnVisualisar, btnCancelar, btnColetar}) button->setAutoDefault(false);
  btnColetar->setDefault(true);
  lblAviso = NewReasonLabel(this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnVisualisar);
  buttons->addStretch(1);
  buttons->addWidget(btnCancelar);
  buttons->addWidget(btnColetar);

  layout->addWidget(grpArqSaida);
  layout->addWidget(grpLayout);
  layout->addWidget(lblAviso);
  layout->addLayout(buttons);
  setMinimumWidth(520);

  // Each keystroke in either edit re-runs the check, so the button and the reason follow the text
  // as typed.
  connect(EdtArquivo, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(EdtPersonalizado, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  for (QToolButton* browse : {bbtnArq, bbtnPers})
    connect(browse, &QToolButton::clicked, this, [this, browse] { bbtnArqClick(browse->property("tag").toInt()); });
  connect(btnColetar, &QPushButton::clicked, this, [this] { btnColetarClick(); });
  connect(btnVisualisar, &QPushButton::clicked, this, [this] { btnVisualisarClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

void TfrmColeta::ApplyWindowTranslations() {
  setWindowTitle(Tr("COLETA"));
  btnColetar->setText(Tr("COLETAR"));
  btnCancelar->setText(Tr("CANCELAR"));
  btnVisualisar->setText(Tr("VISUALIZAR"));
  grpArqSaida->setTitle(Tr("ESPECIFIQUE ONDE SERA GRAVADO O ARQUIVO"));
  grpLayout->setTitle(Tr("PERSONALIZAR CONFORME"));
  AssignMnemonics(this, {btnColetar});
}

void TfrmColeta::showEvent(QShowEvent* event) {
  EdtArquivo->setText(QString::fromStdString(Settings.ArquivoSaida));
  EdtPersonalizado->setText(QString::fromStdString(Settings.ArqPersonal));
  // Called directly because setText emits textChanged only when the text differs from what the
  // edit already holds.
  UpdateButtons();
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
  QDialog::showEvent(event);
}

// A collection without an output name or a layout would read the clock and
// convert nothing: the button waits for both.
void TfrmColeta::UpdateButtons() {
  // The output name is trimmed first, so a name of only spaces counts as empty. The layout text is
  // passed as it stands.
  const QString reason = CollectBlockedReason(EdtArquivo->text().trimmed(), Text(EdtPersonalizado));
  btnColetar->setEnabled(reason.isEmpty());
  // A grey button says why, next to it and over it.
  lblAviso->setText(reason);
  lblAviso->setVisible(!reason.isEmpty());
  btnColetar->setToolTip(reason);
}

void TfrmColeta::bbtnArqClick(int tag) {
  // The edit takes ChooseFile's result as it comes back; any other tag does nothing.
  if (tag == 0) EdtArquivo->setText(QString::fromStdString(ChooseFile(0)));
  else if (tag == 1) EdtPersonalizado->setText(QString::fromStdString(ChooseFile(1)));
}

void TfrmColeta::btnColetarClick() {
  // Guards direct calls: a disabled button means a blocking reason was found.
  if (!btnColetar->isEnabled()) return;
  Settings.ArquivoSaida = Text(EdtArquivo);
  Settings.ArqPersonal = Text(EdtPersonalizado);
  // The edits become the settings before the serial window runs, whatever the collection's
  // outcome.
  SyncSettings(true);
  TfrmSerial* serial = SerialWindow(this);
  serial->NumeroRelogio = NumeroRelogio;
  serial->Porta = Porta;
  // The clock and the collect flag must be set before exec, which blocks until the serial window
  // closes. This dialog then stays open.
  serial->ColetarRegistros = true;
  serial->exec();
}

void TfrmColeta::btnVisualisarClick() {
  // The setting, not the edit: a typed name becomes the setting when a
  // collection starts or the file is chosen through the browse button.
  ViewOutputFile(Settings.ArquivoSaida, openFile);
}

void TfrmColeta::btnCancelarClick() { close(); }

void AbreColeta(QWidget* parent, int numeroRelogio, const std::string& porta) {
  // Reuses the live dialog and only updates its clock. After a close the pointer is empty again,
  // so a fresh dialog is built.
  if (!frmColeta) frmColeta = new TfrmColeta(parent);
  frmColeta->NumeroRelogio = numeroRelogio;
  frmColeta->Porta = porta;
  frmColeta->exec();
}

}  // namespace lumen
