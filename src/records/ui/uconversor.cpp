/*
 * Runs the layout editor window. The user picks one layout item and sets its column position and
 * width, plus a source position for two of the items. A grid holds each entry's label, mask and
 * fill text, and a ruler-and-sample preview is redrawn after each change. The working layout lives
 * in layout_, and the widgets show only the selected item: ShowItem copies model to widgets under
 * the showing_ flag so the resulting signals are ignored, while StoreGrid and CellEdited carry
 * text back. Position or width changes may run the automatic adjustment, and a change that fails
 * it or pushes an item past the line end is undone with one message. The window also opens and
 * saves .lsf files, detects unsaved changes by comparing LayoutText with the last saved text, and
 * converts a file with the current layout.
 */
#include "records/ui/uconversor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "records/core/layoutedit.h"
#include "records/core/padraonormal.h"
#include "records/ui/uselconversao.h"

namespace lumen {

// Holds the one open editor window, or null. LayOutdeArquivo creates it, and both closeEvent and
// the destructor clear it.
TFConversor* FConversor = nullptr;

namespace {

// A QPointer becomes null once the dialog is destroyed, and ConversionDialog then builds a new
// one. Otherwise the same dialog, with its last entries, is reused.
QPointer<TfrmSelConversao> gConversionDialog;

// Ranges of the spin edits; values outside them come only from layout files.
constexpr int kMaxEditPosition = 160;
// This is the width range of the width spin box, and SpinChange clamps to it again.
constexpr int kMinWidth = 1;
constexpr int kMaxEditWidth = 50;

// The three grid columns match an item's three per-entry texts (Rotulo, Mascara and Preenchimento)
// in this order, which the fields arrays in StoreGrid and CellEdited rely on.
constexpr int kLabelColumn = 0;
constexpr int kMaskColumn = 1;
constexpr int kFillColumn = 2;

// Milliseconds between progress updates of a long conversion.
constexpr qint64 kProgressIntervalMs = 50;

// Translation keys are looked up as UTF-8 strings and wrapped for Qt.
QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

// Model texts are Windows-1252 while Qt widgets hold Unicode, so every crossing between them
// passes through UTF-8.
QString FromCp1252(const std::string& text) { return QString::fromStdString(Cp1252ToUtf8(text)); }
std::string ToCp1252(const QString& text) { return Utf8ToCp1252(text.toStdString()); }

// Replaces each "%s" of a translated text, in order.
std::string FillIn(std::string text, std::initializer_list<std::string> values) {
  // Each search starts after the last inserted value, so a value that itself contains "%s" is not
  // filled again. Extra values are ignored, and extra "%s" markers stay. For example, "%s LINHAS
  // GRAVADAS EM %s" with {"12", "out.txt"} gives "12 LINHAS GRAVADAS EM out.txt".
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t pos = text.find("%s", from);
    if (pos == std::string::npos) break;
    text.replace(pos, 2, value);
    from = pos + value.size();
  }
  return text;
}

std::string CurrentDirectory() {
  std::error_code ec;
  const auto dir = std::filesystem::current_path(ec);
  // An unreadable working directory yields empty text, which the file dialogs then receive as
  // their initial folder.
  return ec ? std::string() : PathToUtf8(dir);
}

// Expects 0 <= index < kLayoutItems, because the name keys are looked up by position.
std::string ItemName(int index) { return Translate(kItemNameKeys[static_cast<std::size_t>(index)]); }

// Position 0 hides an item, so a hidden item never counts as past the line, whatever its width.
// Posicao and Tamanho are added as int, so two bytes near 255 do not wrap.
bool EndsPastLine(const TCampos& item) { return item.Posicao != 0 && item.Posicao + item.Tamanho > kMaxItemEnd; }

// An item that reaches past the last column after a change and did not
// before it (a layout file may hold such an item already).
std::optional<int> NewlyPastEnd(const Layout& before, const Layout& after) {
  // Returns the lowest such index. Items that were already past the end are not reported again, so
  // a loaded layout that already breaks the line does not block every edit.
  for (int i = 0; i < kLayoutItems; ++i)
    if (EndsPastLine(after[i]) && !EndsPastLine(before[i])) return i;
  return std::nullopt;
}

// Layout texts are Windows-1252 and end at "]": a character outside the code
// page, or a "]", could not be read back from the file.
class CellValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Each character must come back unchanged from a round trip through Windows-1252. A character
  // the code page lacks comes back different and makes the whole input Invalid, so the text is
  // never stored in a form that would read back differently. CR and LF are refused along with ']'.
  State validate(QString& input, int&) const override {
    for (const QChar c : input) {
      if (c == QLatin1Char(']') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) return Invalid;
      const std::string back = Cp1252ToUtf8(ToCp1252(QString(c)));
      if (QString::fromStdString(back) != QString(c)) return Invalid;
    }
    return Acceptable;
  }
};

}  // namespace

// Grid cells: a typed character is refused once the cell is as long as the
// item is wide, and every keystroke reaches the preview at once.
class CellDelegate : public QStyledItemDelegate {
 public:
  // width is asked on each keystroke, so it always reflects the currently selected item. edited
  // receives each typed text with its row and column, before the editor commits anything to the
  // cell.
  CellDelegate(TFConversor* window, std::function<int()> width, std::function<void(int, int, const QString&)> edited)
      : QStyledItemDelegate(window), width_(std::move(width)), edited_(std::move(edited)) {}

