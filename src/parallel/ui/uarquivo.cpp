/*
 * A modal window that chooses the output file and the customisation file, then collects the
 * parallel cartridge into them. Each change to either edit runs UpdateButtons, which enables
 * Collect only while CollectBlockedReason has no objection and shows that reason otherwise. A
 * collection saves both edits to the settings, collects with a busy cursor and hands the result to
 * the collection dialogue. FrmArquivo points to the one open window; closing it in any way clears
 * that pointer and deletes the window later. An event filter on its components passes their keys
 * to FormKeyDown first.
 */
#include "parallel/ui/uarquivo.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "app/ui/outputfile.h"
#include "parallel/core/collection.h"

namespace lumen {

// Set by ArquivodeSada. FormClose and the destructor clear it only while it still points to that
// window.
TFrmArquivo* FrmArquivo = nullptr;

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

// Each true pushes a wait cursor and each false pops one, so the calls must come in pairs, as
// BusyScope makes them.
void SetBusyCursor(bool busy) {
  if (busy) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}

}  // namespace

TFrmArquivo::TFrmArquivo(QWidget* parent) : QDialog(parent) {
  // openFile is set before the components are built, and btnVisualizarClick passes it to
  // ViewOutputFile.
  openFile = OpenWithSystem;
  BuildComponents();
  FormCreate();
}

TFrmArquivo::~TFrmArquivo() {
  if (FrmArquivo == this) FrmArquivo = nullptr;
}

