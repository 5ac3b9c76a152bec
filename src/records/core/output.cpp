#include "output.h"

#include <filesystem>
#include <system_error>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/textcodec.h"

namespace lumen {
namespace {

void EnsureDirectoryOf(const std::string& fileName) {
  const std::string dir = DirectoryPart(fileName);
  if (dir.empty() || DirectoryExists(dir)) return;
  std::error_code ec;
  std::filesystem::create_directories(PathFromUtf8(dir), ec);  // a failure shows when the file opens
}

}  // namespace

// The fixed text around the file name.
constexpr const char* kUnavailableBefore = "O Arquivo ";
constexpr const char* kUnavailableAfter = " está indisponível\rOu você não tem permissão para gravar neste diretório";

std::string OutputUnavailableText(const std::string& fileName) {
  return kUnavailableBefore + fileName + kUnavailableAfter;
}

void ShowOutputUnavailable(const std::string& fileName) {
  ShowNoticeAsIs(BreakNoticeText(kUnavailableBefore) + fileName + BreakNoticeText(kUnavailableAfter),
                 kNoticeInformation);
}

bool AppendOutputLine(const std::string& fileName, const std::string& line) {
  OutputAppender appender;
  const bool ok = appender.Append(fileName, line);
  appender.Close();
  return ok;
}

bool OutputAppender::Open(const std::string& fileName) {
  Close();
  EnsureDirectoryOf(fileName);
  out_.open(PathFromUtf8(fileName), std::ios::binary | std::ios::app);
  if (!out_) {
    out_.close();
    out_.clear();
    return false;
  }
  openName_ = fileName;
  return true;
}

void OutputAppender::Close() {
  if (out_.is_open()) out_.close();
  out_.clear();
  openName_.clear();
}

bool OutputAppender::Append(const std::string& fileName, const std::string& line) {
  bool ok = (out_.is_open() && openName_ == fileName) || Open(fileName);
  if (ok) {
    std::string text = TrimText(line);
    text += "\r\n";
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
    ok = static_cast<bool>(out_);
    // A failed stream is reopened for the next line; the file may come back.
    if (!ok) Close();
  }
  if (!ok) {
    ++failures_;
    if (!reported_) {
      reported_ = true;
      ShowOutputUnavailable(fileName);
    }
  }
  return ok;
}

}  // namespace lumen
