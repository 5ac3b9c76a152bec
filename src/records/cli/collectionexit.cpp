/*
 * Maps a collection result to the command line's exit status. It checks how the collection ended
 * first, then, for a completed one, failed raw copies, lost lines, the record count and unwritten
 * blocks, in that order.
 */
#include "records/cli/collectionexit.h"

#include "app/cli/support/cli.h"

namespace lumen {

int CollectionExitStatus(const CollectionResult& result) {
  switch (result.end) {
    case CollectionEnd::Refused:
      return cli::kExitRefused;
    case CollectionEnd::Failed:
      switch (result.failure) {
        case CollectionFailure::NoDevice: return cli::kExitNoDevice;
        case CollectionFailure::Unreadable: return cli::kExitUnreadable;
        default: return cli::kExitFailure;
      }
    case CollectionEnd::Completed:
      break;
  }
  // A failed raw copy in any block outranks lost lines and an empty result.
  for (const HandOverResult& block : result.blocks)
    if (block.status == HandOverStatus::RawCopyFailed) return cli::kExitUnreadable;
  if (result.LinesLost() > 0) return cli::kExitLinesLost;
  if (result.ValidRecords() == 0) return cli::kExitNoRecords;
  if (!result.AllWritten()) return cli::kExitLinesLost;
  return cli::kExitOk;
}

}  // namespace lumen
