#pragma once
// The 50 operation schedules and 50 siren schedules of a clock, their groups
// of five on the wire, and the plain text form the command line reads and writes.
#include <array>
#include <cstdint>
#include <istream>
#include <ostream>
#include <span>
#include <string>

#include "serial/core/frame.h"

namespace lumen {

inline constexpr int kScheduleEntries = 50;
inline constexpr int kMaxDaySetCode = 26;

struct THorarioOperacao {
  std::int32_t HoraIni = 0, MinutoIni = 0, HoraFim = 0, MinutoFim = 0, Dias = 0;
  bool operator==(const THorarioOperacao&) const = default;
};
struct THorarioSirene {
  std::int32_t HoraDisp = 0, MinutoDisp = 0, Tempo = 0, Dias = 0;
  bool operator==(const THorarioSirene&) const = default;
};
using THorariosOperacao = std::array<THorarioOperacao, kScheduleEntries>;
using THorariosSirene = std::array<THorarioSirene, kScheduleEntries>;

// Write requests of group G (entries 5G+1..5G+5): each integer goes as its low byte,
// in the wire order Dias, HoraIni, MinutoIni, HoraFim, MinutoFim (operation) or
// Dias, HoraDisp, MinutoDisp, Tempo (siren).
Bytes WriteOperationRequest(std::uint8_t address, int group, const THorariosOperacao& table);
Bytes WriteSirenRequest(std::uint8_t address, int group, const THorariosSirene& table);

// Stores the five entries of a validated group reply into group G of the table
// (the group index in the reply is not checked); each byte becomes 0..255.
void StoreOperationGroup(std::span<const std::uint8_t> reply, int group, THorariosOperacao& table);
void StoreSirenGroup(std::span<const std::uint8_t> reply, int group, THorariosSirene& table);

// Schedule text files. One entry per line, blank lines and lines starting with
// '#' ignored, entries not listed are inactive (all zeros):
//   operation:  NN DD HH:MM HH:MM     entry 01..50, day-set code 00..26, start, end
//   siren:      NN DD HH:MM SS        entry 01..50, day-set code 00..26, firing time, seconds 0..60
// Reading throws LumenError naming the line of the first fault (an entry given
// twice, a value out of range, a malformed line).
THorariosOperacao ReadOperationText(std::istream& in);
THorariosSirene ReadSirenText(std::istream& in);
// Schedule files hold 50 short lines (about 1 KB); a file this large is not one.
inline constexpr std::uint64_t kMaxScheduleFileSize = 1 << 20;
// The same from a file, read only when it is a regular file of at most
// kMaxScheduleFileSize: throws FileRefused for a file that is missing, a
// folder, a device, a pipe, too large or unreadable, and LumenError whose text
// starts with the file's name for a fault in its lines.
THorariosOperacao ReadOperationFile(const std::string& fileName);
THorariosSirene ReadSirenFile(const std::string& fileName);
// Writes all 50 entries, CR LF line ends, with a comment header.
void WriteOperationText(std::ostream& out, const THorariosOperacao& table);
void WriteSirenText(std::ostream& out, const THorariosSirene& table);

}  // namespace lumen