  // Remembers the newest editor so that StoreGrid can read text not yet committed to its cell.
  // Filtering the editor's events lets eventFilter enforce the width.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setValidator(new CellValidator(editor));
    // The const_cast is needed because createEditor is const, while installEventFilter takes a
    // non-const object.
    editor->installEventFilter(const_cast<CellDelegate*>(this));
    const int row = index.row(), column = index.column();
    // textEdited fires only for user typing, not for setText, so filling a cell from code does not
    // feed back into the model.
    connect(editor, &QLineEdit::textEdited, editor, [this, row, column](const QString& text) { edited_(row, column, text); });
    active_ = editor;
    activeRow_ = row;
    activeColumn_ = column;
    return editor;
  }

  // The text of the cell being edited, if one is.
  bool ActiveText(int& row, int& column, QString& text) const {
    // active_ becomes null once Qt deletes the editor at the end of the edit, so a closed editor
    // reports nothing.
    if (!active_) return false;
    row = activeRow_;
    column = activeColumn_;
    text = active_->text();
    return true;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      auto* editor = qobject_cast<QLineEdit*>(watched);
      auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      const bool printable = !text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier);
      // A printable key is swallowed when there is no selection and the text already holds width
      // characters. With width 3 and "abc" typed, a fourth letter is dropped. With a selection,
      // the key would replace it, so it passes. Keys with Ctrl and non-printing keys such as
      // Backspace always pass.
      if (editor && printable && !editor->hasSelectedText() && editor->text().size() >= width_()) return true;
    }
    return QStyledItemDelegate::eventFilter(watched, event);
  }

 private:
  std::function<int()> width_;
  std::function<void(int, int, const QString&)> edited_;
  // These are mutable because createEditor is a const override, yet it must record the editor it
  // made.
  mutable QPointer<QLineEdit> active_;
  mutable int activeRow_ = 0;
  mutable int activeColumn_ = 0;
};

// parent is used only the first time the dialog is created.
TfrmSelConversao* ConversionDialog(QWidget* parent) {
  if (!gConversionDialog) gConversionDialog = new TfrmSelConversao(parent);
  return gConversionDialog;
}

// The widgets must exist before FormCreate fills them from a fresh layout.
TFConversor::TFConversor(QWidget* parent) : QMainWindow(parent) {
  BuildComponents();
  FormCreate();
  // The program ends when the main window closes: this window closes with it
  // (and may keep it open while a conversion runs or the user cancels).
  if (parent) parent->installEventFilter(this);
}

TFConversor::~TFConversor() {
  // Clears the global only while it still points here, so a newer window is not forgotten.
  if (FConversor == this) FConversor = nullptr;
}

