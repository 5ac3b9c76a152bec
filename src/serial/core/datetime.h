#pragma once
// The clock's date, time and daylight-saving window as the 0x90 reply and the
// 0x80 request carry them, and the rules that turn calendar values into that
// block and back.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/core/translation.h"
#include "serial/core/frame.h"

namespace lumen {

// Told when a date cannot be sent or a read one cannot be shown.
inline constexpr const char* kInvalidDateKey = LUMEN_KEY("DATA OU HORA INVALIDA");

// Years are two-digit (0..99). HorarioVerao is 1 when the window bytes are sent
// or were received.
struct TDataHora {
  std::uint8_t RelDia = 0, RelMes = 0, RelAno = 0, RelHora = 0, RelMinuto = 0;
  std::uint8_t IniVerDia = 0, IniVerMes = 0, IniVerAno = 0, IniVerHora = 0;
  std::uint8_t FimVerDia = 0, FimVerMes = 0, FimVerAno = 0, FimVerHora = 0;
  std::uint8_t HorarioVerao = 0;
  bool operator==(const TDataHora&) const = default;
};

// The two-digit year placed in the 100-year window running from 50 years
// before the current year to 49 years after it.
int FullYearInWindow(int twoDigitYear, int currentYear);
// The current local year (for the window above).
int CurrentLocalYear();

bool IsRealDate(int year, int month, int day);
// 0 = Sunday .. 6 = Saturday of a full date; -1 when it is not a real date.
int DayOfWeek(int year, int month, int day);

// The 14 payload bytes of the 0x80 request: date, time, the day of the week of
// that date, then the eight window bytes or eight zeros when HorarioVerao is 0.
// nullopt when RelDia/RelMes/RelAno do not form a real date (the weekday byte
// could not be computed, so nothing is sent).
std::optional<std::array<std::uint8_t, kDateTimePayload>> DateTimePayload(const TDataHora& value,
                                                                          int currentYear);
std::optional<Bytes> SetDateTimeRequest(std::uint8_t address, const TDataHora& value, int currentYear);

// Fills the block from a validated 20-byte reply: date and time from offsets
// 4..8 (the weekday at 9 is ignored); HorarioVerao is 1 when any of offsets
// 10..17 is not zero, and only then are the window fields copied.
TDataHora ParseDateTimeReply(std::span<const std::uint8_t> reply);

// True when the window is the "no daylight saving" window 1/1/01 .. 2/1/01
// (hours not compared).
bool IsNoDaylightSavingWindow(const TDataHora& value);

// A read block that cannot be shown as real dates and times: the date or the
// time does not exist, or the window (when present) has a date that does not
// exist or an hour above 23.
bool IsShowableDateTime(const TDataHora& value, int currentYear);

// Calendar values the user gives (full years), turned into the block the way
// the date/time dialog does it: with a window, HorarioVerao is 1 only when the
// start is before the end (date, then hour), else the window goes as zeros;
// without one, the no-daylight-saving window 1/1/01 0h .. 2/1/01 0h is sent.
struct CalendarPoint {
  int year = 0, month = 0, day = 0, hour = 0;
};
TDataHora EncodeDateTime(int year, int month, int day, int hour, int minute,
                               const std::optional<std::pair<CalendarPoint, CalendarPoint>>& window);

}  // namespace lumen
