#pragma once
// What the stand-alone simulator programs share: reading their command line,
// and serving a device until they are told to end. Scripts start them in the
// background, read the device path from the first line of stdout, and end
// them with a signal or by closing their stdin.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace lumen::pty {

// The command line of a simulator program, read one option at a time:
//
//   ProgramOptions args("lumen-x", kUsage, argc, argv);
//   while (args.Next()) {
//     if (args.Is("--count")) count = args.Number(0, 9);
//     else args.Unknown();
//   }
//
// "--help" (or "-h") prints the usage and ends the program; "--ignore-stdin"
// is taken here for ServeDevice. Both are listed at the end of the usage. A
// fault ends the program with status 2: the message, then the usage, on stderr.
class ProgramOptions {
 public:
  ProgramOptions(std::string program, std::string usage, int argc, char** argv);

  bool Next();  // moves to the next option; false after the last
  bool Is(const char* flag) const { return flag_ == flag; }
  const std::string& Flag() const { return flag_; }
  // The option's value, which must be there: a number from lo to hi, or any text
  // (`what` names it when it is missing: "--raw needs a file name").
  int Number(int lo, int hi);
  std::string Text(const std::string& what);
  // `text` as a number from lo to hi; `name` names it in the message.
  int ToInt(const std::string& name, const char* text, int lo, int hi) const;
  // A whole file as bytes; a file that cannot be read is a fault.
  std::vector<std::uint8_t> ReadBytes(const std::string& file) const;

  bool IgnoreStdin() const { return ignoreStdin_; }
  const std::string& Program() const { return program_; }
  [[noreturn]] void Fail(const std::string& text) const;
  [[noreturn]] void Unknown() const { Fail("unknown option " + flag_); }

 private:
  std::string program_;
  std::string usage_;
  std::vector<std::string> args_;
  std::size_t next_ = 0;
  std::string flag_;
  bool ignoreStdin_ = false;
};

// Prints the device path as the first line of stdout, then returns on SIGINT,
// SIGTERM or SIGHUP, or (unless ignoreStdin) at the end of stdin. `tick`, when
// given, runs first and then every 100 ms.
void ServeUntilEnd(const std::string& devicePath, bool ignoreStdin, const std::function<void()>& tick = {});

// Starts the device and serves it until the program is told to end; the
// program's exit status (1 when no pseudo-terminal could be opened).
template <typename Device>
int ServeDevice(const ProgramOptions& args, Device& device, const std::function<void()>& tick = {}) {
  if (!device.Start()) {
    std::perror((args.Program() + ": cannot open a pseudo-terminal").c_str());
    return 1;
  }
  ServeUntilEnd(device.DevicePath(), args.IgnoreStdin(), tick);
  device.Stop();
  return 0;
}

}  // namespace lumen::pty
