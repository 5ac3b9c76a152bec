#include "outputfile.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/translation.h"

namespace lumen {

QString CollectBlockedReason(const QString& outputName, const std::string& layoutName) {
  if (outputName.isEmpty())
    return QString::fromStdString(Translate("INFORME O ARQUIVO DE SAIDA"));
  if (!FileExists(layoutName)) return QString::fromStdString(Translate("O ARQUIVO DE LAYOUT NÃO EXISTE"));
  return {};
}

bool OpenWithSystem(const QString& fileName) { return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName)); }

bool ViewOutputFile(const std::string& fileName, const std::function<bool(const QString&)>& open) {
  if (!FileExists(fileName)) {
    ShowMessageBox(Translate("ARQUIVO NÃO EXISTE") + "\r" + fileName, kBoxInformation);
    return false;
  }
  if (open && open(QString::fromStdString(fileName))) return true;
  ShowMessageBox(Translate("NÃO FOI POSSÍVEL ABRIR O ARQUIVO") + "\r" + fileName, kBoxInformation);
  return false;
}

}  // namespace lumen
