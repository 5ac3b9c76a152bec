/*
 * Turns packed 11-byte punch records into text records and passes the valid ones to the
 * conversion. In a raw element, byte 0 holds the year and, in bit 7, the entry/exit flag. Byte 1
 * holds the month in its low nibble and the day's low four bits in its high nibble. Byte 2 holds
 * the day's fifth bit and the hour, byte 3 the minute, and bytes 4 to 10 the badge as packed
 * decimal digits. UnpackRecord checks this and rearranges it into a 13-byte form. DecodeFields
 * reads that form into strings, IsValidRecord filters them, and DecodeRecord chains these two and
 * reports rejected records.
 */
#include "record.h"

#include <algorithm>

#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"
#include "conversion.h"
#include "texthelpers.h"

namespace lumen {
namespace {

// Two digits at least, written over the text. The usual 0..99 are made
// without std::to_string, which shows when a whole cartridge is decoded.
void SetTwoDigits(std::string& text, int value) {
  // Values out of range fall back to the full decimal text: 123 gives "123", and -5 gives "-5".
  if (value < 0 || value > 99) {
    text = std::to_string(value);
    return;
  }
  text.resize(2);
  text[0] = static_cast<char>('0' + value / 10);
  text[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

bool UnpackRecord(RecordElement& e) {
  const int year = e[0] & 0x7F;
  const int month = e[1] & 0x0F;
  // The day has five bits: the high nibble of byte 1, plus 16 when bit 7 of byte 2 is set. With b1
  // = 0x53 and b2 = 0x8E, that gives day 5 + 16 = 21, month 3 and hour 14.
  const int day = (e[1] >> 4) + ((e[2] & 0x80) ? 16 : 0);
  const int hour = e[2] & 0x1F;
  // These limits (hour up to 24, minute up to 60) are each one wider than IsValidRecordSlot's, so
  // any slot the scanner kept passes here too.
  if (year > 99 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 24 || e[3] > 60) return false;

  RecordElement t{};
  // Bit 7 of byte 0 is the entry/exit flag that DecodeFields reads back as Acesso.
  t[0] = static_cast<std::uint8_t>(e[0] >> 7);
  t[1] = 0;
  t[2] = static_cast<std::uint8_t>(year);
  t[3] = static_cast<std::uint8_t>(month);
  // In the unpacked form, byte 4 holds the low nibbles of day and hour. Byte 5 holds the minute in
  // bits 0 to 5, the day's fifth bit in bit 6 and the hour's in bit 7. For day 21, hour 14 and
  // minute 30, this gives t[4] = 0xE5 and t[5] = 0x5E.
  t[4] = static_cast<std::uint8_t>((day & 0x0F) | ((hour & 0x0F) << 4));
  t[5] = static_cast<std::uint8_t>((e[3] & 0x3F) | ((day & 0x10) ? 0x40 : 0) | ((hour & 0x10) ? 0x80 : 0));
  // The badge bytes move from positions 4 to 10 over to 6 to 12, while t[1] stays 0.
  for (int i = 0; i < 7; ++i) t[6 + i] = e[4 + i];
  e = t;
  return true;
}

TRegistros DecodeFields(std::uint8_t clockNumber, const RecordElement& t) {
  TRegistros r;
  r.Acesso = t[0];
  const int year = t[2] & 0x7F;
  // "20" and the year's two digits.
  SetTwoDigits(r.Ano, year);
  // Year 9 becomes "09" and then "2009".
  r.Ano.insert(0, "20");
  SetTwoDigits(r.Mes, t[3] & 0x0F);
  SetTwoDigits(r.Dia, (t[4] & 0x0F) + ((t[5] & 0x40) ? 16 : 0));
  SetTwoDigits(r.Hora, (t[4] >> 4) + ((t[5] & 0x80) ? 16 : 0));
  SetTwoDigits(r.Minuto, t[5] & 0x3F);
  r.Matricula.resize(14);
  for (int i = 0; i < 7; ++i) {
    // Each packed byte yields two digit characters, high nibble first: 0x47 gives "47".
    r.Matricula[2 * i] = static_cast<char>((t[6 + i] >> 4) + '0');
    r.Matricula[2 * i + 1] = static_cast<char>((t[6 + i] & 0x0F) + '0');
  }
  // The clock number's last two digits, "0" in front of a single one.
  SetTwoDigits(r.NumRelogio, clockNumber % 100);
  return r;
}

bool IsValidRecord(const TRegistros& r) {
  // Blank when nothing but blanks and control characters (checked without a copy).
  if (std::all_of(r.Matricula.begin(), r.Matricula.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; }))
    return false;
  // A day of 0 decodes as "00" because SetTwoDigits pads it.
  if (r.Dia == "00") return false;
  // A badge made only of '0' characters is rejected.
  return r.Matricula.find_first_not_of('0') != std::string::npos;
}

bool DecodeRecord(std::uint8_t clockNumber, const RecordElement& unpacked,
                  const std::function<void(const TRegistros&)>& convert) {
  const TRegistros record = DecodeFields(clockNumber, unpacked);
  if (!IsValidRecord(record)) {
    ShowNotice(Translate("REGISTRO INVALIDO"), kNoticeInformation);
    return false;
  }
  // An empty convert function still leaves a valid record reported as valid.
  if (convert) convert(record);
  return true;
}

bool DecodeRecord(std::uint8_t clockNumber, const RecordElement& unpacked) {
  return DecodeRecord(clockNumber, unpacked, [](const TRegistros& record) {
    // The default path writes each valid record through the settings' output file and ArqPersonal.
    ConvertRecord(Settings.ArquivoSaida, Settings.ArqPersonal, record);
  });
}

}  // namespace lumen
