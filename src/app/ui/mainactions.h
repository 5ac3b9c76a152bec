#pragma once
// What the main window's buttons open. Each folder's window library fills in
// its own entries (WireXxxActions); an empty entry makes its button do nothing.
#include <functional>

#include <QStringList>

class QWidget;

namespace lumen {

struct MainWindowActions {
  std::function<void(QWidget* mainWindow)> openParallelCollection;  // sbtnArquivos, F2
  std::function<void(QWidget* mainWindow)> eraseParallelCartridge;  // sbtnLimpar, F4
  std::function<void(QWidget* mainWindow)> openLayoutEditor;        // the three "Conversor" buttons, F3
  std::function<void(QWidget* mainWindow)> openUsbCollection;       // sbtnColetarUSB
  std::function<void(QWidget* mainWindow)> eraseUsbCartridge;       // sbtnLimparUSB
  std::function<void(QWidget* mainWindow)> safeRemoval;             // sbtnSafeRemoval
  std::function<void(QWidget* mainWindow)> openClockList;           // sbtnRels
  // The command-line re-conversion request; true when it handled the arguments.
  std::function<bool(const QStringList& arguments)> handleCommandLine;
  // Called by the general error handler to stop and close the USB window.
  std::function<void()> stopUsbWindow;
};

void WireParallelActions(MainWindowActions& actions);
void WireRecordsActions(MainWindowActions& actions);
void WireSerialActions(MainWindowActions& actions);
void WireUsbActions(MainWindowActions& actions);

}  // namespace lumen
