#include "app/cli/support/cli.h"

namespace lumen {

void RegisterParallelCommands(cli::Registry& /*registry*/) {}

}  // namespace lumen
