/*
 * Builds the command-line program's help, parsing and dispatch on top of the command table.
 * RunProgram takes the raw arguments and answers help requests itself. It then finds the command
 * in the Registry and has Parse turn the rest into an Invocation, through a QCommandLineParser set
 * up by Configure. Only after that does it run prepare and the command's run function, turning
 * exceptions into exit statuses. Configure and Parse both append BuiltInOptions to the command's
 * own options, so the parser accepts every option that Parse later reads back. ExitTable is the
 * single list of codes and meanings that both help texts draw from.
 */
#include "cli.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <algorithm>
#include <iostream>
#include <sstream>

namespace lumen::cli {
namespace {

constexpr const char* kProgram = "lumencerto-cli";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The column limit Wrap keeps, counting the indent it adds to continuation lines.
constexpr std::size_t kWidth = 79;

// Words of the text in lines of at most kWidth characters, each line after
// the first indented by `indent` blanks.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t firstColumn = 0) {
  // Splitting on whitespace collapses runs of blanks and newlines in the text into single spaces;
  // a word longer than the room left still goes whole onto its own line, past kWidth.
  std::istringstream words(text);
  std::string out, word;
  // firstColumn accounts for text the caller has already put on the first line, so that line
  // breaks at the same width as the others.
  std::size_t column = firstColumn;
  bool lineStart = true;
  while (words >> word) {
    // Breaks fall only between words. For example, with indent 6 at column 70, a 10-letter word
    // needs 70 + 1 + 10 = 81 > 79, so it starts a new line of six blanks and the column becomes
    // 16.
    if (!lineStart && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      lineStart = true;
    }
    if (!lineStart) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    lineStart = false;
  }
  return out;
}

// "  12  meaning", wrapped under the meaning; a remark of the command's own on
// a line of its own below it.
std::string ExitLine(int code, const std::string& meaning, const std::string& remark = {}) {
  std::string line = "  " + std::to_string(code);
  // Pads the code to column 6 with at least one blank: "  0" and "  12" both become six
  // characters, so meanings line up; a code of four or more digits gets a single blank.
  line.resize(std::max<std::size_t>(line.size() + 1, 6), ' ');
  line += Wrap(meaning, 6, line.size()) + "\n";
  // The remark starts at column 6, under the meaning, and wraps with the same indent.
  if (!remark.empty()) line += "      " + Wrap("(" + remark + ")", 6, 6) + "\n";
  return line;
}

// The statuses every command can give, whatever it does.
constexpr int kCommonExits[] = {kExitOk, kExitFailure, kExitUsage, kExitEnvironment};

// Options the command line adds by itself.
std::vector<Option> BuiltInOptions(const Command& command) {
  std::vector<Option> options;
  if (command.erasing == Erasing::AfterCollection)
    options.push_back({"erase-after", "", "erase the device after a collection whose records all reached the output file; needs --confirm-erase"});
  // --confirm-erase exists for both erasing kinds; --erase-after exists only for AfterCollection,
  // so Parse rejects it as unknown elsewhere.
  if (command.erasing != Erasing::None)
    options.push_back({"confirm-erase", "", "confirm that the device's records may be destroyed"});
  return options;
}

void Configure(const Command& command, QCommandLineParser& parser) {
  // A single dash followed by a word is read as one long option rather than a run of one-letter
  // options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  // Options after positional arguments are still options, so "cmd FILE --flag" parses like "cmd
  // --flag FILE".
  parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
  // The leading newline leaves a blank line between the parser's first line and the description.
  if (!command.description.empty()) parser.setApplicationDescription(Q("\n" + Wrap(command.description, 0)));
  std::vector<Option> options = command.options;
  for (Option& o : BuiltInOptions(command)) options.push_back(std::move(o));
  for (const Option& o : options) {
    QCommandLineOption option(Q(o.name), Q(o.help));
    if (!o.valueName.empty()) option.setValueName(Q(o.valueName));
    parser.addOption(option);
  }
  // Declared so the parser accepts it and so CommandHelp lists it; RunProgram answers --help and
  // -h before any parse.
  parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help")));
  for (const Positional& p : command.positionals) parser.addPositionalArgument(Q(p.name), Q(p.help));
}

std::string Usage(const Command& command) {
  std::string usage = std::string("usage: ") + kProgram + " " + command.name;
  for (const Positional& p : command.positionals) usage += " " + p.name;
  for (const Option& o : command.options) {
    usage += " [--" + o.name;
    if (!o.valueName.empty()) usage += " " + o.valueName;
    usage += "]";
  }
  // Unbracketed because a command that always erases is refused without it.
  if (command.erasing == Erasing::Always) usage += " --confirm-erase";
  if (command.erasing == Erasing::AfterCollection) usage += " [--erase-after --confirm-erase]";
  // The indent is the length of "usage: lumencerto-cli NAME ", so continuation lines sit under the
  // first argument. For a command named "collect" this is 7 + 14 + 1 + 7 + 1 = 30; the cap of 40
  // keeps long names from squeezing the wrapped part.
  const std::size_t indent = std::string("usage: ").size() + std::string(kProgram).size() + 1 + command.name.size() + 1;
  return Wrap(usage, std::min<std::size_t>(indent, 40)) + "\n";
}

}  // namespace

