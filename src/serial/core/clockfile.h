#pragma once
// The clock files: one initialisation file per serial clock,
// WorkDir + "Banco" + separator + nn + ".ini", holding the clock's number,
// description and port ("Atributos") and its 50 operation and 50 siren
// schedules. Names here are UTF-8; the files are Windows-1252 with CR LF.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "serial/core/profile.h"
#include "serial/core/schedules.h"

namespace lumen {

inline constexpr int kFirstClockNumber = 1;
inline constexpr int kLastClockNumber = 99;

inline constexpr const char* kSectionAtributos = "Atributos";
inline constexpr const char* kSectionOperacao = "HorariosDeOperacao";
inline constexpr const char* kSectionSirene = "HorariosDeSirene";
inline constexpr const char* kKeyNumero = "Numero";
inline constexpr const char* kKeyDescricao = "Descriçao";  // the byte E7 in the file
inline constexpr const char* kKeyPorta = "Porta";

// 7 -> "07".
std::string TwoDigitText(int number);
// WorkDir + "Banco" + separator.
std::string ClockFolder();
// ClockFolder() + nn + ".ini".
std::string ClockFileName(int number);

// The "Atributos" of a clock file, as stored; a missing key is empty.
struct ClockAttributes {
  std::string Numero;
  std::string Descricao;
  std::string Porta;
};
// Throws LumenError when the file cannot be read (ReadProfileFile).
ClockAttributes ReadClockAttributes(const std::string& fileName);
// Numero + " - " + Porta + " - " + Descriçao: the clock's caption in the list.
std::string ClockCaption(const ClockAttributes& attributes);
// The clock number a caption starts with (its first two characters);
// 0 when they are not a number 01..99.
int ClockNumberFromCaption(std::string_view caption);

// Numbers 1..99 whose clock file name is taken (by a file or anything else), ascending.
std::vector<int> ExistingClockNumbers();
// Numbers 1..99 whose clock file name is free, ascending.
std::vector<int> FreeClockNumbers();

// The keys of a new clock, in the order a new file holds them: the three
// attributes, then entry by entry the five operation keys, then entry by entry
// the four siren keys, every schedule value "00". Applied to an empty document
// this is the whole new file.
void WriteNewClockKeys(ProfileDocument& document, int number, const std::string& porta,
                       const std::string& descricao);
// Writes the new clock's keys into its file in one replacement: a new file, or
// an existing one (a file already under that name) updated key by key.
// Throws LumenError naming the file; the file is then as it was.
void CreateClockFile(int number, const std::string& porta, const std::string& descricao);
// Deletes a clock file. A missing file, something that is not a file, a
// read-only file, or a failed removal: false, with the reason when asked.
bool DeleteClockFile(const std::string& fileName, std::string* reason = nullptr);

// Schedule key names: entry (1..50) as two digits + field name.
std::string ScheduleKey(int entry, std::string_view field);
// The siren duration is read as nn + "Tempo" and written as nn + "tempo".
inline constexpr const char* kSirenDurationReadField = "Tempo";
inline constexpr const char* kSirenDurationWriteField = "tempo";

// Writes all 50 entries in entry order, the fields of each in field order, as
// plain decimal numbers (8, not 08).
void WriteOperationSchedules(ProfileDocument& document, const THorariosOperacao& table);
void WriteSirenSchedules(ProfileDocument& document, const THorariosSirene& table);

// What a load gives: the whole table, and which entries hold values no clock
// takes (an hour above 23, a minute above 59, a day-set code outside 0..26, a
// duration outside 0..60). Invalid entries are shown as such and never sent.
template <typename Table>
struct LoadedSchedules {
  Table table{};
  std::array<bool, kScheduleEntries> invalid{};
  bool AnyInvalid() const {
    for (bool b : invalid)
      if (b) return true;
    return false;
  }
  // Entry numbers 1..50 of the invalid entries.
  std::vector<int> InvalidEntries() const {
    std::vector<int> numbers;
    for (int i = 0; i < kScheduleEntries; ++i)
      if (invalid[i]) numbers.push_back(i + 1);
    return numbers;
  }
};
using LoadedOperationSchedules = LoadedSchedules<THorariosOperacao>;
using LoadedSirenSchedules = LoadedSchedules<THorariosSirene>;

// Reads all 50 entries. A key that is missing or not a decimal integer throws
// LumenError naming the file, the section and the key, and no table comes back:
// never a partly loaded one.
LoadedOperationSchedules ReadOperationSchedules(const ProfileDocument& document, const std::string& fileName);
LoadedSirenSchedules ReadSirenSchedules(const ProfileDocument& document, const std::string& fileName);

bool IsValidEntry(const THorarioOperacao& entry);
bool IsValidEntry(const THorarioSirene& entry);

// The file-level calls of the schedule windows and the command line. Storing
// needs the clock file to exist (a deleted clock is not brought back with
// schedules only); every key is written in one replacement of the file.
void StoreOperationSchedules(const std::string& fileName, const THorariosOperacao& table);
void StoreSirenSchedules(const std::string& fileName, const THorariosSirene& table);
LoadedOperationSchedules LoadOperationSchedules(const std::string& fileName);
LoadedSirenSchedules LoadSirenSchedules(const std::string& fileName);

}  // namespace lumen
