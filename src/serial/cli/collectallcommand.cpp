// collect-all: every clock of the clock list in one run, for a scheduled
// task. One result line per clock on stdout, a dated trace of every run in a
// log file of the working folder, one run at a time per working folder.
#include <QCoreApplication>
#include <QDateTime>
#include <fstream>
#include <iostream>
#include <mutex>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/textcodec.h"
#include "records/cli/commandlayout.h"
#include "records/core/handover.h"
#include "serial/cli/serialcommands.h"
#include "serial/core/clockfile.h"
#include "serial/core/runlock.h"
#include "serial/device/collectall.h"

namespace lumen::serialcli {

namespace {

// Both files are joined to WorkDir, so runs in different working folders neither block each other
// nor share a trace.
constexpr const char* kLockFileName = "collect-all.lock";
constexpr const char* kLogFileName = "collect-all.log";

std::string Now() {
  return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
}

// The run's trace: dated lines appended to the log file (Windows-1252, CR LF,
// like every file the program leaves for its users), each line written and
// closed at once, so a run that dies leaves what it had done.
class RunLog {
 public:
  explicit RunLog(std::string fileName) : fileName_(std::move(fileName)) {}

  void Line(const std::string& text) {
    const std::string bytes = Utf8ToCp1252(Now() + '\t' + text) + "\r\n";
    // The file is opened in append mode for each line and closed straight away, so no stream stays
    // open between lines.
    std::ofstream out(PathFromUtf8(fileName_), std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Only the first failed write warns, so a log that cannot be written is reported once per
    // RunLog rather than on every line.
    if (!out && !warned_) {
      warned_ = true;
      cli::PrintStatus("warning: cannot write the log file " + fileName_);
    }
  }

 private:
  std::string fileName_;
  bool warned_ = false;
};

// Texts of the collections, from several threads at once, one whole text at
// a time; questions (there should be none) are answered No.
class SerializedStderr : public MessageService {
 public:
  int Show(const std::string& text, const BoxStyle& style) override {
    // The guard holds the lock for the whole Show call, so two texts never interleave, and it
    // releases the lock even when Show throws.
    const std::lock_guard hold(lock_);
    return inner_.Show(text, style);
  }
  // No file dialog can be shown, so every request gets no name.
  std::optional<std::string> RunFileDialog(const FileDialogRequest&) override { return std::nullopt; }

 private:
  std::mutex lock_;
  StderrMessageService inner_{kResultNo};
};

class InstalledService {
 public:
  // Keeps the current service before installing the new one, and the destructor puts it back. The
  // swap therefore lasts exactly as long as the object's scope, even when the collection throws.
  // Copying is deleted so the old service is restored only once.
  explicit InstalledService(MessageService& service) : previous_(&Messages()) { SetMessageService(&service); }
  ~InstalledService() { SetMessageService(previous_); }
  InstalledService(const InstalledService&) = delete;
  InstalledService& operator=(const InstalledService&) = delete;

