#pragma once
// What the three windows of a clock's settings (date and time, operation
// schedules, siren schedules) share: the port from the clock file, the
// serial window handed the clock, and their place on the screen.
#include <string>

class QWidget;

namespace lumen {

class TfrmSerial;

// The "Porta" of the clock's file; `fallback` (the port the clock list read)
// when the file cannot be read or names no port.
std::string ClockPortFromFile(int numeroRelogio, const std::string& fallback);

// The serial window (created when none exists) with the clock's number and port.
TfrmSerial& SerialWindowFor(QWidget* parent, int numeroRelogio, const std::string& porta);

void CentreOnScreen(QWidget* window);

// Points the clock list's pop-up items at the three windows.
void WireClockWindows();

}  // namespace lumen
