#include "app/cli/support/cli.h"

namespace lumen {

void RegisterSerialCommands(cli::Registry& /*registry*/) {}

}  // namespace lumen
