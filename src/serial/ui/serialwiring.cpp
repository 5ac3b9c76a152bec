/*
 * Hooks up the clock windows and gives the main window's clock-list action its opener.
 */
#include "app/ui/mainactions.h"
#include "serial/ui/clockwindows.h"
#include "serial/ui/urels.h"

namespace lumen {

void WireSerialActions(MainWindowActions& actions) {
  WireClockWindows();
  actions.openClockList = [](QWidget* mainWindow) { AbreRelogios(mainWindow); };
}

}  // namespace lumen
