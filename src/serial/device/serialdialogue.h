#pragma once
// The operations the serial window runs on its timer tick, with their
// dialogue: the eight request flags handled in order, the count message and
// erase offer after a collection, the erase confirmation and check exchange.
// Shared by the window and the command line; talks to the user only through
// the message door (ShowNotice), so the command line answers from its flags.
#include <functional>

#include "serial/device/exchange.h"

namespace lumen {

struct SerialFlags {
  bool ColetarRegistros = false;
  bool ApagarRegistros = false;
  bool ReceberDataHora = false;
  bool EnviarDataHora = false;
  bool ReceberOperacao = false;
  bool EnviarOperacao = false;
  bool ReceberSirene = false;
  bool EnviarSirene = false;
  bool Any() const {
    return ColetarRegistros || ApagarRegistros || ReceberDataHora || EnviarDataHora || ReceberOperacao ||
           EnviarOperacao || ReceberSirene || EnviarSirene;
  }
};

// What the windows of the clock operations receive.
struct SerialHooks {
  // A date/time block read from the clock that forms real dates and times.
  std::function<void(const TDataHora&)> MostraDataHora;
  // All 50 entries after a successful read or write (read: true).
  std::function<void(const THorariosOperacao&, bool read)> HorariosOperacaoTransferidos;
  std::function<void(const THorariosSirene&, bool read)> HorariosSireneTransferidos;
};

// What a run did, for callers that report more than StatusSerial.
struct SerialRunReport {
  int collectedCount = -2;      // ColetaRegistros' result; -2 when no collection ran
  bool eraseAsked = false;      // the erase confirmation was asked
  bool eraseSent = false;       // the erase command went out
  bool eraseSucceeded = false;
  bool dateTimeUnshowable = false;  // a read block did not form real dates and times
};

// Handles the raised flags in order, clearing each before handling it.
SerialRunReport RunSerialFlags(SerialExchange& exchange, SerialFlags& flags, const SerialHooks& hooks = {});

}  // namespace lumen
