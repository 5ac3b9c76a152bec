#include "app/ui/mainactions.h"

namespace lumen {

void WireParallelActions(MainWindowActions& /*actions*/) {}

}  // namespace lumen
