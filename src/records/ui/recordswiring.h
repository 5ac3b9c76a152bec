#pragma once
#include <QStringList>

namespace lumen {

// The command-line re-conversion (QVT RAW LAYOUT); true when the request
// applied and the conversion ran, so the program ends.
bool HandleRecordsCommandLine(const QStringList& arguments);

}  // namespace lumen
