#include "fileutil.h"

#include <fstream>
#include <system_error>

#include "errors.h"

namespace lumen {

std::filesystem::path PathFromUtf8(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(PathFromUtf8(name), ec);
}

bool DirectoryExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_directory(PathFromUtf8(name), ec);
}

std::string FileNamePart(const std::string& name) {
  const auto pos = name.find_last_of("/\\");
  return pos == std::string::npos ? name : name.substr(pos + 1);
}

std::string DirectoryPart(const std::string& name) {
  const auto pos = name.find_last_of("/\\");
  return pos == std::string::npos ? std::string() : name.substr(0, pos + 1);
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& name) {
  std::ifstream in(PathFromUtf8(name), std::ios::binary);
  if (!in) throw LumenError("Cannot open file " + name);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (in.bad()) throw LumenError("Cannot read file " + name);
  return bytes;
}

}  // namespace lumen
