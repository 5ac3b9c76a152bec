#pragma once
// The USB cartridge window: the output file and the layout, the connection
// state, and two progress bars (the bytes of the current chip or the erase
// wait, and the chips done). A 500 ms timer drives it: every tick checks the
// connection and carries out the collection or erasure that a button or the
// main window requested. Shrunk to its bars it is the main window's erase.
#include <QDialog>
#include <functional>
#include <memory>

#include "usb/device/cartridgesession.h"

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolButton;
class QWidget;

namespace lumen {

// The three program-wide requests; each is cleared when its operation starts.
struct UsbRequests {
  bool collect = false;     // collect requested
  bool erase = false;       // erase requested
  bool closeAfter = false;  // close after the operation
};
extern UsbRequests usbRequests;

class TfrmUsb : public QDialog, private usb::SessionView {
  Q_OBJECT

 public:
  // Without a link the real serial port is used.
  explicit TfrmUsb(QWidget* parent = nullptr, std::unique_ptr<SerialLink> link = nullptr);
  ~TfrmUsb() override;

  // Only the two bars and the status bar show.
  void ShrinkToBars();
  bool OperationRunning() const { return running_; }
  usb::UsbCartridgeSession& Session() { return *session_; }
  // The status bar's text.
  QString StatusBarText() const;

  // Handlers, public so tests drive them as a user would.
  void Timer1Timer();
  void btnColetarClick();
  void btnCancelarClick();
  void btnVisualisarClick();
  void bbtnArqClick(int tag);
  void sbtnSafeRemovalClick();

  // Opens a file with its associated program; false when the system could
  // not. Tests replace it.
  std::function<bool(const QString& fileName)> openFile;

  QGroupBox* grpArqSaida = nullptr;
  QLineEdit* EdtArquivo = nullptr;
  QToolButton* bbtnArq = nullptr;
  QGroupBox* grpLayout = nullptr;
  QLineEdit* EdtPersonalizado = nullptr;
  QToolButton* bbtnPers = nullptr;
  QWidget* Panel1 = nullptr;
  QPushButton* btnVisualisar = nullptr;
  QPushButton* btnCancelar = nullptr;
  QPushButton* btnColetar = nullptr;
  QToolButton* sbtnSafeRemoval = nullptr;
  QProgressBar* pgrAux = nullptr;
  QProgressBar* pgrMain = nullptr;
  QStatusBar* stbMain = nullptr;
  QTimer* Timer1 = nullptr;

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildComponents();
  void FormCreate();
  void FormClose();
  void ShowStatus();
  // One collection or erasure with the window disabled; a close asked for
  // meanwhile happens afterwards.
  void RunOperation(const std::function<void()>& operation);
  void RunErase();
  void RunCollect();

  // The session's view: the two bars and the repaint.
  void AuxRange(int maximum) override;
  void AuxPosition(int position) override;
  void AuxAdvance(qint64 count) override;
  void MainRange(int maximum) override;
  void MainPosition(int position) override;
  void Repaint() override;

  std::unique_ptr<usb::UsbCartridgeSession> session_;
  QWidget* top_ = nullptr;
  bool running_ = false;
  bool closePending_ = false;
  bool closing_ = false;
};

// The one USB window; empty while none exists.
extern TfrmUsb* frmUsb;

// "Coletar(USB)": creates the window when none exists, clears the collect and
// close requests, shows it modally; the user starts the collection.
void OpenForCollection(QWidget* mainWindow);
// "Limpar(USB)" after its confirmation: the window shrunk to its bars erases
// at the first tick that finds the cartridge and closes itself.
void EraseFromMainWindow(QWidget* mainWindow);
// The general error handler's part: stops the window's timer and closes it.
void StopUsbWindow();
// The safe-removal buttons of the main window and of the USB window.
// The question; true on Yes.
bool AskSafeRemoval();
// The removal and what the user is told: the success message, or that the
// cartridge was not removed and why; a failing status goes to the general
// error handler. True only when the cartridge was removed.
bool RunSafeRemoval();

}  // namespace lumen
