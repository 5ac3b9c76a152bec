#include "output.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/textcodec.h"
#include "app/core/translation.h"

namespace lumen {
namespace {

void EnsureDirectoryOf(const std::string& fileName) {
  const std::string dir = DirectoryPart(fileName);
  if (dir.empty() || DirectoryExists(dir)) return;
  std::error_code ec;
  std::filesystem::create_directories(PathFromUtf8(dir), ec);  // a failure shows when the file opens
}

// The text around the file name: before and after its "%s".
std::pair<std::string, std::string> UnavailableParts() {
  const std::string text =
      TranslateOr(LUMEN_KEY("O ARQUIVO %s ESTÁ INDISPONÍVEL"),
                  "O Arquivo %s está indisponível\rOu você não tem permissão para gravar neste diretório");
  const auto at = text.find("%s");
  if (at == std::string::npos) return {text + " ", std::string()};
  return {text.substr(0, at), text.substr(at + 2)};
}

}  // namespace

std::string OutputUnavailableText(const std::string& fileName) {
  const auto [before, after] = UnavailableParts();
  return before + fileName + after;
}

void ShowOutputUnavailable(const std::string& fileName) {
  // The name is shown whole: only the text around it breaks at its dots.
  const auto [before, after] = UnavailableParts();
  ShowNoticeAsIs(BreakNoticeText(before) + fileName + BreakNoticeText(after), kNoticeInformation);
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
    // Trimmed in place: this runs once per converted record.
    std::string_view text = line;
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
    buffer_.assign(text);
    buffer_ += "\r\n";
    // Straight to the file buffer and on to the file: one system call a line.
    std::streambuf* file = out_.rdbuf();
    const auto size = static_cast<std::streamsize>(buffer_.size());
    ok = out_ && file->sputn(buffer_.data(), size) == size && file->pubsync() == 0;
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
