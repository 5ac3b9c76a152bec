#pragma once
// The one door through which everything below the windows talks to the user.
// Core and device code call ShowMessageBox / ShowNotice / ChooseFile; the GUI
// installs a service that shows Qt dialogs, the command line one that prints
// to stderr and answers from its flags, tests one that answers from a script.
#include <optional>
#include <string>
#include <vector>

namespace lumen {

// Button results, with the values of the Windows message-box results
// (IDOK, IDCANCEL, IDYES, IDNO), which callers and stored scripts compare with.
enum MessageResult : int { kResultOk = 1, kResultCancel = 2, kResultYes = 6, kResultNo = 7 };

// Kinds of ShowMessageBox(text, kind).
inline constexpr int kBoxInformation = 0;           // information, OK
inline constexpr int kBoxQuestion = 1;              // information, Yes/No
inline constexpr int kBoxWarningQuestion = 2;       // exclamation, Yes/No
inline constexpr int kBoxWarningQuestionNoFirst = 3;  // exclamation, Yes/No, No the default
inline constexpr int kBoxQuestionCancel = 4;        // information, Yes/No/Cancel
inline constexpr int kBoxWarning = 5;               // exclamation, OK
inline constexpr int kBoxStop = 6;                  // stop sign, OK
inline constexpr int kBoxPlain = -1;                // no icon, OK
// A question whose Yes destroys data (erases a cartridge or a clock, deletes a
// file): information, Yes/No with No the default, so a reflexive Return keeps
// the data. A kind of this program's own, outside the numbers above.
inline constexpr int kBoxQuestionNoFirst = 11;

// Kinds of ShowNotice(text, kind).
inline constexpr int kNoticeInformation = 0;  // information, OK
inline constexpr int kNoticeQuestion = 1;     // information, Yes/No
inline constexpr int kNoticeWarning = 2;      // exclamation, OK
inline constexpr int kNoticeStop = 3;         // stop sign, OK
// As kBoxQuestionNoFirst: information, Yes/No, No the default.
inline constexpr int kNoticeQuestionNoFirst = 11;

enum class BoxIcon { None, Information, Warning, Stop };
enum class BoxButtons { Ok, YesNo, YesNoCancel };

struct BoxStyle {
  BoxIcon icon = BoxIcon::None;
  BoxButtons buttons = BoxButtons::Ok;
  bool noIsDefault = false;
};

// Style of ShowMessageBox(text, kind).
BoxStyle MessageBoxStyle(int kind);
// Style of ShowNotice(text, kind).
BoxStyle NoticeStyle(int kind);

struct FileDialogRequest {
  bool save = false;           // a save dialog rather than an open dialog
  std::string title;
  std::string filter;          // "Description|*.ext"
  std::string initialName;     // full name preset in the dialog, may be empty
  std::string initialDir;
  std::string defaultExt;      // without the dot, may be empty
  bool mustExist = false;
  bool overwritePrompt = false;
};

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows a modal box and returns the button pressed (MessageResult).
  virtual int Show(const std::string& text, const BoxStyle& style) = 0;
  // Runs a file dialog; nullopt when the user cancelled.
  virtual std::optional<std::string> RunFileDialog(const FileDialogRequest& request) = 0;
  // Lets the window system process pending messages (no-op without windows).
  virtual void ProcessEvents() {}
};

// The installed service; a stderr service that answers No/Cancel to every
// question is used until another is installed.
MessageService& Messages();
// Installs a service (nullptr restores the default). Not owned.
void SetMessageService(MessageService* service);

// The application title, the caption of every box.
inline constexpr const char* kApplicationTitle = "LumenCerto";

// Modal box with the application title; returns the button pressed.
int ShowMessageBox(const std::string& text, int kind);
// Breaks the text after every ".", "," and "!!!", then shows it.
int ShowNotice(const std::string& text, int kind);
// Shows a text in the style of ShowNotice without breaking it: for a text that
// holds a file name, whose dots must not split it (break the other parts with
// BreakNoticeText first).
int ShowNoticeAsIs(const std::string& text, int kind);
// The line breaking of ShowNotice.
std::string BreakNoticeText(const std::string& text);
// Pending window messages, through the installed service.
void ProcessPendingMessages();

// A service for programs without windows: prints every text to stderr and
// answers questions with a fixed reply.
class StderrMessageService : public MessageService {
 public:
  explicit StderrMessageService(int answerToQuestions = kResultNo) : answer_(answerToQuestions) {}
  int Show(const std::string& text, const BoxStyle& style) override;
  std::optional<std::string> RunFileDialog(const FileDialogRequest& request) override;
  void SetAnswer(int answer) { answer_ = answer; }

 private:
  int answer_;
};

}  // namespace lumen
