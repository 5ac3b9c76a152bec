#pragma once
// Initialisation files ("[Section]" lines, "key=value" lines) read and written
// the way the Windows profile functions do, so clock files move between this
// program and the Windows tools unchanged: sections and keys are found
// without regard to case (01tempo and 01Tempo are one key), blanks around
// keys and values do not count, and a missing file, section or key reads as
// empty. Files are Windows-1252 text; every text handed in or out here is UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

// Larger files are refused: a clock file holds about 8 KB.
inline constexpr std::uintmax_t kMaxProfileFileBytes = 1024 * 1024;

// The lines of one file in memory. Changing a key rewrites that one line and
// keeps every other line byte for byte, its line end included.
class ProfileDocument {
 public:
  // From a file's bytes; CR LF and LF line ends are both read.
  static ProfileDocument FromBytes(std::string_view bytes);
  // The bytes to store: untouched lines as they came, new lines ending in CR LF.
  std::string ToBytes() const;

  // The value of a key (the first one when the file repeats it), blanks around
  // it removed and one pair of enclosing quotes dropped; nullopt when the
  // section or the key is missing.
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // As Find, with a missing key read as an empty text.
  std::string Read(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;

  // Sets a key: its line is rewritten in place as key=value; a new key goes
  // after the last line of its section, a new section at the end of the file.
  // Line breaks in the value become blanks, so a value can never add lines.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  bool empty() const { return lines_.empty(); }

 private:
  struct Line {
    std::string text;  // Windows-1252, without its line end
    std::string end;   // "\r\n", "\n" or empty for a last line without one
  };
  std::vector<Line> lines_;
};

// Reads a file; a missing file is an empty document. Throws LumenError when
// the name is anything but a regular file (a folder, a device, a pipe), the
// file is larger than kMaxProfileFileBytes, or it cannot be read.
ProfileDocument ReadProfileFile(const std::string& fileName);
// Stores a document as the whole file, through ReplaceFileContents, so a
// failed write leaves the old file as it was. Throws LumenError.
void WriteProfileFile(const std::string& fileName, const ProfileDocument& document);

// One key at a time, as the system calls go.
std::string GetProfileString(const std::string& fileName, std::string_view section, std::string_view key);
void SetProfileString(const std::string& fileName, std::string_view section, std::string_view key,
                      std::string_view value);

}  // namespace lumen