void TFConversor::BuildComponents() {
  setObjectName(QStringLiteral("FConversor"));
  // These fixed titles are replaced by ApplyWindowTranslations, which FormCreate runs.
  setWindowTitle(QStringLiteral("Módulo p/ Criação de Lay Out e Conversão de Arquivos"));

  // Menus.
  QMenu* fileMenu = menuBar()->addMenu(QStringLiteral("&Arquivo"));
  mArquivo = fileMenu->menuAction();
  mAbrir = fileMenu->addAction(QStringLiteral("Abrir"));
  mAbrir->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  mSalvar = fileMenu->addAction(QStringLiteral("Salvar"));
  mSalvar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  mSalvarComo = fileMenu->addAction(QStringLiteral("Salvar como"));
  fileMenu->addSeparator();
  mConverterArquivo = fileMenu->addAction(QStringLiteral("Converter arquivo"));
  mConverterArquivo->setShortcut(QKeySequence(Qt::Key_F9));
  fileMenu->addSeparator();
  mSair = fileMenu->addAction(QStringLiteral("Sair"));
  mSair->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
  QMenu* toolsMenu = menuBar()->addMenu(QStringLiteral("&Ferramentas"));
  mFerramentas = toolsMenu->menuAction();
  mRetirarItems = toolsMenu->addAction(QStringLiteral("Retirar items"));
  mInicialiarItens = toolsMenu->addAction(QStringLiteral("Inicializar itens"));
  mInicializarItemSelecionado = toolsMenu->addAction(QStringLiteral("Inicializar item selecionado"));
  toolsMenu->addSeparator();
  mOtimizarAjuste = toolsMenu->addAction(QStringLiteral("Otimizar ajuste"));
  // RunAdjust reads this check mark on every adjustment.
  mOtimizarAjuste->setCheckable(true);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(6);

  // Top panel: the item and its definitions.
  auto* top = new QHBoxLayout;
  GItem = new QGroupBox(QStringLiteral("Item a personalizar"), central);
  CItem = new QComboBox(GItem);
  CItem->setEditable(false);
  // The filter lets eventFilter swallow typed characters in the item list.
  CItem->installEventFilter(this);
  {
    auto* l = new QVBoxLayout(GItem);
    l->addWidget(CItem);
    l->addStretch(1);
  }
  GDefinicoes = new QGroupBox(QStringLiteral("Definições"), central);
  const QString zeroHides = QStringLiteral("Zero para não mostrar o Item");
  lblPosicao = new QLabel(QStringLiteral("Posição"), GDefinicoes);
  EPosicao = new QSpinBox(GDefinicoes);
  // Position 0 hides the item. ShowItem may raise this maximum to show a position loaded from a
  // file.
  EPosicao->setRange(0, kMaxEditPosition);
  EPosicao->setToolTip(zeroHides);
  lblPosOrigem = new QLabel(QStringLiteral("Posição de origem"), GDefinicoes);
  SEdtPos = new QSpinBox(GDefinicoes);
  SEdtPos->setRange(0, kMaxEditPosition);
  SEdtPos->setToolTip(zeroHides);
  lblTamanho = new QLabel(QStringLiteral("Tamanho"), GDefinicoes);
  ETamanho = new QSpinBox(GDefinicoes);
  // The width never drops to 0, so a shown item always takes at least one column.
  ETamanho->setRange(kMinWidth, kMaxEditWidth);
  // The width changes by its arrows only.
  if (auto* text = ETamanho->findChild<QLineEdit*>()) text->setReadOnly(true);
  for (QSpinBox* edit : {EPosicao, SEdtPos, ETamanho}) {
    // A number typed digit by digit is one change, not one per digit (each
    // would push the other items around).
    edit->setKeyboardTracking(false);
    edit->setMinimumWidth(64);
  }
  ckCompletar = new QCheckBox(QStringLiteral("Preenchimentos diferentes"), GDefinicoes);
  ckAutomatico = new QCheckBox(QStringLiteral("Ajuste automático"), GDefinicoes);
  {
    auto* g = new QGridLayout(GDefinicoes);
    g->addWidget(lblPosicao, 0, 0);
    g->addWidget(lblPosOrigem, 0, 1);
    g->addWidget(lblTamanho, 0, 2);
    g->addWidget(EPosicao, 1, 0);
    g->addWidget(SEdtPos, 1, 1);
    g->addWidget(ETamanho, 1, 2);
    g->addWidget(ckCompletar, 0, 3);
    g->addWidget(ckAutomatico, 1, 3);
    g->setColumnStretch(4, 1);
  }
  top->addWidget(GItem);
  top->addWidget(GDefinicoes, 1);

  // The preview: ruler over sample line, one character per column.
  LLinha = new QLabel(central);
  LLinha->setObjectName(QStringLiteral("LLinha"));
  LLinha->setTextFormat(Qt::PlainText);
  LLinha->setTextInteractionFlags(Qt::TextSelectableByMouse);
  LLinha->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  LLinha->setMargin(4);
  {
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    // As large as the rest of the window's text, whatever size the system uses.
    const QFont base = QApplication::font();
    if (base.pointSizeF() > 0) mono.setPointSizeF(base.pointSizeF());
    else if (base.pixelSize() > 0) mono.setPixelSize(base.pixelSize());
    LLinha->setFont(mono);
    QPalette palette = LLinha->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    LLinha->setPalette(palette);
  }
  pnlLinha = new QScrollArea(central);
  pnlLinha->setWidget(LLinha);
  pnlLinha->setWidgetResizable(true);
  pnlLinha->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pnlLinha->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  {
    const QFontMetrics metrics(LLinha->font());
    const int scrollBar = pnlLinha->horizontalScrollBar()->sizeHint().height();
    // The height fits exactly two text lines (ruler and sample) plus the margins, the horizontal
    // scroll bar and the frame, so the preview never needs vertical scrolling.
    pnlLinha->setFixedHeight(2 * metrics.lineSpacing() + 2 * LLinha->margin() + scrollBar + 2 * pnlLinha->frameWidth() + 4);
  }

  Grid = new QTableWidget(kEditorRows, 3, central);
  Grid->verticalHeader()->setVisible(false);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  // With every trigger enabled, typing into a cell starts editing at once.
  Grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
  Grid->setHorizontalHeaderLabels({QString(), QStringLiteral("Valor desejado"), QStringLiteral("Preencher com")});
  Grid->horizontalHeader()->setStretchLastSection(false);
  Grid->setColumnWidth(kLabelColumn, 110);
  for (int r = 0; r < kEditorRows; ++r)
    for (int c = 0; c < 3; ++c) Grid->setItem(r, c, new QTableWidgetItem);
  // The width lambda reads the selected item at each keystroke, so switching items changes the
  // limit without a new delegate. A width of 0 from a file still allows one character.
  delegate_ = new CellDelegate(
      this, [this] { return std::max<int>(layout_[selected_].Tamanho, kMinWidth); },
      [this](int row, int column, const QString& text) { CellEdited(row, column, text); });
  Grid->setItemDelegate(delegate_);
  // This filter sees the grid losing focus; see eventFilter.
  Grid->installEventFilter(this);

  layout->addLayout(top);
  layout->addWidget(pnlLinha);
  layout->addWidget(Grid, 1);
  setCentralWidget(central);

  stbTexto = new QLabel(this);
  pgrConversao = new QProgressBar(this);
  // A range of 0 to 1000 gives tenths of a percent, and ConvertFile scales done/total into it.
  pgrConversao->setRange(0, 1000);
  pgrConversao->setTextVisible(false);
  pgrConversao->setMaximumWidth(200);
  pgrConversao->hide();
  statusBar()->addWidget(stbTexto, 1);
  statusBar()->addPermanentWidget(pgrConversao);

  // The window is at least as wide as its two groups and as high as the top
  // panel and the preview plus room for the grid.
  central->setMinimumSize(top->sizeHint().width() + 10, top->sizeHint().height() + pnlLinha->height() + 200);
  // The first size is at least 640 pixels wide, at the minimum height.
  resize(std::max(640, minimumSizeHint().width()), minimumSizeHint().height());

  connect(CItem, &QComboBox::currentIndexChanged, this, [this] {
    // Every handler checks showing_. While ShowItem fills the widgets, the signals they raise must
    // not write back into the model or start an adjustment.
    if (!showing_) CItemChange();
  });
  for (QSpinBox* edit : {EPosicao, SEdtPos, ETamanho})
    connect(edit, &QSpinBox::valueChanged, this, [this, edit] {
      if (!showing_) SpinChange(edit);
    });
  connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (showing_) return;
    // itemChanged also fires when a cell editor commits. The text goes to the model, and a row
    // with a mask or fill but no label gets the item's name as its label.
    CellEdited(item->row(), item->column(), item->text());
    KeepLabel(item->row());
  });
  connect(Grid, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    // Qt reports -1 when the grid loses its current cell, and those calls are ignored.
    if (!showing_ && row >= 0 && column >= 0) GridSelectCell(row, column);
  });
  connect(ckCompletar, &QCheckBox::toggled, this, [this] { ckCompletarClick(); });
  connect(ckAutomatico, &QCheckBox::toggled, this, [this] { ckAutomaticoClick(); });
  connect(mOtimizarAjuste, &QAction::triggered, this, [this] { mOtimizarAjusteClick(); });
  connect(mRetirarItems, &QAction::triggered, this, [this] { mRetirarItemsClick(); });
  connect(mInicialiarItens, &QAction::triggered, this, [this] { mInicialiarItensClick(); });
  connect(mInicializarItemSelecionado, &QAction::triggered, this, [this] { mInicializarItemSelecionadoClick(); });
  connect(mAbrir, &QAction::triggered, this, [this] { mAbrirClick(); });
  connect(mSalvar, &QAction::triggered, this, [this] { mSalvarClick(); });
  connect(mSalvarComo, &QAction::triggered, this, [this] { mSalvarComoClick(); });
  connect(mConverterArquivo, &QAction::triggered, this, [this] { mConverterArquivoClick(); });
  connect(mSair, &QAction::triggered, this, [this] { mSairClick(); });
  // Escape closes the window; an open cell editor takes it first to cancel its edit.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, [this] { close(); });
}

