/*
 * Builds the modal conversion dialog: two read-only file rows that are filled only through their
 * browse buttons, and a Converter button that is the default. Any change to either field's text
 * reruns UpdateButtons. UpdateButtons enables Converter only when both names are set and do not
 * reach one file, and it compares the destination in the form Destination returns. Converter
 * accepts the dialog and Cancelar rejects it, after which the caller reads Source and Destination.
 * The constructor builds the widgets before translating them, because the translations set texts
 * on widgets that must already exist.
 */
#include "records/ui/uselconversao.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"

namespace lumen {
namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

QToolButton* BrowseButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(QStringLiteral("..."));
  return button;
}

// Hands the new line edit and button back through the reference parameters, so the caller's member
// pointers point at them. The edit is read-only, so a name can only arrive through the browse
// button or setText.
QGroupBox* FileRow(const QString& title, QLineEdit*& edit, QToolButton*& browse, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  edit = new QLineEdit(group);
  edit->setReadOnly(true);
  edit->setMinimumWidth(360);
  browse = BrowseButton(group);
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(6, 4, 6, 6);
  row->addWidget(edit, 1);
  row->addWidget(browse);
  return group;
}

}  // namespace

std::string WithTextExtension(const std::string& name) {
  // An empty name stays empty, so UpdateButtons still sees no destination. Only the file-name part
  // is searched for a dot, so a dot in a folder name does not count. For example, "out.d/lines"
  // gets ".txt" added, while "lines.csv" is kept as it is.
  if (name.empty() || FileNamePart(name).find('.') != std::string::npos) return name;
  return name + ".txt";
}

TfrmSelConversao::TfrmSelConversao(QWidget* parent) : QDialog(parent) {
  BuildComponents();
  ApplyWindowTranslations();
  UpdateButtons();
}

void TfrmSelConversao::BuildComponents() {
  setObjectName(QStringLiteral("frmSelConversao"));
  setWindowTitle(QStringLiteral("Conversão de Arquivos"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setModal(true);

  grpOrigem = FileRow(QStringLiteral("Arquivo para converter"), eOrigem, btnOrigem, this);
  grpDestino = FileRow(QStringLiteral("Salvar como"), eDestino, btnDestino, this);

  btnOk = new QPushButton(QStringLiteral("Converter"), this);
  btnOk->setDefault(true);
  btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancelar);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(grpOrigem);
  layout->addWidget(grpDestino);
  layout->addLayout(buttons);
  // The dialog takes its size from its contents and cannot be resized; the 360-pixel minimum of
  // each field sets its width.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOrigem, &QToolButton::clicked, this, [this] { btnOrigemClick(); });
  connect(btnDestino, &QToolButton::clicked, this, [this] { btnDestinoClick(); });
  connect(eOrigem, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(eDestino, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelConversao::ApplyWindowTranslations() {
  setWindowTitle(Tr("CONVERSAO DE ARQUIVOS"));
  grpOrigem->setTitle(Tr("ARQUIVO PARA CONVERTER"));
  grpDestino->setTitle(Tr("SALVAR COMO"));
  btnOk->setText(Tr("CONVERTER"));
  btnCancelar->setText(Tr("CANCELAR"));
  AssignMnemonics(this, {btnOk});
}

std::string TfrmSelConversao::Source() const { return eOrigem->text().toStdString(); }

std::string TfrmSelConversao::Destination() const { return WithTextExtension(eDestino->text().toStdString()); }

void TfrmSelConversao::UpdateButtons() {
  const std::string source = Source();
  // The destination is taken with ".txt" already added. So if the source is "a.txt" and "a" is
  // typed as the destination, the two are still caught as one name.
  const std::string destination = Destination();
  // Files, not texts: another spelling or a link of the source is the source,
  // and appending to the file being read would never end.
  btnOk->setEnabled(!source.empty() && !destination.empty() && source != destination &&
                    !SameFile(source, destination));
}

// Whatever ChooseFile returns replaces the source name, and the textChanged connection then reruns
// UpdateButtons.
void TfrmSelConversao::btnOrigemClick() { eOrigem->setText(QString::fromStdString(ChooseFile(0))); }

void TfrmSelConversao::btnDestinoClick() {
  FileDialogRequest request;
  request.save = true;
  request.title = Translate("SALVAR ARQUIVO CONVERTIDO COMO");
  request.filter = Translate("ARQUIVO TEXTO") + " (*.txt)|*.txt";
  request.initialDir = WorkDir;
  // The lines are appended to an existing file, never written over it.
  request.overwritePrompt = false;
  // When no name comes back, the earlier destination stays as it was.
  if (const auto chosen = Messages().RunFileDialog(request)) eDestino->setText(QString::fromStdString(*chosen));
}

}  // namespace lumen
