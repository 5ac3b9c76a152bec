/*
 * Reads a file's stamp with stat, and provides a cheap monotonic clock, on POSIX systems.
 */
#include <sys/stat.h>
#include <time.h>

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
  // Seconds and nanoseconds fold into one nanosecond count, enough for the equality checks
  // FileStamp needs.
  return FileStamp{static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec,
                   static_cast<std::uint64_t>(st.st_size)};
}

std::chrono::milliseconds CoarseMonotonicTime() {
#if defined(CLOCK_MONOTONIC_COARSE)
  // The kernel's tick, read without touching the hardware clock.
  struct timespec now {};
  if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) == 0)
    return std::chrono::milliseconds(static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
#endif
  // Reached when the coarse clock is absent or clock_gettime fails, so a time is always returned.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace lumen
