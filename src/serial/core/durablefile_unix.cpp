#include "serial/core/durablefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/core/errors.h"

namespace lumen {

namespace {

[[noreturn]] void Fail(const std::string& fileName, int error) {
  throw LumenError(fileName + ": " + std::strerror(error));
}

bool WriteAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The rename is durable only once the folder's entry is on the disk too.
void SyncFolder(const std::string& fileName) {
  const auto slash = fileName.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : fileName.substr(0, slash));
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void ReplaceFileContents(const std::string& fileName, std::string_view bytes) {
  // A new file gets the usual 0666 less the umask (applied by open); a
  // replaced one keeps its own permissions.
  bool keepMode = false;
  mode_t mode = 0666;
  struct stat st {};
  if (::stat(fileName.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) Fail(fileName, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // No write bit for anyone is this system's "read-only" mark; even root,
    // who may write anyway, is refused.
    if ((st.st_mode & 0222) == 0) Fail(fileName, EACCES);
    mode = st.st_mode & 07777;
    keepMode = true;
  } else if (errno != ENOENT) {
    Fail(fileName, errno);
  }

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = fileName + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) Fail(fileName, errno);
  }
  if (fd < 0) Fail(fileName, EEXIST);

  int error = 0;
  if (!WriteAll(fd, bytes) || (keepMode && ::fchmod(fd, mode) != 0) || ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), fileName.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Fail(fileName, error);
  }
  SyncFolder(fileName);
}

}  // namespace lumen
