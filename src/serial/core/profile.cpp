/*
 * Reads and rewrites INI-style files line by line. FromBytes keeps each line's text and its line
 * end, and ToBytes joins them back. Find, HasSection and Write walk those lines with helpers that
 * trim, compare case-insensitively in Windows-1252, and pick out section names, keys and values.
 * Texts handed in are converted from UTF-8 before matching, and found values are converted back.
 * SetProfileString reads the whole file, changes one key and stores it all again through
 * ReplaceFileContents.
 */
#include "serial/core/profile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/textcodec.h"
#include "serial/core/durablefile.h"

namespace lumen {

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A CR left at the end of a line's text counts as a blank, as in a last line ending in a lone CR.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Upper case of a Windows-1252 letter: ASCII, the Latin-1 letters and the
// pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ.
unsigned char Fold(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  // 0xE0..0xFE map to 0xC0..0xDE, so 0xE7 becomes 0xC7. 0xF7 is skipped since it is not a letter.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
  }
}

// Compares byte by byte, so both names must already be Windows-1252 and of equal length.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(static_cast<unsigned char>(a[i])) != Fold(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string_view> SectionOf(std::string_view text) {
  text = Trim(text);
  if (text.empty() || text.front() != '[') return std::nullopt;
  text.remove_prefix(1);
  const auto close = text.find(']');
  // A missing ']' takes the rest of the line as the name, so "[Geral" names the section Geral.
  return Trim(close == std::string_view::npos ? text : text.substr(0, close));
}

// The key of a "key=value" line; nullopt for comments, blank lines and lines without '='.
std::optional<std::string_view> KeyOf(std::string_view text) {
  const std::string_view t = Trim(text);
  // A line starting with ';' is a comment and one starting with '[' is a section header, even when
  // it holds '='.
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  const auto eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return Trim(t.substr(0, eq));
}

std::string ValueOf(std::string_view text) {
  // Only the first '=' splits, so "a=b=c" has the value "b=c". Quotes are dropped only when the
  // same quote opens and closes a value at least two bytes long, so a lone '"' stays.
  std::string_view v = Trim(text.substr(text.find('=') + 1));
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return std::string(v);
}

void CheckName(std::string_view name, const char* what) {
  // The short-circuit makes front() safe: a name that is empty or blank-only is already refused.
  // Line breaks, '=', brackets, a leading ';' or padding would make the written line read back as
  // another key or section.
  const bool bad = Trim(name).empty() || name.find_first_of("\r\n=[]") != std::string_view::npos ||
                   name.front() == ';' || Trim(name).size() != name.size();
  if (bad) throw LumenError(std::string("invalid profile ") + what + " '" + std::string(name) + "'");
}

}  // namespace

ProfileDocument ProfileDocument::FromBytes(std::string_view bytes) {
  ProfileDocument doc;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) {
      // A last line without LF keeps an empty end, so ToBytes adds no line end to it.
      doc.lines_.push_back({std::string(bytes.substr(at)), ""});
      break;
    }
    // A CR counts only directly before the LF. The lf > at test keeps an empty line from looking
    // back into the line before it.
    const bool crlf = lf > at && bytes[lf - 1] == '\r';
    const std::size_t textEnd = crlf ? lf - 1 : lf;
    doc.lines_.push_back({std::string(bytes.substr(at, textEnd - at)), crlf ? "\r\n" : "\n"});
    at = lf + 1;
  }
  return doc;
}

std::string ProfileDocument::ToBytes() const {
  std::string out;
  for (const Line& line : lines_) out += line.text + line.end;
  return out;
}

std::optional<std::string> ProfileDocument::Find(std::string_view section, std::string_view key) const {
  const std::string wantedSection = Utf8ToCp1252(section);
  const std::string wantedKey = Utf8ToCp1252(key);
  bool inSection = false;
  for (const Line& line : lines_) {
    if (const auto name = SectionOf(line.text)) {
      // Only the first section of a name counts.
      if (inSection) return std::nullopt;
      inSection = SameName(*name, wantedSection);
      continue;
    }
    if (!inSection) continue;
    if (const auto k = KeyOf(line.text); k && SameName(*k, wantedKey)) return Cp1252ToUtf8(ValueOf(line.text));
  }
  return std::nullopt;
}

