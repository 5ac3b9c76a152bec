#pragma once
// lumencerto-cli layout-preview: the editor's ruler and sample line of a
// layout file, so a layout can be checked from a terminal.
#include "app/cli/support/cli.h"

namespace lumen {

cli::Command LayoutPreviewCommand();

}  // namespace lumen
