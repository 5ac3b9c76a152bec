#pragma once
// The parallel collection window: the output file and the layout, then every
// chip of the cartridge read, converted and counted, with the erase offered.
#include <QDialog>
#include <functional>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace lumen {

class TFrmArquivo : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmArquivo(QWidget* parent = nullptr);
  ~TFrmArquivo() override;

  void ApplyWindowTranslations();
  void UpdateButtons();

  // Handlers, public so tests drive them as a user would.
  void SbtArquivoClick(int tag);
  void btnColetarClick();
  void btnVisualizarClick();
  void btnCancelarClick();

  // Opens a file with its associated program; false when the system could
  // not. Tests replace it.
  std::function<bool(const QString& fileName)> openFile;

  QGroupBox* grpArqSaida = nullptr;
  QLineEdit* EdtArquivo = nullptr;
  QToolButton* bbtnArq = nullptr;
  QGroupBox* grpLayout = nullptr;
  QLineEdit* EdtPersonalizado = nullptr;
  QToolButton* bbtnPers = nullptr;
  QPushButton* btnVisualizar = nullptr;
  QPushButton* btnCancelar = nullptr;
  QPushButton* btnColetar = nullptr;
  // Why "Coletar" is grey, shown under the two files.
  QLabel* lblAviso = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildComponents();
  void FormCreate();
  void FormClose();
  // Window-wide keys (key preview): true when the key was handled.
  bool FormKeyDown(QObject* source, QKeyEvent* event);
};

// The one collection window; empty while none exists. The window empties it
// when it closes and frees itself.
extern TFrmArquivo* FrmArquivo;

// F2 / sbtnArquivos: creates the window when none exists and shows it modally.
void ArquivodeSada(QWidget* mainWindow);

}  // namespace lumen
