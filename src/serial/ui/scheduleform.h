#pragma once
// What the operation-schedule and siren-schedule windows share: the 50-entry
// list whose check boxes follow each entry's day set, the entry number shown,
// the three day-set lists of which the language setting shows one, the
// warning for an entry the clock would not take, "Recebe", "Envia" and
// "Cancela", and the loading from and storing to the clock file.
//
// A table is sent only when it was loaded whole and every entry holds values
// a clock takes; a failed transfer changes nothing here nor in the file.
#include <QDialog>
#include <QTime>
#include <array>
#include <string>
#include <vector>

#include "serial/core/daysets.h"

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace lumen {

class TfrmSerial;

class TScheduleForm : public QDialog {
  Q_OBJECT

 public:
  ~TScheduleForm() override;

  // The clock whose schedules are shown (set by the opener); the port is read
  // again from the clock file on every showing.
  int NumeroRelogio = 0;
  std::string Porta;
  // Index (0..49) of the entry in the editing controls.
  int HorarioAtual = 0;

  // True while the table in memory is the whole table of the clock file (or
  // of the clock, after a read): only then can it be sent.
  bool TabelaCarregada() const { return loaded_; }

  // Reloads the table from the clock file and rebuilds the list. A key that
  // is missing or not a number: the user is told which file and key, the
  // list stays empty and nothing can be sent until a read from the clock
  // brings a whole table.
  void Carrega();
  // Writes the table to the clock file; throws LumenError naming the file.
  void Grava();
  // The entry `index` into the editing controls (showing never changes it).
  void MostraHorario(int index);
  // The editing controls into entry HorarioAtual.
  void GuardaHorario();
  // Selects the entry's item and shows it.
  void SelecionaHorario(int index);

  // Handlers, public so tests drive them as a user would.
  void btnRecebeClick();
  void btnEnviaClick();
  void btnCancelaClick();
  // A choice from a day-set list.
  void cbxDiasSemanaChange();
  // Text typed into the shown day-set list and confirmed (Enter or leaving
  // the list): a day set's name or code is taken; anything else is refused
  // with a message and the entry keeps its day set.
  void cbxDiasSemanaTextEntered();

  // The day-set list the language setting shows.
  QComboBox* DaySetList() const;
  DaySetLanguage Language() const { return language_; }

  QWidget* Panel1 = nullptr;
  QLabel* Label3 = nullptr;  // the 50 tables
  QLabel* Label2 = nullptr;  // how to activate one
  QLabel* Label1 = nullptr;  // "NUMERO DO HORARIO"
  QLabel* lblInd = nullptr;  // the entry number, two digits
  QLabel* lblDiasSemana = nullptr;
  QLabel* lblInvalido = nullptr;  // what is wrong with the entry shown
  QTreeWidget* lvHorarios = nullptr;
  // Portuguese, Spanish, English; one of them is shown.
  std::array<QComboBox*, 3> cbxDiasSemana{};
  QPushButton* btnRecebe = nullptr;
  QPushButton* btnEnvia = nullptr;
  QPushButton* btnCancela = nullptr;

 protected:
  explicit TScheduleForm(QWidget* parent);

  // Builds the common controls; the editors of the derived window go into
  // EditorGrid() between the entry number and the day set.
  void BuildCommon(int listWidth);
  QGridLayout* EditorGrid() const { return editors_; }
  void AddEditorRow(QLabel* label, QWidget* editor);
  // After the derived editors: the day-set row, the warning, the buttons.
  void FinishLayout();
  void TranslateCommon(const char* titleKey, const char* tablesKey, const char* columnKey);

  // Guards the change handlers while controls are set by the program.
  bool Showing() const { return showing_; }

  void showEvent(QShowEvent* event) override;

  // What differs between the two tables.
  virtual int Dias(int index) const = 0;
  virtual void SetDias(int index, int dias) = 0;
  virtual bool EntryValid(int index) const = 0;
  // "05HoraIni=25, 05Dias=30": the keys of the entry the clock would not take.
  virtual std::string InvalidKeys(int index) const = 0;
  virtual std::string ItemCaption(int number) const = 0;
  virtual void ClearTable() = 0;
  virtual void LoadTable(const std::string& fileName) = 0;   // throws LumenError
  virtual void StoreTable(const std::string& fileName) = 0;  // throws LumenError
  // The entry's own fields (all but the day set) into and out of the editors.
  virtual void ShowFields(int index) = 0;
  virtual void StoreFields(int index) = 0;
  // Copies the table into the serial window with its write flag, or raises
  // its read flag, and sets the hook that receives the transferred table.
  virtual void PrepareTransfer(TfrmSerial& serial, bool send) = 0;
  // Takes the table the serial window transferred; false when none came.
  virtual bool TakeTransferred() = 0;
  // Asked before sending, after the checks of every table; false stops.
  virtual bool ConfirmSend() { return true; }

  // Entry numbers 1..50 of the entries the clock would not take.
  std::vector<int> InvalidEntries() const;

  // A stored hour and minute as a time editor can show them: each held to
  // its range (the warning names the stored values).
  static QTime ShownTime(int hour, int minute);
  // Appends "nnField=value" to `keys` when the value lies outside low..high.
  static void NoteOutOfRange(std::string& keys, int entry, const char* field, int value, int low, int high);

 private:
  void RebuildList();
  void UpdateItem(int index);
  void UpdateWarning();
  void lvHorariosSelectItem();
  void SetEditorsEnabled(bool enabled);
  // The transfer both buttons run; true when it succeeded.
  bool Transfer(bool send);

  QGridLayout* editors_ = nullptr;
  DaySetLanguage language_ = DaySetLanguage::Portuguese;
  bool loaded_ = false;
  bool showing_ = false;
};

}  // namespace lumen
