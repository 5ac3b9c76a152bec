#pragma once
// The conversion dialog: the "Padrão Normal" file to convert again and the
// file the converted lines are appended to.
#include <QDialog>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumen {

class TfrmSelConversao : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmSelConversao(QWidget* parent = nullptr);

  void ApplyWindowTranslations();
  // CONVERTER is enabled when both names are set and do not reach one file.
  void UpdateButtons();

  // Handlers, public so tests drive them as a user would.
  void btnOrigemClick();
  void btnDestinoClick();

  std::string Source() const;
  // The destination as the conversion opens it: ".txt" added to a name
  // whose file-name part has no ".".
  std::string Destination() const;

  QGroupBox* grpOrigem = nullptr;
  QLineEdit* eOrigem = nullptr;
  QToolButton* btnOrigem = nullptr;
  QGroupBox* grpDestino = nullptr;
  QLineEdit* eDestino = nullptr;
  QToolButton* btnDestino = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancelar = nullptr;

 private:
  void BuildComponents();
};

// The destination name with ".txt" added when its file-name part has no ".".
std::string WithTextExtension(const std::string& name);

}  // namespace lumen
