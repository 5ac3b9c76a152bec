#pragma once
// The add dialog of the clock list: a free clock number (01..99), one of the
// machine's serial ports and a description. Adding writes the new clock file;
// nothing is listed that was not written.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lumen {

class TfrmAddRels : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmAddRels(QWidget* parent = nullptr);
  ~TfrmAddRels() override;

  void ApplyWindowTranslations();

  // Handlers, public so tests drive them as a user would.
  void btnAdicionarClick();
  void btnCancelarClick();

  // The number of the clock written by the last successful add; 0 before.
  int NumeroAdicionado() const { return added_; }

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QComboBox* cbxRels = nullptr;
  QComboBox* cbxPortaSerial = nullptr;
  QLineEdit* eDesc = nullptr;
  QLabel* lblAviso = nullptr;  // why nothing can be added, when so
  QPushButton* btnAdicionar = nullptr;
  QPushButton* btnCancelar = nullptr;

 private:
  void BuildComponents();
  void FormCreate();
  int added_ = 0;
};

// Where the add dialog takes the machine's serial ports from (SystemSerialPorts
// unless replaced, as tests do).
std::function<std::vector<std::string>()>& SerialPortLister();

// The one add dialog; empty while none exists.
extern TfrmAddRels* frmAddRels;

}  // namespace lumen
