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

}  // namespace lumen
