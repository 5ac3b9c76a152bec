#include "app/ui/mainactions.h"
#include "parallel/core/cartridge.h"
#include "parallel/device/portlibrary.h"
#include "parallel/ui/uarquivo.h"

namespace lumen {

void WireParallelActions(MainWindowActions& actions) {
  // The port-access library is loaded on first use, not at start: the program
  // runs without it, and then there is simply no cartridge.
  actions.openParallelCollection = [](QWidget* mainWindow) {
    InstallPortLibrary();
    ArquivodeSada(mainWindow);
  };
  actions.eraseParallelCartridge = [](QWidget*) {
    InstallPortLibrary();
    LimparCartucho();
  };
}

}  // namespace lumen
