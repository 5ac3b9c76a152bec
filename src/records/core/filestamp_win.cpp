/*
 * Reads a file's stamp from its attributes, and uses the tick count as the coarse clock, on
 * Windows.
 */
#include <windows.h>

#include "app/core/fileutil.h"
#include "filestamp.h"

namespace lumen {

std::optional<FileStamp> ReadFileStamp(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(PathFromUtf8(fileName).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  // The two 32-bit halves of the last-write time, and of the size below, are joined into 64-bit
  // values.
  const std::int64_t modified =
      (static_cast<std::int64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
  const std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return FileStamp{modified, size};
}

std::chrono::milliseconds CoarseMonotonicTime() {
  // The system tick count: monotonic, 10-16 ms resolution, a memory read.
  return std::chrono::milliseconds(static_cast<std::int64_t>(GetTickCount64()));
}

}  // namespace lumen
