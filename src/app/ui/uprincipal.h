#pragma once
// The main window: five tabs (parallel, USB, serial, language, decryption)
// above the logo panel.
#include <QMainWindow>
#include <QStringList>
#include <functional>

#include "mainactions.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace lumen {

class ClickableLabel;

class TFrmCerto : public QMainWindow {
  Q_OBJECT

 public:
  // Runs the creation steps at once. commandLine: the program's arguments
  // without the program name. handleCommandLine: the re-conversion request
  // handler; it returns true when it handled the arguments.
  TFrmCerto(MainWindowActions actions, QStringList commandLine,
            std::function<bool(const QStringList&)> handleCommandLine = {});
  ~TFrmCerto() override;

  // True when creation asked the application to end (command-line conversion
  // or a missing language file); main() ends instead of running the loop.
  bool TerminateRequested() const { return terminate_; }

  void ApplyTranslations();

  // Handlers, public so tests drive them as a user would.
  void imgBrasilClick(int tag);
  void ArquivodeSada1Click();
  void LayOutdeArquivo1Click();
  void LimparCartucho1Click();
  void rgrpPortaClick(int item);
  void pgModosChange(int index);
  void chkDescriptografiaClick();
  void bbtnBufTClick();
  void TabSheet2Show();

  // Components, named as the user sees them.
  QTabWidget* pgModos = nullptr;
  QWidget* TabSheet1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  QWidget* TabSheet4 = nullptr;
  QWidget* TabSheet5 = nullptr;
  QToolButton* sbtnArquivos = nullptr;
  QToolButton* sbtnLayOut = nullptr;
  QToolButton* sbtnLimpar = nullptr;
  QGroupBox* rgrpPorta = nullptr;
  QRadioButton* rbLpt1 = nullptr;
  QRadioButton* rbLpt2 = nullptr;
  QToolButton* sbtnColetarUSB = nullptr;
  QToolButton* sbtnLayoutUSB = nullptr;
  QToolButton* sbtnLimparUSB = nullptr;
  QToolButton* sbtnSafeRemoval = nullptr;
  QToolButton* sbtnRels = nullptr;
  QToolButton* sbtnLayOutSerial = nullptr;
  ClickableLabel* imgBrasil = nullptr;
  ClickableLabel* imgEspanha = nullptr;
  ClickableLabel* imgEng = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* lblidioma = nullptr;
  QCheckBox* chkDescriptografia = nullptr;
  QLineEdit* eDescriptografia = nullptr;
  QToolButton* bbtnBufT = nullptr;
  QWidget* PnlFundo = nullptr;
  QLabel* ImgTarko = nullptr;
  QLabel* lbMLumen = nullptr;
  QStatusBar* StatusBar = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void CentreOnScreen();
  // Frames the flag of the language in use.
  void MarkActiveLanguage();
  void FormCreate(const std::function<bool(const QStringList&)>& handleCommandLine);
  void ShowLanguageName(const std::string& fileName);
  void SaveSettings();
  void RequestTerminate();

  MainWindowActions actions_;
  QStringList commandLine_;
  bool terminate_ = false;
  bool creating_ = true;
  bool administrator_ = false;
};

// The general error handler: "Erro: " + message in a stop-sign box, then the
// USB window (when there is one) is stopped and closed.
void ShowGeneralError(const std::string& message);
void SetUsbWindowStopper(std::function<void()> stopper);

}  // namespace lumen
