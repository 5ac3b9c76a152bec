#pragma once
// The serial clock commands of lumencerto-cli: the serial-* operations, the
// clock list (clock-list, clock-add, clock-delete) and collect-all.
#include <functional>
#include <stdexcept>
#include <string>

#include "app/cli/support/cli.h"
#include "serial/device/exchange.h"

namespace lumen {

// The time limits the commands' exchanges use (tests shrink them).
ExchangeTiming& SerialCommandTiming();

namespace serialcli {

// Ends a command with an exit status; Guarded prints the reason on stderr.
class CommandExit : public std::runtime_error {
 public:
  CommandExit(int status, const std::string& reason) : std::runtime_error(reason), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A command's run function with CommandExit turned into its status.
std::function<int(const cli::Invocation&)> Guarded(std::function<int(const cli::Invocation&)> run);

// The value of a clock number option, 1..99; a usage error otherwise.
int ClockNumberOption(const cli::Invocation& in, const std::string& option);

// The clock list's commands (clockcommands.cpp) and collect-all (collectallcommand.cpp).
void RegisterClockListCommands(cli::Registry& registry);
void RegisterCollectAll(cli::Registry& registry);

}  // namespace serialcli
}  // namespace lumen
