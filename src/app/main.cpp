// Program entry of the GUI.
#include <QApplication>
#include <QIcon>
#include <QLocale>

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "app/platform/environment.h"
#include "app/ui/mainactions.h"
#include "app/ui/qtmessageservice.h"
#include "app/ui/uprincipal.h"

namespace {

// Every exception that reaches the event loop is shown, never a crash.
class LumenApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
      lumen::ShowGeneralError(e.what());
    } catch (...) {
      lumen::ShowGeneralError(lumen::TranslateOr(LUMEN_KEY("ERRO DESCONHECIDO"), "erro desconhecido"));
    }
    return false;
  }
};

}  // namespace

int main(int argc, char* argv[]) {
  Q_INIT_RESOURCE(images);
  LumenApplication app(argc, argv);
  // An installed program's desktop entry and icon (share/applications,
  // share/icons): desktops match the window to them by these names.
  QGuiApplication::setDesktopFileName(QStringLiteral("lumencerto"));
  if (QIcon::hasThemeIcon(QStringLiteral("lumencerto"))) app.setWindowIcon(QIcon::fromTheme(QStringLiteral("lumencerto")));
  // Dates "dd/mm/yyyy", times "hh:nn:ss" everywhere the program formats them.
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

  lumen::QtMessageService messages;
  lumen::SetMessageService(&messages);
  lumen::InitProgramEnvironment();

  lumen::MainWindowActions actions;
  lumen::WireParallelActions(actions);
  lumen::WireRecordsActions(actions);
  lumen::WireSerialActions(actions);
  lumen::WireUsbActions(actions);
  lumen::SetUsbWindowStopper(actions.stopUsbWindow);

  int status = 0;
  {
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    lumen::TFrmCerto window(actions, arguments, actions.handleCommandLine);
    if (!window.TerminateRequested()) {
      window.show();
      status = app.exec();
    }
  }
  lumen::ReleaseTranslationComponent();
  lumen::SetMessageService(nullptr);
  return status;
}
