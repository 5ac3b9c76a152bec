// serial-*: every serial clock operation without a window. The operations run
// through the same dialogue as the serial window; its questions are answered
// by the command's flags, its texts go to stderr, results to stdout.
#include "serial/cli/serialcommands.h"

#include <QDateTime>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>

#include "app/cli/support/cli.h"
#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "records/cli/collectionexit.h"
#include "records/cli/commandlayout.h"
#include "serial/core/clockfile.h"
#include "serial/device/collectall.h"
#include "serial/device/serialdialogue.h"

namespace lumen {

// One ExchangeTiming, created on the first call and shared by every serial command in the process;
// RunFlags assigns it to each exchange before the dialogue runs.
ExchangeTiming& SerialCommandTiming() {
  static ExchangeTiming timing;
  return timing;
}

namespace serialcli {

// Turns a CommandExit thrown anywhere inside run into its text on the status output plus its
// status code, so command code can stop with an exit from any depth; other exceptions pass through
// untouched.
std::function<int(const cli::Invocation&)> Guarded(std::function<int(const cli::Invocation&)> run) {
  return [run = std::move(run)](const cli::Invocation& in) {
    try {
      return run(in);
    } catch (const CommandExit& e) {
      cli::PrintStatus(e.what());
      return e.status();
    }
  };
}

// A missing option reads as the empty text and fails the pattern like any other bad value. Only
// one or two decimal digits pass, so "7" and "07" both give 7, while "100", "-1" and " 7" are
// refused before stoi sees them.
int ClockNumberOption(const cli::Invocation& in, const std::string& option) {
  const std::string text = in.Value(option).value_or("");
  static const std::regex number("[0-9]{1,2}");
  if (!std::regex_match(text, number) || std::stoi(text) < kFirstClockNumber)
    throw cli::UsageError("--" + option + " wants the clock's number, 1..99");
  return std::stoi(text);
}

}  // namespace serialcli

namespace {

using serialcli::CommandExit;

// Every command built by SerialCommand carries this option and kClockOption.
const cli::Option kPortOption{"port", "PORT",
                              "the serial port the clock is wired to (COM1, /dev/ttyS0, ...); default: the port "
                              "in the clock's file"};
const cli::Option kClockOption{"clock", "N", "the clock's number, 1..99 (its address on the line and its clock file)"};

// Every serial command may fail to open the port.
const std::pair<int, std::string> kPortExit{cli::kExitNoDevice, "the port could not be opened"};

// Used as a command's details text, so help shows it after the description.
const char* kOperationFormat =
    "Operation schedule file: one entry per line, \"NN DD HH:MM HH:MM\": the entry\n"
    "number 01..50, the day-set code 00..26 (00 = inactive), the start and the end.\n"
    "Blank lines and lines starting with # are ignored; entries not listed are sent\n"
    "as inactive (all zeros). Written with CR LF line ends, one line per entry.\n";

const char* kSirenFormat =
    "Siren schedule file: one entry per line, \"NN DD HH:MM SS\": the entry number\n"
    "01..50, the day-set code 00..26 (00 = inactive), the firing time and how long\n"
    "the siren sounds, 0..60 seconds. Blank lines and lines starting with # are\n"
    "ignored; entries not listed are sent as inactive (all zeros). Written with\n"
    "CR LF line ends, one line per entry.\n";

// Built once per command by TargetFrom and read-only afterwards; StoreInClockFile decides from
// updatesClockFile and notUpdated whether a transferred schedule table goes into clockFile.
struct Target {
  std::string port;
  int clock = 0;
  std::string clockFile;          // the clock's file, when the list holds the clock
  bool updatesClockFile = false;  // a successful schedule transfer is stored in it
  std::string notUpdated;         // why a listed clock's file is not updated
};

// The clock number, and the port: --port, or the one the clock's file names.
Target TargetFrom(const cli::Invocation& parsed) {
  // The clock number is validated first, so a bad --clock is a usage error before any file is
  // looked at.
  Target t;
  t.clock = serialcli::ClockNumberOption(parsed, "clock");
  const std::string file = ClockFileName(t.clock);
  std::optional<ClockAttributes> attributes;
  std::string unreadable;
  // A missing file is not yet an error: with --port the command still runs. Any other file
  // problem, and any parse failure below, is kept as text rather than thrown, for the same reason.
  const FileProblem problem = CheckRegularFile(file, kMaxProfileFileBytes);
  if (problem == FileProblem::None) {
    try {
      attributes = ReadClockAttributes(file);
    } catch (const LumenError& e) {
      unreadable = e.what();
    }
  } else if (problem != FileProblem::Missing) {
    unreadable = FileProblemText(problem, file, kMaxProfileFileBytes);
  }

  // With --port the clock file is optional; its state only decides whether a later schedule
  // transfer may be stored in it.
  if (const auto port = parsed.Value("port")) {
    if (port->empty()) throw cli::UsageError("--port is empty");
    t.port = *port;
    if (attributes) {
      t.clockFile = file;
      // The same address on another line is another clock: its schedules do
      // not belong in this clock's file.
      t.updatesClockFile = PortKey(attributes->Porta) == PortKey(t.port);
      if (!t.updatesClockFile)
        t.notUpdated = file + " not updated: it names the port " + attributes->Porta + ", not " + t.port;
    } else if (!unreadable.empty()) {
      t.notUpdated = unreadable + "\nthe clock file is not updated";
    }
    return t;
  }
  // Without --port the file must supply the port, so its problems end the command here: unreadable
  // first, then absent, then naming no port.
  if (!unreadable.empty()) throw CommandExit(cli::kExitUnreadable, unreadable);
  if (!attributes)
    throw CommandExit(cli::kExitNoClock, "no clock " + TwoDigitText(t.clock) + " in the clock list (no file " + file +
                                             "): give --port, or add the clock with clock-add");
  if (attributes->Porta.empty())
    throw CommandExit(cli::kExitNoClock, file + " names no port: give --port");
  t.port = attributes->Porta;
  t.clockFile = file;
  t.updatesClockFile = true;
  return t;
}

// RunFlags fills both members; the exchange keeps what the clock sent (tables, date, last
// collection) and the report says how the run went.
struct Run {
  SerialExchange exchange;
  SerialRunReport report;
};

// Runs one raised flag through the dialogue.
void RunFlags(Run& run, const Target& t, SerialFlags flags, bool answerYes, const SerialHooks& hooks = {}) {
  // Clock number, port and timing are set on every run, so no earlier state of the exchange is
  // relied on.
  run.exchange.NumeroRelogio = t.clock;
  run.exchange.Porta = t.port;
  run.exchange.timing = SerialCommandTiming();
  // The Answering object spans the RunSerialFlags call below, so the dialogue's questions are met
  // with answerYes while it lives.
  cli::Answering answers(answerYes);
  run.report = RunSerialFlags(run.exchange, flags, hooks);
}

// A port that would not open gets its own status and reason text; every other failure is
// kExitFailure with no text added here, since the dialogue has already written its messages to
// stderr.
int FailureExit(const Run& run, const Target& t) {
  if (run.exchange.OpenFailed()) {
    cli::PrintStatus("cannot open " + t.port + ": " + run.exchange.OpenErrorText().toStdString());
    return cli::kExitNoDevice;
  }
  return cli::kExitFailure;
}

// ---- collect and erase ----

int SerialCollect(const cli::Invocation& in) {
  // The target is resolved before the layout check, so a bad --clock or missing clock is reported
  // first; both checks come before the port is opened.
  const Target t = TargetFrom(in);
  const ConversionTarget target = CollectionTargetFrom(in);
  if (const int status = CheckCollectionLayout(target.layoutFile); status != cli::kExitOk) return status;

  Run run;
  // The collection converts through this target, the output and layout chosen by the command's
  // options or the settings.
  run.exchange.conversionTarget = target;
  SerialFlags flags;
  flags.ColetarRegistros = true;
  // Both questions (the offer after the count, the erase confirmation) get the
  // same answer: Yes only with --erase-after.
  RunFlags(run, t, flags, in.EraseWanted());
  const CollectionResult& collection = run.exchange.LastCollection();
  const int count = run.report.collectedCount;
  // A negative count is not printed.
  if (count >= 0) std::cout << "collected " << count << '\n';
  // Raw-copy lines are printed before the failure check, so a copy written before the collection
  // failed is still named on stdout.
  for (const HandOverResult& block : collection.blocks)
    if (!block.rawCopyFile.empty()) std::cout << "raw-copy " << block.rawCopyFile << '\n';
  if (collection.end == CollectionEnd::Failed) return FailureExit(run, t);
  const int status = CollectionExitStatus(collection);
  // A collection status other than kExitOk wins over anything about the erase; without
  // --erase-after that status is the whole result.
  if (status != cli::kExitOk || !in.EraseWanted()) return status;
  // An erase that failed because the port did not open maps to kExitNoDevice, any other erase
  // failure to kExitEraseFailed.
  if (!run.report.eraseSucceeded) return run.exchange.OpenFailed() ? FailureExit(run, t) : cli::kExitEraseFailed;
  std::cout << "erased\n";
  return cli::kExitOk;
}

int SerialErase(const cli::Invocation& in) {
  // The dialogue's erase confirmation is always answered Yes here; this command's erasing setting
  // is Always.
  const Target t = TargetFrom(in);
  Run run;
  SerialFlags flags;
  flags.ApagarRegistros = true;
  RunFlags(run, t, flags, true);
  if (!run.report.eraseSucceeded) return FailureExit(run, t);
  std::cout << "erased\n";
  return cli::kExitOk;
}

// ---- date and time ----

std::string TwoDigits(int v) {
  // "%02d" pads to at least two digits: 7 gives "07", while 123 stays "123"; 16 bytes hold any
  // int.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// The clock's two-digit year is placed by FullYearInWindow relative to the present local year, so
// yy 24, month 3, day 5 prints that full year followed by "-03-05".
std::string IsoDate(int yy, int month, int day) {
  const int year = FullYearInWindow(yy, CurrentLocalYear());
  return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

int SerialReadTime(const cli::Invocation& parsed) {
  const Target t = TargetFrom(parsed);
  Run run;
  SerialFlags flags;
  flags.ReceberDataHora = true;
  // No question in reading the time is answered Yes.
  RunFlags(run, t, flags, false);
  // A run whose only problem is that the values are no real date still prints the raw block line
  // and ends with kExitInvalidData; any other failure exits here.
  if (!StatusIsOk() && !run.report.dateTimeUnshowable) return FailureExit(run, t);
  const TDataHora& v = run.exchange.DataHoraRelogio;
  if (!run.report.dateTimeUnshowable) {
    std::cout << "date " << IsoDate(v.RelAno, v.RelMes, v.RelDia) << '\n';
    std::cout << "time " << TwoDigits(v.RelHora) << ':' << TwoDigits(v.RelMinuto) << '\n';
    // The window the clock uses to mean "no daylight saving" prints as none even when HorarioVerao
    // is set.
    if (!v.HorarioVerao || IsNoDaylightSavingWindow(v))
      std::cout << "daylight-saving none\n";
    else
      std::cout << "daylight-saving " << IsoDate(v.IniVerAno, v.IniVerMes, v.IniVerDia) << ' '
                << TwoDigits(v.IniVerHora) << ' ' << IsoDate(v.FimVerAno, v.FimVerMes, v.FimVerDia) << ' '
                << TwoDigits(v.FimVerHora) << '\n';
  }
  // Always printed, even for unshowable values; the int casts make char-sized fields print as
  // numbers rather than characters.
  std::cout << "block " << int(v.RelDia) << ' ' << int(v.RelMes) << ' ' << int(v.RelAno) << ' ' << int(v.RelHora)
            << ' ' << int(v.RelMinuto) << "  " << int(v.IniVerDia) << ' ' << int(v.IniVerMes) << ' '
            << int(v.IniVerAno) << ' ' << int(v.IniVerHora) << "  " << int(v.FimVerDia) << ' ' << int(v.FimVerMes)
            << ' ' << int(v.FimVerAno) << ' ' << int(v.FimVerHora) << '\n';
  return run.report.dateTimeUnshowable ? cli::kExitInvalidData : cli::kExitOk;
}

struct Ymd {
  int year, month, day;
};

// The pattern wants exactly four year digits and one or two for month and day; IsRealDate then
// refuses calendar misses such as 2023-02-30.
Ymd ParseDate(const std::string& text, const char* option) {
  static const std::regex form("([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})");
  std::smatch m;
  if (!std::regex_match(text, m, form)) throw cli::UsageError(std::string(option) + " wants YYYY-MM-DD");
  const Ymd d{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
  if (!IsRealDate(d.year, d.month, d.day)) throw cli::UsageError(std::string(option) + ": no such date " + text);
  return d;
}

// An absent hour is 0, the help text's default; "24" and "007" are refused.
int ParseHour(const std::optional<std::string>& text, const char* option) {
  if (!text) return 0;
  static const std::regex form("[0-9]{1,2}");
  if (!std::regex_match(*text, form) || std::stoi(*text) > 23)
    throw cli::UsageError(std::string(option) + " wants an hour 0..23");
  return std::stoi(*text);
}

int SerialSetTime(const cli::Invocation& parsed) {
  const Target t = TargetFrom(parsed);
  // Date and time default to the PC clock and can be overridden separately, so --time alone keeps
  // today's date.
  const QDateTime now = QDateTime::currentDateTime();
  Ymd date{now.date().year(), now.date().month(), now.date().day()};
  int hour = now.time().hour(), minute = now.time().minute();
  if (auto d = parsed.Value("date")) date = ParseDate(*d, "--date");
  if (auto tm = parsed.Value("time")) {
    // Minutes need exactly two digits: "9:05" passes, while "9:5" and "24:00" are refused.
    static const std::regex form("([0-9]{1,2}):([0-9]{2})");
    std::smatch m;
    if (!std::regex_match(*tm, m, form) || std::stoi(m[1]) > 23 || std::stoi(m[2]) > 59)
      throw cli::UsageError("--time wants HH:MM");
    hour = std::stoi(m[1]);
    minute = std::stoi(m[2]);
  }
  // The clock's two-digit year must name the same year when the weekday is computed.
  const int thisYear = CurrentLocalYear();
  // The clock stores only date.year % 100, so the date is refused unless FullYearInWindow maps
  // those two digits back to the same year; otherwise the weekday computed from the full year
  // would not match what the clock reads back.
  if (FullYearInWindow(date.year % 100, thisYear) != date.year)
    throw cli::UsageError("--date: the year must lie within 50 years of the present one");

  std::optional<std::pair<CalendarPoint, CalendarPoint>> window;
  const auto start = parsed.Value("dst-start"), end = parsed.Value("dst-end");
  // The DST options are checked before any date is parsed: a conflicting set is a usage error
  // whatever the dates hold.
  if (parsed.Has("no-dst") && (start || end)) throw cli::UsageError("--no-dst and --dst-start/--dst-end exclude each other");
  if (start.has_value() != end.has_value()) throw cli::UsageError("--dst-start and --dst-end go together");
  if (!start && (parsed.Value("dst-start-hour") || parsed.Value("dst-end-hour")))
    throw cli::UsageError("--dst-start-hour and --dst-end-hour need --dst-start and --dst-end");
  // A window exists only when both dates are given; missing hours become 0 through ParseHour.
  // Without a window EncodeDateTime gets nullopt, which the help describes as telling the clock
  // there is no daylight saving.
  if (start) {
    const Ymd s = ParseDate(*start, "--dst-start"), e = ParseDate(*end, "--dst-end");
    window = std::make_pair(CalendarPoint{s.year, s.month, s.day, ParseHour(parsed.Value("dst-start-hour"), "--dst-start-hour")},
                            CalendarPoint{e.year, e.month, e.day, ParseHour(parsed.Value("dst-end-hour"), "--dst-end-hour")});
  }
  const TDataHora value = EncodeDateTime(date.year, date.month, date.day, hour, minute, window);
  // A window that ends before it starts would reach the clock as no window
  // at all: refused, so the user corrects it.
  if (window && !value.HorarioVerao)
    throw cli::UsageError("the daylight-saving window must end after it starts (by date, then by hour; the clock "
                          "keeps two-digit years, 2000-2099): " + *start + " " + TwoDigits(window->first.hour) +
                          "h to " + *end + " " + TwoDigits(window->second.hour) + "h; nothing sent");
  // The payload is built and checked before the port is opened, so an unencodable date sends
  // nothing.
  const auto payload = DateTimePayload(value, thisYear);
  if (!payload) throw cli::UsageError("--date: no such date");

  Run run;
  run.exchange.DataHoraRelogio = value;
  SerialFlags flags;
  flags.EnviarDataHora = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk()) return FailureExit(run, t);
  std::cout << "payload";
  // Each byte prints as a space and two uppercase hex digits; buf holds those three characters and
  // the terminator.
  for (std::uint8_t b : *payload) {
    char buf[4];
    std::snprintf(buf, sizeof buf, " %02X", b);
    std::cout << buf;
  }
  std::cout << '\n';
  return cli::kExitOk;
}

// ---- schedules ----

template <typename Table>
struct ScheduleKind {
  // One instance per schedule kind; the member pointers below select the flag and the exchange
  // field, so ReadSchedule, SendSchedule and the command builders serve both kinds with one
  // template.
  const char* name;  // "operation" / "siren"
  const char* readName;
  const char* readSummary;
  const char* sendName;
  const char* sendSummary;
  const char* format;
  // Throws FileRefused for a file it cannot read and another LumenError for faulty content;
  // SendSchedule maps the two to different exits.
  Table (*readFile)(const std::string&);
  void (*write)(std::ostream&, const Table&);
  LoadedSchedules<Table> (*readClockFile)(const ProfileDocument&, const std::string&);
  void (*store)(const std::string&, const Table&);
  // Entries worth a warning before they are sent; empty when none.
  std::string (*warning)(const Table&);
  bool SerialFlags::*receive;
  bool SerialFlags::*send;
  Table SerialExchange::*table;
};

// Operation schedules have no entry worth a warning.
std::string NoWarning(const THorariosOperacao&) { return {}; }

// The siren window asks before sending an active entry that sounds for 0
// seconds; a command cannot ask, so it says so and sends.
std::string ZeroDurationWarning(const THorariosSirene& table) {
  // Entries are numbered from 1: indices 2 and 9 active with Tempo 0 give "3 / 10". An entry with
  // day-set code 0 is inactive and never counted.
  std::string numbers;
  for (int i = 0; i < kScheduleEntries; ++i)
    if (table[i].Dias != 0 && table[i].Tempo <= 0) numbers += (numbers.empty() ? "" : " / ") + std::to_string(i + 1);
  if (numbers.empty()) return {};
  return "warning: siren schedule " + numbers + ": active with a duration of 0 seconds";
}

// kOperation and kSiren have static storage duration; the command builders' lambdas capture them
// by reference and are called after registration.
const ScheduleKind<THorariosOperacao> kOperation{"operation",
                                                 "serial-read-operation",
                                                 "read a serial clock's 50 operation schedules",
                                                 "serial-send-operation",
                                                 "send 50 operation schedules to a serial clock",
                                                 kOperationFormat,
                                                 ReadOperationFile,
                                                 WriteOperationText,
                                                 ReadOperationSchedules,
                                                 StoreOperationSchedules,
                                                 NoWarning,
                                                 &SerialFlags::ReceberOperacao,
                                                 &SerialFlags::EnviarOperacao,
                                                 &SerialExchange::HorariosOperacao};
const ScheduleKind<THorariosSirene> kSiren{"siren",
                                           "serial-read-siren",
                                           "read a serial clock's 50 siren schedules",
                                           "serial-send-siren",
                                           "send 50 siren schedules to a serial clock",
                                           kSirenFormat,
                                           ReadSirenFile,
                                           WriteSirenText,
                                           ReadSirenSchedules,
                                           StoreSirenSchedules,
                                           ZeroDurationWarning,
                                           &SerialFlags::ReceberSirene,
                                           &SerialFlags::EnviarSirene,
                                           &SerialExchange::HorariosSirene};

// After a transfer of all 50 entries: the clock's file holds them as the
// schedule windows store them. kExitOk, or kExitUnreadable when the file
// could not be written (the clock has the table all the same).
template <typename Table>
int StoreInClockFile(const ScheduleKind<Table>& k, const Target& t, const Table& table) {
  // A clock file that is not updated is not an error: the status stays kExitOk, and the reason is
  // printed only when one was recorded.
  if (!t.updatesClockFile) {
    if (!t.notUpdated.empty()) cli::PrintStatus(t.notUpdated);
    return cli::kExitOk;
  }
  try {
    // Reached only after the transfer succeeded, so a write failure here leaves the clock and its
    // file holding different tables.
    k.store(t.clockFile, table);
  } catch (const LumenError& e) {
    cli::PrintStatus(std::string(e.what()) + "\nthe clock has the " + k.name +
                     " schedules, its clock file was not updated");
    return cli::kExitUnreadable;
  }
  return cli::kExitOk;
}

template <typename Table>
int ReadSchedule(const ScheduleKind<Table>& k, const cli::Invocation& parsed) {
  const Target t = TargetFrom(parsed);
  Run run;
  SerialFlags flags;
  // Only the receive flag of this kind is raised, so the run transfers just this table.
  flags.*(k.receive) = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk()) return FailureExit(run, t);
  const Table& table = run.exchange.*(k.table);
  // The text is rendered once, so stdout and FILE get the same bytes.
  std::ostringstream text;
  k.write(text, table);
  int status = cli::kExitOk;
  const auto file = parsed.Value("file");
  // "-" asks for stdout like an absent --file.
  if (!file || *file == "-") {
    std::cout << text.str();
  } else {
    // Binary mode writes the CR LF line ends exactly as the writer produced them, without the
    // stream translating them.
    std::ofstream out(PathFromUtf8(*file), std::ios::binary | std::ios::trunc);
    out << text.str();
    out.close();
    // Checking the stream after close also catches a failure while flushing.
    if (!out) {
      cli::PrintStatus("cannot write " + *file);
      status = cli::kExitUnreadable;
    }
  }
  // The clock file is updated even when FILE could not be written; the FILE status wins over the
  // store status.
  const int stored = StoreInClockFile(k, t, table);
  return status != cli::kExitOk ? status : stored;
}

// The table the clock's file holds; refused when a key is missing or not a
// number, or an entry holds values no clock takes.
template <typename Table>
Table TableFromClockFile(const ScheduleKind<Table>& k, const Target& t) {
  // The name comes from the clock number because Target.clockFile is empty whenever TargetFrom
  // could not read the file.
  const std::string file = ClockFileName(t.clock);
  // Only a missing file is handled here; any other file problem surfaces as a read error below and
  // maps to kExitUnreadable.
  if (CheckRegularFile(file, kMaxProfileFileBytes) == FileProblem::Missing)
    throw CommandExit(cli::kExitNoClock, "no clock " + TwoDigitText(t.clock) + " in the clock list (no file " + file + ")");
  ProfileDocument document;
  try {
    document = ReadProfileFile(file);
  } catch (const LumenError& e) {
    throw CommandExit(cli::kExitUnreadable, e.what());
  }
  LoadedSchedules<Table> loaded;
  try {
    loaded = k.readClockFile(document, file);
  } catch (const LumenError& e) {
    throw CommandExit(cli::kExitInvalidData, std::string(e.what()) + "\nnothing sent");
  }
  // Entries are listed two-digit and comma-separated, such as "03, 17", and the whole send is
  // refused even if only one entry is out of range.
  if (loaded.AnyInvalid()) {
    std::string numbers;
    for (int n : loaded.InvalidEntries()) numbers += (numbers.empty() ? "" : ", ") + TwoDigitText(n);
    throw CommandExit(cli::kExitInvalidData,
                      file + ": " + k.name + " schedule " + numbers +
                          " holds values no clock takes (an hour above 23, a minute above 59, a day-set code "
                          "outside 0..26" +
                          (std::string(k.name) == "siren" ? ", a duration outside 0..60" : "") +
                          "); nothing sent");
  }
  return loaded.table;
}

template <typename Table>
int SendSchedule(const ScheduleKind<Table>& k, const cli::Invocation& parsed) {
  const auto file = parsed.Value("file");
  const bool fromClockFile = parsed.Has("from-clock-file");
  // The option checks come before TargetFrom, so a usage error is reported without any file being
  // read.
  if (file && fromClockFile) throw cli::UsageError("--file and --from-clock-file exclude each other");
  if (!file && !fromClockFile) throw cli::UsageError("--file or --from-clock-file is required");
  const Target t = TargetFrom(parsed);
  // Value-initialized, so the table starts zeroed before the file or clock file fills it.
  Table table{};
  if (fromClockFile) {
    table = TableFromClockFile(k, t);
  } else {
    try {
      table = k.readFile(*file);
    } catch (const FileRefused& e) {
      throw CommandExit(cli::kExitUnreadable, e.what());
    } catch (const LumenError& e) {
      throw CommandExit(cli::kExitInvalidData, e.what());
    }
  }
  // A warning goes to stderr and the send continues, since a command cannot ask as the window
  // does.
  if (const std::string warning = k.warning(table); !warning.empty()) cli::PrintStatus(warning);
  Run run;
  run.exchange.*(k.table) = table;
  SerialFlags flags;
  flags.*(k.send) = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk()) return FailureExit(run, t);
  // Printed only when the dialogue reports success; the help text calls this every group
  // acknowledged.
  std::cout << "sent " << kScheduleEntries << '\n';
  // A successful send can still end with kExitUnreadable when the clock file cannot be written.
  return StoreInClockFile(k, t, table);
}

}  // namespace

namespace {

// The base of every command here: the port and clock options plus the three exits any of them can
// give; callers then add options and exits or reword them with SetRemark.
cli::Command SerialCommand(const char* name, const char* summary, std::string description) {
  cli::Command c;
  c.name = name;
  c.summary = summary;
  c.description = std::move(description);
  c.options = {kPortOption, kClockOption};
  c.exits = {kPortExit,
             {cli::kExitNoClock, "--clock without --port names no clock of the list"},
             {cli::kExitUnreadable, "the clock's file could not be read"}};
  return c;
}

// The remark a command gives one of its statuses.
void SetRemark(cli::Command& c, int code, std::string remark) {
  // Every entry with the code gets the new text; a code not in the list adds nothing.
  for (auto& [status, text] : c.exits)
    if (status == code) text = std::move(remark);
}

// Starts with a space because it is appended straight after a description's last sentence.
const char* kClockFileUpdate =
    " When --clock names a clock of the clock list (and --port, if given, is that clock's port), the schedules are "
    "also stored in the clock's file, as the schedule window stores them.";

template <typename Table>
cli::Command ReadScheduleCommand(const ScheduleKind<Table>& k) {
  // The read and send commands differ per kind only by the ScheduleKind texts and functions they
  // are given.
  cli::Command c = SerialCommand(
      k.readName, k.readSummary,
      std::string("Reads the clock's 50 ") + k.name +
          " schedules (ten exchanges of five entries) and writes them as a schedule file to FILE, or to stdout "
          "without --file. Nothing is written unless all ten groups were read." + kClockFileUpdate);
  c.options.push_back({"file", "FILE", "where to write the schedules"});
  c.details = k.format;
  SetRemark(c, cli::kExitUnreadable, "the clock's file could not be read, FILE or the clock's file could not be written");
  // k is captured by reference; the kinds passed in are namespace-scope constants.
  c.run = serialcli::Guarded([&k](const cli::Invocation& in) { return ReadSchedule(k, in); });
  return c;
}

template <typename Table>
cli::Command SendScheduleCommand(const ScheduleKind<Table>& k) {
  cli::Command c = SerialCommand(
      k.sendName, k.sendSummary,
      std::string("Writes 50 ") + k.name +
          " schedules to the clock, from FILE or from the clock's file, in ten exchanges of five entries. The "
          "first group the clock does not acknowledge stops the transfer; the groups before it have been written." +
          kClockFileUpdate);
  c.options.push_back({"file", "FILE", "the schedule file to send"});
  c.options.push_back({"from-clock-file", "", "send the schedules the clock's file holds (instead of --file)"});
  // The details combine the kind's file format with the stdout line of a successful send.
  c.details = std::string(k.format) + "\nstdout: \"sent 50\" when every group was acknowledged.\n";
  SetRemark(c, cli::kExitUnreadable, "FILE or the clock's file could not be read, or the clock's file could not be written");
  c.exits.push_back({cli::kExitInvalidData,
                     "FILE holds a fault, named by line on stderr, or the clock's file a missing key or an entry "
                     "no clock takes; nothing was sent"});
  c.run = serialcli::Guarded([&k](const cli::Invocation& in) { return SendSchedule(k, in); });
  return c;
}

}  // namespace

namespace {

void AddSerialCommands(cli::Registry& registry) {
  cli::Command collect = SerialCommand(
      "serial-collect", "collect the records of a serial clock",
      "Reads every record the clock holds, keeps a raw copy of them in the working folder and appends the valid "
      "ones, converted through the layout, to the output file. With --erase-after it then checks that the clock "
      "answers and erases its records, but only after a collection whose records all reached the output file.");
  // The settings supply the defaults and are left unchanged.
  collect.options.push_back({"output", "FILE", "append to FILE (default: the ArquivoSaida setting, not changed)"});
  collect.options.push_back({"layout", "FILE", "convert through FILE (default: the ArqPersonal setting, not changed)"});
  // Marks the command as one that may erase only after a collection.
  collect.erasing = cli::Erasing::AfterCollection;
  collect.details =
      "stdout: \"collected N\" (the records the clock sent), \"raw-copy FILE\" when a raw\n"
      "copy was written, and \"erased\" when the clock was erased. Status texts and the\n"
      "dialogue's messages go to stderr.\n";
  SetRemark(collect, cli::kExitUnreadable, "the clock's file could not be read, or the raw copy could not be written");
  // An empty remark leaves only the status code in the help listing.
  collect.exits.insert(collect.exits.end(), {{cli::kExitNoRecords, "the clock holds no valid record"},
                                             {cli::kExitLayoutMissing, ""},
                                             {cli::kExitLinesLost, "the records are in the raw copy"},
                                             {cli::kExitEraseFailed, "the erase after the collection"},
                                             {cli::kExitRefused, ""}});
  collect.run = serialcli::Guarded(SerialCollect);
  registry.Add(std::move(collect));

  cli::Command erase = SerialCommand(
      "serial-erase", "erase a serial clock's records (needs --confirm-erase)",
      "Checks that the clock answers, then erases every record it holds. The clock may take up to 80 seconds to "
      "acknowledge.");
  // Marks the command as one that always erases.
  erase.erasing = cli::Erasing::Always;
  erase.details = "stdout: \"erased\" on success; status texts go to stderr.\n";
  erase.run = serialcli::Guarded(SerialErase);
  registry.Add(std::move(erase));

  cli::Command readTime =
      SerialCommand("serial-read-time", "read a serial clock's date, time and daylight saving",
                    "Reads the clock's date, time and daylight-saving window.");
  readTime.details =
      "stdout, one item a line:\n"
      "  date YYYY-MM-DD        (the two-digit year placed within 50 years of today)\n"
      "  time HH:MM\n"
      "  daylight-saving none   or   daylight-saving YYYY-MM-DD HH YYYY-MM-DD HH\n"
      "  block D M Y h m  D M Y h  D M Y h   (the 13 values as the clock sent them)\n"
      "A clock reporting the window 1/1/01 .. 2/1/01, or none, has no daylight saving.\n";
  // The only exit readTime adds; with it the block line is still printed.
  readTime.exits.push_back({cli::kExitInvalidData, "the values are no real date and time; the block line is still printed"});
  readTime.run = serialcli::Guarded(SerialReadTime);
  registry.Add(std::move(readTime));

  cli::Command setTime = SerialCommand(
      "serial-set-time", "set a serial clock's date, time and daylight saving",
      "Sets the clock's date and time (by default the PC's present date and time) and its daylight-saving window. "
      "With --no-dst, or without --dst-start/--dst-end, the clock is told there is no daylight saving (the window "
      "1/1/01 0h .. 2/1/01 0h). A window whose end is not after its start (by date, then hour) is refused and "
      "nothing is sent. The clock keeps two-digit years; the day of the week is computed here.");
  // The options are checked together in SerialSetTime.
  setTime.options.insert(setTime.options.end(),
                         {{"date", "YYYY-MM-DD", "the date to set (default: today)"},
                          {"time", "HH:MM", "the time to set (default: now)"},
                          {"dst-start", "YYYY-MM-DD", "the daylight-saving window's first day"},
                          {"dst-end", "YYYY-MM-DD", "the daylight-saving window's last day"},
                          {"dst-start-hour", "H", "its starting hour, 0..23 (default 0)"},
                          {"dst-end-hour", "H", "its ending hour, 0..23 (default 0)"},
                          {"no-dst", "", "no daylight saving: clears the clock's window"}});
  setTime.details =
      "stdout: \"payload\" and the 14 bytes sent (hexadecimal): day, month, year, hour,\n"
      "minute, day of the week (0 = Sunday), then the window's eight bytes.\n";
  setTime.run = serialcli::Guarded(SerialSetTime);
  registry.Add(std::move(setTime));

  // The four schedule commands come from the two kinds, each a read and a send.
  registry.Add(ReadScheduleCommand(kOperation));
  registry.Add(SendScheduleCommand(kOperation));
  registry.Add(ReadScheduleCommand(kSiren));
  registry.Add(SendScheduleCommand(kSiren));

  serialcli::RegisterClockListCommands(registry);
  serialcli::RegisterCollectAll(registry);
}

}  // namespace

void RegisterSerialCommands(cli::Registry& registry) {
  // The commands are first built in a local registry so their exits can be sorted before the
  // caller's registry gets them.
  cli::Registry serial;
  AddSerialCommands(serial);
  // The non-reference structured binding copies each entry, so sorting and moving touch the copy
  // and leave the local registry as it is.
  for (auto [name, command] : serial.All()) {
    // Help lists a command's statuses in ascending order.
    std::stable_sort(command.exits.begin(), command.exits.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    registry.Add(std::move(command));
  }
}

}  // namespace lumen
