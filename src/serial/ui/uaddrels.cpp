/*
 * Builds and runs the add-clock dialog. On creation it fills the number list with free clock
 * numbers, each item holding its number as data, and fills the port list from SerialPortLister.
 * When either list is empty, it shows the reason and turns the add button off. Adding checks the
 * chosen number and port, renames a legacy config file in the current folder, then writes the
 * clock file. Only a successful write records the number and accepts the dialog.
 */
#include "serial/ui/uaddrels.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "app/core/errors.h"
#include "app/core/messages.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "app/device/portnames.h"
#include "serial/core/clockfile.h"

namespace lumen {

TfrmAddRels* frmAddRels = nullptr;

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

// A file of this name in the current folder becomes the new clock's file name
// there; what comes of it is not checked.
constexpr const char* kLegacyConfigFile = "config.txt";

// The new name is TwoDigitText of the clock number plus ".ini". The rename's result is ignored, so
// a failed rename leaves both files as they were and the add goes on.
void RenameLegacyConfig(int number) {
  const QFileInfo config(QString::fromLatin1(kLegacyConfigFile));
  if (!config.isFile()) return;
  // QFile::rename never replaces an existing file of the new name.
  QFile::rename(config.fileName(), QString::fromStdString(TwoDigitText(number) + ".ini"));
}

}  // namespace

// A function-local static, so the lister is made on first use. A replacement assigned through the
// returned reference serves every dialog built after it.
std::function<std::vector<std::string>()>& SerialPortLister() {
  static std::function<std::vector<std::string>()> lister = [] { return SystemSerialPorts(); };
  return lister;
}

TfrmAddRels::TfrmAddRels(QWidget* parent) : QDialog(parent) {
  BuildComponents();
  FormCreate();
}

TfrmAddRels::~TfrmAddRels() {
  // Clears the global only when it refers to this dialog, so destroying another instance leaves
  // the registered one in place.
  if (frmAddRels == this) frmAddRels = nullptr;
}

void TfrmAddRels::BuildComponents() {
  setObjectName(QStringLiteral("frmAddRels"));
  setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  Label1 = new QLabel(this);
  Label2 = new QLabel(this);
  Label3 = new QLabel(this);
  // Not editable: only a listed number or port can be chosen.
  cbxRels = new QComboBox(this);
  cbxPortaSerial = new QComboBox(this);
  cbxPortaSerial->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  eDesc = new QLineEdit(this);
  eDesc->setMaxLength(200);
  lblAviso = new QLabel(this);
  lblAviso->setWordWrap(true);
  lblAviso->setStyleSheet(QStringLiteral("color: #b00000;"));
  lblAviso->hide();
  btnAdicionar = new QPushButton(this);
  btnCancelar = new QPushButton(this);
  btnAdicionar->setAutoDefault(false);
  btnCancelar->setAutoDefault(false);
  // With auto-default off on both buttons, Enter presses Add rather than whichever button has
  // focus.
  btnAdicionar->setDefault(true);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cbxRels, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(cbxPortaSerial, 1, 1);
  grid->addWidget(Label3, 2, 0);
  grid->addWidget(eDesc, 2, 1);
  // Spans both columns and stays hidden until FormCreate finds a reason.
  grid->addWidget(lblAviso, 3, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnCancelar);
  buttons->addWidget(btnAdicionar);
  grid->addLayout(buttons, 4, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  connect(btnAdicionar, &QPushButton::clicked, this, [this] { btnAdicionarClick(); });
  connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
}

void TfrmAddRels::ApplyWindowTranslations() {
  setWindowTitle(Tr("ADICIONAR NOVO RELÓGIO"));
  Label1->setText(Tr("NUMERO DO RELOGIO"));
  Label2->setText(Tr("PORTA SERIAL"));
  Label3->setText(Tr("DESCRIÇÃO"));
  btnCancelar->setText(Tr("CANCELAR"));
  btnAdicionar->setText(Tr("ADICIONAR"));
  AssignMnemonics(this, {btnAdicionar});
}

void TfrmAddRels::FormCreate() {
  ApplyWindowTranslations();
  // The number is kept as item data and read back by btnAdicionarClick through currentData.
  for (int number : FreeClockNumbers()) cbxRels->addItem(QString::fromStdString(TwoDigitText(number)), number);
  for (const std::string& port : SerialPortLister()()) cbxPortaSerial->addItem(QString::fromStdString(port));
  cbxRels->setCurrentIndex(cbxRels->count() > 0 ? 0 : -1);
  cbxPortaSerial->setCurrentIndex(cbxPortaSerial->count() > 0 ? 0 : -1);

  // Without a number and a port there is no clock to write: say why, and keep
  // the add button off.
  QStringList reasons;
  if (cbxRels->count() == 0) reasons << Tr("NÃO HÁ NÚMERO LIVRE PARA UM NOVO RELÓGIO");
  if (cbxPortaSerial->count() == 0) reasons << Tr("NENHUMA PORTA SERIAL ENCONTRADA");
  lblAviso->setText(reasons.join(QLatin1Char('\n')));
  lblAviso->setVisible(!reasons.isEmpty());
  btnAdicionar->setEnabled(reasons.isEmpty());

  setMinimumWidth(340);
  adjustSize();
  // Centred on the primary screen once adjustSize has fixed the size. With no primary screen the
  // position is left as it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmAddRels::btnAdicionarClick() {
  // With an empty number list there is no current item, so currentData is invalid and toInt gives
  // 0.
  const int number = cbxRels->currentData().toInt();
  const std::string port = cbxPortaSerial->currentText().toStdString();
  // A number of 0 or an empty port returns here without writing anything. This covers direct calls
  // made while the button is disabled.
  if (number < kFirstClockNumber || number > kLastClockNumber || port.empty()) return;
  // The rename runs before the write and is not undone when the write fails.
  RenameLegacyConfig(number);
  try {
    CreateClockFile(number, port, eDesc->text().toStdString());
  } catch (const LumenError& e) {
    // The dialog stays, with what the user typed, for another try or Cancel.
    ShowMessageBox(Translate("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DO RELÓGIO") + "\r" + e.what(), 6);
    return;
  }
  // Set only after the file is written, so NumeroAdicionado stays 0 after a failed or cancelled
  // add.
  added_ = number;
  accept();
}

void TfrmAddRels::btnCancelarClick() { reject(); }

}  // namespace lumen
