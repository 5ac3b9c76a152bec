// The command line's one entry point: the exit table shared by --help and
// the README, parsing, the erase confirmation, and the order of the checks.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "app/cli/support/cli.h"
#include "testenv.h"

namespace lumen {
namespace {

// Words separated by single blanks: wrapped and unwrapped texts compare equal.
std::string Words(const std::string& text) {
  // Reading with >> skips any run of whitespace, including newlines. So "a\n   b" and "a b" both
  // become "a b".
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(CommandLine, TheHelpAndTheReadmeListTheOneExitTable) {
  std::string readmeTable;
  std::vector<int> readmeCodes;
  {
    // Each README row of the form "| code | meaning |" must match the whole line. It adds its code
    // to a list and " code meaning" to a text built the same way as the program's table.
    std::ifstream readme(std::string(LUMEN_SOURCE_DIR) + "/README.md");
    ASSERT_TRUE(readme);
    const std::regex row(R"(\| (\d+) \| (.*) \|)");
    std::smatch m;
    for (std::string line; std::getline(readme, line);) {
      if (!std::regex_match(line, m, row)) continue;
      readmeCodes.push_back(std::stoi(m[1]));
      readmeTable += " " + m[1].str() + " " + m[2].str();
    }
  }
  std::string table;
  std::vector<int> codes;
  for (const cli::ExitStatus& status : cli::ExitTable()) {
    codes.push_back(status.code);
    table += " " + std::to_string(status.code) + " " + status.meaning;
  }
  // The codes are compared as vectors, so the README must list them in the same order as
  // ExitTable.
  EXPECT_EQ(readmeCodes, codes);
  EXPECT_EQ(Words(readmeTable), Words(table));

  cli::Registry registry;
  testing::internal::CaptureStdout();
  EXPECT_EQ(cli::RunProgram(registry, {"--help"}), cli::kExitOk);
  const std::string help = testing::internal::GetCapturedStdout();
  const std::size_t at = help.find("exit status");
  ASSERT_NE(at, std::string::npos);
  // Starts from the newline after the "exit status" heading, so only the table itself is compared.
  EXPECT_EQ(Words(help.substr(help.find('\n', at))), Words(table));
}

// Records how often a command ran and its environment was prepared, and the last invocation a
// command received.
struct Seen {
  int runs = 0;
  int prepares = 0;
  cli::Invocation last;
};

cli::Registry ToyRegistry(Seen& seen) {
  cli::Registry registry;
  // Makes a command body that counts the run, keeps a copy of the invocation and returns the given
  // status. It holds `seen` by reference, so `seen` must outlive the registry.
  const auto record = [&seen](int status) {
    return [&seen, status](const cli::Invocation& in) {
      ++seen.runs;
      seen.last = in;
      return status;
    };
  };
  cli::Command collect{"collect", "collects", "Collects.", {}, {{"output", "FILE", "where"}},
                       cli::Erasing::AfterCollection, "", {{cli::kExitNoRecords, "an empty device"}}, record(0)};
  // With Erasing::Always, erase without --confirm-erase is a usage error, and --erase-after is
  // refused.
  cli::Command erase{"erase", "erases", "Erases.", {}, {}, cli::Erasing::Always, "", {}, record(0)};
  // Two positionals: the cases show that one or three arguments are usage errors.
  cli::Command convert{"convert", "converts", "Converts.", {{"RAW", "r"}, {"LAYOUT", "l"}}, {}, cli::Erasing::None,
                       "", {}, record(0)};
  // A general exception becomes kExitFailure. A UsageError thrown inside the command becomes
  // kExitUsage, but only after preparation has run.
  cli::Command failing{"failing", "throws", "", {}, {}, cli::Erasing::None, "", {},
                       [](const cli::Invocation&) -> int { throw std::runtime_error("broken"); }};
  cli::Command misused{"misused", "refuses its values", "", {}, {}, cli::Erasing::None, "", {},
                       [](const cli::Invocation&) -> int { throw cli::UsageError("--clock wants 1..99"); }};
  for (cli::Command* c : {&collect, &erase, &convert, &failing, &misused}) registry.Add(*c);
  return registry;
}

TEST(CommandLine, EveryCommandLineGoesThroughOneParserAndOneEraseCheck) {
  struct Case {
    std::vector<std::string> args;
    int status;
    bool runs;          // the command ran (after the environment was prepared)
    bool eraseWanted;
  } cases[] = {
      {{}, cli::kExitUsage, false, false},
      {{"nope"}, cli::kExitUsage, false, false},
      {{"collect"}, 0, true, false},
      {{"collect", "--output", "a.txt"}, 0, true, false},
      {{"collect", "--output=a.txt"}, 0, true, false},
      {{"collect", "--output"}, cli::kExitUsage, false, false},
      {{"collect", "--bogus"}, cli::kExitUsage, false, false},
      {{"collect", "stray"}, cli::kExitUsage, false, false},
      {{"collect", "--erase-after"}, cli::kExitUsage, false, false},
      {{"collect", "--erase-after", "--confirm-erase"}, 0, true, true},
      {{"collect", "--confirm-erase"}, 0, true, false},
      {{"erase"}, cli::kExitUsage, false, false},
      {{"erase", "--confirm-erase"}, 0, true, true},
      {{"erase", "--erase-after", "--confirm-erase"}, cli::kExitUsage, false, false},
      {{"convert", "a.qvt"}, cli::kExitUsage, false, false},
      {{"convert", "a.qvt", "l.lsf"}, 0, true, false},
      {{"convert", "a.qvt", "l.lsf", "x"}, cli::kExitUsage, false, false},
      {{"collect", "--help"}, 0, false, false},
      {{"help", "erase"}, 0, false, false},
      {{"help", "nope"}, cli::kExitUsage, false, false},
      {{"failing"}, cli::kExitFailure, false, false},
      {{"misused"}, cli::kExitUsage, false, false},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Seen seen;
    const cli::Registry registry = ToyRegistry(seen);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The prepare callback counts calls and always succeeds here, so only parsing decides the
    // outcome.
    const int status = cli::RunProgram(registry, c.args, [&] {
      ++seen.prepares;
      return cli::kExitOk;
    });
    // The captured output is discarded. Capturing only keeps the messages out of the test log.
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(seen.runs, c.runs ? 1 : 0);
    // A bad command line is known before the settings load; only a value the
    // command itself refuses comes after.
    if (c.status == cli::kExitUsage && c.args != std::vector<std::string>{"misused"}) {
      EXPECT_EQ(seen.prepares, 0);
    }
    // EraseWanted can be checked only on an invocation that actually reached the command.
    if (c.runs) {
      EXPECT_EQ(seen.last.EraseWanted(), c.eraseWanted);
    }
  }

  // What the command sees, and an environment that cannot be prepared.
  Seen seen;
  const cli::Registry registry = ToyRegistry(seen);
  EXPECT_EQ(cli::RunProgram(registry, {"convert", "a.qvt", "l.lsf"}), 0);
  EXPECT_EQ(seen.last.Positionals(), (std::vector<std::string>{"a.qvt", "l.lsf"}));
  EXPECT_EQ(cli::RunProgram(registry, {"collect", "--output=o.txt"}), 0);
  EXPECT_EQ(seen.last.Value("output"), "o.txt");
  EXPECT_FALSE(seen.last.Has("erase-after"));
  // When preparation fails, its status is returned unchanged and the command never runs. The run
  // count stays at the two runs above.
  EXPECT_EQ(cli::RunProgram(registry, {"collect"}, [] { return cli::kExitEnvironment; }), cli::kExitEnvironment);
  EXPECT_EQ(seen.runs, 2);
}

TEST(CommandLine, ACommandsHelpListsItsOptionsAndItsExitStatusesFromTheTable) {
  Seen seen;
  const cli::Registry registry = ToyRegistry(seen);
  const std::string help = cli::CommandHelp(*registry.Find("collect"));
  // rfind with position 0 tests that the help begins with this usage line.
  EXPECT_EQ(help.rfind("usage: lumencerto-cli collect [--output FILE] [--erase-after --confirm-erase]\n", 0), 0u)
      << help;
  for (const char* option : {"--output <FILE>", "--erase-after", "--confirm-erase", "--help"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  const std::string exits = Words(help.substr(help.find("exit status:")));
  // Each general status and the command's own status must appear with its meaning from the table,
  // compared word by word.
  for (int code : {0, 1, 2, 3, cli::kExitNoRecords})
    EXPECT_NE(exits.find(Words(std::to_string(code) + " " + cli::ExitMeaning(code))), std::string::npos) << code;
  EXPECT_NE(exits.find("(an empty device)"), std::string::npos);
  // Status 15 is not among this command's statuses, so it must not be listed.
  EXPECT_EQ(exits.find(" 15 "), std::string::npos);  // not a status of this command
}

}  // namespace
}  // namespace lumen
