#pragma once
// What every collection path (parallel and USB cartridges, serial clocks, the
// command line) makes of a collection: one result over the blocks handed
// over, and one dialogue that tells the user how it went and offers to erase
// the device only when every record reached the output file.
#include <string>
#include <vector>

#include "handover.h"

namespace lumen {

enum class CollectionEnd {
  Completed,  // the device was read to its end, or to its first block without records
  Refused,    // the target was refused before anything was read
  Failed,     // the device could not be reached, or a block could not be read
};

// Why a collection failed, for callers that map it (the command line's exit status).
enum class CollectionFailure {
  None,
  NoDevice,    // no cartridge, no library, the port did not open
  Unreadable,  // a block could not be read
  Exchange,    // the device's reply failed its checks
};

struct CollectionResult {
  CollectionEnd end = CollectionEnd::Completed;
  CollectionFailure failure = CollectionFailure::None;
  std::vector<HandOverResult> blocks;  // in the order they were read
  // Refused, Failed: what the path has to say. Completed: a status of the
  // path's own to show when not every record reached the output file.
  std::string failureText;
  // The failure text holds file names: shown as it stands, never broken at its dots.
  bool failureTextWhole = false;
  int failedBlock = -1;  // Failed while reading this block (0-based); -1 otherwise
  int blockCount = 0;    // blocks the device has (chips), 0 when not known
  std::string outputFile;

  int ValidRecords() const;
  // The records of the blocks whose records all reached the output file.
  int Counted() const;
  int RecordsWritten() const;
  int LinesLost() const;
  // Every block with records had them all written.
  bool AllWritten() const;
};

// How the dialogue's texts are shown: as notices (ShowNotice: a line break
// after every "." and ",", file names kept whole) or as message boxes.
enum class MessageForm { Notice, Box };

struct DialogueOutcome {
  bool eraseWanted = false;  // the user said Yes to the erase offer; the erase is the caller's
};

// One message for the result: the failure (which chip, how many records of
// the earlier chips were written), the output file that refused lines (once,
// its name whole), "nothing to collect", or the count with the erase offer.
DialogueOutcome RunCollectionDialogue(const CollectionResult& result, MessageForm form = MessageForm::Notice);

}  // namespace lumen
