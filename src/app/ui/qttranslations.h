#pragma once
// Qt's own texts (the Yes and No of question boxes, the file dialogs) in the
// user's language: Qt ships them as qtbase_<language>.qm, which the program
// loads for the language file in use and swaps when the user switches.
#include <QString>
#include <QStringList>
#include <string>

class QTranslator;

namespace lumen {

// The Qt language of a language file ("ptBrasil.rez" -> "pt_BR", "espan.rez"
// -> "es"); empty for English, which Qt speaks without a translation, and for
// a file the program does not ship. Only the file-name part counts.
QString QtLanguageFor(const std::string& languageFile);

// Where qtbase_<language>.qm (or the joined qt_<language>.qm that Qt's
// deployment tool writes) is looked for, in order: "translations" beside the
// program (a Windows folder made by windeployqt), then Qt's own folder.
QStringList QtTranslationFolders();

// Installs Qt's translations for the language file in place of the ones
// installed before. False when the language needs them and none were found:
// Qt's texts then stay English.
bool InstallQtTranslations(const std::string& languageFile);

// The translator installed now; nullptr when Qt speaks English.
const QTranslator* InstalledQtTranslator();

}  // namespace lumen
