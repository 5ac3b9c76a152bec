#include "app/cli/support/cli.h"

namespace lumen {

void RegisterRecordsCommands(cli::Registry& /*registry*/) {}

}  // namespace lumen
