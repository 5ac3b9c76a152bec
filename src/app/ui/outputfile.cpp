/*
 * Builds the widgets the collection windows share for their file rows and their reason label, and
 * checks and opens their files. CollectBlockedReason tests the output name before the layout file,
 * so only the first problem is reported. ViewOutputFile reports each failure in an information box
 * and leaves the opening itself to the callback it is given, such as OpenWithSystem.
 */
#include "outputfile.h"

#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/translation.h"

namespace lumen {

std::tuple<QGroupBox*, QLineEdit*, QToolButton*> NewFileRow(const QString& title, int tag, QWidget* parent) {
  auto* group = new QGroupBox(title, parent);
  auto* edit = new QLineEdit(group);
  auto* browse = new QToolButton(group);
  browse->setText(QStringLiteral("..."));
  browse->setProperty("tag", tag);
  // Tab focus only: clicking "..." does not take the focus away from the name's edit.
  browse->setFocusPolicy(Qt::TabFocus);
  auto* layout = new QHBoxLayout(group);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(edit, 1);
  layout->addWidget(browse);
  return {group, edit, browse};
}

QLabel* NewReasonLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: #b00000;"));
  QSizePolicy keepRoom = label->sizePolicy();
  // Keeping the room while hidden stops the layout from moving the buttons as the reason comes and
  // goes.
  keepRoom.setRetainSizeWhenHidden(true);
  label->setSizePolicy(keepRoom);
  // Two lines of height reserve room for a reason that wraps.
  label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QString CollectBlockedReason(const QString& outputName, const std::string& layoutName) {
  if (outputName.isEmpty())
    return QString::fromStdString(Translate("INFORME O ARQUIVO DE SAIDA"));
  if (!FileExists(layoutName)) return QString::fromStdString(Translate("O ARQUIVO DE LAYOUT NÃO EXISTE"));
  return {};
}

bool OpenWithSystem(const QString& fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); }

bool ViewOutputFile(const std::string& fileName, const std::function<bool(const QString&)>& open) {
  if (!FileExists(fileName)) {
    // "\r" separates the lines of the box; the Qt message service turns it into a newline.
    ShowMessageBox(Translate("ARQUIVO NÃO EXISTE") + "\r" + fileName, kBoxInformation);
    return false;
  }
  // An empty callback counts as a failure to open, so the user is told the file could not be
  // opened.
  if (open && open(QString::fromStdString(fileName))) return true;
  ShowMessageBox(Translate("NÃO FOI POSSÍVEL ABRIR O ARQUIVO") + "\r" + fileName, kBoxInformation);
  return false;
}

}  // namespace lumen
