#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "serial/core/runlock.h"

namespace lumen::runlock {

namespace {
constexpr std::size_t kMaxOwnerBytes = 512;
}

std::intptr_t Open(const std::string& fileName, std::string& error) {
  int fd;
  do {
    fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) error = std::strerror(errno);
  return fd;
}

// flock, not fcntl: its lock belongs to the open file, so two runs are told
// apart even inside one process, and closing any other descriptor of the
// file does not drop it.
Attempt TryLock(std::intptr_t handle, std::string& error) {
  const int fd = static_cast<int>(handle);
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return Attempt::Locked;
  if (errno == EWOULDBLOCK) return Attempt::Busy;
  error = std::strerror(errno);
  return Attempt::Error;
}

bool WriteOwner(std::intptr_t handle, const std::string& text) {
  const int fd = static_cast<int>(handle);
  if (::ftruncate(fd, 0) != 0) return false;
  return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

std::string ReadOwner(std::intptr_t handle) {
  char buffer[kMaxOwnerBytes];
  const ssize_t n = ::pread(static_cast<int>(handle), buffer, sizeof buffer, 0);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

void Close(std::intptr_t handle) {
  if (handle >= 0) ::close(static_cast<int>(handle));
}

}  // namespace lumen::runlock
