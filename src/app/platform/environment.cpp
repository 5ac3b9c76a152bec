/*
 * Sets up the process-wide state the core reads: a provider for the documents folder, the list of
 * program folders, the settings store and the translation component. The store and the translator
 * are owned here by file-scope pointers, and the core only gets raw pointers to them.
 * CreateTranslationComponent builds its search list from WorkDir and the program folders that
 * InitProgramEnvironment hands to SetProgramDirectories. Delay waits while still serving pending
 * events.
 */
#include "environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include "app/core/settings.h"
#include "app/core/translation.h"
#include "qtsettingsstore.h"

namespace lumen {
namespace {
std::unique_ptr<QtSettingsStore> gStore;
std::unique_ptr<TranslationComponent> gTranslator;
}  // namespace

void InitProgramEnvironment() {
  SetDocumentsFolderProvider([] {
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    // A fresh account on some desktops has no documents folder yet; the
    // working folder goes one level below it, so it must exist.
    QDir().mkpath(docs);
    return QDir::toNativeSeparators(docs).toStdString();
  });
  std::vector<std::string> dirs;
  const QString exeDir = QCoreApplication::applicationDirPath();
  dirs.push_back(QDir::toNativeSeparators(exeDir).toStdString());
  const QString shared = QDir(exeDir).absoluteFilePath(QStringLiteral("../share/lumencerto"));
  // The shared folder is listed after the executable's folder, and only when it exists.
  if (QDir(shared).exists()) dirs.push_back(QDir::toNativeSeparators(QDir::cleanPath(shared)).toStdString());
  SetProgramDirectories(dirs);
  gStore = std::make_unique<QtSettingsStore>();
  SetSettingsStore(gStore.get());
}

TranslationComponent& CreateTranslationComponent() {
  std::vector<std::string> dirs{WorkDir};
  for (const auto& d : ProgramDirectories()) dirs.push_back(d);
  // The core's pointer is cleared before the assignment destroys the earlier component, so the
  // core never holds a pointer to a freed one.
  SetTranslationComponent(nullptr);
  gTranslator = std::make_unique<TranslationComponent>(dirs);
  SetTranslationComponent(gTranslator.get());
  return *gTranslator;
}

void ReleaseTranslationComponent() {
  // Same order as on creation: detach from the core first, then destroy.
  SetTranslationComponent(nullptr);
  gTranslator.reset();
}

void Delay(int milliseconds) {
  if (milliseconds <= 0) return;
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    const qint64 left = milliseconds - timer.elapsed();
    if (left <= 0) break;
    // At most 50 ms per sleep keeps events flowing. For example, 120 ms sleeps 50, then 50, then
    // about 20, processing events after each slice.
    QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 50)));
    QCoreApplication::processEvents();
  }
}

}  // namespace lumen
