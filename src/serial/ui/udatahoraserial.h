#pragma once
// The date and time dialog of a serial clock: the PC's present date and time
// on every showing, the clock's own values after "Recebe", and "Envia" to set
// the clock, with or without a daylight-saving window.
#include <QDialog>
#include <QDate>
#include <optional>
#include <string>

#include "serial/core/datetime.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimeEdit;

namespace lumen {

class TfrmDataHoraSerial : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmDataHoraSerial(QWidget* parent = nullptr);
  ~TfrmDataHoraSerial() override;

  // The clock handed over by the clock list; the port is read again from the
  // clock file on every showing.
  int NumeroRelogio = 0;
  std::string Porta;

  void ApplyWindowTranslations();

  // Handlers, public so tests drive them as a user would.
  void btnAtualizaDataHoraClick();
  void btnRecebeDataHoraClick();
  void btnEnviaDataHoraClick();
  void chkHorarioVeraoClick();

  // A block read from the clock, into the controls.
  void MostraDataHora(const TDataHora& value);
  // The block "Envia" sends, from the controls. A checked window whose end is
  // not after its start: nullopt, after telling the user (nothing is sent).
  std::optional<TDataHora> DataHoraParaEnviar();

  QLabel* Label3 = nullptr;  // "DATA"
  QLabel* Label4 = nullptr;  // "HORA"
  QLabel* Label5 = nullptr;  // "DE", before the start date
  QLabel* Label6 = nullptr;  // "DE", before the end date
  QLabel* Label9 = nullptr;  // "ATE", between the start date and its hour
  QLabel* Label10 = nullptr; // "ATE", between the end date and its hour
  QLabel* Label7 = nullptr;  // "HORAS"
  QLabel* Label8 = nullptr;  // "HORAS"
  QDateEdit* dtpData = nullptr;
  QTimeEdit* dtpHorario = nullptr;
  QCheckBox* chkHorarioVerao = nullptr;
  QDateEdit* dtpInicioHorarioVerao = nullptr;
  QSpinBox* speIniVerHora = nullptr;
  QDateEdit* dtpFimHorarioVerao = nullptr;
  QSpinBox* speFimVerHora = nullptr;
  QPushButton* btnAtualizaDataHora = nullptr;
  QPushButton* btnRecebeDataHora = nullptr;
  QPushButton* btnEnviaDataHora = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildComponents();
  // A two-digit year read from the clock, as a full year the pickers show.
  static QDate ClockDate(int day, int month, int twoDigitYear);
};

// The one date and time dialog; empty while none exists. The dialog frees
// itself on closing and empties it.
extern TfrmDataHoraSerial* frmDataHoraSerial;

// Creates the dialog when none exists, hands it the clock and shows it modally.
void AbreDataHora(QWidget* parent, int numeroRelogio, const std::string& porta);

}  // namespace lumen
