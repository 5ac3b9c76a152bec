#pragma once
// The 27 day sets of the schedule windows as the user picks them, in the
// three languages of the program, and the checks made before siren schedules
// are sent. The item texts are fixed texts of their own, chosen by the
// language setting; they are not looked up through the language files.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "serial/core/schedules.h"

namespace lumen {

inline constexpr int kDaySetCount = kMaxDaySetCode + 1;

enum class DaySetLanguage { Portuguese, Spanish, English };

// The list that matches the language file setting: "espan.rez" Spanish,
// "eng.rez" English, anything else Portuguese. Only the file's name counts,
// not the folder it is in, and not the case of its letters (the file
// system of the users does not tell ESPAN.REZ from espan.rez either).
DaySetLanguage DaySetLanguageFor(const std::string& arquivoIdioma);

// Item texts (UTF-8); the position of an item is its day-set code.
const std::array<const char*, kDaySetCount>& DaySetItems(DaySetLanguage language);

// The code a text typed into a day-set list stands for: an item's text
// (blanks around it and letter case aside), or a bare code number 0..26.
// nullopt for anything else: such a text is never a day set.
std::optional<int> DaySetCodeFromText(DaySetLanguage language, std::string_view text);

// Numbers (1..50) of the entries that would sound for no time at all: their
// day set is not 0 and their duration is 0 or less, in entry order.
std::vector<int> ZeroDurationEntries(const THorariosSirene& table);
// The question asked before such entries are sent (one entry, or several
// joined by " / "); empty when the list is empty.
std::string ZeroDurationQuestion(const std::vector<int>& entries);

// "3 / 12": entry numbers as the messages list them.
std::string JoinEntryNumbers(const std::vector<int>& entries);

}  // namespace lumen