void TFConversor::FormCreate() {
  ApplyWindowTranslations();
  currentFile_.clear();
  // Puts every item back to its defaults, the same as the Inicializar itens menu does.
  lumen::InitItems(layout_, true, 0);
  {
    // Blocked so that filling the list does not call CItemChange once per added item; it is called
    // once below instead.
    const QSignalBlocker quiet(CItem);
    CItem->clear();
    for (int i = 0; i < kLayoutItems; ++i) CItem->addItem(QString::fromStdString(ItemName(i)));
    CItem->setCurrentIndex(0);
  }
  CItemChange();
  PreviewLine();
  // This is the baseline for Modified, so a fresh window counts as changed only after a real edit.
  savedText_ = LayoutText(layout_);
}

void TFConversor::ApplyWindowTranslations() {
  setWindowTitle(Tr("MODULO P/ CRIACAO DE LAY OUT"));
  GItem->setTitle(Tr("ITEM A PERSONALIZAR"));
  GDefinicoes->setTitle(Tr("DEFINICOES"));
  lblPosicao->setText(Tr("POSICAO"));
  lblPosOrigem->setText(Tr("POSICAO DE ORIGEM"));
  lblTamanho->setText(Tr("TAMANHO"));
  ckCompletar->setText(Tr("PREENCHIMENTOS DIFERENTES"));
  ckAutomatico->setText(Tr("AJUSTE AUTOMATICO"));
  Grid->setHorizontalHeaderLabels({QString(), Tr("VALOR DESEJADO"), Tr("PREENCHER COM")});
  mArquivo->setText(Tr("ARQUIVO"));
  mAbrir->setText(Tr("ABRIR"));
  mSalvar->setText(Tr("SALVAR"));
  mSalvarComo->setText(Tr("SALVAR COMO"));
  mConverterArquivo->setText(Tr("CONVERTER ARQUIVO"));
  mSair->setText(Tr("SAIR"));
  mFerramentas->setText(Tr("FERRAMENTAS"));
  mRetirarItems->setText(Tr("RETIRAR ITEMS"));
  mInicialiarItens->setText(Tr("INICIALIZAR ITENS"));
  mInicializarItemSelecionado->setText(Tr("INICIALIZAR ITEM SELECIONADO"));
  mOtimizarAjuste->setText(Tr("OTIMIZAR AJUSTE"));
  for (QSpinBox* position : {EPosicao, SEdtPos}) position->setToolTip(Tr("ZERO PARA NÃO MOSTRAR O ITEM"));
  // A file already opened keeps its name in the title after a retranslation.
  if (!currentFile_.empty())
    setWindowTitle(Tr("CONVERSOR") + QStringLiteral(" - ") + QString::fromStdString(FileNamePart(currentFile_)));
  AssignMnemonics(this);
}

// Compares serialized text, so a change undone by hand counts as unmodified again.
bool TFConversor::Modified() const { return LayoutText(layout_) != savedText_; }

