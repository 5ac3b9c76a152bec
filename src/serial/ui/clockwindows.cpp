/*
 * Helpers shared by the three clock settings windows: the port read from the clock's file with a
 * fallback, the serial window primed with the clock's number and port, centring on the primary
 * screen, and the wiring of the clock list's openers.
 */
#include "serial/ui/clockwindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "app/core/errors.h"
#include "serial/core/clockfile.h"
#include "serial/ui/udatahoraserial.h"
#include "serial/ui/uhorariooperacao.h"
#include "serial/ui/uhorariosirene.h"
#include "serial/ui/urels.h"
#include "serial/ui/userial.h"

namespace lumen {

std::string ClockPortFromFile(int numeroRelogio, const std::string& fallback) {
  // Any LumenError from reading the file falls back, so an unreadable or missing clock file never
  // stops a window from opening.
  try {
    std::string port = ReadClockAttributes(ClockFileName(numeroRelogio)).Porta;
    return port.empty() ? fallback : port;
  } catch (const LumenError&) {
    return fallback;
  }
}

TfrmSerial& SerialWindowFor(QWidget* parent, int numeroRelogio, const std::string& porta) {
  TfrmSerial* serial = SerialWindow(parent);
  serial->NumeroRelogio = numeroRelogio;
  serial->Porta = porta;
  return *serial;
}

void CentreOnScreen(QWidget* window) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->availableGeometry().center() - window->rect().center());
}

void WireClockWindows() {
  ClockWindowOpeners& openers = ClockWindows();
  openers.dataHora = AbreDataHora;
  openers.horariosOperacao = AbreHorarioOperacao;
  openers.horariosSirene = AbreHorarioSirene;
}

}  // namespace lumen
