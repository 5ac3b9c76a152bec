/*
 * Converts the 50-entry operation and siren tables between group write requests, stored group
 * replies and a line-based text form; slot k of group G is table index G*kEntriesPerGroup + k.
 * Text reading splits each line with ForEachEntryLine, then checks its fields with Number, Time
 * and Entry, which throw LumenError naming the line. The file readers add the file's name in front
 * of such errors, and the writers emit fields in the order the readers expect.
 */
#include "serial/core/schedules.h"

#include <cstdio>
#include <regex>
#include <sstream>
#include <tuple>
#include <vector>

#include "app/core/errors.h"
#include "app/core/fileutil.h"

namespace lumen {

namespace {

std::uint8_t Low(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

void CheckGroup(int group) {
  // Checked before any indexing, since group*kEntriesPerGroup + k would otherwise reach past the
  // 50-entry table.
  if (group < 0 || group >= kScheduleGroups) throw RangeError("schedule group out of range");
}

}  // namespace

Bytes WriteOperationRequest(std::uint8_t address, int group, const THorariosOperacao& table) {
  CheckGroup(group);
  // The group byte leads, then each entry's bytes in wire order: five per operation entry, four
  // per siren entry.
  Bytes payload{static_cast<std::uint8_t>(group)};
  for (int k = 0; k < kEntriesPerGroup; ++k) {
    const THorarioOperacao& e = table[group * kEntriesPerGroup + k];
    payload.insert(payload.end(), {Low(e.Dias), Low(e.HoraIni), Low(e.MinutoIni), Low(e.HoraFim), Low(e.MinutoFim)});
  }
  return BuildFrame(address, kCmdWriteOperation, payload);
}

Bytes WriteSirenRequest(std::uint8_t address, int group, const THorariosSirene& table) {
  CheckGroup(group);
  Bytes payload{static_cast<std::uint8_t>(group)};
  for (int k = 0; k < kEntriesPerGroup; ++k) {
    const THorarioSirene& e = table[group * kEntriesPerGroup + k];
    payload.insert(payload.end(), {Low(e.Dias), Low(e.HoraDisp), Low(e.MinutoDisp), Low(e.Tempo)});
  }
  return BuildFrame(address, kCmdWriteSiren, payload);
}

void StoreOperationGroup(std::span<const std::uint8_t> reply, int group, THorariosOperacao& table) {
  CheckGroup(group);
  // A reply shorter than expected is ignored and leaves the group's entries as they were.
  if (reply.size() < kOperationReplyLength) return;
  for (int k = 0; k < kEntriesPerGroup; ++k) {
    // Bytes 0..4 are not read as entries; with five bytes each, slot k = 2 reads bytes 15..19.
    const std::size_t at = 5 + 5 * k;
    THorarioOperacao& e = table[group * kEntriesPerGroup + k];
    e.Dias = reply[at];
    e.HoraIni = reply[at + 1];
    e.MinutoIni = reply[at + 2];
    e.HoraFim = reply[at + 3];
    e.MinutoFim = reply[at + 4];
  }
}

void StoreSirenGroup(std::span<const std::uint8_t> reply, int group, THorariosSirene& table) {
  CheckGroup(group);
  if (reply.size() < kSirenReplyLength) return;
  for (int k = 0; k < kEntriesPerGroup; ++k) {
    const std::size_t at = 5 + 4 * k;
    THorarioSirene& e = table[group * kEntriesPerGroup + k];
    e.Dias = reply[at];
    e.HoraDisp = reply[at + 1];
    e.MinutoDisp = reply[at + 2];
    e.Tempo = reply[at + 3];
  }
}

namespace {

// Reads the non-comment lines, calling parse(lineNumber, fields) with the
// whitespace-separated fields of each.
template <typename Parse>
void ForEachEntryLine(std::istream& in, Parse parse) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Drops a trailing CR, so files with CR LF ends, as the writers make them, parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    // Skipped lines are still counted, so error messages name the line as it stands in the file.
    if (first == std::string::npos || line[first] == '#') continue;
    std::vector<std::string> fields;
    std::size_t pos = first;
    // Runs of blanks and tabs separate fields, and trailing blanks add no empty field: '01
    // 03\t08:00 ' gives three fields.
    while (pos < line.size()) {
      const auto end = line.find_first_of(" \t", pos);
      fields.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      if (end == std::string::npos) break;
      pos = line.find_first_not_of(" \t", end);
      if (pos == std::string::npos) break;
    }
    parse(number, fields);
  }
}

[[noreturn]] void LineError(int line, const std::string& what) {
  throw LumenError("line " + std::to_string(line) + ": " + what);
}

int Number(int line, const std::string& text, int low, int high, const char* what) {
  // Signs, blanks and numbers over three digits are refused before stoi, so stoi cannot overflow,
  // and '007' reads as 7.
  static const std::regex digits("[0-9]{1,3}");
  if (!std::regex_match(text, digits)) LineError(line, std::string("bad ") + what + " '" + text + "'");
  const int v = std::stoi(text);
  if (v < low || v > high)
    LineError(line, std::string(what) + " " + text + " outside " + std::to_string(low) + ".." + std::to_string(high));
  return v;
}

std::pair<int, int> Time(int line, const std::string& text, const char* what) {
  // Splits at the first colon: '8:5' reads as 08:05, while '12:30:00' fails as a bad minute.
  const auto colon = text.find(':');
  if (colon == std::string::npos) LineError(line, std::string("bad ") + what + " '" + text + "' (HH:MM)");
  return {Number(line, text.substr(0, colon), 0, 23, "hour"), Number(line, text.substr(colon + 1), 0, 59, "minute")};
}

int Entry(int line, const std::string& text, std::array<bool, kScheduleEntries>& seen) {
  // Text numbers are 1-based and table slots 0-based; '1' and '01' mark the same seen slot, so
  // listing both counts as giving it twice.
  const int n = Number(line, text, 1, kScheduleEntries, "entry number");
  if (seen[n - 1]) LineError(line, "entry " + text + " given twice");
  seen[n - 1] = true;
  return n - 1;
}

std::string TwoDigits(std::int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(v));
  return buf;
}

}  // namespace