const std::vector<ExitStatus>& ExitTable() {
  // Built once on first use; the order here is the order both help texts print.
  static const std::vector<ExitStatus> table = {
      {kExitOk, "done"},
      {kExitFailure, "the operation failed (its status text is on stderr), or an unexpected error"},
      {kExitUsage, "bad command line"},
      {kExitEnvironment, "settings or language could not be loaded"},
      {kExitNoDevice, "no device: no cartridge, no usable port-access library, or the port did not open"},
      {kExitUnreadable, "a chip or file could not be read, or a file (a raw copy) could not be written"},
      {kExitNoRecords, "nothing to collect or convert: no valid record"},
      {kExitLayoutMissing, "the layout file does not exist"},
      {kExitLinesLost, "not every record reached the output file; nothing was erased"},
      {kExitEraseFailed, "the erase failed"},
      {kExitInvalidData, "invalid data: a raw copy's length, a \"Padrão Normal\" line, a clock's date, a schedule file"},
      {kExitRunError,
       "an error ended the conversion: layout unreadable or an item of it past column 255, decryption file missing "
       "or bad"},
      {kExitRecordFailed, "a record could not be converted; the records after it were not converted"},
      {kExitRefused,
       "refused before reading: the output file is one of the inputs under any name (the layout, the decryption "
       "file, the raw copy, the text source), or decryption is on without a usable decryption file"},
      {kExitNoClock, "no usable clock of that number in the clock list: no clock file, or no port in it"},
      {kExitClockExists, "a clock of that number is already in the clock list"},
      {kExitSomeClocksFailed, "not every clock was collected (or erased, when asked); each clock's line says why"},
      {kExitAlreadyRunning, "another collect-all is running in the same working folder"},
  };
  return table;
}

std::string ExitMeaning(int code) {
  // A code missing from the table gives an empty meaning, so ExitLine prints the number alone.
  for (const ExitStatus& status : ExitTable())
    if (status.code == code) return status.meaning;
  return {};
}

void Registry::Add(Command command) {
  // The name is copied first because the command is moved from on the next line; adding a second
  // command of the same name replaces the first.
  const std::string name = command.name;
  commands_[name] = std::move(command);
}

const Command* Registry::Find(const std::string& name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? nullptr : &it->second;
}

bool Invocation::Has(const std::string& name) const {
  // True for a switch and for an option given with a value alike.
  return std::find(switches_.begin(), switches_.end(), name) != switches_.end() || values_.count(name) > 0;
}