void TFrmArquivo::BuildComponents() {
  setObjectName(QStringLiteral("FrmArquivo"));
  setWindowTitle(QStringLiteral("Coletar Dados e Personalizar"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);

  // The number is the browse button's tag. Its click passes that tag to SbtArquivoClick, which
  // tells only 0 and 1 apart.
  std::tie(grpArqSaida, EdtArquivo, bbtnArq) =
      NewFileRow(QStringLiteral("Especifique onde será gravado o Arquivo:"), 0, this);
  std::tie(grpLayout, EdtPersonalizado, bbtnPers) = NewFileRow(QStringLiteral("Personalizar Conforme:"), 1, this);

  btnVisualizar = new QPushButton(QStringLiteral("&Visualizar"), this);
  btnVisualizar->setToolTip(QStringLiteral("Visualizar Gerado..."));
  btnCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
  btnColetar = new QPushButton(QStringLiteral("Coletar &Dados"), this);
  btnColetar->setToolTip(QStringLiteral("Coletar dados do Cartucho"));
  // Collect stays disabled until UpdateButtons, run by FormCreate, finds nothing blocking it.
  btnColetar->setEnabled(false);
  // Enter belongs to the window (it collects when collecting is possible), not
  // to whichever button has the focus.
  for (QPushButton* button : {btnVisualizar, btnCancelar, btnColetar}) button->setAutoDefault(false);
  btnColetar->setDefault(true);

  lblAviso = NewReasonLabel(this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnVisualizar);
  buttons->addStretch(1);
  buttons->addWidget(btnCancelar);
  buttons->addWidget(btnColetar);

  layout->addWidget(grpArqSaida);
  layout->addWidget(grpLayout);
  layout->addWidget(lblAviso);
  layout->addLayout(buttons);
  setFixedSize(sizeHint().expandedTo(QSize(306, 122)));

  connect(EdtArquivo, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(EdtPersonalizado, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  for (QToolButton* browse : {bbtnArq, bbtnPers})
    connect(browse, &QToolButton::clicked, this, [this, browse] { SbtArquivoClick(browse->property("tag").toInt()); });
  connect(btnColetar, &QPushButton::clicked, this, [this] { btnColetarClick(); });
  connect(btnVisualizar, &QPushButton::clicked, this, [this] { btnVisualizarClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
  // Every way of closing (button, Esc, the title bar) ends here.
  connect(this, &QDialog::finished, this, [this] { FormClose(); });

  // Key preview: the window sees the keys of its components first.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

void TFrmArquivo::FormCreate() {
  ApplyWindowTranslations();
  // Setting the same text emits no textChanged, so UpdateButtons is also called directly below,
  // which covers empty settings.
  EdtArquivo->setText(QString::fromStdString(Settings.ArquivoSaida));
  EdtPersonalizado->setText(QString::fromStdString(Settings.ArqPersonal));
  UpdateButtons();
}

void TFrmArquivo::FormClose() {
  if (FrmArquivo == this) FrmArquivo = nullptr;
  // deleteLater, not delete, because this runs inside the window's own finished signal.
  deleteLater();
}

void TFrmArquivo::ApplyWindowTranslations() {
  grpArqSaida->setTitle(Tr("ESPECIFIQUE ONDE SERA GRAVADO O ARQUIVO"));
  grpLayout->setTitle(Tr("PERSONALIZAR CONFORME"));
  setWindowTitle(Tr("COLETAR DADOS E PERSONALIZAR"));
  btnVisualizar->setText(Tr("VISUALIZAR"));
  btnVisualizar->setToolTip(Tr("VISUALIZAR GERADO"));
  btnCancelar->setText(Tr("CANCELAR"));
  btnColetar->setText(Tr("COLETAR"));
  btnColetar->setToolTip(Tr("COLETAR DADOS DO CARTUCHO"));
  AssignMnemonics(this, {btnColetar});
  // The window fits its captions in every language.
  setFixedSize(sizeHint().expandedTo(QSize(306, 122)));
}

void TFrmArquivo::UpdateButtons() {
  // An empty reason means collecting is possible. The output name goes in as a QString and the
  // customisation name as a std::string.
  const QString reason = CollectBlockedReason(EdtArquivo->text(), Text(EdtPersonalizado));
  btnColetar->setEnabled(reason.isEmpty());
  // A grey button says why, next to it and over it.
  lblAviso->setText(reason);
  lblAviso->setVisible(!reason.isEmpty());
  btnColetar->setToolTip(reason.isEmpty() ? Tr("COLETAR DADOS DO CARTUCHO") : reason);
  // View depends on the file named in the edit existing, while its click opens the file named in
  // the setting.
  btnVisualizar->setEnabled(FileExists(Text(EdtArquivo)));
}

void TFrmArquivo::SbtArquivoClick(int tag) {
  // Whatever ChooseFile returns replaces the edit's text. A tag other than 0 or 1 changes nothing.
  if (tag == 0) EdtArquivo->setText(QString::fromStdString(ChooseFile(0)));
  else if (tag == 1) EdtPersonalizado->setText(QString::fromStdString(ChooseFile(1)));
}

void TFrmArquivo::btnColetarClick() {
  // The window is disabled for the whole collection, so another Collect or Enter cannot start a
  // second collection.
  setEnabled(false);
  // Also when an error escapes to the general handler, the window comes back usable.
  const auto restore = qScopeGuard([this] {
    UpdateButtons();
    raise();
    activateWindow();
    setEnabled(true);
  });
  // Both edits become the settings before the collection, so TargetFromSettings builds the target
  // from what is typed.
  Settings.ArquivoSaida = Text(EdtArquivo);
  Settings.ArqPersonal = Text(EdtPersonalizado);
  SyncSettings(true);
  CollectionResult result;
  // The return value is not used: the result records how the collection ended, a refused target
  // included, and the dialogue reports it.
  CollectFromCartridge(Settings.PortaParalela, TargetFromSettings(), result, SetBusyCursor);
  ReportCartridgeCollection(result);
}

void TFrmArquivo::btnVisualizarClick() {
  // The setting, not the edit: a typed name becomes the setting only when a
  // collection starts or the file is chosen through the browse button.
  ViewOutputFile(Settings.ArquivoSaida, openFile);
}

void TFrmArquivo::btnCancelarClick() { close(); }

bool TFrmArquivo::FormKeyDown(QObject* source, QKeyEvent* event) {
  const int key = event->key();
  // Ctrl+A in either edit opens that edit's file chooser. Anywhere else it goes on to the
  // component.
  if (key == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
    if (source == EdtArquivo) {
      bbtnArq->click();
      return true;
    }
    if (source == EdtPersonalizado) {
      bbtnPers->click();
      return true;
    }
    return false;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (btnColetar->isEnabled()) btnColetar->click();
    // Enter is taken even while Collect is disabled, so no other button acts on it.
    return true;
  }
  if (key == Qt::Key_Escape) {
    // close() ends in the finished signal, and so in FormClose.
    close();
    return true;
  }
  return false;
}

bool TFrmArquivo::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+A reaches the window before the edit's own select-all.
  if (event->type() == QEvent::KeyPress && FormKeyDown(watched, static_cast<QKeyEvent*>(event))) return true;
  return QDialog::eventFilter(watched, event);
}

void TFrmArquivo::keyPressEvent(QKeyEvent* event) {
  // Keys sent to the window itself go through the same handling, and any key it does not take goes
  // to QDialog.
  if (!FormKeyDown(this, event)) QDialog::keyPressEvent(event);
}

void ArquivodeSada(QWidget* mainWindow) {
  // An open window is reused. Once exec returns, FormClose has cleared the pointer, so the next
  // call builds a new window.
  if (!FrmArquivo) FrmArquivo = new TFrmArquivo(mainWindow);
  FrmArquivo->exec();
}

}  // namespace lumen