void TFConversor::InitItems(bool all) { lumen::InitItems(layout_, all, selected_); }

void TFConversor::FillCell(int row, int column, const std::string& cp1252) {
  QTableWidgetItem* cell = Grid->item(row, column);
  if (cell) cell->setText(FromCp1252(cp1252));
}

void TFConversor::ShowItem() {
  TCampos& item = layout_[selected_];
  const bool wasShowing = showing_;
  // Filling the widgets fires their change signals, and showing_ makes the handlers ignore them.
  // The old value is restored rather than cleared, so a caller that had already set it keeps it.
  showing_ = true;
  for (int r = 0; r < kEditorRows; ++r) {
    FillCell(r, kLabelColumn, item.Rotulo[r]);
    FillCell(r, kMaskColumn, item.Mascara[r]);
    FillCell(r, kFillColumn, item.Preenchimento[r]);
  }
  ETamanho->setValue(item.Tamanho);
  // A position the adjustment pushed past the typing range is shown as it is:
  // only looking at an item must not move it.
  EPosicao->setMaximum(std::max<int>(kMaxEditPosition, item.Posicao));
  EPosicao->setValue(item.Posicao);
  // Items 5 and 6 are the only ones with an origin position. For the others, the origin edit is
  // disabled and shows 0, while their stored PosicaoOrigem is left as it is.
  const bool badge = selected_ == 5 || selected_ == 6;
  SEdtPos->setEnabled(badge);
  lblPosOrigem->setEnabled(badge);
  SEdtPos->setValue(badge ? item.PosicaoOrigem : 0);
  showing_ = wasShowing;
  // A width or origin from a file outside the edits' ranges is clipped and
  // kept so.
  item.Tamanho = static_cast<std::uint8_t>(ETamanho->value());
  if (badge) item.PosicaoOrigem = static_cast<std::uint8_t>(SEdtPos->value());
}

void TFConversor::StoreGrid() {
  TCampos& item = layout_[selected_];
  int activeRow = -1, activeColumn = -1;
  QString activeText;
  // Text in an open cell editor has not reached its cell yet. It is taken from the editor, so a
  // save, adjustment or conversion started mid-edit keeps it.
  const bool editing = delegate_->ActiveText(activeRow, activeColumn, activeText);
  for (int r = 0; r < kEditorRows; ++r) {
    std::string* fields[] = {&item.Rotulo[r], &item.Mascara[r], &item.Preenchimento[r]};
    for (int c = 0; c < 3; ++c) {
      const QTableWidgetItem* cell = Grid->item(r, c);
      const QString text = editing && r == activeRow && c == activeColumn ? activeText : cell ? cell->text() : QString();
      *fields[c] = ToCp1252(text);
    }
    // Each row that has a mask or fill but no label of its own is given one.
    KeepLabel(r);
  }
}

void TFConversor::KeepLabel(int row) {
  TCampos& item = layout_[selected_];
  // Only a row with a mask or fill and an empty label is touched, so an entirely empty row keeps
  // its empty label.
  if (!item.Rotulo[row].empty() || (item.Mascara[row].empty() && item.Preenchimento[row].empty())) return;
  item.Rotulo[row] = Utf8ToCp1252(ItemName(selected_));
  const bool wasShowing = showing_;
  showing_ = true;
  FillCell(row, kLabelColumn, item.Rotulo[row]);
  showing_ = wasShowing;
}

void TFConversor::CellEdited(int row, int column, const QString& text) {
  // Writes straight into the selected item and redraws the preview without adjusting; the
  // adjustment waits until a cell is chosen in GridSelectCell.
  if (row < 0 || row >= kEditorRows || column < 0 || column > 2) return;
  TCampos& item = layout_[selected_];
  std::string* fields[] = {&item.Rotulo[row], &item.Mascara[row], &item.Preenchimento[row]};
  *fields[column] = ToCp1252(text);
  PreviewLine();
}

void TFConversor::PreviewLine() {
  const LayoutPreview preview = PreviewLayout(layout_);
  // When an item runs past the last column, the preview shows only a message naming it, with no
  // ruler or sample.
  if (preview.itemPastEnd) {
    LLinha->setText(QString::fromStdString(
        FillIn(Translate("O ITEM %s PASSA DA COLUNA 255"), {ItemName(*preview.itemPastEnd)})));
    return;
  }
  LLinha->setText(FromCp1252(preview.ruler) + QLatin1Char('\n') + FromCp1252(preview.sample));
}

void TFConversor::TellRefused(std::optional<int> item) {
  // One message per refused state: moving from cell to cell in a layout
  // that cannot be adjusted must not bring the same box again and again.
  const std::string state = LayoutText(layout_);
  if (state == lastRefusal_) return;
  lastRefusal_ = state;
  // With no item, the refusal came from the adjustment itself not finishing.
  const std::string text = item ? FillIn(Translate("ALTERACAO DESFEITA: O ITEM %s PASSARIA DA COLUNA 255"), {ItemName(*item)})
                                : Translate("ALTERACAO DESFEITA: O AJUSTE AUTOMATICO NAO TERMINOU");
  ShowMessageBox(text, 5);
}

