#pragma once
// The headless program's command table. Each folder registers its commands;
// a command gets its arguments (after its name) and returns the exit status.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumen::cli {

// Exit statuses shared by every command; commands add their own from 10 up.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;      // the operation failed (details on stderr)
inline constexpr int kExitUsage = 2;        // bad command line
inline constexpr int kExitEnvironment = 3;  // settings or language could not be loaded
// Failures shared by the device and conversion commands, one meaning one code
// whichever command reports it, so scripts can test them the same way.
inline constexpr int kExitNoDevice = 10;       // no cartridge, or the port could not be opened
inline constexpr int kExitUnreadable = 11;     // a chip or file could not be read (or a file written)
inline constexpr int kExitNoRecords = 12;      // nothing to collect or convert
inline constexpr int kExitLayoutMissing = 13;  // the layout file does not exist
inline constexpr int kExitLinesLost = 14;      // not every record reached the output file; nothing erased
inline constexpr int kExitEraseFailed = 15;    // the erase failed
inline constexpr int kExitInvalidData = 16;    // data is not what it must be (raw copy, line, date, schedule file)
inline constexpr int kExitRunError = 17;       // an error ended the conversion (layout unreadable, decryption file)
inline constexpr int kExitRecordFailed = 18;   // a record could not be converted; those after it were not

struct Command {
  std::string name;
  std::string summary;  // one line for the command list
  std::string help;     // full usage text, exit statuses included
  std::function<int(const std::vector<std::string>& args)> run;
};

class Registry {
 public:
  void Add(Command command);
  const Command* Find(const std::string& name) const;
  const std::map<std::string, Command>& All() const { return commands_; }

 private:
  std::map<std::string, Command> commands_;
};

// A small option parser: "--name value" options, "--flag" switches and positionals.
class Args {
 public:
  // valueOptions: the options that take a value; every other "--x" is a switch.
  // Throws UsageError for an unknown option or a missing value.
  Args(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
       const std::vector<std::string>& switches);

  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }

 private:
  std::map<std::string, std::string> values_;
  std::vector<std::string> switches_;
  std::vector<std::string> positionals_;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Runs a registered command. A bad command line (UsageError, or an unknown
// command) prints its reason on stderr and gives kExitUsage.
int RunCommand(const Registry& registry, const std::string& name, const std::vector<std::string>& args);

// Prints a translated or plain status text to stderr (carriage returns become newlines).
void PrintStatus(const std::string& text);

}  // namespace lumen::cli

// Registration hooks, one per folder.
namespace lumen {
void RegisterRecordsCommands(cli::Registry& registry);
void RegisterParallelCommands(cli::Registry& registry);
void RegisterSerialCommands(cli::Registry& registry);
}  // namespace lumen
