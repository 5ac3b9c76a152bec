#pragma once
// The layout file a records command was given, read the one way every such
// command reads it, with the same statuses for the same faults.
#include <string>

#include "records/core/layout.h"

namespace lumen {

// Reads the layout for a command: kExitOk, or kExitLayoutMissing when no file
// of that name exists ("ARQUIVO NÃO EXISTE"), or kExitRunError when it cannot
// be read (a folder, a device, a pipe, too large, a fault in it); the user is
// told either way.
int ReadCommandLayout(const std::string& fileName, Layout& layout);

}  // namespace lumen
