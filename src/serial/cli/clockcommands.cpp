// clock-list, clock-add, clock-delete: the clock list without its window.
// Flags say everything, so nothing is asked; each command touches one clock
// file at most.
#include <algorithm>
#include <iostream>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/textcodec.h"
#include "app/device/portnames.h"
#include "serial/cli/serialcommands.h"
#include "serial/core/clockfile.h"

namespace lumen::serialcli {

namespace {

// One field of a tab-separated line: no tab or line break inside it.
std::string Field(std::string text) {
  // For example, "Hall\tA" becomes "Hall A", so a port or description can never add an extra field
  // or line to the output.
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// "NN<tab>PORT<tab>DESCRIPTION": what clock-list prints for one clock.
std::string ClockLine(int number, const ClockAttributes& attributes) {
  // Only the port and the description pass through Field; the number part is always the two-digit
  // text.
  return TwoDigitText(number) + '\t' + Field(attributes.Porta) + '\t' + Field(attributes.Descricao);
}

// Asks ExistingClockNumbers on every call. Whether a clock is listed is decided by that list, not
// by testing the name that ClockFileName builds.
bool Listed(int number) {
  const std::vector<int> taken = ExistingClockNumbers();
  return std::find(taken.begin(), taken.end(), number) != taken.end();
}

// Clock files are Windows-1252: a character it has no form for would be
// stored as '?'.
void RequireCp1252(const std::string& text, const char* option) {
  // Converting to Windows-1252 and back must give the same text. A character with no Windows-1252
  // form would come back changed, so the option is refused before any file is written.
  if (Cp1252ToUtf8(Utf8ToCp1252(text)) != text)
    throw cli::UsageError(std::string("--") + option + " holds a character a clock file cannot keep (Windows-1252)");
  // Bytes below 0x20, which include tab and line breaks, are refused as well. The bytes of
  // multibyte UTF-8 characters are all 0x80 or above, so those characters pass.
  for (unsigned char c : text)
    if (c < 0x20) throw cli::UsageError(std::string("--") + option + " holds a control character");
}

int ClockList(const cli::Invocation&) {
  // The status only ever moves from OK to unreadable. One bad file sets it, and the clocks after
  // it are still printed.
  int status = cli::kExitOk;
  for (int number : ExistingClockNumbers()) {
    try {
      std::cout << ClockLine(number, ReadClockAttributes(ClockFileName(number))) << '\n';
    } catch (const LumenError& e) {
      // The other clocks still list.
      cli::PrintStatus(e.what());
      status = cli::kExitUnreadable;
    }
  }
  return status;
}

int ClockAdd(const cli::Invocation& in) {
  const int number = ClockNumberOption(in, "number");
  // The port is trimmed but the description is kept as typed, so a port made only of spaces
  // becomes empty and is refused.
  const std::string port = TrimText(in.Value("port").value_or(""));
  const std::string description = in.Value("description").value_or("");
  if (port.empty()) throw cli::UsageError("--port is required");
  RequireCp1252(port, "port");
  RequireCp1252(description, "description");
  const std::string file = ClockFileName(number);
  // Checked before anything is written, so an existing clock file is never replaced. The message
  // names that file.
  if (Listed(number))
    throw CommandExit(cli::kExitClockExists, "clock " + TwoDigitText(number) + " is already in the clock list (" +
                                                 file + "); delete it first with clock-delete");
  try {
    CreateClockFile(number, port, description);
  } catch (const LumenError& e) {
    // A failed write becomes the unreadable exit, with the reason followed by a note that no clock
    // was added.
    throw CommandExit(cli::kExitUnreadable, std::string(e.what()) + "\nthe clock was not added");
  }
  // Adding a clock before its line is plugged in is fine; a typing mistake
  // is worth a word.
  const std::vector<std::string> ports = SystemSerialPorts();
  // The port must match one of the reported names exactly. When it does not, the command only
  // warns, and the clock stays added.
  if (std::find(ports.begin(), ports.end(), port) == ports.end())
    cli::PrintStatus("warning: " + port + " is not among the serial ports this machine reports");
  // The printed line is built from the values just written, not by reading the new file back.
  std::cout << ClockLine(number, ClockAttributes{TwoDigitText(number), description, port}) << '\n';
  return cli::kExitOk;
}

int ClockDelete(const cli::Invocation& in) {
  const int number = ClockNumberOption(in, "number");
  const std::string file = ClockFileName(number);
  // Only a listed clock can be deleted; otherwise the message names the file the clock would have
  // had.
  if (!Listed(number)) throw CommandExit(cli::kExitNoClock, "no clock " + TwoDigitText(number) + " in the clock list (no file " + file + ")");
  std::string reason;
  // DeleteClockFile reports failure by returning false and filling `reason`, and that text starts
  // the message.
  if (!DeleteClockFile(file, &reason))
    throw CommandExit(cli::kExitUnreadable, reason + "\nthe clock was not deleted");
  std::cout << "deleted " << TwoDigitText(number) << '\n';
  return cli::kExitOk;
}

}  // namespace

void RegisterClockListCommands(cli::Registry& registry) {
  cli::Command list;
  list.name = "clock-list";
  list.summary = "list the serial clocks of the clock list";
  list.description = "Lists the clocks of the clock list (one clock file each, in the working folder's Banco folder), "
                     "in ascending number.";
  list.details =
      "stdout, one clock a line, three fields separated by a tab:\n"
      "  NN  PORT  DESCRIPTION      (the number as two digits; the description may be empty)\n"
      "A clock file that cannot be read is named on stderr and left out.\n";
  list.exits = {{cli::kExitUnreadable, "a clock file could not be read; the others are listed"}};
  list.run = Guarded(ClockList);
  registry.Add(std::move(list));

  cli::Command add;
  add.name = "clock-add";
  add.summary = "add a serial clock to the clock list";
  add.description = "Adds clock N on PORT: writes its clock file with the number, the description and the port, "
                    "and every operation and siren schedule \"00\", as the add dialog does.";
  add.options = {{"number", "N", "the clock's number, 1..99, not yet in the list (required)"},
                 {"port", "PORT", "the serial port the clock is wired to (required)"},
                 {"description", "TEXT", "a description, for example where the clock hangs (default: none)"}};
  add.details = "stdout: the new clock's line, as clock-list prints it.\n";
  // The clock-exists exit has no text of its own here, because the message thrown by ClockAdd
  // explains it.
  add.exits = {{cli::kExitClockExists, ""}, {cli::kExitUnreadable, "the clock file could not be written"}};
  add.run = Guarded(ClockAdd);
  registry.Add(std::move(add));

  cli::Command remove;
  remove.name = "clock-delete";
  remove.summary = "delete a serial clock from the clock list";
  remove.description = "Deletes clock N's clock file, with its stored schedules, and nothing else. The records "
                       "the clock holds are not touched.";
  remove.options = {{"number", "N", "the clock's number, 1..99 (required)"}};
  remove.details = "stdout: \"deleted NN\".\n";
  remove.exits = {{cli::kExitNoClock, ""},
                  {cli::kExitUnreadable, "the clock file could not be deleted (read-only, not a file)"}};
  remove.run = Guarded(ClockDelete);
  registry.Add(std::move(remove));
}

}  // namespace lumen::serialcli