THorariosOperacao ReadOperationText(std::istream& in) {
  THorariosOperacao table{};
  std::array<bool, kScheduleEntries> seen{};
  // A fault throws out of the lambda and ForEachEntryLine, so no partly read table is returned.
  ForEachEntryLine(in, [&](int line, const std::vector<std::string>& f) {
    if (f.size() != 4) LineError(line, "expected: entry day-set start end (e.g. 01 03 08:00 12:00)");
    THorarioOperacao& e = table[Entry(line, f[0], seen)];
    e.Dias = Number(line, f[1], 0, kMaxDaySetCode, "day-set code");
    std::tie(e.HoraIni, e.MinutoIni) = Time(line, f[2], "start");
    std::tie(e.HoraFim, e.MinutoFim) = Time(line, f[3], "end");
  });
  return table;
}

THorariosSirene ReadSirenText(std::istream& in) {
  THorariosSirene table{};
  std::array<bool, kScheduleEntries> seen{};
  ForEachEntryLine(in, [&](int line, const std::vector<std::string>& f) {
    if (f.size() != 4) LineError(line, "expected: entry day-set time seconds (e.g. 01 03 12:00 10)");
    THorarioSirene& e = table[Entry(line, f[0], seen)];
    e.Dias = Number(line, f[1], 0, kMaxDaySetCode, "day-set code");
    std::tie(e.HoraDisp, e.MinutoDisp) = Time(line, f[2], "firing time");
    e.Tempo = Number(line, f[3], 0, 60, "seconds");
  });
  return table;
}

namespace {

template <typename Table>
Table ReadScheduleFile(const std::string& fileName, Table (*read)(std::istream&)) {
  std::istringstream in(ReadRegularFileText(fileName, kMaxScheduleFileSize));
  try {
    return read(in);
  } catch (const LumenError& e) {
    throw LumenError(fileName + ": " + e.what());
  }
}

}  // namespace

THorariosOperacao ReadOperationFile(const std::string& fileName) {
  return ReadScheduleFile(fileName, ReadOperationText);
}

THorariosSirene ReadSirenFile(const std::string& fileName) { return ReadScheduleFile(fileName, ReadSirenText); }

void WriteOperationText(std::ostream& out, const THorariosOperacao& table) {
  out << "# operation schedules: entry day-set start end\r\n";
  for (int i = 0; i < kScheduleEntries; ++i) {
    const THorarioOperacao& e = table[i];
    // Inactive all-zero entries are written too, so the output holds 50 entry lines and reads back
    // to the same table while values stay within the reader's ranges.
    out << TwoDigits(i + 1) << ' ' << TwoDigits(e.Dias) << ' ' << TwoDigits(e.HoraIni) << ':' << TwoDigits(e.MinutoIni)
        << ' ' << TwoDigits(e.HoraFim) << ':' << TwoDigits(e.MinutoFim) << "\r\n";
  }
}

void WriteSirenText(std::ostream& out, const THorariosSirene& table) {
  out << "# siren schedules: entry day-set time seconds\r\n";
  for (int i = 0; i < kScheduleEntries; ++i) {
    const THorarioSirene& e = table[i];
    out << TwoDigits(i + 1) << ' ' << TwoDigits(e.Dias) << ' ' << TwoDigits(e.HoraDisp) << ':'
        << TwoDigits(e.MinutoDisp) << ' ' << TwoDigits(e.Tempo) << "\r\n";
  }
}

}  // namespace lumen
