#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/core/fileutil.h"

namespace lumen {

RegularFileReader::RegularFileReader(const std::string& name, std::uint64_t maxBytes) : name_(name), max_(maxBytes) {
  // Judged by name first, so a device or a pipe is never opened: opening a
  // pipe can wait for a writer, opening a terminal can change its lines.
  const FileProblem before = CheckRegularFile(name, maxBytes);
  if (before != FileProblem::None) throw FileRefused(before, name, maxBytes);
  // Non-blocking and without becoming a controlling terminal, in case the
  // name was replaced by such a thing after the check.
  const int fd = ::open(PathFromUtf8(name).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileRefused(errno == ENOENT ? FileProblem::Missing : FileProblem::Unreadable, name, maxBytes);
  struct stat st {};
  FileProblem problem = FileProblem::None;
  if (::fstat(fd, &st) != 0) problem = FileProblem::Unreadable;
  else if (S_ISDIR(st.st_mode)) problem = FileProblem::Folder;
  else if (!S_ISREG(st.st_mode)) problem = FileProblem::NotRegular;
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) problem = FileProblem::TooLarge;
  if (problem != FileProblem::None) {
    ::close(fd);
    throw FileRefused(problem, name, maxBytes);
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
}

RegularFileReader::~RegularFileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

std::size_t RegularFileReader::Read(void* buffer, std::size_t count) {
  // At most one byte past the limit in all, however fast the file grows.
  const std::uint64_t allowed = max_ - std::min(max_, done_) + 1;
  if (count > allowed) count = static_cast<std::size_t>(allowed);
  if (count == 0) return 0;
  ssize_t got;
  do {
    got = ::read(static_cast<int>(handle_), buffer, count);
  } while (got < 0 && errno == EINTR);
  if (got < 0) throw FileRefused(FileProblem::Unreadable, name_, max_);
  done_ += static_cast<std::uint64_t>(got);
  if (done_ > max_) throw FileRefused(FileProblem::TooLarge, name_, max_);
  return static_cast<std::size_t>(got);
}

}  // namespace lumen