std::optional<std::string> Invocation::Value(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

Invocation Parse(const Command& command, const std::vector<std::string>& args) {
  QCommandLineParser parser;
  Configure(command, parser);
  // QCommandLineParser treats the first element as the program's name and skips it, so one is put
  // in front of the arguments.
  QStringList line{Q(std::string(kProgram) + " " + command.name)};
  for (const std::string& a : args) line << Q(a);
  // Fails on an unknown option or an option missing its value; the parser's text becomes the usage
  // message.
  if (!parser.parse(line)) throw UsageError(parser.errorText().toStdString());

  Invocation invocation;
  std::vector<Option> options = command.options;
  for (Option& o : BuiltInOptions(command)) options.push_back(std::move(o));
  for (const Option& o : options) {
    if (!parser.isSet(Q(o.name))) continue;
    // A repeated valued option keeps the value QCommandLineParser returns, which is the last one
    // given.
    if (o.valueName.empty()) invocation.switches_.push_back(o.name);
    else invocation.values_[o.name] = parser.value(Q(o.name)).toStdString();
  }
  for (const QString& p : parser.positionalArguments()) invocation.positionals_.push_back(p.toStdString());
  // Every positional is required, so the count must match exactly; too many and too few give the
  // same message.
  if (invocation.positionals_.size() != command.positionals.size()) {
    if (command.positionals.empty()) throw UsageError(command.name + " takes no positional arguments");
    std::string names;
    // Joins the names with " and ", e.g. "convert needs LAYOUT and FILE".
    for (const Positional& p : command.positionals) names += (names.empty() ? "" : " and ") + p.name;
    throw UsageError(command.name + " needs " + names);
  }

  // The one place where destroying records is confirmed.
  const bool confirmed = invocation.Has("confirm-erase");
  // eraseWanted_ is set only here. An AfterCollection command given --confirm-erase without
  // --erase-after parses and erases nothing.
  if (command.erasing == Erasing::Always) {
    if (!confirmed) throw UsageError(command.name + " destroys every record on the device: add --confirm-erase");
    invocation.eraseWanted_ = true;
  } else if (command.erasing == Erasing::AfterCollection && invocation.Has("erase-after")) {
    if (!confirmed) throw UsageError("--erase-after destroys the device's records: add --confirm-erase");
    invocation.eraseWanted_ = true;
  }
  return invocation;
}

std::string ProgramHelp(const Registry& registry) {
  std::ostringstream text;
  text << "usage: " << kProgram << " COMMAND [ARGS...]\n"
       << "       " << kProgram << " help COMMAND\n\n"
       << "Settings, language and output files are those of the LumenCerto program.\n\n"
       << "commands:\n";
  // std::map yields the commands in name order; each name is padded to column 26, with at least
  // two blanks before its summary.
  for (const auto& [name, command] : registry.All()) {
    std::string line = "  " + name;
    line.resize(std::max<std::size_t>(line.size() + 2, 26), ' ');
    text << line << command.summary << '\n';
  }
  text << "\nexit status (\"help COMMAND\" lists those each command gives):\n";
  for (const ExitStatus& status : ExitTable()) text << ExitLine(status.code, status.meaning);
  return text.str();
}

std::string CommandHelp(const Command& command) {
  QCommandLineParser parser;
  Configure(command, parser);
  // The parser's own first line names the executable as it was started; the
  // usage line here names the command instead.
  std::string generated = parser.helpText().toStdString();
  const std::size_t firstLineEnd = generated.find('\n');
  // Drops everything up to and including the first newline; help text with no newline at all is
  // dropped entirely.
  generated = firstLineEnd == std::string::npos ? std::string() : generated.substr(firstLineEnd + 1);

  std::string text = Usage(command) + generated;
  if (!command.details.empty()) text += "\n" + command.details;
  text += "\nexit status:\n";
  // The four common statuses come first, then the command's own, each meaning looked up in the
  // table and its remark on a line below.
  for (int code : kCommonExits) text += ExitLine(code, ExitMeaning(code));
  for (const auto& [code, remark] : command.exits)
    text += ExitLine(code, ExitMeaning(code), remark);
  return text;
}

int RunProgram(const Registry& registry, const std::vector<std::string>& args, const std::function<int()>& prepare) {
  // An empty command line is a usage error, so the help goes to stderr with status 2; asked-for
  // help goes to stdout with 0.
  if (args.empty()) {
    std::cerr << ProgramHelp(registry);
    return kExitUsage;
  }
  const std::string& name = args.front();
  if (name == "--help" || name == "-h") {
    std::cout << ProgramHelp(registry);
    return kExitOk;
  }
  if (name == "help") {
    // "help" needs exactly one known command name; "help" alone, extra words or an unknown name
    // print the program help as a usage error.
    const Command* command = args.size() == 2 ? registry.Find(args[1]) : nullptr;
    if (!command) {
      std::cerr << ProgramHelp(registry);
      return kExitUsage;
    }
    std::cout << CommandHelp(*command);
    return kExitOk;
  }
  const Command* command = registry.Find(name);
  if (!command) {
    std::cerr << kProgram << ": unknown command '" << name << "' (try --help)\n";
    return kExitUsage;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  // A help flag anywhere after the command name wins over parsing, so even an otherwise bad
  // command line gets the command's help.
  for (const std::string& a : rest) {
    if (a == "--help" || a == "-h") {
      std::cout << CommandHelp(*command);
      return kExitOk;
    }
  }

  Invocation invocation;
  try {
    invocation = Parse(*command, rest);
  } catch (const UsageError& e) {
    std::cerr << kProgram << " " << name << ": " << e.what() << " (try --help)\n";
    return kExitUsage;
  }
  // prepare runs only after the command line has parsed, so a usage error never loads settings or
  // language.
  if (prepare) {
    const int status = prepare();
    if (status != kExitOk) return status;
  }
  // A UsageError thrown by the command itself also ends with status 2; any other std::exception
  // prints its text and ends with 1.
  try {
    return command->run(invocation);
  } catch (const UsageError& e) {
    std::cerr << kProgram << " " << name << ": " << e.what() << " (try --help)\n";
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << '\n';
    return kExitFailure;
  }
}

void PrintStatus(const std::string& text) {
  std::string line = text;
  // Carriage returns become newlines so each part of a status text prints on its own line.
  for (auto& ch : line)
    if (ch == '\r') ch = '\n';
  std::cerr << line << '\n';
}

}  // namespace lumen::cli
