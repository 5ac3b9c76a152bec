/*
 * Answers the program's message boxes and file dialogs from queues filled by the test, recording
 * every box and dialog request. CapturedProgramOutput installs its own service and captures stdout
 * and stderr until Take or its destructor, then puts the previous service back.
 */
#include "scriptedmessages.h"

#include <gtest/gtest.h>

namespace lumen::test {

ScriptedMessages::ScriptedMessages() { SetMessageService(this); }
ScriptedMessages::~ScriptedMessages() { SetMessageService(nullptr); }

int ScriptedMessages::Show(const std::string& text, const BoxStyle& style) {
  shown.push_back({text, style});
  // A box with only an Ok button takes nothing from the answer queue.
  if (style.buttons == BoxButtons::Ok) return kResultOk;
  // Once the answers run out, every question gets No.
  if (answers.empty()) return kResultNo;
  const int answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedMessages::RunFileDialog(const FileDialogRequest& request) {
  dialogs.push_back(request);
  if (files.empty()) return std::nullopt;
  auto result = files.front();
  files.pop_front();
  return result;
}

std::vector<std::string> ScriptedMessages::Texts() const {
  std::vector<std::string> texts;
  for (const auto& box : shown) texts.push_back(box.text);
  return texts;
}

bool ScriptedMessages::Contains(const std::string& fragment) const {
  for (const auto& box : shown)
    if (box.text.find(fragment) != std::string::npos) return true;
  return false;
}

// Keeps the service in place so the destructor can restore it.
CapturedProgramOutput::CapturedProgramOutput() : previous_(&Messages()) {
  SetMessageService(&service_);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
}

CapturedProgramOutput::~CapturedProgramOutput() {
  std::string out, err;
  if (capturing_) Take(out, err);
  SetMessageService(previous_);
}

void CapturedProgramOutput::Take(std::string& out, std::string& err) {
  // The captures can be taken only once; later calls leave out and err untouched.
  if (!capturing_) return;
  capturing_ = false;
  out = testing::internal::GetCapturedStdout();
  err = testing::internal::GetCapturedStderr();
}

}  // namespace lumen::test
