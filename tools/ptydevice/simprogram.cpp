/*
 * Reads a simulator program's command line one option at a time, and keeps a served device alive
 * until a termination signal or the end of stdin. Next handles --help and --ignore-stdin itself,
 * so callers see only their own flags, and Number and Text consume the value after the current
 * flag. Every fault goes through Fail, which prints the message and the usage and exits with
 * status 2. ServeUntilEnd installs the signal handlers, prints the device path, then polls stdin
 * together with a pipe that the handler writes to.
 */
#include "simprogram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

namespace lumen::pty {
namespace {

const char kCommonUsage[] =
    "  --ignore-stdin       do not stop at the end of stdin (run in background)\n"
    "  --help               this text\n";

constexpr int kTickMs = 100;

// A signal writes to this pipe, so that the wait below wakes for it even when
// the signal comes just before the wait begins.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_quit = 0;

// Does only async-signal-safe work: it sets the flag, writes one byte to wake the poll, and
// restores errno so the interrupted code keeps its own value; a failed write, such as on a full
// pipe, is ignored.
void OnSignal(int) {
  g_quit = 1;
  const int saved = errno;
  const char b = 1;
  [[maybe_unused]] ssize_t w = ::write(g_signalPipe[1], &b, 1);
  errno = saved;
}

void InstallSignalHandlers() {
  // The pipe is created only once, even if this runs again. Non-blocking ends keep a burst of
  // signals from blocking the handler on a full pipe, and close-on-exec keeps child processes from
  // inheriting them.
  if (g_signalPipe[0] < 0 && ::pipe(g_signalPipe) == 0) {
    for (int fd : g_signalPipe) {
      fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a blocked read returns on the signal
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

}  // namespace

ProgramOptions::ProgramOptions(std::string program, std::string usage, int argc, char** argv)
    : program_(std::move(program)), usage_(std::move(usage) + kCommonUsage) {
  for (int i = 1; i < argc; ++i) args_.emplace_back(argv[i]);
}

bool ProgramOptions::Next() {
  while (next_ < args_.size()) {
    flag_ = args_[next_++];
    if (flag_ == "--help" || flag_ == "-h") {
      std::cout << usage_;
      std::exit(0);
    }
    if (flag_ != "--ignore-stdin") return true;
    ignoreStdin_ = true;
  }
  flag_.clear();
  return false;
}

int ProgramOptions::Number(int lo, int hi) {
  const char* value = next_ < args_.size() ? args_[next_].c_str() : nullptr;
  const int n = ToInt(flag_, value, lo, hi);
  ++next_;
  return n;
}

std::string ProgramOptions::Text(const std::string& what) {
  if (next_ >= args_.size()) Fail(flag_ + " needs " + what);
  return args_[next_++];
}

int ProgramOptions::ToInt(const std::string& name, const char* text, int lo, int hi) const {
  if (text == nullptr) Fail(name + " needs a value");
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || v < lo || v > hi)
    Fail(name + ": expected a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return static_cast<int>(v);
}

std::vector<std::uint8_t> ProgramOptions::ReadBytes(const std::string& file) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail("cannot read " + file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ProgramOptions::Fail(const std::string& text) const {
  std::cerr << program_ << ": " << text << "\n" << usage_;
  std::exit(2);
}

void ServeUntilEnd(const std::string& devicePath, bool ignoreStdin, const std::function<void()>& tick) {
  InstallSignalHandlers();
  std::printf("%s\n", devicePath.c_str());
  std::fflush(stdout);

  while (!g_quit) {
    if (tick) tick();
    pollfd fds[2] = {{ignoreStdin ? -1 : STDIN_FILENO, POLLIN, 0}, {g_signalPipe[0], POLLIN, 0}};
    // With a tick, the wait is capped at 100 ms so the tick runs again; without one, only stdin or
    // a signal ends the wait. EINTR loops back so that g_quit is checked.
    const int r = ::poll(fds, 2, tick ? kTickMs : -1);
    if (r < 0 && errno != EINTR) break;
    // A timeout, an interrupted wait or a wake from the signal pipe only goes round the loop
    // again; stdin with poll fd -1 never reports an event.
    if (r <= 0 || fds[0].revents == 0) continue;
    // Input is read and thrown away: only its end counts.
    char buf[256];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0 && errno != EINTR && errno != EAGAIN) break;
  }
}

}  // namespace lumen::pty
