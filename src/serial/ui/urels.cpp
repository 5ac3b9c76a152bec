/*
 * TfrmRels lists one icon per existing clock file and stores each clock's file number in the
 * item's user-data role. Selecting an item fills NumeroSelecionado from the caption and
 * PortaSelecionada from the file. The pop-up menu opens on right-click, double-click or Tab, and
 * its actions are enabled only while an item is selected. It starts collection, record erasing
 * through the serial window, the openers registered in ClockWindows(), or deletion of the clock
 * file. Resizing restarts a single-shot timer that rebuilds the list once the resizing pauses. The
 * window deletes itself on close, and its destructor empties frmRels.
 */
#include "serial/ui/urels.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/errors.h"
#include "app/core/messages.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "serial/core/clockfile.h"
#include "serial/ui/uaddrels.h"
#include "serial/ui/ucoleta.h"
#include "serial/ui/userial.h"

namespace lumen {

TfrmRels* frmRels = nullptr;

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

// The text of the status bar when a clock file stays: a fixed text in every
// language, as the other tools show it, deliberately without a key.
constexpr const char* kDeleteFailed = "Não foi possível excluir o relógio";

// The file number lives in this data slot rather than in the caption. ArquivoSelecionado,
// reselection and the search after adding a clock all rely on it.
constexpr int kFileNumberRole = Qt::UserRole;
// The pop-up opened by Tab sits this far right of and below the item's corner.
constexpr QPoint kTabPopupOffset(50, 100);
// Rebuilding on resize waits until the resizing pauses.
constexpr int kRelistDelayMs = 100;

// A wall-mounted clock terminal, 64 x 98, drawn once.
QIcon ClockIcon() {
  // The pixmap is painted once, on the first call, and every item shares the same icon.
  static const QIcon icon = [] {
    QPixmap pixmap(64, 98);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 48, 56), 1.5));
    p.setBrush(QColor(74, 88, 102));
    p.drawRoundedRect(QRectF(6.5, 2.5, 51, 93), 7, 7);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(176, 222, 160));
    p.drawRoundedRect(QRectF(13, 10, 38, 18), 2, 2);
    p.setPen(QColor(30, 70, 30));
    QFont font = p.font();
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(13, 10, 38, 18), Qt::AlignCenter, QStringLiteral("08:00"));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(214, 220, 226));
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col) p.drawRoundedRect(QRectF(15 + col * 12, 36 + row * 10, 9, 7), 1.5, 1.5);
    p.setBrush(QColor(28, 32, 36));
    p.drawRoundedRect(QRectF(14, 82, 36, 5), 2, 2);  // the badge slot
    return QIcon(pixmap);
  }();
  return icon;
}

// Only the first occurrence is replaced; when what is absent the text comes back unchanged.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const auto at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

// A function-local static: the openers exist on first use and stay empty until something assigns
// them.
ClockWindowOpeners& ClockWindows() {
  static ClockWindowOpeners openers;
  return openers;
}

TfrmRels::TfrmRels(QWidget* parent) : QDialog(parent) {
  BuildComponents();
  ApplyWindowTranslations();
  ListaRelogios();
}

TfrmRels::~TfrmRels() {
  if (frmRels == this) frmRels = nullptr;
}