std::string ProfileDocument::Read(std::string_view section, std::string_view key) const {
  return Find(section, key).value_or(std::string());
}

bool ProfileDocument::HasSection(std::string_view section) const {
  const std::string wanted = Utf8ToCp1252(section);
  for (const Line& line : lines_)
    if (const auto name = SectionOf(line.text); name && SameName(*name, wanted)) return true;
  return false;
}

void ProfileDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  CheckName(section, "section");
  CheckName(key, "key");
  const std::string s = Utf8ToCp1252(section);
  const std::string k = Utf8ToCp1252(key);
  std::string v = Utf8ToCp1252(value);
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  const std::string newText = k + "=" + v;

  std::size_t sectionLine = lines_.size();
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const auto name = SectionOf(lines_[i].text); name && SameName(*name, s)) {
      sectionLine = i;
      break;
    }
  }
  if (sectionLine == lines_.size()) {
    // A last line without a line end gets CR LF first, so the new header starts its own line.
    if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = kCrLf;
    lines_.push_back({"[" + s + "]", kCrLf});
    lines_.push_back({newText, kCrLf});
    return;
  }

  // The new key goes after the last non-blank line. With "[A]", "x=1", "", "[B]" it is inserted at
  // index 2, and the blank line still separates the sections.
  std::size_t last = sectionLine;  // the section's last non-blank line
  for (std::size_t i = sectionLine + 1; i < lines_.size() && !SectionOf(lines_[i].text); ++i) {
    if (const auto existing = KeyOf(lines_[i].text); existing && SameName(*existing, k)) {
      // Only the text is replaced; the line keeps its own line end.
      lines_[i].text = newText;
      return;
    }
    if (!Trim(lines_[i].text).empty()) last = i;
  }
  if (lines_[last].end.empty()) lines_[last].end = kCrLf;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{newText, kCrLf});
}

ProfileDocument ReadProfileFile(const std::string& fileName) {
  const std::filesystem::path path = PathFromUtf8(fileName);
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // This test comes before ec, so a missing file reads as an empty document instead of an error.
  if (status.type() == std::filesystem::file_type::not_found) return {};
  if (ec) throw LumenError(fileName + ": " + ec.message());
  // A folder, a device or a pipe is never read: a pipe would wait forever.
  if (status.type() != std::filesystem::file_type::regular) throw LumenError(fileName + ": not a regular file");
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) throw LumenError(fileName + ": " + ec.message());
  if (size > kMaxProfileFileBytes) throw LumenError(fileName + ": file too large");

  std::ifstream in(path, std::ios::binary);
  if (!in) throw LumenError(fileName + ": cannot be opened");
  // The limit holds also when the file grew since its size was taken.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[16384];
  // The last, shorter chunk fails the read but leaves gcount above 0, so it is still appended.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxProfileFileBytes) throw LumenError(fileName + ": file too large");
  }
  // bad() separates a read error from the end-of-file failure that ends the loop.
  if (in.bad()) throw LumenError(fileName + ": cannot be read");
  return ProfileDocument::FromBytes(bytes);
}

void WriteProfileFile(const std::string& fileName, const ProfileDocument& document) {
  ReplaceFileContents(fileName, document.ToBytes());
}

std::string GetProfileString(const std::string& fileName, std::string_view section, std::string_view key) {
  return ReadProfileFile(fileName).Read(section, key);
}

void SetProfileString(const std::string& fileName, std::string_view section, std::string_view key,
                      std::string_view value) {
  // A missing file reads as empty, so this creates the file with just the new section and key.
  ProfileDocument doc = ReadProfileFile(fileName);
  doc.Write(section, key, value);
  WriteProfileFile(fileName, doc);
}

}  // namespace lumen
