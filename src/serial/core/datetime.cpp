/*
 * Converts between calendar values and the clock's date/time block. Two-digit years are placed in
 * a 100-year window around the current year before any date is checked. DayOfWeek supplies the
 * weekday byte of the 0x80 payload, while ParseDateTimeReply and EncodeDateTime fill the block
 * from a reply or from user input. DateTimePayload and IsShowableDateTime both rely on
 * FullYearInWindow, so the same two-digit year can be judged differently as the current year
 * moves.
 */
#include "serial/core/datetime.h"

#include <ctime>
#include <tuple>

namespace lumen {

int FullYearInWindow(int twoDigitYear, int currentYear) {
  const int low = currentYear - 50;
  // Example with currentYear 2024: low is 1974 and its century starts at 1900, so 80 gives 1980,
  // while 10 gives 1910, which is below low and becomes 2010; the double modulo keeps the
  // remainder non-negative when low is negative.
  int year = low - ((low % 100) + 100) % 100 + twoDigitYear;  // same century as `low`
  if (year < low) year += 100;
  return year;
}

int CurrentLocalYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return local.tm_year + 1900;
}

bool IsRealDate(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

int DayOfWeek(int year, int month, int day) {
  if (!IsRealDate(year, month, day)) return -1;
  // Sakamoto's method on the proleptic Gregorian calendar.
  static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as months of the previous year so the leap day falls at its end;
  // example, 1 Jan 2024: (2023 + 505 - 20 + 5 + 0 + 1) % 7 = 1, Monday.
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

std::optional<std::array<std::uint8_t, kDateTimePayload>> DateTimePayload(const TDataHora& v,
                                                                          int currentYear) {
  // The weekday needs the windowed full year, since a two-digit year alone cannot settle leap
  // years.
  const int weekday = DayOfWeek(FullYearInWindow(v.RelAno, currentYear), v.RelMes, v.RelDia);
  if (weekday < 0) return std::nullopt;
  // Value-initialised, so bytes 6..13 stay zero when HorarioVerao is 0.
  std::array<std::uint8_t, kDateTimePayload> p{};
  p[0] = v.RelDia;
  p[1] = v.RelMes;
  p[2] = v.RelAno;
  p[3] = v.RelHora;
  p[4] = v.RelMinuto;
  p[5] = static_cast<std::uint8_t>(weekday);
  if (v.HorarioVerao != 0) {
    p[6] = v.IniVerDia;
    p[7] = v.IniVerMes;
    p[8] = v.IniVerAno;
    p[9] = v.IniVerHora;
    p[10] = v.FimVerDia;
    p[11] = v.FimVerMes;
    p[12] = v.FimVerAno;
    p[13] = v.FimVerHora;
  }
  return p;
}

std::optional<Bytes> SetDateTimeRequest(std::uint8_t address, const TDataHora& value, int currentYear) {
  const auto payload = DateTimePayload(value, currentYear);
  if (!payload) return std::nullopt;
  return BuildFrame(address, kCmdSetDateTime, *payload);
}

TDataHora ParseDateTimeReply(std::span<const std::uint8_t> reply) {
  TDataHora v;
  // A reply shorter than the expected length gives the all-zero block, with HorarioVerao 0.
  if (reply.size() < kDateTimeReplyLength) return v;
  v.RelDia = reply[4];
  v.RelMes = reply[5];
  v.RelAno = reply[6];
  v.RelHora = reply[7];
  v.RelMinuto = reply[8];
  for (std::size_t i = 10; i <= 17; ++i)
    if (reply[i] != 0) v.HorarioVerao = 1;
  if (v.HorarioVerao) {
    v.IniVerDia = reply[10];
    v.IniVerMes = reply[11];
    v.IniVerAno = reply[12];
    v.IniVerHora = reply[13];
    v.FimVerDia = reply[14];
    v.FimVerMes = reply[15];
    v.FimVerAno = reply[16];
    v.FimVerHora = reply[17];
  }
  return v;
}

bool IsNoDaylightSavingWindow(const TDataHora& v) {
  return v.IniVerDia == 1 && v.IniVerMes == 1 && v.IniVerAno == 1 && v.FimVerDia == 2 && v.FimVerMes == 1 &&
         v.FimVerAno == 1;
}

bool IsShowableDateTime(const TDataHora& v, int currentYear) {
  if (!IsRealDate(FullYearInWindow(v.RelAno, currentYear), v.RelMes, v.RelDia)) return false;
  if (v.RelHora > 23 || v.RelMinuto > 59) return false;
  if (!v.HorarioVerao) return true;
  return IsRealDate(FullYearInWindow(v.IniVerAno, currentYear), v.IniVerMes, v.IniVerDia) &&
         IsRealDate(FullYearInWindow(v.FimVerAno, currentYear), v.FimVerMes, v.FimVerDia) && v.IniVerHora <= 23 &&
         v.FimVerHora <= 23;
}

TDataHora EncodeDateTime(int year, int month, int day, int hour, int minute,
                               const std::optional<std::pair<CalendarPoint, CalendarPoint>>& window) {
  // Keeps the last two digits, made non-negative: 2024 gives 24, -1 gives 99.
  auto two = [](int y) { return static_cast<std::uint8_t>(((y % 100) + 100) % 100); };
  TDataHora v;
  v.RelDia = static_cast<std::uint8_t>(day);
  v.RelMes = static_cast<std::uint8_t>(month);
  v.RelAno = two(year);
  v.RelHora = static_cast<std::uint8_t>(hour);
  v.RelMinuto = static_cast<std::uint8_t>(minute);
  // The window fields are filled even when HorarioVerao ends up 0; DateTimePayload then sends
  // zeros in their place.
  CalendarPoint start{1, 1, 1, 0}, end{1, 1, 2, 0};
  if (window) {
    start = window->first;
    end = window->second;
  }
  v.IniVerDia = static_cast<std::uint8_t>(start.day);
  v.IniVerMes = static_cast<std::uint8_t>(start.month);
  v.IniVerAno = two(start.year);
  v.IniVerHora = static_cast<std::uint8_t>(start.hour);
  v.FimVerDia = static_cast<std::uint8_t>(end.day);
  v.FimVerMes = static_cast<std::uint8_t>(end.month);
  v.FimVerAno = two(end.year);
  v.FimVerHora = static_cast<std::uint8_t>(end.hour);
  if (!window) {
    v.HorarioVerao = 1;
    return v;
  }
  // Compared with the full year 2000 + the two-digit year, as the clock stores it.
  auto key = [&](const CalendarPoint& p) {
    // Because only two digits are kept, a start in 2099 and an end in 2100 become keys 2099 and
    // 2000, and HorarioVerao is 0.
    return std::make_tuple(2000 + two(p.year), p.month, p.day, p.hour);
  };
  v.HorarioVerao = key(start) < key(end) ? 1 : 0;
  return v;
}

}  // namespace lumen