void TfrmRels::BuildComponents() {
  setObjectName(QStringLiteral("frmRels"));
  // Closing frees the window, and the destructor then empties frmRels, so AbreRelogios builds a
  // fresh window next time.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                 Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);

  mmRels = new QMenuBar(this);
  Relgio1 = mmRels->addMenu(QString());
  miAdicionar = Relgio1->addAction(QString());

  lvRels = new QListWidget(this);
  lvRels->setObjectName(QStringLiteral("lvRels"));
  lvRels->setViewMode(QListView::IconMode);
  lvRels->setIconSize(QSize(64, 98));
  lvRels->setGridSize(QSize(176, 184));
  lvRels->setResizeMode(QListView::Adjust);
  lvRels->setMovement(QListView::Static);
  lvRels->setWordWrap(true);
  lvRels->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvRels->setSelectionMode(QAbstractItemView::SingleSelection);
  // Sorting is by caption text, so a row's position says nothing about its file number.
  lvRels->setSortingEnabled(true);
  lvRels->setContextMenuPolicy(Qt::CustomContextMenu);
  QPalette palette = lvRels->palette();
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  lvRels->setPalette(palette);
  // Tracking makes MouseMove reach the event filter even with no button held.
  lvRels->viewport()->setMouseTracking(true);
  lvRels->installEventFilter(this);
  lvRels->viewport()->installEventFilter(this);

  stbMain = new QStatusBar(this);
  stbMain->setSizeGripEnabled(false);

  pmRels = new QMenu(this);
  miColeta = pmRels->addAction(QString());
  miExcluirRegistros = pmRels->addAction(QString());
  miDataHora = pmRels->addAction(QString());
  miHorarioOperacao = pmRels->addAction(QString());
  miHorarioSirene = pmRels->addAction(QString());
  miDelete = pmRels->addAction(QString());
  miDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  // Adding the action to the dialog makes its Delete shortcut work while the pop-up is closed. It
  // is disabled with the others until something is selected.
  addAction(miDelete);  // the Delete key works without the menu open
  for (QAction* item : pmRels->actions()) item->setEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(mmRels);
  layout->addWidget(lvRels, 1);
  layout->addWidget(stbMain);
  resize(600, 420);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  relist_ = new QTimer(this);
  relist_->setSingleShot(true);
  relist_->setInterval(kRelistDelayMs);
  // The relist timer is single-shot, so each rebuild waits for a fresh start.
  connect(relist_, &QTimer::timeout, this, [this] { ListaRelogios(); });

  connect(lvRels, &QListWidget::itemSelectionChanged, this, [this] { lvRelsSelectItem(); });
  connect(lvRels, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowPopup(lvRels->viewport()->mapToGlobal(at)); });
  connect(miAdicionar, &QAction::triggered, this, [this] { miAdicionarClick(); });
  connect(miColeta, &QAction::triggered, this, [this] { miColetaClick(); });
  connect(miExcluirRegistros, &QAction::triggered, this, [this] { miExcluirRegistrosClick(); });
  connect(miDataHora, &QAction::triggered, this, [this] { miDataHoraClick(); });
  connect(miHorarioOperacao, &QAction::triggered, this, [this] { miHorarioOperacaoClick(); });
  connect(miHorarioSirene, &QAction::triggered, this, [this] { miHorarioSireneClick(); });
  connect(miDelete, &QAction::triggered, this, [this] { miDeleteClick(); });
}

void TfrmRels::ApplyWindowTranslations() {
  const QString more = QStringLiteral("...");
  setWindowTitle(Tr("RELÓGIOS"));
  Relgio1->setTitle(Tr("RELÓGIOS"));
  miAdicionar->setText(Tr("ADICIONAR NOVO RELÓGIO"));
  miColeta->setText(Tr("COLETAR") + more);
  miExcluirRegistros->setText(Tr("LIMPAR"));
  miDataHora->setText(Tr("DATA E HORA") + more);
  miHorarioOperacao->setText(Tr("HORARIOS DE OPERACAO") + more);
  miHorarioSirene->setText(Tr("HORARIOS DE SIRENE") + more);
  miDelete->setText(Tr("DELETETAR RELOGIO"));
  AssignMnemonics(this);
}

QListWidgetItem* TfrmRels::SelectedItem() const {
  const auto selected = lvRels->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

std::string TfrmRels::ArquivoSelecionado() const {
  const QListWidgetItem* item = SelectedItem();
  return item ? ClockFileName(item->data(kFileNumberRole).toInt()) : std::string();
}

void TfrmRels::ListaRelogios() {
  const QListWidgetItem* selected = SelectedItem();
  // The selection is remembered by file number, because clear() destroys the items. Keep is 0 when
  // nothing was selected.
  const int keep = selected ? selected->data(kFileNumberRole).toInt() : 0;
  lvRels->clear();
  for (int number : ExistingClockNumbers()) {
    std::string caption;
    try {
      caption = ClockCaption(ReadClockAttributes(ClockFileName(number)));
    } catch (const LumenError&) {
      // Listed all the same, so the user sees it and can delete it.
      caption = TwoDigitText(number) + " -  - " + Translate("NÃO FOI POSSÍVEL LER O ARQUIVO DO RELÓGIO");
    }
    auto* item = new QListWidgetItem(ClockIcon(), QString::fromStdString(caption));
    item->setData(kFileNumberRole, number);
    // The tooltip shows the full caption, which the 176-wide grid cell may wrap.
    item->setToolTip(item->text());
    lvRels->addItem(item);
    if (number == keep) {
      item->setSelected(true);
      lvRels->setCurrentItem(item);
    }
  }
}

void TfrmRels::lvRelsSelectItem() {
  const QListWidgetItem* item = SelectedItem();
  // Every pop-up action, Delete included, follows whether an item is selected.
  for (QAction* action : pmRels->actions()) action->setEnabled(item != nullptr);
  NumeroSelecionado = 0;
  PortaSelecionada.clear();
  if (!item) return;
  // The number comes from the caption text, not from the stored file number, so a caption that
  // starts with no number gives 0. A file that fails to read leaves the port empty.
  NumeroSelecionado = ClockNumberFromCaption(item->text().toStdString());
  try {
    PortaSelecionada = ReadClockAttributes(ArquivoSelecionado()).Porta;
  } catch (const LumenError&) {
    PortaSelecionada.clear();
  }
}

void TfrmRels::ShowPopup(const QPoint& globalPosition) { pmRels->popup(globalPosition); }

bool TfrmRels::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lvRels->viewport()) {
    switch (event->type()) {
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
        // Mouse positions are recorded here, but only the double-click uses one to place the
        // pop-up.
        lastMousePosition_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        break;
      case QEvent::MouseButtonDblClick:
        lastMousePosition_ = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        ShowPopup(lastMousePosition_);
        // Consuming the double-click keeps the list from also handling it.
        return true;
      default:
        break;
    }
  } else if (watched == lvRels && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QListWidgetItem* item = SelectedItem();
    // Only an unmodified Tab with a selection is taken; Shift+Tab and Tab with nothing selected
    // move the focus as usual.
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier && item) {
      // Tab opens the menu of the selected clock instead of moving the focus.
      if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
        const QRect rect = lvRels->visualItemRect(item);
        ShowPopup(lvRels->viewport()->mapToGlobal(rect.topLeft()) + kTabPopupOffset);
      }
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmRels::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // Each resize within 100 ms restarts the timer, so a drag rebuilds the list once. Resizes before
  // showing are ignored.
  if (isVisible()) relist_->start();
}

