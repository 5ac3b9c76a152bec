#pragma once
// The operation-schedule window: the clock's 50 periods of the day, each with
// a start, an end and a day set, edited here, stored in the clock file, read
// from the clock ("Recebe") and written to it ("Envia").
#include <optional>

#include "serial/core/schedules.h"
#include "serial/ui/scheduleform.h"

class QTimeEdit;

namespace lumen {

class TfrmHorarioOperacao : public TScheduleForm {
  Q_OBJECT

 public:
  explicit TfrmHorarioOperacao(QWidget* parent = nullptr);
  ~TfrmHorarioOperacao() override;

  // The table shown and edited; sent only whole and valid.
  THorariosOperacao TabelaHorariosOperacao{};

  void CarregaHorariosOperacao() { Carrega(); }
  void GravaHorariosOperacao() { Grava(); }
  void btnRecebeOperacaoClick() { btnRecebeClick(); }
  void btnEnviaOperacaoClick() { btnEnviaClick(); }

  QTreeWidget*& lvHorariosOp = lvHorarios;
  QLabel* Label12 = nullptr;  // "HORA DE INICIO"
  QLabel* Label13 = nullptr;  // "HORA DE TERMINO"
  QLabel*& Label17 = lblDiasSemana;
  QTimeEdit* dtpIniOperacao = nullptr;
  QTimeEdit* dtpFimOperacao = nullptr;
  QComboBox*& cbxDiasSemanaOperacao = cbxDiasSemana[0];
  QComboBox*& cbxDiasSemanaOperacao_es = cbxDiasSemana[1];
  QComboBox*& cbxDiasSemanaOperacao_en = cbxDiasSemana[2];
  QPushButton*& btnRecebeOperacao = btnRecebe;
  QPushButton*& btnEnviaOperacao = btnEnvia;

 protected:
  int Dias(int index) const override;
  void SetDias(int index, int dias) override;
  bool EntryValid(int index) const override;
  std::string InvalidKeys(int index) const override;
  std::string ItemCaption(int number) const override;
  void ClearTable() override;
  void LoadTable(const std::string& fileName) override;
  void StoreTable(const std::string& fileName) override;
  void ShowFields(int index) override;
  void StoreFields(int index) override;
  void PrepareTransfer(TfrmSerial& serial, bool send) override;
  bool TakeTransferred() override;

 private:
  std::optional<THorariosOperacao> transferred_;
};

// The one operation-schedule window; empty while none exists. The window
// frees itself on closing and empties it.
extern TfrmHorarioOperacao* frmHorarioOperacao;

// Creates the window when none exists, hands it the clock and shows it modally.
void AbreHorarioOperacao(QWidget* parent, int numeroRelogio, const std::string& porta);

}  // namespace lumen
