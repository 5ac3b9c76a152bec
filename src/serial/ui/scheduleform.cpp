/*
 * Base dialog of the schedule windows, which builds the shared layout: a hint panel, a list of
 * kScheduleEntries entries, an editor grid with one day-set list per language, and the Recebe,
 * Envia and Cancelar buttons. Per-entry fields, loading, storing and validity come through
 * LoadTable, ShowFields, StoreFields, EntryValid and their kin. The showing_ flag brackets every
 * programmatic change to the list and editors, so the signals those changes fire never write back
 * into the table. loaded_ records whether the table holds a complete file; without it the editors
 * and Envia are disabled and nothing is stored.
 */
#include "serial/ui/scheduleform.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/errors.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/ui/mnemonics.h"
#include "serial/core/clockfile.h"
#include "serial/core/status.h"
#include "serial/ui/clockwindows.h"
#include "serial/ui/userial.h"

namespace lumen {

namespace {

QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

const QColor kInvalidColour(176, 0, 0);

}  // namespace

TScheduleForm::TScheduleForm(QWidget* parent) : QDialog(parent) {}

TScheduleForm::~TScheduleForm() = default;

void TScheduleForm::BuildCommon(int listWidth) {
  // Closing the dialog destroys it, so a later opening builds a new one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);

  auto* panel = new QFrame(this);
  panel->setFrameShape(QFrame::StyledPanel);
  Panel1 = panel;
  Label3 = new QLabel(Panel1);
  Label2 = new QLabel(Panel1);
  for (QLabel* label : {Label3, Label2}) label->setWordWrap(true);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->addWidget(Label3);
  panelLayout->addWidget(Label2);

  lvHorarios = new QTreeWidget(this);
  lvHorarios->setColumnCount(1);
  lvHorarios->setRootIsDecorated(false);
  lvHorarios->setUniformRowHeights(true);
  lvHorarios->setSelectionMode(QAbstractItemView::SingleSelection);
  lvHorarios->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvHorarios->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvHorarios->header()->setSectionResizeMode(QHeaderView::Stretch);
  lvHorarios->header()->setSectionsClickable(false);
  lvHorarios->setFixedWidth(listWidth);

  auto* editorPanel = new QWidget(this);
  editorPanel->setObjectName(QStringLiteral("editorPanel"));
  editors_ = new QGridLayout(editorPanel);
  editors_->setContentsMargins(0, 0, 0, 0);
  editors_->setVerticalSpacing(10);
  Label1 = new QLabel(editorPanel);
  lblInd = new QLabel(QStringLiteral("01"), editorPanel);
  QFont bold = lblInd->font();
  bold.setBold(true);
  lblInd->setFont(bold);
  QPalette red = lblInd->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  lblInd->setPalette(red);
  editors_->addWidget(Label1, 0, 0);
  editors_->addWidget(lblInd, 0, 1);

  lblDiasSemana = new QLabel(editorPanel);
  language_ = DaySetLanguageFor(Settings.ArquivoIdioma);
  // cbxDiasSemana[l] is filled in this order and DaySetList indexes it by
  // static_cast<int>(language_), so this order must match the enum's integer values.
  const DaySetLanguage languages[] = {DaySetLanguage::Portuguese, DaySetLanguage::Spanish, DaySetLanguage::English};
  for (int l = 0; l < 3; ++l) {
    auto* list = new QComboBox(editorPanel);
    // Typed text is taken only when it names a day set (cbxDiasSemanaTextEntered).
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    list->setMaxVisibleItems(kDaySetCount);
    for (const char* item : DaySetItems(languages[l])) list->addItem(QString::fromUtf8(item));
    // All three lists share one grid cell; only the list for the settings' language is ever
    // visible.
    list->setVisible(languages[l] == language_);
    // activated fires only on a user's choice, not on setCurrentIndex, so showing an entry does
    // not store it.
    connect(list, &QComboBox::activated, this, [this] { cbxDiasSemanaChange(); });
    connect(list->lineEdit(), &QLineEdit::editingFinished, this, [this] { cbxDiasSemanaTextEntered(); });
    cbxDiasSemana[l] = list;
  }

  lblInvalido = new QLabel(editorPanel);
  lblInvalido->setWordWrap(true);
  QPalette warning = lblInvalido->palette();
  warning.setColor(QPalette::WindowText, kInvalidColour);
  lblInvalido->setPalette(warning);
  lblInvalido->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  btnRecebe = new QPushButton(this);
  btnEnvia = new QPushButton(this);
  btnCancela = new QPushButton(this);
  // With auto-default off, no button becomes the dialog's default when it takes the focus, so
  // Return in an editor presses nothing.
  for (QPushButton* button : {btnRecebe, btnEnvia, btnCancela}) button->setAutoDefault(false);

  connect(lvHorarios, &QTreeWidget::itemSelectionChanged, this, [this] { lvHorariosSelectItem(); });
  connect(btnRecebe, &QPushButton::clicked, this, [this] { btnRecebeClick(); });
  connect(btnEnvia, &QPushButton::clicked, this, [this] { btnEnviaClick(); });
  connect(btnCancela, &QPushButton::clicked, this, [this] { btnCancelaClick(); });
}

void TScheduleForm::AddEditorRow(QLabel* label, QWidget* editor) {
  // Row 0 already holds the entry number, so the first editor row lands at row 1.
  const int row = editors_->rowCount();
  editors_->addWidget(label, row, 0);
  editors_->addWidget(editor, row, 1, Qt::AlignLeft);
}

void TScheduleForm::FinishLayout() {
  const int row = editors_->rowCount();
  editors_->addWidget(lblDiasSemana, row, 0);
  for (QComboBox* list : cbxDiasSemana) editors_->addWidget(list, row, 1, Qt::AlignLeft);
  editors_->addWidget(lblInvalido, row + 1, 0, 1, 2);
  // An empty stretching row under the warning keeps the editors packed at the top.
  editors_->setRowStretch(row + 2, 1);
  editors_->setColumnStretch(1, 1);
  // Room for the warning, so the controls do not move when it comes and goes.
  lblInvalido->setMinimumHeight(lblInvalido->fontMetrics().lineSpacing() * 5);

  auto* middle = new QHBoxLayout;
  middle->addWidget(lvHorarios);
  middle->addSpacing(12);
  middle->addWidget(editors_->parentWidget(), 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRecebe);
  buttons->addWidget(btnEnvia);
  buttons->addStretch(1);
  buttons->addWidget(btnCancela);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addLayout(middle, 1);
  layout->addLayout(buttons);
}

void TScheduleForm::TranslateCommon(const char* titleKey, const char* tablesKey, const char* columnKey) {
  setWindowTitle(Tr(titleKey));
  Label3->setText(Tr(tablesKey));
  Label2->setText(Tr("PARA ATIVAR UM HORARIO, SELECIONE UM DIA DA SEMANA."));
  lvHorarios->setHeaderLabels({Tr(columnKey)});
  Label1->setText(Tr("NUMERO DO HORARIO"));
  lblDiasSemana->setText(Tr("DIAS DA SEMANA"));
  btnRecebe->setText(Tr("RECEBE"));
  btnEnvia->setText(Tr("ENVIA"));
  btnCancela->setText(Tr("CANCELAR"));
  AssignMnemonics(this, {btnEnvia, btnRecebe});
}

QComboBox* TScheduleForm::DaySetList() const { return cbxDiasSemana[static_cast<int>(language_)]; }

void TScheduleForm::showEvent(QShowEvent* event) {
  // A window brought back from the task bar keeps its edits.
  if (!event->spontaneous()) {
    // The current port is the fallback, so a file without a port keeps the one already set.
    Porta = ClockPortFromFile(NumeroRelogio, Porta);
    ClearTable();
    Carrega();
    SelecionaHorario(HorarioAtual);
    CentreOnScreen(this);
  }
  QDialog::showEvent(event);
}

void TScheduleForm::Carrega() {
  const std::string fileName = ClockFileName(NumeroRelogio);
  try {
    LoadTable(fileName);
    // loaded_ is set only after LoadTable returns, so a throw leaves it false.
    loaded_ = true;
  } catch (const LumenError& e) {
    // Never a partly loaded table: entries that were not read are not zeros.
    ClearTable();
    loaded_ = false;
    RebuildList();
    SetEditorsEnabled(false);
    UpdateWarning();
    ShowMessageBox(std::string(e.what()) + "\r" + Translate("OS HORARIOS NAO FORAM CARREGADOS"), kBoxWarning);
    return;
  }
  RebuildList();
  SetEditorsEnabled(true);
}

void TScheduleForm::Grava() { StoreTable(ClockFileName(NumeroRelogio)); }

void TScheduleForm::SetEditorsEnabled(bool enabled) {
  editors_->parentWidget()->setEnabled(enabled);
  btnEnvia->setEnabled(enabled);
}

void TScheduleForm::RebuildList() {
  // Clearing and refilling the list fires itemSelectionChanged; showing_ keeps those signals from
  // changing HorarioAtual or the editors.
  showing_ = true;
  lvHorarios->clear();
  if (loaded_) {
    for (int i = 0; i < kScheduleEntries; ++i) {
      auto* item = new QTreeWidgetItem(lvHorarios);
      // The check box follows the day set; a click on it changes nothing.
      item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
      UpdateItem(i);
    }
  }
  showing_ = false;
}

void TScheduleForm::UpdateItem(int index) {
  QTreeWidgetItem* item = lvHorarios->topLevelItem(index);
  if (!item) return;
  const bool valid = EntryValid(index);
  item->setText(0, QString::fromStdString(ItemCaption(index + 1)));
  // A day-set code of 0 shows unchecked and any greater code shows checked.
  item->setCheckState(0, Dias(index) > 0 ? Qt::Checked : Qt::Unchecked);
  // Marked by colour and sign rather than by a longer caption, which the
  // list's width would cut in some languages.
  item->setForeground(0, valid ? lvHorarios->palette().brush(QPalette::Text) : QBrush(kInvalidColour));
  item->setIcon(0, valid ? QIcon() : style()->standardIcon(QStyle::SP_MessageBoxWarning));
  item->setToolTip(0, valid ? QString() : Tr("VALORES INVALIDOS") + QStringLiteral(": ") +
                                              QString::fromStdString(InvalidKeys(index)));
}

void TScheduleForm::UpdateWarning() {
  if (loaded_ && !EntryValid(HorarioAtual))
    lblInvalido->setText(QString::fromStdString(
        FillPlaceholder(Translate("ESTE HORARIO TEM VALORES QUE O RELOGIO NAO ACEITA: %s"), InvalidKeys(HorarioAtual))));
  else
    lblInvalido->clear();
}

std::vector<int> TScheduleForm::InvalidEntries() const {
  std::vector<int> numbers;
  for (int i = 0; i < kScheduleEntries; ++i)
    if (!EntryValid(i)) numbers.push_back(i + 1);
  return numbers;
}

QTime TScheduleForm::ShownTime(int hour, int minute) {
  // Clamped only for display: hour 27, minute 75 shows as 23:59, while the table keeps the stored
  // values for the validity warning.
  return QTime(std::clamp(hour, 0, 23), std::clamp(minute, 0, 59));
}

void TScheduleForm::NoteOutOfRange(std::string& keys, int entry, const char* field, int value, int low, int high) {
  // Bounds are inclusive. With 0..23 and value 25, keys gains ScheduleKey(entry, field) followed
  // by "=25", joined to earlier keys by ", ".
  if (value >= low && value <= high) return;
  if (!keys.empty()) keys += ", ";
  keys += ScheduleKey(entry, field) + "=" + std::to_string(value);
}

void TScheduleForm::SelecionaHorario(int index) {
  // An out-of-range index such as -1 or kScheduleEntries falls back to the first entry.
  if (index < 0 || index >= kScheduleEntries) index = 0;
  HorarioAtual = index;
  if (QTreeWidgetItem* item = lvHorarios->topLevelItem(index)) {
    // Selecting the item would call MostraHorario through lvHorariosSelectItem; showing_
    // suppresses that, and the entry is shown once below.
    showing_ = true;
    lvHorarios->setCurrentItem(item);
    item->setSelected(true);
    lvHorarios->scrollToItem(item);
    showing_ = false;
  }
  MostraHorario(index);
}

void TScheduleForm::lvHorariosSelectItem() {
  if (showing_) return;
  const QList<QTreeWidgetItem*> selected = lvHorarios->selectedItems();
  // Clearing the list leaves nothing selected, and that case is ignored.
  if (selected.size() != 1) return;
  HorarioAtual = lvHorarios->indexOfTopLevelItem(selected.front());
  MostraHorario(HorarioAtual);
}

void TScheduleForm::MostraHorario(int index) {
  showing_ = true;
  lblInd->setText(QString::fromStdString(TwoDigitText(index + 1)));
  // A code no list holds leaves every list without a choice.
  const int dias = Dias(index);
  for (QComboBox* list : cbxDiasSemana) {
    list->setCurrentIndex(dias >= 0 && dias < kDaySetCount ? dias : -1);
    // An editable list keeps its old text at index -1, so the text is emptied to match.
    if (list->currentIndex() < 0) list->setEditText(QString());
  }
  ShowFields(index);
  // showing_ is lowered before the warning, which depends on nothing the signals could change.
  showing_ = false;
  UpdateWarning();
}

void TScheduleForm::GuardaHorario() {
  // Nothing is stored while an entry is being shown, or into a table that failed to load.
  if (showing_ || !loaded_) return;
  StoreFields(HorarioAtual);
  // Without a choice the entry keeps its day set: never -1, which would
  // reach the clock as the byte 255.
  const int chosen = DaySetList()->currentIndex();
  if (chosen >= 0) SetDias(HorarioAtual, chosen);
  UpdateItem(HorarioAtual);
  UpdateWarning();
}

void TScheduleForm::cbxDiasSemanaChange() {
  if (showing_) return;
  GuardaHorario();
}

void TScheduleForm::cbxDiasSemanaTextEntered() {
  if (showing_ || !loaded_) return;
  QComboBox* list = DaySetList();
  QLineEdit* edit = list->lineEdit();
  // editingFinished also fires on Return or focus loss without an edit. Clearing the modified mark
  // keeps a Return followed by a focus loss from handling the same text twice.
  if (!edit || !edit->isModified()) return;
  edit->setModified(false);
  const QString typed = edit->text();
  const int current = list->currentIndex();
  // Text equal to the chosen item is stored only when it differs from the entry's day set.
  if (current >= 0 && typed == list->itemText(current)) {
    if (Dias(HorarioAtual) != current) cbxDiasSemanaChange();
    return;
  }
  // A recognised name selects its code quietly, and cbxDiasSemanaChange then stores it once.
  if (const auto code = DaySetCodeFromText(language_, typed.toStdString())) {
    showing_ = true;
    list->setCurrentIndex(*code);
    showing_ = false;
    cbxDiasSemanaChange();
    return;
  }
  // Refused: the list shows the entry's day set again before the message, so
  // the focus the message takes finds nothing more to refuse.
  MostraHorario(HorarioAtual);
  ShowMessageBox(FillPlaceholder(Translate("%s NAO E UM DOS DIAS DA SEMANA DA LISTA"), typed.trimmed().toStdString()),
                 kBoxWarning);
}

bool TScheduleForm::Transfer(bool send) {
  TfrmSerial& serial = SerialWindowFor(this, NumeroRelogio, Porta);
  PrepareTransfer(serial, send);
  // exec runs the serial window modally; when it returns, StatusSerial holds the exchange's
  // outcome.
  serial.exec();
  // A failure has been shown by the serial window; the table, the list and
  // the file stay as they were.
  if (!StatusIsOk() || !TakeTransferred()) return false;
  // A successful transfer leaves a complete table, so loaded_ is set even when the earlier load
  // had failed.
  loaded_ = true;
  try {
    Grava();
  } catch (const LumenError& e) {
    // The clock holds this table: it stays on screen, and the user is told
    // that the file does not.
    RebuildList();
    SetEditorsEnabled(true);
    SelecionaHorario(HorarioAtual);
    ShowMessageBox(Translate("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DO RELÓGIO") + "\r" + e.what(), kBoxStop);
    return true;
  }
  // Reloading from the file just written makes the screen show what the file holds.
  Carrega();
  // Carrega may fail and leave loaded_ false, in which case there is no entry to select.
  if (loaded_) SelecionaHorario(HorarioAtual);
  return true;
}

// Receiving needs no loaded table, because the transfer replaces it.
void TScheduleForm::btnRecebeClick() { Transfer(false); }

void TScheduleForm::btnEnviaClick() {
  if (!loaded_) {
    ShowMessageBox(Translate("OS HORARIOS NAO FORAM CARREGADOS"), kBoxWarning);
    return;
  }
  const std::vector<int> invalid = InvalidEntries();
  if (!invalid.empty()) {
    // The first invalid entry is selected before the message; its number is one-based, hence the
    // minus one.
    SelecionaHorario(invalid.front() - 1);
    ShowMessageBox(FillPlaceholder(Translate("OS HORARIOS %s TEM VALORES QUE O RELOGIO NAO ACEITA"),
                                   JoinEntryNumbers(invalid)),
                   kBoxWarning);
    return;
  }
  // Nothing is sent unless ConfirmSend agrees.
  if (!ConfirmSend()) return;
  Transfer(true);
}

void TScheduleForm::btnCancelaClick() { close(); }

}  // namespace lumen