void TfrmRels::miAdicionarClick() {
  TfrmAddRels dialog(this);
  // frmAddRels points at this stack dialog only while it runs and is emptied before the dialog
  // goes out of scope.
  frmAddRels = &dialog;
  dialog.exec();
  frmAddRels = nullptr;
  const int added = dialog.NumeroAdicionado();
  // A result of 0 means no clock was added, and the list is left as it was.
  if (added == 0) return;
  ListaRelogios();
  // The list is sorted, so the new clock is found by its stored file number, not by its position.
  for (int i = 0; i < lvRels->count(); ++i) {
    QListWidgetItem* item = lvRels->item(i);
    if (item->data(kFileNumberRole).toInt() == added) {
      lvRels->setCurrentItem(item);
      item->setSelected(true);
      lvRels->scrollToItem(item);
    }
  }
}

int TfrmRels::UsableSelectedNumber() {
  if (!SelectedItem()) return 0;
  // The range check uses the number from the caption, and the message names the file it was listed
  // from.
  if (NumeroSelecionado < kFirstClockNumber || NumeroSelecionado > kLastClockNumber) {
    ShowMessageBox(Translate("O RELÓGIO SELECIONADO NÃO TEM UM NÚMERO VÁLIDO") + "\r" + ArquivoSelecionado(), 0);
    return 0;
  }
  return NumeroSelecionado;
}

void TfrmRels::miColetaClick() {
  if (const int number = UsableSelectedNumber()) AbreColeta(this, number, PortaSelecionada);
}

void TfrmRels::miExcluirRegistrosClick() {
  const int number = UsableSelectedNumber();
  if (!number) return;
  // The serial window gets the clock and the erase flag before exec runs the operation.
  TfrmSerial* serial = SerialWindow(this);
  serial->NumeroRelogio = number;
  serial->Porta = PortaSelecionada;
  serial->ApagarRegistros = true;
  serial->exec();
}

void TfrmRels::OpenClockWindow(const ClockWindowOpeners::Opener& opener) {
  if (!SelectedItem()) return;
  // A missing opener is reported only when an item is selected. The number check comes after, so
  // no opener runs with an unusable number.
  if (!opener) {
    ShowMessageBox(Translate("ESTA JANELA AINDA NÃO ESTÁ DISPONÍVEL"), 0);
    return;
  }
  if (const int number = UsableSelectedNumber()) opener(this, number, PortaSelecionada);
}

void TfrmRels::miDataHoraClick() { OpenClockWindow(ClockWindows().dataHora); }
void TfrmRels::miHorarioOperacaoClick() { OpenClockWindow(ClockWindows().horariosOperacao); }
void TfrmRels::miHorarioSireneClick() { OpenClockWindow(ClockWindows().horariosSirene); }

void TfrmRels::miDeleteClick() {
  QListWidgetItem* item = SelectedItem();
  if (!item) return;
  // The file holds the clock's 100 schedules too: never deleted without a Yes.
  const std::string question =
      Replace(Translate("EXCLUIR O RELÓGIO %s E TODOS OS HORÁRIOS GUARDADOS NELE?"), "%s", item->text().toStdString());
  // Only a Yes goes on to the deletion.
  if (ShowMessageBox(question, 3) != kResultYes) return;
  // On failure the file stays, the list stays as it was, and the status bar shows the fixed text.
  if (!DeleteClockFile(ArquivoSelecionado())) {
    stbMain->showMessage(QString::fromUtf8(kDeleteFailed));
    return;
  }
  stbMain->clearMessage();
  // The list comes back with nothing selected.
  lvRels->setCurrentItem(nullptr);
  lvRels->clearSelection();
  ListaRelogios();
}

void AbreRelogios(QWidget* mainWindow) {
  // The single list window is reused while it exists and shown modally.
  if (!frmRels) frmRels = new TfrmRels(mainWindow);
  frmRels->exec();
}

}  // namespace lumen
