#include "app/ui/mainactions.h"

namespace lumen {

void WireRecordsActions(MainWindowActions& /*actions*/) {}

}  // namespace lumen
