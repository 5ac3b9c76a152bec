#pragma once
// A file's modification time and size in one system call, and a cheap clock:
// the conversion checks its layout file while it runs.
#include <chrono>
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

// A monotonic clock in milliseconds that is cheap to read and may be coarse
// (a tick of up to about 16 ms): the conversion reads it for every record to
// know when to look at the layout file's stamp again.
std::chrono::milliseconds CoarseMonotonicTime();

}  // namespace lumen
