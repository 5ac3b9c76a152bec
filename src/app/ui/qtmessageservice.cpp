/*
 * Implements the core's MessageService with Qt widgets. Message boxes and file dialogs run modally
 * over the active window and return the core's result codes or the chosen path. ProcessEvents
 * pumps the Qt event loop. QtNameFilter converts the core's "Description|patterns" filters into
 * the form the file dialog takes.
 */
#include "qtmessageservice.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace lumen {

QString QtNameFilter(const std::string& filter) {
  const QString f = QString::fromStdString(filter);
  const auto parts = f.split(QLatin1Char('|'));
  // Anything other than exactly one description and one pattern list, such as text with no bar or
  // with several pairs, passes to Qt unchanged.
  if (parts.size() != 2) return f;
  const QString patterns = QStringLiteral("(") + parts[1] + QStringLiteral(")");
  // "Arquivo Texto (*.txt)|*.txt" already names its patterns.
  if (parts[0].trimmed().endsWith(patterns)) return parts[0].trimmed();
  // For example, "Arquivo Texto|*.txt" becomes "Arquivo Texto (*.txt)".
  return parts[0] + QLatin1Char(' ') + patterns;
}

int QtMessageService::Show(const std::string& text, const BoxStyle& style) {
  QString body = QString::fromStdString(text);
  // CR-LF is replaced first and a lone CR second, so "a\r\nb" gets one newline, not two.
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (style.icon) {
    case BoxIcon::Information: icon = QMessageBox::Information; break;
    case BoxIcon::Warning: icon = QMessageBox::Warning; break;
    case BoxIcon::Stop: icon = QMessageBox::Critical; break;
    case BoxIcon::None: break;
  }
  // Any button style other than the two question styles gets a single OK.
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  if (style.buttons == BoxButtons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
  if (style.buttons == BoxButtons::YesNoCancel)
    buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox box(icon, QString::fromLatin1(kApplicationTitle), body, buttons,
                  QApplication::activeWindow());
  if (style.noIsDefault) box.setDefaultButton(QMessageBox::No);
  box.raise();
  box.activateWindow();
  switch (box.exec()) {
    case QMessageBox::Yes: return kResultYes;
    case QMessageBox::No: return kResultNo;
    case QMessageBox::Cancel: return kResultCancel;
    // Every other result, OK included, maps to kResultOk.
    default: return kResultOk;
  }
}

std::optional<std::string> QtMessageService::RunFileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(request.title),
                     QString::fromStdString(request.initialDir), QtNameFilter(request.filter));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // When the caller does not ask for an overwrite prompt, Qt's own confirmation is switched off as
  // well.
  if (!request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
  if (!request.initialName.empty()) dialog.selectFile(QString::fromStdString(request.initialName));
  // Cancelling, or accepting with no file selected, gives no value; only the first selected file
  // is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

void QtMessageService::ProcessEvents() { QCoreApplication::processEvents(); }

}  // namespace lumen
