/*
 * Keeps at most one QTranslator for Qt's own texts installed on the application, owned by a
 * file-scope pointer. InstallQtTranslations first removes the one installed before. It then maps
 * the language file to a Qt language and installs the first catalog it finds, trying qtbase_ and
 * then qt_ in each folder in turn.
 */
#include "qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

#include "app/core/fileutil.h"

namespace lumen {
namespace {

std::unique_ptr<QTranslator> gQtTranslator;

}  // namespace

QString QtLanguageFor(const std::string& languageFile) {
  const std::string bare = FileNamePart(languageFile);
  if (bare == "ptBrasil.rez") return QStringLiteral("pt_BR");
  if (bare == "espan.rez") return QStringLiteral("es");
  return {};
}

QStringList QtTranslationFolders() {
  QStringList folders;
  // applicationDirPath needs the application object; without one, only Qt's own folder is
  // searched.
  if (QCoreApplication::instance())
    folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
  folders << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  return folders;
}

bool InstallQtTranslations(const std::string& languageFile) {
  if (gQtTranslator) {
    QCoreApplication::removeTranslator(gQtTranslator.get());
    gQtTranslator.reset();
  }
  const QString language = QtLanguageFor(languageFile);
  // English and unknown files need no catalog. The old translator is already removed, and that
  // counts as success.
  if (language.isEmpty()) return true;
  auto translator = std::make_unique<QTranslator>();
  // Qt ships qtbase_<language>.qm; Qt's deployment tool for Windows joins
  // Qt's catalogs into qt_<language>.qm.
  for (const QString& folder : QtTranslationFolders()) {
    for (const QString& prefix : {QStringLiteral("qtbase_"), QStringLiteral("qt_")}) {
      // For "pt_BR" the order is <exe>/translations/qtbase_pt_BR, then qt_pt_BR there, then the
      // same two names in Qt's folder; ownership moves to the global only after a load succeeds.
      if (!translator->load(prefix + language, folder)) continue;
      QCoreApplication::installTranslator(translator.get());
      gQtTranslator = std::move(translator);
      return true;
    }
  }
  return false;
}

const QTranslator* InstalledQtTranslator() { return gQtTranslator.get(); }

}  // namespace lumen
