/*
 * Opens a serial device through POSIX calls in raw mode and reads it with poll, so a test sees
 * exactly what a simulated device answers and when. Read gathers bytes over several reads until it
 * has n, a wait passes timeoutMs without data, or the other side is gone.
 */
#include "rawport.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <gtest/gtest.h>

namespace lumen::test {

RawPort::RawPort(const std::string& path) {
  // O_NOCTTY keeps the device from becoming the controlling terminal; O_NONBLOCK makes read return
  // at once, leaving the waiting to poll.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd_ >= 0) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    tcsetattr(fd_, TCSANOW, &t);
    tcflush(fd_, TCIOFLUSH);
  }
}

RawPort::~RawPort() {
  if (fd_ >= 0) ::close(fd_);
}

void RawPort::Write(const std::vector<std::uint8_t>& bytes) {
  ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::vector<std::uint8_t> RawPort::Read(std::size_t n, int timeoutMs) {
  std::vector<std::uint8_t> out;
  while (out.size() < n) {
    pollfd p{fd_, POLLIN, 0};
    // The timeout applies to each wait, so bytes that trickle in can stretch the whole call past
    // timeoutMs.
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    std::uint8_t buf[4096];
    // Never asks for more than is still missing, so no byte beyond n is taken off the line.
    const ssize_t got = ::read(fd_, buf, std::min(sizeof buf, n - out.size()));
    if (got > 0) {
      out.insert(out.end(), buf, buf + got);
      continue;
    }
    // The other side is gone: nothing more will come, and poll would say so at once forever.
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) break;
  }
  return out;
}

std::vector<std::uint8_t> RawPort::Exchange(const std::vector<std::uint8_t>& request, std::size_t replyLength,
                                            int timeoutMs) {
  Write(request);
  return Read(replyLength, timeoutMs);
}

}  // namespace lumen::test
