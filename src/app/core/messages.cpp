#include "messages.h"

#include <iostream>

namespace lumen {
namespace {

StderrMessageService& DefaultService() {
  static StderrMessageService service;
  return service;
}

MessageService* gService = nullptr;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  std::size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

}  // namespace

BoxStyle MessageBoxStyle(int kind) {
  switch (kind) {
    case 0: return {BoxIcon::Information, BoxButtons::Ok, false};
    case 1: return {BoxIcon::Information, BoxButtons::YesNo, false};
    case 2: return {BoxIcon::Warning, BoxButtons::YesNo, false};
    case 3: return {BoxIcon::Warning, BoxButtons::YesNo, true};
    case 4: return {BoxIcon::Information, BoxButtons::YesNoCancel, false};
    case 5: return {BoxIcon::Warning, BoxButtons::Ok, false};
    case 6: return {BoxIcon::Stop, BoxButtons::Ok, false};
    default: return {BoxIcon::None, BoxButtons::Ok, false};
  }
}

BoxStyle NoticeStyle(int kind) {
  switch (kind) {
    case 1: return {BoxIcon::Information, BoxButtons::YesNo, false};
    case 2: return {BoxIcon::Warning, BoxButtons::Ok, false};
    case 3: return {BoxIcon::Stop, BoxButtons::Ok, false};
    default: return {BoxIcon::Information, BoxButtons::Ok, false};
  }
}

MessageService& Messages() { return gService ? *gService : DefaultService(); }

void SetMessageService(MessageService* service) { gService = service; }

int ShowMessageBox(const std::string& text, int kind) {
  return Messages().Show(text, MessageBoxStyle(kind));
}

std::string BreakNoticeText(const std::string& text) {
  std::string out = text;
  ReplaceAll(out, ".", ".\r");
  ReplaceAll(out, ",", ",\r");
  ReplaceAll(out, "!!!", "!!!\r");
  return out;
}

int ShowNotice(const std::string& text, int kind) {
  return Messages().Show(BreakNoticeText(text), NoticeStyle(kind));
}

void ProcessPendingMessages() { Messages().ProcessEvents(); }

int StderrMessageService::Show(const std::string& text, const BoxStyle& style) {
  std::string line = text;
  // Carriage returns join the parts of a composed message; a terminal wants newlines.
  for (auto& ch : line)
    if (ch == '\r') ch = '\n';
  std::cerr << line << '\n';
  if (style.buttons == BoxButtons::Ok) return kResultOk;
  return answer_;
}

std::optional<std::string> StderrMessageService::RunFileDialog(const FileDialogRequest&) {
  return std::nullopt;
}

}  // namespace lumen
