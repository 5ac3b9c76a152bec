#include "ptydevice.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace lumen::pty {
namespace {

// Input left incomplete this long is dropped, so that half a request from an
// earlier session does not swallow the start of the next one.
constexpr int kPartialInputIdleMs = 1000;
// A reply the client stops reading is abandoned after this long without progress.
constexpr int kWriteStallMs = 2000;
// While nobody holds the slave side, the master is looked at again this often
// instead of spinning on its hang-up.
constexpr int kNoClientPollMs = 20;

bool Speed(int bitsPerSecond, speed_t& speed) {
  switch (bitsPerSecond) {
    case 1200: speed = B1200; return true;
    case 2400: speed = B2400; return true;
    case 4800: speed = B4800; return true;
    case 9600: speed = B9600; return true;
    case 19200: speed = B19200; return true;
    case 38400: speed = B38400; return true;
    case 57600: speed = B57600; return true;
    case 115200: speed = B115200; return true;
    default: return false;
  }
}

void SetCloexec(int fd) { fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC); }
void SetNonblock(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool MakeRaw(int fd, speed_t speed) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PtyDevice::PtyDevice(int bitsPerSecond, InputHandler input, UnaskedHandler unasked)
    : bitsPerSecond_(bitsPerSecond), input_(std::move(input)), unasked_(std::move(unasked)) {}

PtyDevice::~PtyDevice() { Stop(); }

bool PtyDevice::Start() {
  if (thread_.joinable()) return false;
  speed_t speed{};
  if (!Speed(bitsPerSecond_, speed)) return false;
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return false;
  SetCloexec(master_);
  char name[256] = {};
  bool ok = grantpt(master_) == 0 && unlockpt(master_) == 0;
#ifdef __linux__
  ok = ok && ptsname_r(master_, name, sizeof name) == 0;
#else
  if (ok) {
    const char* n = ptsname(master_);
    ok = n != nullptr;
    if (ok) std::snprintf(name, sizeof name, "%s", n);
  }
#endif
  if (ok) {
    MakeRaw(master_, speed);
    // One slave descriptor stays open for the whole run: the program opens and
    // closes the port for every exchange, and the pty must survive in between.
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    ok = slave_ >= 0 && MakeRaw(slave_, speed);
  }
  int wake[2] = {-1, -1};
  ok = ok && ::pipe(wake) == 0;
  if (!ok) {
    CloseFd(slave_);
    CloseFd(master_);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  SetCloexec(slave_);
  SetCloexec(wakeRead_);
  SetCloexec(wakeWrite_);
  SetNonblock(master_);
  SetNonblock(wakeRead_);
  SetNonblock(wakeWrite_);
  {
    std::lock_guard lock(pathMutex_);
    devicePath_ = name;
  }
  pending_.clear();
  stopping_ = false;
  thread_ = std::thread(&PtyDevice::Serve, this);
  return true;
}

void PtyDevice::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char b = 1;
    [[maybe_unused]] ssize_t w = ::write(wakeWrite_, &b, 1);
    thread_.join();
  }
  CloseFd(wakeRead_);
  CloseFd(wakeWrite_);
  CloseFd(slave_);
  CloseFd(master_);
}

bool PtyDevice::Running() const { return thread_.joinable(); }

std::string PtyDevice::DevicePath() const {
  std::lock_guard lock(pathMutex_);
  return devicePath_;
}

void PtyDevice::Serve() {
  bool noClient = false;  // the master reported EIO/HUP: nobody holds the slave
  while (!stopping_) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    int timeout = pending_.empty() ? -1 : kPartialInputIdleMs;
    const int unasked = unasked_ ? unasked_() : -1;
    if (unasked >= 0 && (timeout < 0 || unasked < timeout)) timeout = unasked;
    if (noClient) {
      fds[0].fd = -1;
      timeout = kNoClientPollMs;
    }
    const int r = ::poll(fds, 2, timeout);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) break;
    if (r == 0) {
      if (noClient)
        noClient = false;
      else if (unasked < 0 || timeout == kPartialInputIdleMs)
        pending_.clear();
      continue;
    }
    if (fds[0].revents & POLLIN) {
      std::uint8_t buf[4096];
      for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          pending_.insert(pending_.end(), buf, buf + n);
          continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EIO) noClient = true;
        break;
      }
      input_(pending_);
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      noClient = true;
    }
  }
}

bool PtyDevice::WriteAll(const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(master_, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return !stopping_;  // line gone: drop the reply
    // The client is not reading: wait until it does, for Stop, or give up the reply.
    pollfd fds[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
    const int r = ::poll(fds, 2, kWriteStallMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return !stopping_;
    if (fds[1].revents != 0) return false;
  }
  return !stopping_;
}

bool PtyDevice::WritePaced(const std::uint8_t* data, std::size_t size, std::size_t burst) {
  // Deadlines are absolute, so the total does not drift with the scheduler.
  using namespace std::chrono;
  burst = std::max<std::size_t>(burst, 1);
  const auto start = steady_clock::now();
  for (std::size_t sent = 0; sent < size;) {
    const std::size_t n = std::min(burst, size - sent);
    const auto due = start + nanoseconds(static_cast<long long>((sent + n) * 10'000'000'000ULL /
                                                                static_cast<unsigned long long>(bitsPerSecond_)));
    std::this_thread::sleep_until(due);
    if (stopping_) return false;
    if (!WriteAll(data + sent, n)) return false;
    sent += n;
  }
  return true;
}

bool PtyDevice::WriteSome(const std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(master_, data, size);
    if (n >= 0) return true;
    if (errno == EINTR) continue;
    return false;  // full, or nobody there: what the line cannot take is lost
  }
}

bool PtyDevice::WaitMs(int ms) {
  using namespace std::chrono;
  const auto due = steady_clock::now() + milliseconds(std::max(ms, 0));
  for (;;) {
    const auto left = duration_cast<milliseconds>(due - steady_clock::now()).count();
    if (left <= 0) return !stopping_;
    pollfd fd{wakeRead_, POLLIN, 0};
    const int r = ::poll(&fd, 1, static_cast<int>(left) + 1);
    if (r > 0 || stopping_) return false;
  }
}

}  // namespace lumen::pty
