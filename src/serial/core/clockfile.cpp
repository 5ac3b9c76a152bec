/*
 * Maps clock numbers to their initialisation files under the work folder, and reads, writes,
 * creates and deletes those files through a ProfileDocument. ReadTable parses every key of a
 * schedule section into a table and flags the entries that fall outside the valid ranges.
 * WriteTable writes each field back as a decimal. The Fields overloads hand out pointers into an
 * entry in the same order as the field-name arrays, which is how the two are paired by index. The
 * Create and Store calls read the whole document, change its keys, and write it back with one
 * WriteProfileFile call.
 */
#include "serial/core/clockfile.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "serial/core/durablefile.h"

namespace lumen {

namespace {

constexpr const char* kClockFolderName = "Banco";
// Written as text into every schedule field of a new clock; ParseInteger later reads it as 0, so a
// fresh entry is all zeros and passes IsValidEntry.
constexpr const char* kNewScheduleValue = "00";

// Each array lists the key suffixes in the order its Fields overload returns pointers; ReadTable
// and WriteTable pair them by index, so reordering one without the other stores values under the
// wrong keys.
constexpr std::array<const char*, 5> kOperationFields = {"HoraIni", "MinutoIni", "HoraFim", "MinutoFim", "Dias"};
constexpr std::array<const char*, 4> kSirenFieldsNew = {"HoraDisp", "MinutoDisp", kSirenDurationReadField, "Dias"};
constexpr std::array<const char*, 4> kSirenFieldsWritten = {"HoraDisp", "MinutoDisp", kSirenDurationWriteField,
                                                            "Dias"};

// Reuses the separator WorkDir already ends with, so a folder given as C:/Lumen/ keeps forward
// slashes; otherwise the platform's own separator is used.
char Separator() {
  if (!WorkDir.empty() && (WorkDir.back() == '/' || WorkDir.back() == '\\')) return WorkDir.back();
#ifdef _WIN32
  return '\\';
#else
  return '/';
#endif
}

// Any status other than not_found counts as taken, including a folder, a dangling link or a status
// that could not be read (file_type::none), so such a number is neither offered as free nor left
// out of the existing list.
bool NameTaken(const std::string& fileName) {
  std::error_code ec;
  return std::filesystem::symlink_status(PathFromUtf8(fileName), ec).type() != std::filesystem::file_type::not_found;
}

std::array<std::int32_t*, 5> Fields(THorarioOperacao& e) {
  return {&e.HoraIni, &e.MinutoIni, &e.HoraFim, &e.MinutoFim, &e.Dias};
}
std::array<std::int32_t*, 4> Fields(THorarioSirene& e) { return {&e.HoraDisp, &e.MinutoDisp, &e.Tempo, &e.Dias}; }

// A decimal integer as the system's own conversion takes it: an optional sign
// and digits, within 32 bits. The profile reader has removed the blanks.
bool ParseInteger(const std::string& text, std::int32_t& value) {
  // from_chars accepts a leading minus but no plus, so one plus is stripped by hand: "+5" gives 5,
  // while "++5", "+", "", "5x" and values past 32 bits are rejected.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '+') return false;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return ec == std::errc() && ptr == digits.data() + digits.size();
}

[[noreturn]] void BadScheduleKey(const std::string& fileName, const char* section, const std::string& key,
                                 const std::optional<std::string>& value) {
  std::string text = Translate("VALOR AUSENTE OU INVÁLIDO NO ARQUIVO DO RELÓGIO") + "\r" + fileName + "\r[" + section +
                     "] " + key;
  if (value) text += "=" + *value;
  throw LumenError(text);
}

template <typename Table, std::size_t N>
LoadedSchedules<Table> ReadTable(const ProfileDocument& doc, const std::string& fileName, const char* section,
                                 const std::array<const char*, N>& fields) {
  LoadedSchedules<Table> loaded;
  for (int entry = 1; entry <= kScheduleEntries; ++entry) {
    auto targets = Fields(loaded.table[entry - 1]);
    for (std::size_t f = 0; f < N; ++f) {
      const std::string key = ScheduleKey(entry, fields[f]);
      const auto value = doc.Find(section, key);
      // The first missing or unparsable key throws, so the partly filled local table is discarded
      // rather than returned.
      if (!value || !ParseInteger(*value, *targets[f])) BadScheduleKey(fileName, section, key, value);
    }
    // Ranges are checked only after every field of the entry parsed; an out-of-range entry stays
    // in the table and is just flagged.
    loaded.invalid[entry - 1] = !IsValidEntry(loaded.table[entry - 1]);
  }
  return loaded;
}

template <typename Table, std::size_t N>
void WriteTable(ProfileDocument& doc, const char* section, const std::array<const char*, N>& fields,
                const Table& table) {
  for (int entry = 1; entry <= kScheduleEntries; ++entry) {
    // A copy, because Fields needs a mutable entry to hand out pointers while the table here is
    // const.
    auto e = table[entry - 1];
    const auto values = Fields(e);
    for (std::size_t f = 0; f < N; ++f) doc.Write(section, ScheduleKey(entry, fields[f]), std::to_string(*values[f]));
  }
}

// Schedules are stored into the file of an existing clock only.
ProfileDocument ReadExistingClockFile(const std::string& fileName) {
  if (!FileExists(fileName)) throw LumenError(Translate("ARQUIVO NÃO EXISTE") + " " + fileName);
  return ReadProfileFile(fileName);
}

bool InRange(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

}  // namespace

// Pads to at least two digits: 7 gives "07", 123 stays "123"; the 16-byte buffer holds any int.
std::string TwoDigitText(int number) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", number);
  return buf;
}

std::string ClockFolder() { return WorkDir + kClockFolderName + Separator(); }

std::string ClockFileName(int number) { return ClockFolder() + TwoDigitText(number) + ".ini"; }

ClockAttributes ReadClockAttributes(const std::string& fileName) {
  const ProfileDocument doc = ReadProfileFile(fileName);
  return {doc.Read(kSectionAtributos, kKeyNumero), doc.Read(kSectionAtributos, kKeyDescricao),
          doc.Read(kSectionAtributos, kKeyPorta)};
}

std::string ClockCaption(const ClockAttributes& a) { return a.Numero + " - " + a.Porta + " - " + a.Descricao; }

// Reads only the two leading characters: "07 - COM1 - Hall" gives 7, "00 - ..." gives 0 like a
// non-digit caption, and "7 - ..." gives 0 because its second character is a space.
int ClockNumberFromCaption(std::string_view caption) {
  if (caption.size() < 2) return 0;
  const char a = caption[0];
  const char b = caption[1];
  if (a < '0' || a > '9' || b < '0' || b > '9') return 0;
  return (a - '0') * 10 + (b - '0');
}

std::vector<int> ExistingClockNumbers() {
  std::vector<int> numbers;
  for (int n = kFirstClockNumber; n <= kLastClockNumber; ++n)
    if (NameTaken(ClockFileName(n))) numbers.push_back(n);
  return numbers;
}

std::vector<int> FreeClockNumbers() {
  std::vector<int> numbers;
  for (int n = kFirstClockNumber; n <= kLastClockNumber; ++n)
    if (!NameTaken(ClockFileName(n))) numbers.push_back(n);
  return numbers;
}

void WriteNewClockKeys(ProfileDocument& doc, int number, const std::string& porta, const std::string& descricao) {
  doc.Write(kSectionAtributos, kKeyNumero, TwoDigitText(number));
  doc.Write(kSectionAtributos, kKeyDescricao, descricao);
  doc.Write(kSectionAtributos, kKeyPorta, porta);
  for (int entry = 1; entry <= kScheduleEntries; ++entry)
    for (const char* field : kOperationFields) doc.Write(kSectionOperacao, ScheduleKey(entry, field), kNewScheduleValue);
  for (int entry = 1; entry <= kScheduleEntries; ++entry)
    for (const char* field : kSirenFieldsNew) doc.Write(kSectionSirene, ScheduleKey(entry, field), kNewScheduleValue);
}

void CreateClockFile(int number, const std::string& porta, const std::string& descricao) {
  // Checked before any file is touched, so an out-of-range number never reaches the file system.
  if (number < kFirstClockNumber || number > kLastClockNumber)
    throw RangeError("clock number " + std::to_string(number) + " outside 1..99");
  const std::string fileName = ClockFileName(number);
  // The current document is read first so WriteNewClockKeys updates existing keys in place and the
  // result goes out in one WriteProfileFile call.
  ProfileDocument doc = ReadProfileFile(fileName);
  WriteNewClockKeys(doc, number, porta, descricao);
  WriteProfileFile(fileName, doc);
}

bool DeleteClockFile(const std::string& fileName, std::string* reason) {
  auto fail = [&](std::string why) {
    if (reason) *reason = fileName + ": " + std::move(why);
    return false;
  };
  const std::filesystem::path path = PathFromUtf8(fileName);
  std::error_code ec;
  // symlink_status describes a link itself rather than its target, so a link is removed as a link
  // and never reaches the read-only test, which applies to regular files only.
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return fail("no such file");
  if (status.type() != std::filesystem::file_type::regular && status.type() != std::filesystem::file_type::symlink)
    return fail("not a file");
  // A read-only clock file stays, as the system's own delete leaves it.
  if ((status.permissions() & (std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                               std::filesystem::perms::others_write)) == std::filesystem::perms::none &&
      status.type() == std::filesystem::file_type::regular)
    return fail("read-only");
  // remove returns false without an error code when nothing was deleted, which is reported as "not
  // removed".
  if (!std::filesystem::remove(path, ec) || ec) return fail(ec ? ec.message() : "not removed");
  return true;
}

// Example: entry 3 and "Dias" give "03Dias".
std::string ScheduleKey(int entry, std::string_view field) { return TwoDigitText(entry) + std::string(field); }

void WriteOperationSchedules(ProfileDocument& doc, const THorariosOperacao& table) {
  WriteTable(doc, kSectionOperacao, kOperationFields, table);
}

void WriteSirenSchedules(ProfileDocument& doc, const THorariosSirene& table) {
  WriteTable(doc, kSectionSirene, kSirenFieldsWritten, table);
}

LoadedOperationSchedules ReadOperationSchedules(const ProfileDocument& doc, const std::string& fileName) {
  return ReadTable<THorariosOperacao>(doc, fileName, kSectionOperacao, kOperationFields);
}

LoadedSirenSchedules ReadSirenSchedules(const ProfileDocument& doc, const std::string& fileName) {
  return ReadTable<THorariosSirene>(doc, fileName, kSectionSirene, kSirenFieldsNew);
}

bool IsValidEntry(const THorarioOperacao& e) {
  return InRange(e.HoraIni, 0, 23) && InRange(e.MinutoIni, 0, 59) && InRange(e.HoraFim, 0, 23) &&
         InRange(e.MinutoFim, 0, 59) && InRange(e.Dias, 0, kMaxDaySetCode);
}

bool IsValidEntry(const THorarioSirene& e) {
  // Tempo accepts 0, so a zero duration counts as valid here; ZeroDurationEntries is what points
  // out active entries that have one.
  return InRange(e.HoraDisp, 0, 23) && InRange(e.MinutoDisp, 0, 59) && InRange(e.Tempo, 0, 60) &&
         InRange(e.Dias, 0, kMaxDaySetCode);
}

void StoreOperationSchedules(const std::string& fileName, const THorariosOperacao& table) {
  ProfileDocument doc = ReadExistingClockFile(fileName);
  WriteOperationSchedules(doc, table);
  WriteProfileFile(fileName, doc);
}

void StoreSirenSchedules(const std::string& fileName, const THorariosSirene& table) {
  ProfileDocument doc = ReadExistingClockFile(fileName);
  WriteSirenSchedules(doc, table);
  WriteProfileFile(fileName, doc);
}

LoadedOperationSchedules LoadOperationSchedules(const std::string& fileName) {
  return ReadOperationSchedules(ReadProfileFile(fileName), fileName);
}

LoadedSirenSchedules LoadSirenSchedules(const std::string& fileName) {
  return ReadSirenSchedules(ReadProfileFile(fileName), fileName);
}

}  // namespace lumen
