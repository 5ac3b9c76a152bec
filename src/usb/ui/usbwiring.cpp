#include "app/core/messages.h"
#include "app/ui/mainactions.h"
#include "records/core/cartridgemessage.h"
#include "usb/ui/uusb.h"

namespace lumen {

void WireUsbActions(MainWindowActions& actions) {
  actions.openUsbCollection = [](QWidget* mainWindow) { OpenForCollection(mainWindow); };
  // A destructive question: No is the default button, so a hasty Enter keeps the records.
  actions.eraseUsbCartridge = [](QWidget* mainWindow) {
    if (ShowMessageBox(CartridgeMessage(kMsgConfirmErase), kBoxWarningQuestionNoFirst) != kResultYes) return;
    EraseFromMainWindow(mainWindow);
  };
  actions.safeRemoval = [](QWidget*) {
    if (AskSafeRemoval()) RunSafeRemoval();
  };
  actions.stopUsbWindow = [] { StopUsbWindow(); };
}

}  // namespace lumen