bool TFConversor::RunAdjust(const Layout* undo) {
  // Adjusts the layout around the selected item, in the mode that the Otimizar ajuste check mark
  // selects.
  const AdjustResult result = lumen::AdjustItems(layout_, selected_, mOtimizarAjuste->isChecked());
  bool refused = result.refused;
  std::optional<int> item = result.item;
  // The change itself may have taken the selected item past the last column.
  if (!refused && undo) {
    item = NewlyPastEnd(*undo, layout_);
    refused = item.has_value();
  }
  // Only a call with an undo copy can roll back. Without one, a refusal just shows the item and
  // tells the user.
  if (refused && undo) layout_ = *undo;
  ShowItem();
  if (refused) {
    PreviewLine();
    TellRefused(item);
    return false;
  }
  // Success re-arms TellRefused, so a later return to the same bad state is reported again.
  lastRefusal_.clear();
  return true;
}

bool TFConversor::AdjustItems() { return RunAdjust(nullptr); }

void TFConversor::CItemChange() {
  Grid->setRowCount(kEditorRows);
  // Clamped because currentIndex is -1 when the list is empty.
  selected_ = std::clamp(CItem->currentIndex(), 0, kLayoutItems - 1);
  ShowItem();
  PreviewLine();
}

void TFConversor::SpinChange(QSpinBox* edit) {
  // This copy, taken before the change, is the undo point for both RunAdjust and the past-end
  // check.
  const Layout before = layout_;
  TCampos& item = layout_[selected_];
  // The width is clamped again in case the value came from outside the spin box's range.
  if (edit == ETamanho) item.Tamanho = static_cast<std::uint8_t>(std::clamp(edit->value(), kMinWidth, kMaxEditWidth));
  else if (edit == EPosicao) item.Posicao = static_cast<std::uint8_t>(edit->value());
  else if (edit == SEdtPos) item.PosicaoOrigem = static_cast<std::uint8_t>(edit->value());
  if (ckAutomatico->isChecked()) {
    RunAdjust(&before);
  } else if (const auto past = NewlyPastEnd(before, layout_)) {
    // Without the adjustment only the selected item moves; it may not leave
    // the line either.
    layout_ = before;
    ShowItem();
    TellRefused(past);
  }
  // The preview is redrawn whether the change stood or was undone.
  PreviewLine();
}

void TFConversor::GridSelectCell(int row, int column) {
  // Pending grid text is stored first, so the adjustment sees it.
  if (ckAutomatico->isChecked()) {
    StoreGrid();
    RunAdjust(nullptr);
  }
  // With Preenchimentos diferentes off, choosing a fill cell copies that row's fill to every row.
  // Choosing row 2's fill, for example, makes it the fill of all rows.
  if (!ckCompletar->isChecked() && column == kFillColumn) {
    // One fill for every entry of the item.
    TCampos& item = layout_[selected_];
    // This StoreGrid takes in the fill just typed in that row before it is copied.
    StoreGrid();
    for (int r = 0; r < kEditorRows; ++r) item.Preenchimento[r] = item.Preenchimento[std::clamp(row, 0, kEditorRows - 1)];
    ShowItem();
  }
  // Ends with the grid stored in the model in every case, including when neither branch ran.
  StoreGrid();
  PreviewLine();
}

void TFConversor::ckCompletarClick() {
  // Turning the option on keeps the current fills. Turning it off gives every row the fill of row
  // 0.
  if (ckCompletar->isChecked()) return;
  StoreGrid();
  TCampos& item = layout_[selected_];
  for (int r = 1; r < kEditorRows; ++r) item.Preenchimento[r] = item.Preenchimento[0];
  ShowItem();
  PreviewLine();
}

void TFConversor::ckAutomaticoClick() {
  // Turning the adjustment on runs it at once, as if the position had just been set to its current
  // value. Turning it off does nothing.
  if (ckAutomatico->isChecked()) SpinChange(EPosicao);
}

void TFConversor::mOtimizarAjusteClick() {
  // The action has toggled its own check mark already.
  StoreGrid();
  // Reruns the change path, so the new mode takes effect; SpinChange adjusts only while Ajuste
  // automático is checked.
  SpinChange(ETamanho);
}

void TFConversor::mRetirarItemsClick() {
  // Position 0 hides every item, while widths and texts stay as they are.
  for (TCampos& item : layout_) item.Posicao = 0;
  // setCurrentIndex fires CItemChange only when the index actually changes, so CItemChange is also
  // called directly below.
  CItem->setCurrentIndex(0);
  CItemChange();
  PreviewLine();
}

void TFConversor::mInicialiarItensClick() {
  InitItems(true);
  CItem->setCurrentIndex(0);
  CItemChange();
  PreviewLine();
}

void TFConversor::mInicializarItemSelecionadoClick() {
  // Resets only the selected item, then adjusts the others around it. With no undo copy, a refused
  // adjustment is reported but left in place.
  InitItems(false);
  ShowItem();
  AdjustItems();
  CItemChange();
  PreviewLine();
}

void TFConversor::SetCurrentFile(const std::string& fileName) {
  currentFile_ = fileName;
  setWindowTitle(Tr("CONVERSOR") + QStringLiteral(" - ") + QString::fromStdString(FileNamePart(fileName)));
}

