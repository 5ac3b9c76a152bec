#pragma once
// The serial window: a small modal window with a progress bar that runs one
// clock operation each time it is shown. Callers fill in the clock, the port
// and the data to send, raise one flag and show it modally; when the modal
// showing returns, the window is gone and StatusSerial holds the outcome.
#include <QDialog>
#include <memory>
#include <string>

#include "serial/device/serialdialogue.h"

class QProgressBar;
class QTimer;

namespace lumen {

class TfrmSerial : public QDialog {
  Q_OBJECT
  // Declared first: the public references below bind to them.
  SerialFlags flags_;
  std::unique_ptr<SerialExchange> exchange_;

 public:
  // Without a link the real serial port is used.
  explicit TfrmSerial(QWidget* parent = nullptr, std::unique_ptr<SerialLink> link = nullptr);
  ~TfrmSerial() override;

  // Set by the caller before showing.
  int NumeroRelogio = 0;
  std::string Porta;
  bool& ColetarRegistros = flags_.ColetarRegistros;
  bool& ApagarRegistros = flags_.ApagarRegistros;
  bool& ReceberDataHora = flags_.ReceberDataHora;
  bool& EnviarDataHora = flags_.EnviarDataHora;
  bool& ReceberOperacao = flags_.ReceberOperacao;
  bool& EnviarOperacao = flags_.EnviarOperacao;
  bool& ReceberSirene = flags_.ReceberSirene;
  bool& EnviarSirene = flags_.EnviarSirene;
  TDataHora& DataHoraRelogio;
  THorariosOperacao& HorariosOperacao;
  THorariosSirene& HorariosSirene;

  // What the windows of the clock operations receive (MostraDataHora, the 50
  // schedule entries after a successful transfer).
  SerialHooks hooks;

  QProgressBar* pgrMain = nullptr;
  QTimer* Timer1 = nullptr;

  // The engine, for its timing and for tests.
  SerialExchange& Exchange() { return *exchange_; }
  bool OperationRunning() const { return running_; }
  // What the last tick did.
  const SerialRunReport& LastReport() const { return report_; }

  // Refused while an operation runs (Escape, the close button).
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void Timer1Timer();

 private:
  SerialRunReport report_;
  bool running_ = false;
};

// The program-wide reference: at most one serial window exists. It clears
// itself when the window is destroyed.
extern TfrmSerial* frmSerial;
// The serial window, created when none exists (it frees itself on closing).
TfrmSerial* SerialWindow(QWidget* parent = nullptr);

}  // namespace lumen
