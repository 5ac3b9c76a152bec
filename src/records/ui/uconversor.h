#pragma once
// The layout editor: the nine items of a layout with their positions, widths,
// masks and fills, a preview line under a digit ruler, the automatic
// adjustment, layout files, and the re-conversion of a "Padrão Normal" file
// through the layout being edited.
#include <QMainWindow>
#include <optional>
#include <string>

#include "records/core/layout.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class QSpinBox;
class QTableWidget;

namespace lumen {

class CellDelegate;
class TfrmSelConversao;

class TFConversor : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFConversor(QWidget* parent = nullptr);
  ~TFConversor() override;

  void ApplyWindowTranslations();

  // The layout being edited and the item chosen in CItem.
  const Layout& EditedLayout() const { return layout_; }
  int SelectedItem() const { return selected_; }
  // The layout file last opened or saved; empty before.
  const std::string& CurrentFile() const { return currentFile_; }
  // True while the layout differs from what was last opened or saved (or
  // from the initial items).
  bool Modified() const;

  void InitItems(bool all);
  void ShowItem();
  void StoreGrid();
  // The automatic adjustment of the selected item; false when it was refused
  // (the user is told, the layout stays as it was).
  bool AdjustItems();
  void PreviewLine();

  // Handlers, public so tests drive them as a user would.
  void CItemChange();
  void SpinChange(QSpinBox* edit);
  void GridSelectCell(int row, int column);
  void ckCompletarClick();
  void ckAutomaticoClick();
  void mOtimizarAjusteClick();
  void mRetirarItemsClick();
  void mInicialiarItensClick();
  void mInicializarItemSelecionadoClick();
  void mAbrirClick();
  void mSalvarClick();
  void mSalvarComoClick();
  void mConverterArquivoClick();
  void mSairClick();

  QGroupBox* GItem = nullptr;
  QComboBox* CItem = nullptr;
  QGroupBox* GDefinicoes = nullptr;
  QLabel* lblPosicao = nullptr;
  QSpinBox* EPosicao = nullptr;
  QLabel* lblPosOrigem = nullptr;
  QSpinBox* SEdtPos = nullptr;
  QLabel* lblTamanho = nullptr;
  QSpinBox* ETamanho = nullptr;
  QCheckBox* ckCompletar = nullptr;
  QCheckBox* ckAutomatico = nullptr;
  QScrollArea* pnlLinha = nullptr;
  QLabel* LLinha = nullptr;
  QTableWidget* Grid = nullptr;
  QLabel* stbTexto = nullptr;
  QProgressBar* pgrConversao = nullptr;

  QAction* mArquivo = nullptr;
  QAction* mAbrir = nullptr;
  QAction* mSalvar = nullptr;
  QAction* mSalvarComo = nullptr;
  QAction* mConverterArquivo = nullptr;
  QAction* mSair = nullptr;
  QAction* mFerramentas = nullptr;
  QAction* mRetirarItems = nullptr;
  QAction* mInicialiarItens = nullptr;
  QAction* mInicializarItemSelecionado = nullptr;
  QAction* mOtimizarAjuste = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildComponents();
  void FormCreate();
  // A cell's text typed or committed: stored into the item, preview redrawn.
  void CellEdited(int row, int column, const QString& text);
  void FillCell(int row, int column, const std::string& cp1252);
  // An entry is written to the file only with a label: one left empty
  // beside a mask or fill gets the item's name back.
  void KeepLabel(int row);
  // Adjusts; on refusal puts `undo` back (when given) and tells the user.
  bool RunAdjust(const Layout* undo);
  void TellRefused(std::optional<int> item);
  bool SaveTo(bool askName, bool saveAs);
  void SetCurrentFile(const std::string& fileName);
  void ConvertFile(const std::string& source, const std::string& destination);

  Layout layout_{};
  int selected_ = 0;
  std::string currentFile_;
  std::string savedText_;      // LayoutText of what was last opened or saved
  std::string lastRefusal_;    // the layout state last refused, so one state is reported once
  bool showing_ = false;       // ShowItem is filling the controls
  bool converting_ = false;
  CellDelegate* delegate_ = nullptr;
};

// The one layout editor; empty while none exists. The window empties it when
// it closes and frees itself.
extern TFConversor* FConversor;
// The conversion dialog, created by the editor when missing and reused.
TfrmSelConversao* ConversionDialog(QWidget* parent);

// The main window's layout buttons and F3: creates the editor when none
// exists and shows it without making it modal.
void LayOutdeArquivo(QWidget* mainWindow);

}  // namespace lumen