void TFConversor::mAbrirClick() {
  StoreGrid();
  FileDialogRequest request;
  request.title = Translate("ABRIR UM ARQUIVO DE LAY OUT");
  request.filter = Translate("LAYOUT NORMAL") + "|*.lsf";
  request.defaultExt = "lsf";
  request.initialDir = CurrentDirectory();
  request.mustExist = true;
  const auto chosen = Messages().RunFileDialog(request);
  // A cancelled dialog or an empty name leaves everything unchanged.
  if (!chosen || chosen->empty()) return;
  // Read into a copy: a file that fails half-way leaves the edited layout as it was.
  Layout read = layout_;
  try {
    ReadLayout(*chosen, read);
  } catch (const std::exception& e) {
    ShowMessageBox(Translate("NAO FOI POSSIVEL ABRIR O LAYOUT") + "\r" + *chosen + "\r" + e.what(), 6);
    return;
  }
  layout_ = std::move(read);
  SetCurrentFile(*chosen);
  // A newly opened layout gets a fresh refusal message.
  lastRefusal_.clear();
  CItem->setCurrentIndex(0);
  CItemChange();
  PreviewLine();
  // The opened file becomes the baseline for unsaved changes.
  savedText_ = LayoutText(layout_);
}

// askName forces the dialog; otherwise it appears only for a layout never saved, and saveAs picks
// only its title. Returns false when the dialog is cancelled or the write fails, which closeEvent
// uses to keep the window open.
bool TFConversor::SaveTo(bool askName, bool saveAs) {
  StoreGrid();
  std::string fileName = currentFile_;
  if (askName || fileName.empty()) {
    FileDialogRequest request;
    request.save = true;
    request.title = saveAs ? Translate("SALVAR ARQUIVO DE LAY OUT COMO") : Translate("SALVAR ARQUIVO DE LAY OUT");
    request.filter = Translate("LAYOUT NORMAL") + "|*.lsf";
    request.defaultExt = "lsf";
    request.initialDir = CurrentDirectory();
    request.overwritePrompt = true;
    const auto chosen = Messages().RunFileDialog(request);
    if (!chosen || chosen->empty()) return false;
    fileName = *chosen;
    // The extension is added only when the file name part has no dot: "turno" becomes "turno.lsf",
    // while "turno.v2" stays as it is.
    if (FileNamePart(fileName).find('.') == std::string::npos) fileName += ".lsf";
  }
  try {
    WriteLayout(fileName, layout_);
  } catch (const std::exception&) {
    ShowMessageBox(Translate("NAO FOI POSSIVEL GRAVAR NO ARQUIVO") + "\r" + fileName, 6);
    return false;
  }
  SetCurrentFile(fileName);
  savedText_ = LayoutText(layout_);
  return true;
}

void TFConversor::mSalvarClick() { SaveTo(false, false); }

void TFConversor::mSalvarComoClick() { SaveTo(true, true); }

void TFConversor::mSairClick() { close(); }

void TFConversor::mConverterArquivoClick() {
  // A second request during a conversion is ignored.
  if (converting_) return;
  StoreGrid();
  // The dialog is parented to the main window when there is one, so deleting this editor on close
  // does not destroy it.
  TfrmSelConversao* dialog = ConversionDialog(parentWidget() ? parentWidget() : this);
  dialog->UpdateButtons();
  dialog->adjustSize();
  // Centres the dialog over this window.
  dialog->move(frameGeometry().center() - dialog->rect().center());
  if (dialog->exec() != QDialog::Accepted) return;
  const std::string destination = dialog->Destination();
  // Writes the resolved destination back into the dialog's field, so it shows the next time.
  dialog->eDestino->setText(QString::fromStdString(destination));
  ConvertFile(dialog->Source(), destination);
}

