#include <sys/stat.h>

#include "filestamp.h"

namespace lumen {

std::optional<FileStamp> ReadFileStamp(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return std::nullopt;
#if defined(__APPLE__)
  const auto& time = st.st_mtimespec;
#else
  const auto& time = st.st_mtim;
#endif
  return FileStamp{static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec,
                   static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace lumen
