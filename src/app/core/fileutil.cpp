/*
 * Holds path conversion, name splitting, file checks and the texts of refused files. Names travel
 * as UTF-8 std::string and become filesystem paths through PathFromUtf8. Texts are translated
 * first, and then FillIn puts the file name or size into them. ReadRegularFile leaves opening and
 * limit checks to RegularFileReader and only grows a buffer until a read returns nothing.
 */
#include "fileutil.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "translation.h"

namespace lumen {
namespace {

// Puts the arguments in place of the "%s" of a translated text, in order; an
// argument's own "%s" (a file name may hold one) is left alone.
std::string FillIn(const std::string& text, std::initializer_list<std::string> args) {
  // "x %s y %s" with {"a", "b"} gives "x a y b". The search resumes in `text` after each marker
  // and never in `out`, so inserted arguments are not scanned. Arguments beyond the markers are
  // dropped, and markers beyond the arguments stay as they are.
  std::string out;
  std::size_t from = 0;
  for (const std::string& arg : args) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += arg;
    from = at + 2;
  }
  out.append(text, from, std::string::npos);
  return out;
}

// A limit the way a user reads it: "1 MB" rather than 1048576.
std::string SizeText(std::uint64_t bytes) {
  // 1048576 gives "1 MB", while 1536 gives "1536 bytes" because it is not a whole number of KB.
  constexpr std::uint64_t kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes >= kGiB && bytes % kGiB == 0) return std::to_string(bytes / kGiB) + " GB";
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::filesystem::path PathFromUtf8(const std::string& name) {
  // The bytes are taken as UTF-8 without being checked.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  // The error_code overload turns a name that cannot be examined into false instead of an
  // exception.
  return std::filesystem::is_regular_file(PathFromUtf8(name), ec);
}

bool DirectoryExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(PathFromUtf8(name), ec);
}

std::string FileNamePart(const std::string& name) {
  // Either separator counts on every platform: "a/b\c.bin" gives "c.bin".
  const auto pos = name.find_last_of("/\\");
  return pos == std::string::npos ? name : name.substr(pos + 1);
}

std::string DirectoryPart(const std::string& name) {
  const auto pos = name.find_last_of("/\\");
  // "a/b.bin" gives "a/", separator included, so a file name can be appended directly.
  return pos == std::string::npos ? std::string() : name.substr(0, pos + 1);
}

std::string SameFileText(const std::string& outputFile) {
  return FillIn(Translate("O ARQUIVO DE SAIDA %s E TAMBEM UM ARQUIVO DE ENTRADA"), {outputFile});
}

std::string FileProblemText(FileProblem problem, const std::string& fileName, std::uint64_t maxBytes) {
  switch (problem) {
    case FileProblem::None: return {};
    // Missing puts the name after a space, not into a marker.
    case FileProblem::Missing: return Translate("ARQUIVO NÃO EXISTE") + " " + fileName;
    case FileProblem::Folder: return FillIn(Translate("%s E UMA PASTA, NAO UM ARQUIVO"), {fileName});
    case FileProblem::NotRegular: return FillIn(Translate("%s NAO E UM ARQUIVO COMUM"), {fileName});
    case FileProblem::TooLarge: return FillIn(Translate("%s TEM MAIS DE %s"), {fileName, SizeText(maxBytes)});
    case FileProblem::Unreadable: return FillIn(Translate("NAO FOI POSSIVEL LER O ARQUIVO %s"), {fileName});
  }
  // Reached only with a value outside the enum.
  return {};
}

FileRefused::FileRefused(FileProblem problem, const std::string& fileName, std::uint64_t maxBytes)
    : LumenError(FileProblemText(problem, fileName, maxBytes)), problem_(problem), fileName_(fileName) {}

FileProblem CheckRegularFile(const std::string& name, std::uint64_t maxBytes) {
  if (name.empty()) return FileProblem::Missing;
  std::error_code ec;
  const std::filesystem::path path = PathFromUtf8(name);
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  // Checked before ec, so a missing file is Missing whether or not status() also set ec.
  if (status.type() == std::filesystem::file_type::not_found) return FileProblem::Missing;
  if (ec) return FileProblem::Unreadable;
  if (status.type() == std::filesystem::file_type::directory) return FileProblem::Folder;
  if (status.type() != std::filesystem::file_type::regular) return FileProblem::NotRegular;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return FileProblem::Unreadable;
  // A size equal to maxBytes is accepted; one byte more is TooLarge.
  return size > maxBytes ? FileProblem::TooLarge : FileProblem::None;
}

std::vector<std::uint8_t> ReadRegularFile(const std::string& name, std::uint64_t maxBytes) {
  RegularFileReader reader(name, maxBytes);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(reader.size()));
  std::size_t have = 0;
  for (;;) {
    // Room beyond the opening size: the end shows as a read of nothing, and a
    // file that grew meanwhile is taken up to its limit.
    if (have == bytes.size()) bytes.resize(have + std::max<std::size_t>(4096, have > reader.size() ? have / 2 : 0));
    const std::size_t got = reader.Read(bytes.data() + have, bytes.size() - have);
    if (got == 0) break;
    have += got;
  }
  // Drops the unused room.
  bytes.resize(have);
  return bytes;
}

std::string ReadRegularFileText(const std::string& name, std::uint64_t maxBytes) {
  const std::vector<std::uint8_t> bytes = ReadRegularFile(name, maxBytes);
  // The bytes are copied as they are, with no encoding check.
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace lumen