 private:
  MessageService* previous_;
};

std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

// "NN<tab>PORT<tab>COLLECTED<tab>WRITTEN<tab>STATUS"
std::string ResultLine(const ClockCollected& r) {
  // For example, clock 3 on COM2 that sent 10 records with 10 written gives "03", "COM2", "10",
  // "10" and its status, separated by tabs.
  return TwoDigitText(r.number) + '\t' + Field(r.port) + '\t' + std::to_string(r.collected) + '\t' +
         std::to_string(r.written) + '\t' + Field(r.status);
}

// The clocks of the list; a clock whose file cannot be read or names no port
// is a failed result at once.
std::vector<ClockToCollect> ListedClocks(std::vector<ClockCollected>& unusable) {
  std::vector<ClockToCollect> clocks;
  for (int number : ExistingClockNumbers()) {
    ClockCollected failed;
    failed.number = number;
    try {
      const ClockAttributes attributes = ReadClockAttributes(ClockFileName(number));
      // A readable file with an empty port is treated like an unreadable one: it gets a failed
      // result and is never handed to the collection.
      if (!attributes.Porta.empty()) {
        clocks.push_back({number, attributes.Porta});
        continue;
      }
      failed.status = ClockFileName(number) + " names no port";
    } catch (const LumenError& e) {
      failed.status = e.what();
    }
    unusable.push_back(failed);
  }
  return clocks;
}

int CollectAll(const cli::Invocation& in) {
  const ConversionTarget target = CollectionTargetFrom(in);

  // The log exists before the lock is tried, so a refused run still leaves a trace.
  RunLog log(WorkDir + kLogFileName);
  RunLock lock(WorkDir + kLockFileName);
  // This text is stored with the lock so that a refused run can say who holds it.
  const std::string owner = "process " + std::to_string(QCoreApplication::applicationPid()) + ", started " + Now();
  switch (lock.TryTake(owner)) {
    case RunLock::Outcome::Taken:
      break;
    case RunLock::Outcome::HeldElsewhere: {
      // An empty detail is reported as a run that is just starting; any other detail is flattened
      // to one line before it is logged.
      const std::string holder = lock.Detail().empty() ? std::string("just starting") : Field(lock.Detail());
      log.Line("collect-all refused: another run holds the lock (" + holder + ")");
      throw CommandExit(cli::kExitAlreadyRunning, "another collect-all is running in this working folder (" + holder +
                                                      "); nothing was collected. Lock file: " + lock.FileName());
    }
    case RunLock::Outcome::Failed:
      log.Line("collect-all refused: " + Field(lock.Detail()));
      throw CommandExit(cli::kExitUnreadable, "cannot take the lock of collect-all: " + lock.Detail());
  }

  std::vector<ClockCollected> results;
  // Unusable clocks go straight into `results`, while `clocks` holds only those with a port. The
  // count logged below is the sum of both.
  const std::vector<ClockToCollect> clocks = ListedClocks(results);
  log.Line("collect-all started: " + std::to_string(clocks.size() + results.size()) + " clocks, output " +
           target.outputFile + ", layout " + target.layoutFile + ", erase after collection: " +
           (in.EraseWanted() ? "yes" : "no"));
  // Every ending goes through `end`: it logs the text with the exit status and prints the text
  // only when the status is not OK. A successful tally therefore reaches only the log.
  const auto end = [&log](int status, const std::string& text) {
    log.Line("collect-all ended: " + Field(text) + " (exit status " + std::to_string(status) + ")");
    if (status != cli::kExitOk) cli::PrintStatus(text);
    return status;
  };
  // Ends only when no clock is listed at all. A list made up only of unusable clocks goes on, and
  // its clocks are reported as failed.
  if (clocks.empty() && results.empty()) return end(cli::kExitNoRecords, "the clock list is empty");
  // Refused once for the whole run, before any clock is asked anything.
  if (!FileExists(target.layoutFile))
    return end(cli::kExitLayoutMissing, "layout file not found: " + target.layoutFile + "; no clock was collected");
  // Any refusal text returned for the target stops the run before a clock is contacted.
  if (const auto refusal = CheckConversionTarget(target))
    return end(cli::kExitRefused, *refusal + "\rno clock was collected");

  // Each result is printed and flushed with endl, so a watcher sees it at once, and it is logged
  // as well.
  const auto report = [&log](const ClockCollected& r) {
    const std::string line = ResultLine(r);
    std::cout << line << std::endl;
    log.Line(line);
  };
  // Unusable clocks are reported first, before CollectAllClocks asks any clock anything.
  for (const ClockCollected& r : results) report(r);

  CollectAllRequest request;
  request.clocks = clocks;
  request.target = target;
  request.erase = in.EraseWanted();
  request.timing = SerialCommandTiming();
  // CollectAllClocks calls `report` as each clock is done, so lines appear in the order clocks
  // finish.
  request.clockDone = report;
  std::vector<ClockCollected> collected;
  {
    // The serialized service is installed only around the collection. Leaving this block restores
    // the previous service before the tally is printed.
    SerializedStderr texts;
    InstalledService installed(texts);
    collected = CollectAllClocks(request);
  }
  results.insert(results.end(), collected.begin(), collected.end());

  std::size_t succeeded = 0;
  // A clock counts only when its `succeeded` flag is set.
  for (const ClockCollected& r : results) succeeded += r.succeeded ? 1 : 0;
  const std::string tally = std::to_string(succeeded) + " of " + std::to_string(results.size()) + " clocks collected" +
                            (in.EraseWanted() ? " and erased" : "");
  // For example, three listed clocks with one failing give "2 of 3 clocks collected; the others'
  // lines say why" and the some-failed status; three successes give exit OK.
  if (succeeded == results.size()) return end(cli::kExitOk, tally);
  return end(cli::kExitSomeClocksFailed, tally + "; the others' lines say why");
}

}  // namespace

void RegisterCollectAll(cli::Registry& registry) {
  cli::Command c;
  c.name = "collect-all";
  c.summary = "collect every clock of the clock list (for a scheduled task)";
  c.description =
      "Collects the records of every clock of the clock list into the output file, keeping a raw copy of each "
      "clock's records. Clocks on different ports are collected at the same time, clocks sharing a port one after "
      "the other. A clock that fails does not stop the others. With --erase-after a clock is erased only when "
      "every record it sent reached the output file. One run at a time: a run that starts while another holds the "
      "working folder's lock is refused. Every run appends a dated trace to collect-all.log in the working folder.";
  c.options = {{"output", "FILE", "append to FILE (default: the ArquivoSaida setting, not changed)"},
               {"layout", "FILE", "convert through FILE (default: the ArqPersonal setting, not changed)"}};
  // Gives the command the erase-after-collection option, which CollectAll reads through
  // in.EraseWanted().
  c.erasing = cli::Erasing::AfterCollection;
  c.details =
      "stdout, one line per clock as it is done, five fields separated by a tab:\n"
      "  NN  PORT  COLLECTED  WRITTEN  STATUS\n"
      "the clock's number, its port, the records it sent, the lines written to the\n"
      "output file, and its status text (\"OK. N registros coletados\", an error,\n"
      "the erase's outcome). A clock without records counts as collected.\n"
      "The lock is the system's lock on collect-all.lock in the working folder: it\n"
      "ends with the process that holds it, so a crashed run never blocks the next.\n";
  c.exits = {{cli::kExitUnreadable, "the lock file could not be opened"},
             {cli::kExitNoRecords, "the clock list is empty"},
             {cli::kExitLayoutMissing, "no clock was collected"},
             {cli::kExitRefused, "no clock was collected"},
             {cli::kExitSomeClocksFailed, ""},
             {cli::kExitAlreadyRunning, "nothing was collected"}};
  c.run = Guarded(CollectAll);
  registry.Add(std::move(c));
}

}  // namespace lumen::serialcli
