// lumencerto-cli: every device operation and conversion without a window.
// Messages go to stderr, results to stdout; questions are answered by flags.
#include <QCoreApplication>
#include <iostream>

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/platform/environment.h"

namespace {

void PrintUsage(const lumen::cli::Registry& registry) {
  std::cout << "usage: lumencerto-cli COMMAND [ARGS...]\n"
               "       lumencerto-cli help COMMAND\n\n"
               "Settings, language and output files are those of the LumenCerto program.\n\n"
               "commands:\n";
  for (const auto& [name, command] : registry.All())
    std::cout << "  " << name << std::string(name.size() < 16 ? 16 - name.size() : 1, ' ')
              << command.summary << '\n';
  std::cout << "\nexit status: 0 success, 1 operation failed, 2 bad command line,\n"
               "3 settings or language could not be loaded; commands list their own codes.\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  lumen::cli::Registry registry;
  lumen::RegisterRecordsCommands(registry);
  lumen::RegisterParallelCommands(registry);
  lumen::RegisterSerialCommands(registry);

  QStringList arguments = app.arguments();
  arguments.removeFirst();
  if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") ||
      arguments.first() == QLatin1String("-h")) {
    PrintUsage(registry);
    return arguments.isEmpty() ? lumen::cli::kExitUsage : lumen::cli::kExitOk;
  }
  const std::string name = arguments.takeFirst().toStdString();
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());

  if (name == "help") {
    const lumen::cli::Command* command = args.empty() ? nullptr : registry.Find(args.front());
    if (!command) {
      PrintUsage(registry);
      return lumen::cli::kExitUsage;
    }
    std::cout << command->help;
    return lumen::cli::kExitOk;
  }
  const lumen::cli::Command* command = registry.Find(name);
  if (!command) {
    std::cerr << "lumencerto-cli: unknown command '" << name << "' (try --help)\n";
    return lumen::cli::kExitUsage;
  }
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::cout << command->help;
      return lumen::cli::kExitOk;
    }
  }

  lumen::StderrMessageService messages;
  lumen::SetMessageService(&messages);
  lumen::InitProgramEnvironment();
  try {
    lumen::SyncSettings(false);
    lumen::CreateTranslationComponent().LanguageActive(lumen::FileNamePart(lumen::Settings.ArquivoIdioma));
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << '\n';
    return lumen::cli::kExitEnvironment;
  }

  int status = lumen::cli::kExitFailure;
  try {
    status = lumen::cli::RunCommand(registry, name, args);
  } catch (const std::exception& e) {
    std::cerr << "Erro: " << e.what() << '\n';
    status = lumen::cli::kExitFailure;
  }
  lumen::ReleaseTranslationComponent();
  lumen::SetMessageService(nullptr);
  return status;
}
