#pragma once
// The collection dialog of a serial clock: the output file and the layout,
// saved as settings before each collection, then the serial window collects
// the clock's records (count message, offer to erase). The dialog stays open
// afterwards, so the user can view the file or collect again.
#include <QDialog>
#include <functional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumen {

class TfrmColeta : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmColeta(QWidget* parent = nullptr);
  ~TfrmColeta() override;

  // The clock handed over by the clock list.
  int NumeroRelogio = 0;
  std::string Porta;

  void ApplyWindowTranslations();
  void UpdateButtons();

  // Handlers, public so tests drive them as a user would.
  void bbtnArqClick(int tag);  // shared by both browse buttons: tag 0 output file, 1 layout
  void btnColetarClick();
  void btnVisualisarClick();
  void btnCancelarClick();

  // Opens a file with the program associated with its type; false when the
  // system could not. Tests replace it.
  std::function<bool(const QString& fileName)> openFile;

  QGroupBox* grpArqSaida = nullptr;
  QLineEdit* EdtArquivo = nullptr;
  QToolButton* bbtnArq = nullptr;
  QGroupBox* grpLayout = nullptr;
  QLineEdit* EdtPersonalizado = nullptr;
  QToolButton* bbtnPers = nullptr;
  QPushButton* btnColetar = nullptr;
  QPushButton* btnVisualisar = nullptr;
  QPushButton* btnCancelar = nullptr;
  // Why "Coletar" is grey, shown under the two files.
  QLabel* lblAviso = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildComponents();
};

// The one collection dialog; empty while none exists. The dialog frees itself
// on closing and empties it.
extern TfrmColeta* frmColeta;

// Creates the dialog when none exists, hands it the clock and shows it modally.
void AbreColeta(QWidget* parent, int numeroRelogio, const std::string& porta);

}  // namespace lumen
