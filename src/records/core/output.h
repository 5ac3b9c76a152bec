#pragma once
// The output file: converted lines, appended and never rewritten.
#include <fstream>
#include <string>

namespace lumen {

// The text shown when the output file cannot be written ("%s" replaced by the name).
std::string OutputUnavailableText(const std::string& fileName);
// Shows that text once, the file name kept whole (ShowNotice would break it at its dots).
void ShowOutputUnavailable(const std::string& fileName);

// Appends the line, blanks and control characters around it removed, plus
// CR LF; creates the file (and its folders) when missing. On failure shows
// the "indisponível" notice and returns false.
bool AppendOutputLine(const std::string& fileName, const std::string& line);

// The output of one conversion run: the file stays open for the run and each
// line is flushed as it is written, so a written line survives a later failure.
// A failure is reported once per run (or left to the caller); later lines try
// the file again.
class OutputAppender {
 public:
  explicit OutputAppender(bool reportFailures = true) : reported_(!reportFailures) {}
  bool Append(const std::string& fileName, const std::string& line);
  void Close();
  int failures() const { return failures_; }

 private:
  bool Open(const std::string& fileName);

  std::ofstream out_;
  std::string openName_;
  std::string buffer_;  // the line being written, kept to spare an allocation per line
  bool reported_ = false;
  int failures_ = 0;
};

}  // namespace lumen
