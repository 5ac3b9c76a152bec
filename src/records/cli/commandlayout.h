#pragma once
// The layout file a records command was given, read the one way every such
// command reads it, with the same statuses for the same faults.
#include <string>

#include "records/core/conversion.h"
#include "records/core/layout.h"

namespace lumen {

namespace cli {
class Invocation;
}

// Reads the layout for a command: kExitOk, or kExitLayoutMissing when no file
// of that name exists ("ARQUIVO NÃO EXISTE"), or kExitRunError when it cannot
// be read (a folder, a device, a pipe, too large, a fault in it); the user is
// told either way.
int ReadCommandLayout(const std::string& fileName, Layout& layout);

// What a collecting command converts through: the settings' output file and
// layout, each replaced by --output and --layout when given. No output file
// at all is a usage error.
ConversionTarget CollectionTargetFrom(const cli::Invocation& in);

// The layout checked before a device is touched, so that no record is read
// that could not be converted: kExitOk, kExitLayoutMissing when no such file
// exists, kExitRunError for a folder, a device or a file too large; the
// reason goes to stderr.
int CheckCollectionLayout(const std::string& layoutFile);

}  // namespace lumen
