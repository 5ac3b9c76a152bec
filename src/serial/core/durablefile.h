#pragma once
// Replacing a file's contents so that a crash, a full disk or a failed write
// never leaves it half written: the new bytes go to a temporary file in the
// same folder, are flushed to the disk, and the temporary file is renamed over
// the old one. Either the old contents or the new ones survive.
#include <string>
#include <string_view>

namespace lumen {

// Writes `bytes` as the whole contents of `fileName` (created when missing).
// A file marked read-only is refused, as the system's own file writes refuse it.
// Throws LumenError naming the file and the system's reason; the old file is
// then untouched and no temporary file is left behind.
void ReplaceFileContents(const std::string& fileName, std::string_view bytes);

}  // namespace lumen
