#pragma once
// The siren-schedule window: the clock's 50 moments at which it sounds its
// siren for a number of seconds on a day set, edited here, stored in the
// clock file, read from the clock ("Recebe") and written to it ("Envia"),
// after a question when an active entry would sound for no time at all.
#include <optional>

#include "serial/core/schedules.h"
#include "serial/ui/scheduleform.h"

class QSpinBox;
class QTimeEdit;

namespace lumen {

// The longest siren, in seconds.
inline constexpr int kMaxSirenSeconds = 60;

class TfrmHorarioSirene : public TScheduleForm {
  Q_OBJECT

 public:
  explicit TfrmHorarioSirene(QWidget* parent = nullptr);
  ~TfrmHorarioSirene() override;

  // The table shown and edited; sent only whole and valid.
  THorariosSirene TabelaHorariosSirene{};

  void CarregaHorariosSirene() { Carrega(); }
  void GravaHorariosSirene() { Grava(); }
  void btnRecebeSireneClick() { btnRecebeClick(); }
  void btnEnrviaSireneClick() { btnEnviaClick(); }
  // The duration box changed: stored, and held to 60 seconds.
  void speTempoSireneChange();

  QTreeWidget*& lvHorariosSirene = lvHorarios;
  QLabel* Label15 = nullptr;  // "HORA DE DISPARO"
  QLabel* Label16 = nullptr;  // "TEMPO(SEGS)"
  QLabel*& Label18 = lblDiasSemana;
  QTimeEdit* dtpDisparoSirene = nullptr;
  QSpinBox* speTempoSirene = nullptr;
  QComboBox*& cbxDiasSemanaSirene = cbxDiasSemana[0];
  QComboBox*& cbxDiasSemanaSirene_es = cbxDiasSemana[1];
  QComboBox*& cbxDiasSemanaSirene_en = cbxDiasSemana[2];
  QPushButton*& btnRecebeSirene = btnRecebe;
  QPushButton*& btnEnrviaSirene = btnEnvia;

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
  // Active entries with no duration: asked first (No sends nothing).
  bool ConfirmSend() override;

 private:
  std::optional<THorariosSirene> transferred_;
};

// The one siren-schedule window; empty while none exists. The window frees
// itself on closing and empties it.
extern TfrmHorarioSirene* frmHorarioSirene;

// Creates the window when none exists, hands it the clock and shows it modally.
void AbreHorarioSirene(QWidget* parent, int numeroRelogio, const std::string& porta);

}  // namespace lumen
