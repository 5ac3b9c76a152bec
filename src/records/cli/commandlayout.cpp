#include "records/cli/commandlayout.h"

#include "app/cli/support/cli.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/translation.h"

namespace lumen {

int ReadCommandLayout(const std::string& fileName, Layout& layout) {
  // Only a missing file is "does not exist"; a folder or a device of that
  // name is refused by the reader, which says what it is.
  if (CheckRegularFile(fileName, kMaxLayoutFileSize) == FileProblem::Missing) {
    ShowNotice(Translate("ARQUIVO NÃO EXISTE") + " " + fileName, kNoticeInformation);
    return cli::kExitLayoutMissing;
  }
  try {
    ReadLayout(fileName, layout);
  } catch (const FileRefused& e) {
    ShowMessageBox(e.what(), kBoxStop);  // names the file: not broken at its dots
    return cli::kExitRunError;
  } catch (const std::exception& e) {
    ShowNotice(e.what(), kNoticeStop);
    return cli::kExitRunError;
  }
  return cli::kExitOk;
}

ConversionTarget CollectionTargetFrom(const cli::Invocation& in) {
  ConversionTarget target = TargetFromSettings();
  if (auto output = in.Value("output")) target.outputFile = *output;
  if (auto layout = in.Value("layout")) target.layoutFile = *layout;
  if (target.outputFile.empty()) throw cli::UsageError("no output file (--output)");
  return target;
}

int CheckCollectionLayout(const std::string& layoutFile) {
  const FileProblem problem = CheckRegularFile(layoutFile, kMaxLayoutFileSize);
  if (problem == FileProblem::Missing) {
    cli::PrintStatus("layout file not found: " + layoutFile);
    return cli::kExitLayoutMissing;
  }
  if (problem != FileProblem::None) {
    cli::PrintStatus(FileProblemText(problem, layoutFile, kMaxLayoutFileSize));
    return cli::kExitRunError;
  }
  return cli::kExitOk;
}

}  // namespace lumen
