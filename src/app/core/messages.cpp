/*
 * Routes every message to the user through one replaceable MessageService. Two tables turn the
 * kind numbers that callers pass into a BoxStyle. The style and text then go to the installed
 * service or, while none is installed, to a process-wide stderr service. ShowNotice breaks its
 * text into lines first. The stderr service prints the text and returns a fixed answer.
 */
#include "messages.h"

#include <iostream>

namespace lumen {
namespace {

// A function-local static, built on first use, so no other global's initialisation order matters.
StderrMessageService& DefaultService() {
  static StderrMessageService service;
  return service;
}

// Not owned; nullptr selects the default service.
MessageService* gService = nullptr;

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  std::size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    // Searching resumes after the inserted text, so a replacement that contains the searched text
    // (such as ".\r" for ".") is not found again and the loop ends.
    pos += with.size();
  }
}

}  // namespace

BoxStyle MessageBoxStyle(int kind) {
  switch (kind) {
    case kBoxInformation: return {BoxIcon::Information, BoxButtons::Ok, false};
    case kBoxQuestion: return {BoxIcon::Information, BoxButtons::YesNo, false};
    case kBoxWarningQuestion: return {BoxIcon::Warning, BoxButtons::YesNo, false};
    case kBoxWarningQuestionNoFirst: return {BoxIcon::Warning, BoxButtons::YesNo, true};
    case kBoxQuestionCancel: return {BoxIcon::Information, BoxButtons::YesNoCancel, false};
    case kBoxWarning: return {BoxIcon::Warning, BoxButtons::Ok, false};
    case kBoxStop: return {BoxIcon::Stop, BoxButtons::Ok, false};
    case kBoxQuestionNoFirst: return {BoxIcon::Information, BoxButtons::YesNo, true};
    // Unknown kinds, kBoxPlain (-1) among them, give no icon and OK.
    default: return {BoxIcon::None, BoxButtons::Ok, false};
  }
}

BoxStyle NoticeStyle(int kind) {
  switch (kind) {
    case kNoticeQuestion: return {BoxIcon::Information, BoxButtons::YesNo, false};
    case kNoticeWarning: return {BoxIcon::Warning, BoxButtons::Ok, false};
    case kNoticeStop: return {BoxIcon::Stop, BoxButtons::Ok, false};
    case kNoticeQuestionNoFirst: return {BoxIcon::Information, BoxButtons::YesNo, true};
    // kNoticeInformation and any unknown kind give information with OK.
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
  // For example, "Erro. Tente, outra vez" becomes "Erro.\r Tente,\r outra vez".
  ReplaceAll(out, ".", ".\r");
  ReplaceAll(out, ",", ",\r");
  ReplaceAll(out, "!!!", "!!!\r");
  return out;
}

int ShowNotice(const std::string& text, int kind) { return ShowNoticeAsIs(BreakNoticeText(text), kind); }

int ShowNoticeAsIs(const std::string& text, int kind) { return Messages().Show(text, NoticeStyle(kind)); }

void ProcessPendingMessages() { Messages().ProcessEvents(); }

int StderrMessageService::Show(const std::string& text, const BoxStyle& style) {
  std::string line = text;
  // Carriage returns join the parts of a composed message; a terminal wants newlines.
  for (auto& ch : line)
    if (ch == '\r') ch = '\n';
  std::cerr << line << '\n';
  // OK-only boxes always answer OK; questions get the fixed answer (No unless set otherwise), and
  // noIsDefault plays no part.
  if (style.buttons == BoxButtons::Ok) return kResultOk;
  return answer_;
}

// There is no dialog, so every request reads as cancelled.
std::optional<std::string> StderrMessageService::RunFileDialog(const FileDialogRequest&) {
  return std::nullopt;
}

}  // namespace lumen
