#include "app/ui/mainactions.h"

namespace lumen {

void WireSerialActions(MainWindowActions& /*actions*/) {}

}  // namespace lumen
