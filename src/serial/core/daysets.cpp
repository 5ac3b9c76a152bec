/*
 * Holds the names of the day-set codes 00 to 26 in three languages, each table indexed by code,
 * and turns user text back into a code. The language is chosen from the language file's name. Text
 * matches either as a number or, case-folded and trimmed, against a whole item or its name part.
 * The siren helpers build the warning shown for active entries with a zero duration.
 */
#include "serial/core/daysets.h"

#include <charconv>

#include "app/core/fileutil.h"

namespace lumen {

namespace {

constexpr std::array<const char*, kDaySetCount> kPortuguese = {
    "00 - NENHUM DIA", "01 - TODO DIA",   "02 - SEG A SAB",  "03 - SEG A SEX",  "04 - SEG A QUI",
    "05 - TER A SEX",  "06 - TER A QUI",  "07 - DOMINGO",    "08 - SEGUNDA",    "09 - TERÇA",
    "10 - QUARTA",     "11 - QUINTA",     "12 - SEXTA",      "13 - SÁBADO",     "14 - SEGQUASEX",
    "15 - TER E QUI",  "16 - DOM A SEX",  "17 - DOM A QUI",  "18 - DOM A QUA",  "19 - SEG A QUA",
    "20 - DOMTERQUI",  "21 - SEG E QUA",  "22 - TER A DOM",  "23 - TER A SAB",  "24 - QUA A SAB",
    "25 - QUA A SEX",  "26 - TERQUISAB"};

// Only the code travels and is stored; the texts are what the user reads, so
// each names the weekdays its code stands for (26 is Tuesday, Thursday,
// Saturday; 25 ends on Friday, "VIE").
constexpr std::array<const char*, kDaySetCount> kSpanish = {
    "00 - NINGUNO DÍA", "01 - TODO LOS DÍAS", "02 - LUN A SÁB", "03 - LUN  A VIE", "04 - LUN  A JUE",
    "05 - MAR A VIE",   "06 - MAR A JUE",     "07 - DOMINGO",   "08 - LUNES",      "09 - MARTES",
    "10 - MIERCOLES",   "11 - JUEVES",        "12 - VIERNES",   "13 - SÁBADO",     "14 - LUNMIEVIE",
    "15 - MAR E JUE",   "16 - DOM A VIE",     "17 - DOM A JUE", "18 - DOM A MIE",  "19 - LUN A MIE",
    "20 - DOMMARJUE",   "21 - LUN E MIE",     "22 - MAR A DOM", "23 - MAR A SAB",  "24 - MIE A SAB",
    "25 - MIE A VIE",   "26 - MARJUESAB"};

constexpr std::array<const char*, kDaySetCount> kEnglish = {
    "00 - NONE",        "01 - ALL DAYS",    "02 - MON TO SAT",  "03 - MON TO FRI",  "04 - MON TO THU",
    "05 - TUE TO FRI",  "06 - TUE TO THU",  "07 - SUNDAY",      "08 - MONDAY",      "09 - TUESDAY",
    "10 - WEDNESDAY",   "11 - THURSDAY",    "12 - FRIDAY",      "13 - SATURDAY",    "14 - MON/WED/FRI",
    "15 - TUE AND THU", "16 - SUN TO FRI",  "17 - SUN TO THU",  "18 - SUN TO WED",  "19 - MON TO WED",
    "20 - SUN/TUE/THU", "21 - MON AND WED", "22 - TUE TO SUN",  "23 - TUE TO SAT",  "24 - WED TO SAT",
    "25 - WED TO FRI",  "26 - TUE/THU/SAT"};

// Upper case of ASCII letters and of the accented Latin-1 letters as UTF-8
// (C3 A0..BE -> C3 80..9E, the division sign aside): enough for the item texts.
std::string Folded(std::string_view text) {
  // Works on bytes: ASCII a..z drop by 0x20, and a C3 lead byte lowers the byte after it by 0x20;
  // ++i then steps past that byte so it is not examined again, and every other byte is copied
  // unchanged.
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    } else if (c == 0xC3 && i + 1 < out.size()) {
      const unsigned char next = static_cast<unsigned char>(out[i + 1]);
      if (next >= 0xA0 && next <= 0xBE && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
      ++i;
    }
  }
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualsFolded(std::string_view a, std::string_view b) { return Folded(a) == Folded(b); }

}  // namespace

DaySetLanguage DaySetLanguageFor(const std::string& arquivoIdioma) {
  const std::string name = FileNamePart(arquivoIdioma);
  // The comparison ignores case, so "ESPAN.REZ" picks Spanish; any other name, an empty one
  // included, falls back to Portuguese.
  if (EqualsFolded(name, "espan.rez")) return DaySetLanguage::Spanish;
  if (EqualsFolded(name, "eng.rez")) return DaySetLanguage::English;
  return DaySetLanguage::Portuguese;
}

const std::array<const char*, kDaySetCount>& DaySetItems(DaySetLanguage language) {
  switch (language) {
    case DaySetLanguage::Spanish: return kSpanish;
    case DaySetLanguage::English: return kEnglish;
    case DaySetLanguage::Portuguese: break;
  }
  return kPortuguese;
}

std::optional<int> DaySetCodeFromText(DaySetLanguage language, std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) return std::nullopt;
  int code = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code);
  // A text that is wholly a number decides alone: "7" gives 7, "27" and "-1" give nullopt without
  // trying the names, while "7x" is not a number and goes on to the name search.
  if (ec == std::errc() && end == text.data() + text.size())
    return code >= 0 && code <= kMaxDaySetCode ? std::optional<int>(code) : std::nullopt;
  const auto& items = DaySetItems(language);
  for (int i = 0; i < kDaySetCount; ++i) {
    const std::string_view item = items[i];
    // The whole item, or its name without the "NN - " in front.
    if (EqualsFolded(text, item) || EqualsFolded(text, Trimmed(item.substr(item.find(" - ") + 3)))) return i;
  }
  return std::nullopt;
}

std::vector<int> ZeroDurationEntries(const THorariosSirene& table) {
  std::vector<int> numbers;
  for (int i = 0; i < kScheduleEntries; ++i)
    if (table[i].Dias != 0 && table[i].Tempo <= 0) numbers.push_back(i + 1);
  return numbers;
}

std::string JoinEntryNumbers(const std::vector<int>& entries) {
  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined += " / ";
    // Example: {3, 7} gives "3 / 7".
    joined += std::to_string(entries[i]);
  }
  return joined;
}

std::string ZeroDurationQuestion(const std::vector<int>& entries) {
  // An empty list yields an empty string rather than a question.
  if (entries.empty()) return {};
  // Fixed texts, the same in every language: deliberately not looked up
  // through the language files (clock installers know them by these words).
  const std::string question =
      entries.size() == 1
          ? "O Horário de Sirene %s está com o tempo de acionamento zerado. Deseja continuar?"
          : "Os Horários de Sirene %s estão com o tempo de acionamento zerados. Deseja continuar?";
  // The singular text is used for exactly one entry; its single %s is replaced by the joined
  // numbers, so entries 3 and 7 give "Os Horários de Sirene 3 / 7 estão ...".
  const auto at = question.find("%s");
  return question.substr(0, at) + JoinEntryNumbers(entries) + question.substr(at + 2);
}

}  // namespace lumen
