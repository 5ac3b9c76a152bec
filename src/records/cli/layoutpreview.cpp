#include "records/cli/layoutpreview.h"

#include <iostream>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"
#include "records/core/layoutedit.h"

namespace lumen {
namespace {

const char* kLayoutPreviewHelp =
    "usage: lumencerto-cli layout-preview --layout FILE\n"
    "\n"
    "Prints the preview the layout editor shows for a layout file: a ruler of\n"
    "column digits (1..9, 0, 1, ...) and, under it, the line the layout gives,\n"
    "with \"@\" for every character of a value and the fills as they will appear.\n"
    "\n"
    "exit status:\n"
    "  0   the preview was printed\n"
    "  2   bad command line\n"
    "  13  the layout file does not exist\n"
    "  16  an item of the layout ends past column 255 (nothing would be converted)\n"
    "  17  the layout file could not be read\n";

int PreviewLayoutFile(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"layout"}, {});
  const auto layoutFile = parsed.Value("layout");
  if (!layoutFile || !parsed.Positionals().empty()) throw cli::UsageError("layout-preview needs --layout FILE");
  if (!FileExists(*layoutFile)) {
    ShowNotice(Translate("ARQUIVO NÃO EXISTE") + " " + *layoutFile, 0);
    return cli::kExitLayoutMissing;
  }
  Layout layout{};
  try {
    ReadLayout(*layoutFile, layout);
  } catch (const std::exception& e) {
    ShowNotice(e.what(), 3);
    return cli::kExitRunError;
  }
  const LayoutPreview preview = PreviewLayout(layout);
  if (preview.itemPastEnd) {
    std::string text = Translate("O ITEM %s PASSA DA COLUNA 255");
    const auto pos = text.find("%s");
    if (pos != std::string::npos) text.replace(pos, 2, Translate(kItemNameKeys[*preview.itemPastEnd]));
    cli::PrintStatus(text);
    return cli::kExitInvalidData;
  }
  std::cout << Cp1252ToUtf8(preview.ruler) << '\n' << Cp1252ToUtf8(preview.sample) << '\n';
  return cli::kExitOk;
}

}  // namespace

cli::Command LayoutPreviewCommand() {
  return {"layout-preview", "print the ruler and sample line of a layout", kLayoutPreviewHelp, PreviewLayoutFile};
}

}  // namespace lumen
