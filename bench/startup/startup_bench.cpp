// Measures the start-up of the GUI: from entering main() to the main window
// exposed on screen, with the real settings store and translation files, and
// prints the figure in milliseconds. Run it under a display (xvfb-run) with a
// throw-away HOME, several times:
//   for i in 1 2 3 4 5; do HOME=$(mktemp -d) xvfb-run -a build/bin/bench_startup; done
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>

#include "app/core/messages.h"
#include "app/platform/environment.h"
#include "app/ui/mainactions.h"
#include "app/ui/qtmessageservice.h"
#include "app/ui/uprincipal.h"

int main(int argc, char* argv[]) {
  QElapsedTimer timer;
  timer.start();
  Q_INIT_RESOURCE(images);
  QApplication app(argc, argv);
  const qint64 appReady = timer.elapsed();
  lumen::QtMessageService messages;
  lumen::SetMessageService(&messages);
  lumen::InitProgramEnvironment();
  lumen::TFrmCerto window(lumen::MainWindowActions{}, {});
  const qint64 created = timer.elapsed();
  window.show();
  const bool exposed = QTest::qWaitForWindowExposed(&window, 5000);
  const qint64 shown = timer.elapsed();
  std::printf("application %lld ms, window created %lld ms, shown %lld ms%s\n",
              static_cast<long long>(appReady), static_cast<long long>(created),
              static_cast<long long>(shown), exposed ? "" : " (not exposed)");
  lumen::ReleaseTranslationComponent();
  lumen::SetMessageService(nullptr);
  return exposed ? 0 : 1;
}
