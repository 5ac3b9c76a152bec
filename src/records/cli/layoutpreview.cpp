#include "records/cli/layoutpreview.h"

#include <iostream>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"
#include "records/core/layoutedit.h"

namespace lumen {
namespace {

int PreviewLayoutFile(const cli::Invocation& in) {
  const auto layoutFile = in.Value("layout");
  if (!layoutFile) throw cli::UsageError("layout-preview needs --layout FILE");
  if (!FileExists(*layoutFile)) {
    ShowNotice(Translate("ARQUIVO NÃO EXISTE") + " " + *layoutFile, kNoticeInformation);
    return cli::kExitLayoutMissing;
  }
  Layout layout{};
  try {
    ReadLayout(*layoutFile, layout);
  } catch (const std::exception& e) {
    ShowNotice(e.what(), kNoticeStop);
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
  cli::Command command;
  command.name = "layout-preview";
  command.summary = "print the ruler and sample line of a layout";
  command.description =
      "Prints the preview the layout editor shows for a layout file: a ruler of column digits (1..9, 0, 1, ...) "
      "and, under it, the line the layout gives, with \"@\" for every character of a value and the fills as they "
      "will appear.";
  command.options = {{"layout", "FILE", "the layout file (required)"}};
  command.exits = {{cli::kExitLayoutMissing, ""},
                   {cli::kExitInvalidData, "an item of the layout ends past column 255 (nothing would be converted)"},
                   {cli::kExitRunError, "the layout file could not be read"}};
  command.run = PreviewLayoutFile;
  return command;
}

}  // namespace lumen
