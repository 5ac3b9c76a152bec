#pragma once
// A file's modification time and size in one system call: the conversion
// checks its layout file before every record.
#include <cstdint>
#include <optional>
#include <string>

namespace lumen {

struct FileStamp {
  std::int64_t modified = 0;  // platform ticks; only compared for equality
  std::uint64_t size = 0;
  bool operator==(const FileStamp&) const = default;
};

// nullopt when the file cannot be examined.
std::optional<FileStamp> ReadFileStamp(const std::string& fileName);

}  // namespace lumen
