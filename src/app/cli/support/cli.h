#pragma once
// The headless program's command table and its one entry point. Each folder
// registers its commands; every command line, the program's and the tests',
// goes through RunProgram: help, parsing (one QCommandLineParser per command),
// the erase confirmation, the environment, the command, the exit status.
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/core/messages.h"

namespace lumen::cli {

// ---- Exit statuses: one meaning, one code, whichever command gives it ----
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitEnvironment = 3;
inline constexpr int kExitNoDevice = 10;
inline constexpr int kExitUnreadable = 11;
inline constexpr int kExitNoRecords = 12;
inline constexpr int kExitLayoutMissing = 13;
inline constexpr int kExitLinesLost = 14;
inline constexpr int kExitEraseFailed = 15;
inline constexpr int kExitInvalidData = 16;
inline constexpr int kExitRunError = 17;
inline constexpr int kExitRecordFailed = 18;
inline constexpr int kExitRefused = 19;
// The clock list and collect-all.
inline constexpr int kExitNoClock = 20;
inline constexpr int kExitClockExists = 21;
inline constexpr int kExitSomeClocksFailed = 22;
inline constexpr int kExitAlreadyRunning = 23;

struct ExitStatus {
  int code;
  const char* meaning;
};

// Every exit status with its meaning, in order: the source of --help, of
// help COMMAND and of the README's table.
const std::vector<ExitStatus>& ExitTable();
// The meaning of a code; empty for a code not in the table.
std::string ExitMeaning(int code);

// ---- Commands ----
struct Option {
  std::string name;       // the long name, without "--"
  std::string valueName;  // empty: a switch without a value
  std::string help;
};

struct Positional {
  std::string name;
  std::string help;
};

// How a command destroys records; the confirmation is checked once, here.
enum class Erasing {
  None,
  Always,           // the command erases: refused without --confirm-erase
  AfterCollection,  // --erase-after erases after a collection: it needs --confirm-erase too
};

struct Command;

// A command line of one command, parsed.
class Invocation {
 public:
  bool Has(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }
  // The command may erase: --erase-after (confirmed), or a command that always erases.
  bool EraseWanted() const { return eraseWanted_; }

 private:
  friend Invocation Parse(const Command& command, const std::vector<std::string>& args);
  std::map<std::string, std::string> values_;
  std::vector<std::string> switches_;
  std::vector<std::string> positionals_;
  bool eraseWanted_ = false;
};

struct Command {
  std::string name;
  std::string summary;      // one line for the command list
  std::string description;  // what it does, before the options
  std::vector<Positional> positionals;  // all required, in order
  std::vector<Option> options;
  Erasing erasing = Erasing::None;
  std::string details;  // after the options: what goes to stdout, file formats
  // The statuses besides 0 to 3 it gives, each with a remark for this command (may be empty).
  std::vector<std::pair<int, std::string>> exits;
  std::function<int(const Invocation&)> run;
};

class Registry {
 public:
  void Add(Command command);
  const Command* Find(const std::string& name) const;
  const std::map<std::string, Command>& All() const { return commands_; }

 private:
  std::map<std::string, Command> commands_;
};

// A bad command line: RunProgram prints it and gives kExitUsage.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses a command's arguments (after its name). Throws UsageError for an
// unknown option, a missing value, a wrong number of positionals, or an
// erase without --confirm-erase.
Invocation Parse(const Command& command, const std::vector<std::string>& args);

// The program's help (commands and the exit table) and one command's help
// (usage, options, details, its exit statuses from the table).
std::string ProgramHelp(const Registry& registry);
std::string CommandHelp(const Command& command);

// The program's entry point after the application object exists; args
// without the program name. The command line is checked before `prepare`
// (settings, language, message service) runs; prepare returns kExitOk or the
// status to end with. A command's exception is printed and gives kExitFailure.
int RunProgram(const Registry& registry, const std::vector<std::string>& args,
               const std::function<int()>& prepare = {});

// Prints a translated or plain status text to stderr (carriage returns become newlines).
void PrintStatus(const std::string& text);

// Answers every question asked through the message service with a fixed reply
// while it lives; the texts go to stderr.
class Answering {
 public:
  explicit Answering(bool yes) : service_(yes ? kResultYes : kResultNo), previous_(&Messages()) {
    SetMessageService(&service_);
  }
  ~Answering() { SetMessageService(previous_); }
  Answering(const Answering&) = delete;
  Answering& operator=(const Answering&) = delete;

 private:
  StderrMessageService service_;
  MessageService* previous_;
};

}  // namespace lumen::cli

// Registration hooks, one per folder.
namespace lumen {
void RegisterRecordsCommands(cli::Registry& registry);
void RegisterParallelCommands(cli::Registry& registry);
void RegisterSerialCommands(cli::Registry& registry);
void RegisterUsbCommands(cli::Registry& registry);
}  // namespace lumen
