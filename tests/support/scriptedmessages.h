#pragma once
// A message service for tests: records every box shown and answers questions
// and file dialogs from queues the test fills in.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/core/messages.h"

namespace lumen::test {

struct ShownBox {
  std::string text;
  BoxStyle style;
};

class ScriptedMessages : public MessageService {
 public:
  ScriptedMessages();   // installs itself
  ~ScriptedMessages() override;  // restores the default service

  int Show(const std::string& text, const BoxStyle& style) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  void ProcessEvents() override { ++pumps; }

  // Answers for Yes/No questions, in order; an empty queue answers No.
  std::deque<int> answers;
  // Results of file dialogs, in order; nullopt = cancelled; empty queue = cancelled.
  std::deque<std::optional<std::string>> files;

  std::vector<ShownBox> shown;
  std::vector<FileDialogRequest> dialogs;
  int pumps = 0;

  // Texts shown, with carriage returns kept.
  std::vector<std::string> Texts() const;
  bool Contains(const std::string& fragment) const;
};

// While it lives, messages go to stderr as the command-line program shows
// them, and stdout and stderr are captured: for checks that every failure of a
// command says why.
class CapturedProgramOutput {
 public:
  CapturedProgramOutput();
  ~CapturedProgramOutput();
  CapturedProgramOutput(const CapturedProgramOutput&) = delete;
  CapturedProgramOutput& operator=(const CapturedProgramOutput&) = delete;

  // Ends the capture: what went to stdout and stderr since it began.
  void Take(std::string& out, std::string& err);

 private:
  StderrMessageService service_;
  MessageService* previous_;
  bool capturing_ = true;
};

}  // namespace lumen::test