void TFConversor::ConvertFile(const std::string& source, const std::string& destination) {
  // Checked again: the names may reach one file now that did not when chosen.
  if (SameFile(source, destination)) {
    ShowMessageBox(Translate("ORIGEM E DESTINO SAO O MESMO ARQUIVO") + "\r" + destination, 5);
    return;
  }
  // While a conversion runs, the window and menus are disabled and closeEvent refuses to close.
  // The progress callback processes pending events, so the screen still updates.
  converting_ = true;
  centralWidget()->setEnabled(false);
  menuBar()->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  stbTexto->setText(Tr("CONVERTENDO ARQUIVO ..."));
  pgrConversao->setValue(0);
  pgrConversao->show();
  const auto finish = [this] {
    stbTexto->clear();
    pgrConversao->hide();
    QApplication::restoreOverrideCursor();
    menuBar()->setEnabled(true);
    centralWidget()->setEnabled(true);
    converting_ = false;
  };
  // Also when an error escapes to the general handler, the window comes back usable.
  auto guard = qScopeGuard(finish);

  // The layout as it is now; the record carries fields a line does not set.
  Layout layout = layout_;
  TRegistros record{};
  QElapsedTimer sinceUpdate;
  sinceUpdate.start();
  const auto progress = [&](std::uint64_t done, std::uint64_t total) {
    // Updates at most every 50 ms, so redrawing does not slow a large file. After 300 lines of
    // 1200, the bar reads 250.
    if (sinceUpdate.elapsed() < kProgressIntervalMs) return;
    sinceUpdate.restart();
    // The min keeps the bar at 1000 should done exceed total.
    if (total > 0) pgrConversao->setValue(static_cast<int>(std::min<std::uint64_t>(done * 1000 / total, 1000)));
    ProcessPendingMessages();
  };

  std::string report;
  int kind = 0;
  try {
    const TextConversion result = ConvertTextFile(source, destination, layout, record, currentFile_, progress);
    if (result.outcome == TextConversionOutcome::SameFile) {
      // Refused before anything was read or written; the user has been told.
      guard.dismiss();
      finish();
      return;
    }
    report = FillIn(Translate("%s LINHAS GRAVADAS EM %s"), {std::to_string(result.written), destination});
    // A conversion that ended early says where, so nobody takes it for the whole file.
    if (result.stopped) {
      const std::string line = std::to_string(result.stopLine);
      // invalidLine set means the line itself was invalid; otherwise the stop came from a day of
      // 00.
      report = (result.invalidLine ? FillIn(Translate("A CONVERSAO PAROU NA LINHA %s"), {line})
                                   : FillIn(Translate("A CONVERSAO PAROU NA LINHA %s: O DIA E 00"), {line})) +
               "\r" + report;
    }
  } catch (const FileRefused& e) {
    kind = kBoxStop;
    // A missing file is said by its name; a folder, a device or a file too large with its reason.
    report = Translate("NAO FOI POSSIVEL LER O ARQUIVO") + "\r" +
             (e.problem() == FileProblem::Missing ? e.fileName() : std::string(e.what()));
  } catch (const TextFileError& e) {
    kind = kBoxStop;
    // Says which side failed and, when lines were already written, how many of them.
    report = Translate(e.destination() ? LUMEN_KEY("NAO FOI POSSIVEL GRAVAR NO ARQUIVO") : LUMEN_KEY("NAO FOI POSSIVEL LER O ARQUIVO")) +
             "\r" + e.fileName();
    if (e.written() > 0)
      report += "\r" + FillIn(Translate("%s LINHAS GRAVADAS EM %s"), {std::to_string(e.written()), destination});
  } catch (const std::exception& e) {
    kind = kBoxStop;
    report = e.what();
  }
  // The guard is dismissed and finish runs before the message box, so the window is usable again
  // while the box is open.
  guard.dismiss();
  finish();
  // kind 0 is the plain report of a finished conversion, and kBoxStop is used for errors.
  ShowMessageBox(report, kind);
}

void TFConversor::closeEvent(QCloseEvent* event) {
  // A conversion in progress runs inside this window's handler.
  if (converting_) {
    event->ignore();
    return;
  }
  // When asked to save, Cancel keeps the window open, and so does Yes with a save that fails or is
  // cancelled. No closes without saving.
  if (Modified()) {
    const int answer = ShowMessageBox(Translate("SALVAR AS ALTERACOES DO LAYOUT?"), 4);
    if (answer == kResultCancel || (answer == kResultYes && !SaveTo(false, false))) {
      event->ignore();
      return;
    }
  }
  // The global is cleared here already, because WA_DeleteOnClose deletes the window only later.
  if (FConversor == this) FConversor = nullptr;
  event->accept();
}

void TFConversor::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The mask column takes two thirds of the room beside the labels, the fill column half of that.
  const int room = width() - Grid->columnWidth(kLabelColumn) - 40;
  const int mask = std::max(60, room * 2 / 3);
  Grid->setColumnWidth(kMaskColumn, mask);
  Grid->setColumnWidth(kFillColumn, std::max(40, mask / 2));
}

bool TFConversor::eventFilter(QObject* watched, QEvent* event) {
  // When the main window closes, this window is asked to close first. close() returns false when
  // that close was ignored (a running conversion, or a cancelled save prompt), and the main window
  // then stays open.
  if (watched == parentWidget() && event->type() == QEvent::Close && isVisible() && !close()) {
    event->ignore();
    return true;
  }
  if (watched == CItem && event->type() == QEvent::KeyPress) {
    // Typing into the item list does nothing; the arrows still choose.
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (!text.isEmpty() && text.at(0).isPrint()) return true;
  }
  if (watched == Grid && event->type() == QEvent::FocusOut && !converting_) {
    // Leaving the grid counts as choosing its current cell again.
    auto* focus = QApplication::focusWidget();
    // Focus moving into the grid's own cell editor does not count as leaving the grid.
    if (!focus || !Grid->isAncestorOf(focus)) {
      const int row = Grid->currentRow(), column = Grid->currentColumn();
      if (row >= 0 && column >= 0) GridSelectCell(row, column);
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void LayOutdeArquivo(QWidget* mainWindow) {
  // Only one editor exists at a time: a later call shows and raises the existing window.
  if (!FConversor) {
    FConversor = new TFConversor(mainWindow);
    FConversor->setAttribute(Qt::WA_DeleteOnClose);
    // Placed over the main window by the program itself: without a window
    // manager a new window would open in the screen's corner.
    if (mainWindow) {
      QRect place = FConversor->rect();
      place.moveCenter(mainWindow->frameGeometry().center());
      if (const QScreen* screen = mainWindow->screen()) {
        const QRect available = screen->availableGeometry();
        // Clamped into the screen's available area. The max keeps the range valid when the window
        // is larger than the screen, pinning it to the left or top edge.
        place.moveLeft(std::clamp(place.left(), available.left(), std::max(available.left(), available.right() - place.width())));
        place.moveTop(std::clamp(place.top(), available.top(), std::max(available.top(), available.bottom() - place.height())));
      }
      FConversor->move(place.topLeft());
    }
  }
  FConversor->show();
  FConversor->raise();
  FConversor->activateWindow();
}

}  // namespace lumen
