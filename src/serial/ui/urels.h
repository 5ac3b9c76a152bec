#pragma once
// The clock list: one large icon per clock file, sorted by caption, and the
// pop-up menu from which every operation on the selected clock starts
// (collect, erase, date and time, both schedule tables, delete).
#include <QDialog>
#include <QPoint>
#include <functional>
#include <string>

class QAction;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTimer;

namespace lumen {

// What the pop-up items of the clock's other windows open. An empty entry
// tells the user plainly that the window is not available yet.
struct ClockWindowOpeners {
  using Opener = std::function<void(QWidget* parent, int numeroRelogio, const std::string& porta)>;
  Opener dataHora;           // miDataHora
  Opener horariosOperacao;   // miHorarioOperacao
  Opener horariosSirene;     // miHorarioSirene
};
ClockWindowOpeners& ClockWindows();

class TfrmRels : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmRels(QWidget* parent = nullptr);
  ~TfrmRels() override;

  void ApplyWindowTranslations();
  // Rebuilds the list from the clock files; the selected clock stays selected
  // while its file exists.
  void ListaRelogios();
  // Opens the pop-up menu at a screen position.
  void ShowPopup(const QPoint& globalPosition);

  // Handlers, public so tests drive them as a user would.
  void miAdicionarClick();
  void miColetaClick();
  void miExcluirRegistrosClick();
  void miDataHoraClick();
  void miHorarioOperacaoClick();
  void miHorarioSireneClick();
  void miDeleteClick();

  // The selected clock: the number its caption starts with (0 when that is no
  // number) and the port read from its file.
  int NumeroSelecionado = 0;
  std::string PortaSelecionada;
  // The clock file the selected item was listed from.
  std::string ArquivoSelecionado() const;

  QMenuBar* mmRels = nullptr;
  QMenu* Relgio1 = nullptr;
  QAction* miAdicionar = nullptr;
  QListWidget* lvRels = nullptr;
  QStatusBar* stbMain = nullptr;
  QMenu* pmRels = nullptr;
  QAction* miColeta = nullptr;
  QAction* miExcluirRegistros = nullptr;
  QAction* miDataHora = nullptr;
  QAction* miHorarioOperacao = nullptr;
  QAction* miHorarioSirene = nullptr;
  QAction* miDelete = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildComponents();
  void lvRelsSelectItem();
  // The selected clock's number, or 0 after telling the user it has none.
  int UsableSelectedNumber();
  void OpenClockWindow(const ClockWindowOpeners::Opener& opener);
  QListWidgetItem* SelectedItem() const;

  QPoint lastMousePosition_;
  QTimer* relist_ = nullptr;
};

// The one clock list; empty while none exists.
extern TfrmRels* frmRels;

// The main window's "Relógios": creates the list when none exists and shows it modally.
void AbreRelogios(QWidget* mainWindow);

}  // namespace lumen
