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

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  lumen::cli::Registry registry;
  lumen::RegisterRecordsCommands(registry);
  lumen::RegisterParallelCommands(registry);
  lumen::RegisterSerialCommands(registry);
  lumen::RegisterUsbCommands(registry);

  std::vector<std::string> args;
  const QStringList arguments = app.arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());

  lumen::StderrMessageService messages;
  // The program's settings, language and working folder, once the command line is known good.
  const auto prepare = [&messages] {
    lumen::SetMessageService(&messages);
    lumen::InitProgramEnvironment();
    try {
      lumen::SyncSettings(false);
      lumen::CreateTranslationComponent().LanguageActive(lumen::FileNamePart(lumen::Settings.ArquivoIdioma));
    } catch (const std::exception& e) {
      std::cerr << "Erro: " << e.what() << '\n';
      return lumen::cli::kExitEnvironment;
    }
    return lumen::cli::kExitOk;
  };
  const int status = lumen::cli::RunProgram(registry, args, prepare);
  lumen::ReleaseTranslationComponent();
  lumen::SetMessageService(nullptr);
  return status;
}
