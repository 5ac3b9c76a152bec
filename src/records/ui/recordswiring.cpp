#include "recordswiring.h"
#include "app/core/fileutil.h"

#include "app/ui/mainactions.h"
#include "records/core/conversion.h"
#include "records/ui/uconversor.h"

namespace lumen {

// The re-conversion request another program may start us with:
// QVT <raw copy> <layout>. Anything else starts the program normally.
bool HandleRecordsCommandLine(const QStringList& arguments) {
  if (arguments.size() != 3 || arguments[0] != QLatin1String("QVT")) return false;
  const std::string rawFile = arguments[1].toStdString();
  const std::string layoutFile = arguments[2].toStdString();
  if (!FileExists(rawFile) || !FileExists(layoutFile)) return false;
  ConvertRawCopy(rawFile, layoutFile);
  return true;
}

void WireRecordsActions(MainWindowActions& actions) {
  actions.handleCommandLine = HandleRecordsCommandLine;
  actions.openLayoutEditor = LayOutdeArquivo;
}

}  // namespace lumen
