/*
 * Provides the layout-preview command. It reads the layout named by --layout through the shared
 * command reader, asks PreviewLayout for the ruler and the sample line, and prints both on stdout,
 * converted from CP-1252 to UTF-8. A layout item that ends past column 255 is reported through
 * cli::PrintStatus instead, and nothing is printed on stdout.
 */
#include "records/cli/layoutpreview.h"

#include <iostream>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"
#include "records/cli/commandlayout.h"
#include "records/core/layoutedit.h"

namespace lumen {
namespace {

int PreviewLayoutFile(const cli::Invocation& in) {
  const auto layoutFile = in.Value("layout");
  if (!layoutFile) throw cli::UsageError("layout-preview needs --layout FILE");
  Layout layout{};
  // A missing or unreadable layout has already been reported to the user, so its status is
  // returned as it is.
  if (const int status = ReadCommandLayout(*layoutFile, layout); status != cli::kExitOk) return status;
  const LayoutPreview preview = PreviewLayout(layout);
  if (preview.itemPastEnd) {
    std::string text = Translate("O ITEM %s PASSA DA COLUNA 255");
    const auto pos = text.find("%s");
    // Only the first %s is replaced, with the translated name of the offending item. A translation
    // without %s is printed as it stands.
    if (pos != std::string::npos) text.replace(pos, 2, Translate(kItemNameKeys[*preview.itemPastEnd]));
    cli::PrintStatus(text);
    return cli::kExitRunError;  // as a conversion through it ends
  }
  std::cout << Cp1252ToUtf8(preview.ruler) << '\n' << Cp1252ToUtf8(preview.sample) << '\n';
  return cli::kExitOk;
}

}  // namespace

cli::Command LayoutPreviewCommand() {
  cli::Command command;
  command.name = "layout-preview";
  command.summary = "print the ruler and sample line of a layout";
  command.description =
      "Prints the preview the layout editor shows for a layout file: a ruler of column digits (1..9, 0, 1, ...) "
      "and, under it, the line the layout gives, with \"@\" for every character of a value and the fills as they "
      "will appear.";
  // The layout is the only option and it has no default, so its absence is a usage error raised
  // before any file is read.
  command.options = {{"layout", "FILE", "the layout file (required)"}};
  command.exits = {{cli::kExitLayoutMissing, ""},
                   {cli::kExitRunError,
                    "the layout file could not be read, or an item of it ends past column 255 (nothing would be "
                    "converted)"}};
  command.run = PreviewLayoutFile;
  return command;
}

}  // namespace lumen
