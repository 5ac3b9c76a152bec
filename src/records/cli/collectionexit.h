#pragma once
// The exit status of a collect command, from the same result the collection
// dialogue shows, so every collect command gives the same status for the same
// outcome (an empty device is 12 wherever it is).
#include "records/core/collectiondialogue.h"

namespace lumen {

// The status of the collection itself (before any erase): 0 when every
// record reached the output file.
int CollectionExitStatus(const CollectionResult& result);

}  // namespace lumen
