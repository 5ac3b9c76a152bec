// serial-*: every serial clock operation without a window. The operations run
// through the same dialogue as the serial window; its questions are answered
// by the command's flags, its texts go to stderr, results to stdout.
#include "serial/cli/serialcommands.h"

#include <QDateTime>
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
#include "serial/device/serialdialogue.h"

namespace lumen {

ExchangeTiming& SerialCommandTiming() {
  static ExchangeTiming timing;
  return timing;
}

namespace {

// Exit statuses of the serial commands, from the table every command shares.
constexpr int kExitNoRecords = cli::kExitNoRecords;
constexpr int kExitPortNotOpened = cli::kExitNoDevice;
constexpr int kExitNotConverted = cli::kExitLinesLost;
using cli::kExitEraseFailed;
using cli::kExitLayoutMissing;
constexpr int kExitDateNotReal = cli::kExitInvalidData;
constexpr int kExitScheduleFile = cli::kExitInvalidData;
constexpr int kExitFileUnusable = cli::kExitUnreadable;

const char* kTargetHelp =
    "  --port PORT    the serial port the clock is wired to (COM1, /dev/ttyS0, ...)\n"
    "  --clock N      the clock's number, 1..99 (its address on the line)\n";

const char* kCommonExits =
    "  0   done\n"
    "  1   the clock's reply failed (the status text is on stderr)\n"
    "  2   bad command line\n"
    "  3   settings or language could not be loaded\n"
    "  10  the port could not be opened\n";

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

struct Target {
  std::string port;
  int clock = 0;
};

Target TargetFrom(const cli::Args& parsed) {
  Target t;
  t.port = parsed.Value("port").value_or("");
  if (t.port.empty()) throw cli::UsageError("--port is required");
  const std::string clock = parsed.Value("clock").value_or("");
  static const std::regex number("[0-9]{1,2}");
  if (!std::regex_match(clock, number) || std::stoi(clock) < 1)
    throw cli::UsageError("--clock wants the clock's number, 1..99");
  t.clock = std::stoi(clock);
  return t;
}

void NoPositionals(const cli::Args& parsed, const char* command) {
  if (!parsed.Positionals().empty()) throw cli::UsageError(std::string(command) + " takes no positional arguments");
}

// Answers every question the dialogue asks with a fixed reply while it lives.
class Answering {
 public:
  explicit Answering(bool yes) : service_(yes ? kResultYes : kResultNo), previous_(&Messages()) {
    SetMessageService(&service_);
  }
  ~Answering() { SetMessageService(previous_); }

 private:
  StderrMessageService service_;
  MessageService* previous_;
};

struct Run {
  SerialExchange exchange;
  SerialRunReport report;
};

// Runs one raised flag through the dialogue.
void RunFlags(Run& run, const Target& t, SerialFlags flags, bool answerYes, const SerialHooks& hooks = {}) {
  run.exchange.NumeroRelogio = t.clock;
  run.exchange.Porta = t.port;
  run.exchange.timing = SerialCommandTiming();
  Answering answers(answerYes);
  run.report = RunSerialFlags(run.exchange, flags, hooks);
}

int FailureExit(const Run& run, const Target& t) {
  if (run.exchange.OpenFailed()) {
    cli::PrintStatus("cannot open " + t.port + ": " + run.exchange.OpenErrorText().toStdString());
    return kExitPortNotOpened;
  }
  return cli::kExitFailure;
}

// ---- collect and erase ----

std::string CollectHelp() {
  return std::string(
             "usage: lumencerto-cli serial-collect --port PORT --clock N [--output FILE] [--layout FILE]\n"
             "                                     [--erase-after --confirm-erase]\n"
             "\n"
             "Reads every record the clock holds, keeps a raw copy of them in the working\n"
             "folder and appends the valid ones, converted through the layout, to the output\n"
             "file.\n"
             "\n") +
         kTargetHelp +
         "  --output FILE  append to FILE (default: the ArquivoSaida setting; not saved)\n"
         "  --layout FILE  convert through FILE (default: the ArqPersonal setting; not saved)\n"
         "  --erase-after  after a collection whose records all reached the output file,\n"
         "                 check that the clock answers and erase its records; needs\n"
         "                 --confirm-erase as well\n"
         "\n"
         "stdout: \"collected N\" (the records the clock sent), \"raw-copy FILE\" when a raw\n"
         "copy was written, and \"erased\" when the clock was erased. Status texts and the\n"
         "dialogue's messages go to stderr.\n"
         "\n"
         "exit status:\n" +
         kCommonExits +
         "  12  the clock holds no records\n"
         "  13  the layout file does not exist\n"
         "  14  the records are in the raw copy but not all reached the output file;\n"
         "      nothing was erased\n"
         "  15  the erase after the collection failed\n";
}

int SerialCollect(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port", "clock", "output", "layout"}, {"erase-after", "confirm-erase"});
  NoPositionals(parsed, "serial-collect");
  const Target t = TargetFrom(parsed);
  const bool eraseAfter = parsed.Has("erase-after");
  if (eraseAfter && !parsed.Has("confirm-erase"))
    throw cli::UsageError("--erase-after destroys the clock's records: add --confirm-erase");
  if (auto output = parsed.Value("output")) Settings.ArquivoSaida = *output;
  if (auto layout = parsed.Value("layout")) Settings.ArqPersonal = *layout;
  if (Settings.ArquivoSaida.empty()) throw cli::UsageError("no output file (--output)");
  if (!FileExists(Settings.ArqPersonal)) {
    cli::PrintStatus("layout file not found: " + Settings.ArqPersonal);
    return kExitLayoutMissing;
  }

  Run run;
  SerialFlags flags;
  flags.ColetarRegistros = true;
  // Both questions (the offer after the count, the erase confirmation) get the
  // same answer: Yes only with --erase-after.
  RunFlags(run, t, flags, eraseAfter);
  const int count = run.report.collectedCount;
  if (count < 0) return FailureExit(run, t);
  std::cout << "collected " << count << '\n';
  if (!run.exchange.LastHandOver().rawCopyFile.empty())
    std::cout << "raw-copy " << run.exchange.LastHandOver().rawCopyFile << '\n';
  if (count == 0) return kExitNoRecords;
  if (!run.exchange.CollectionSucceeded()) return kExitNotConverted;
  if (!eraseAfter) return cli::kExitOk;
  if (!run.report.eraseSucceeded) return run.exchange.OpenFailed() ? FailureExit(run, t) : kExitEraseFailed;
  std::cout << "erased\n";
  return cli::kExitOk;
}

std::string EraseHelp() {
  return std::string(
             "usage: lumencerto-cli serial-erase --port PORT --clock N --confirm-erase\n"
             "\n"
             "Checks that the clock answers, then erases every record it holds. Refused\n"
             "without --confirm-erase. The clock may take up to 80 seconds to acknowledge.\n"
             "\n") +
         kTargetHelp +
         "\n"
         "stdout: \"erased\" on success; status texts go to stderr.\n"
         "\n"
         "exit status:\n" +
         kCommonExits;
}

int SerialErase(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port", "clock"}, {"confirm-erase"});
  NoPositionals(parsed, "serial-erase");
  const Target t = TargetFrom(parsed);
  if (!parsed.Has("confirm-erase"))
    throw cli::UsageError("erasing destroys every record in the clock: add --confirm-erase");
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
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

std::string IsoDate(int yy, int month, int day) {
  const int year = FullYearInWindow(yy, CurrentLocalYear());
  return std::to_string(year) + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

std::string ReadTimeHelp() {
  return std::string(
             "usage: lumencerto-cli serial-read-time --port PORT --clock N\n"
             "\n"
             "Reads the clock's date, time and daylight-saving window.\n"
             "\n") +
         kTargetHelp +
         "\n"
         "stdout, one item a line:\n"
         "  date YYYY-MM-DD        (the two-digit year placed within 50 years of today)\n"
         "  time HH:MM\n"
         "  daylight-saving none   or   daylight-saving YYYY-MM-DD HH YYYY-MM-DD HH\n"
         "  block D M Y h m  D M Y h  D M Y h   (the 13 values as the clock sent them)\n"
         "A clock reporting the window 1/1/01 .. 2/1/01, or none, has no daylight saving.\n"
         "\n"
         "exit status:\n" +
         kCommonExits + "  16  the values do not form a real date and time (the block line is still printed)\n";
}

int SerialReadTime(const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port", "clock"}, {});
  NoPositionals(parsed, "serial-read-time");
  const Target t = TargetFrom(parsed);
  Run run;
  SerialFlags flags;
  flags.ReceberDataHora = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk() && !run.report.dateTimeUnshowable) return FailureExit(run, t);
  const TDataHora& v = run.exchange.DataHoraRelogio;
  if (!run.report.dateTimeUnshowable) {
    std::cout << "date " << IsoDate(v.RelAno, v.RelMes, v.RelDia) << '\n';
    std::cout << "time " << TwoDigits(v.RelHora) << ':' << TwoDigits(v.RelMinuto) << '\n';
    if (!v.HorarioVerao || IsNoDaylightSavingWindow(v))
      std::cout << "daylight-saving none\n";
    else
      std::cout << "daylight-saving " << IsoDate(v.IniVerAno, v.IniVerMes, v.IniVerDia) << ' '
                << TwoDigits(v.IniVerHora) << ' ' << IsoDate(v.FimVerAno, v.FimVerMes, v.FimVerDia) << ' '
                << TwoDigits(v.FimVerHora) << '\n';
  }
  std::cout << "block " << int(v.RelDia) << ' ' << int(v.RelMes) << ' ' << int(v.RelAno) << ' ' << int(v.RelHora)
            << ' ' << int(v.RelMinuto) << "  " << int(v.IniVerDia) << ' ' << int(v.IniVerMes) << ' '
            << int(v.IniVerAno) << ' ' << int(v.IniVerHora) << "  " << int(v.FimVerDia) << ' ' << int(v.FimVerMes)
            << ' ' << int(v.FimVerAno) << ' ' << int(v.FimVerHora) << '\n';
  return run.report.dateTimeUnshowable ? kExitDateNotReal : cli::kExitOk;
}

std::string SetTimeHelp() {
  return std::string(
             "usage: lumencerto-cli serial-set-time --port PORT --clock N [--date YYYY-MM-DD] [--time HH:MM]\n"
             "         [--dst-start YYYY-MM-DD --dst-end YYYY-MM-DD [--dst-start-hour H] [--dst-end-hour H]]\n"
             "\n"
             "Sets the clock's date and time (by default the PC's present date and time) and\n"
             "its daylight-saving window. Without --dst-start/--dst-end the clock is told\n"
             "there is no daylight saving (the window 1/1/01 0h .. 2/1/01 0h). A window whose\n"
             "end is not after its start (by date, then hour) is sent as no window at all\n"
             "(eight zero bytes), with a warning on stderr. The clock keeps two-digit years;\n"
             "the day of the week is computed here.\n"
             "\n") +
         kTargetHelp +
         "  --date, --time         the date and time to set (default: now)\n"
         "  --dst-start, --dst-end the daylight-saving window's first and last day\n"
         "  --dst-start-hour H, --dst-end-hour H   its hours, 0..23 (default 0)\n"
         "\n"
         "stdout: \"payload\" and the 14 bytes sent (hexadecimal): day, month, year, hour,\n"
         "minute, day of the week (0 = Sunday), then the window's eight bytes.\n"
         "\n"
         "exit status:\n" +
         kCommonExits;
}

struct Ymd {
  int year, month, day;
};

Ymd ParseDate(const std::string& text, const char* option) {
  static const std::regex form("([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})");
  std::smatch m;
  if (!std::regex_match(text, m, form)) throw cli::UsageError(std::string(option) + " wants YYYY-MM-DD");
  const Ymd d{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
  if (!IsRealDate(d.year, d.month, d.day)) throw cli::UsageError(std::string(option) + ": no such date " + text);
  return d;
}

int ParseHour(const std::optional<std::string>& text, const char* option) {
  if (!text) return 0;
  static const std::regex form("[0-9]{1,2}");
  if (!std::regex_match(*text, form) || std::stoi(*text) > 23)
    throw cli::UsageError(std::string(option) + " wants an hour 0..23");
  return std::stoi(*text);
}

int SerialSetTime(const std::vector<std::string>& args) {
  const cli::Args parsed(
      args, {"port", "clock", "date", "time", "dst-start", "dst-end", "dst-start-hour", "dst-end-hour"}, {});
  NoPositionals(parsed, "serial-set-time");
  const Target t = TargetFrom(parsed);
  const QDateTime now = QDateTime::currentDateTime();
  Ymd date{now.date().year(), now.date().month(), now.date().day()};
  int hour = now.time().hour(), minute = now.time().minute();
  if (auto d = parsed.Value("date")) date = ParseDate(*d, "--date");
  if (auto tm = parsed.Value("time")) {
    static const std::regex form("([0-9]{1,2}):([0-9]{2})");
    std::smatch m;
    if (!std::regex_match(*tm, m, form) || std::stoi(m[1]) > 23 || std::stoi(m[2]) > 59)
      throw cli::UsageError("--time wants HH:MM");
    hour = std::stoi(m[1]);
    minute = std::stoi(m[2]);
  }
  // The clock's two-digit year must name the same year when the weekday is computed.
  const int thisYear = CurrentLocalYear();
  if (FullYearInWindow(date.year % 100, thisYear) != date.year)
    throw cli::UsageError("--date: the year must lie within 50 years of the present one");

  std::optional<std::pair<CalendarPoint, CalendarPoint>> window;
  const auto start = parsed.Value("dst-start"), end = parsed.Value("dst-end");
  if (start.has_value() != end.has_value()) throw cli::UsageError("--dst-start and --dst-end go together");
  if (!start && (parsed.Value("dst-start-hour") || parsed.Value("dst-end-hour")))
    throw cli::UsageError("--dst-start-hour and --dst-end-hour need --dst-start and --dst-end");
  if (start) {
    const Ymd s = ParseDate(*start, "--dst-start"), e = ParseDate(*end, "--dst-end");
    window = std::make_pair(CalendarPoint{s.year, s.month, s.day, ParseHour(parsed.Value("dst-start-hour"), "--dst-start-hour")},
                            CalendarPoint{e.year, e.month, e.day, ParseHour(parsed.Value("dst-end-hour"), "--dst-end-hour")});
  }
  const TDataHora value = EncodeDateTime(date.year, date.month, date.day, hour, minute, window);
  if (window && !value.HorarioVerao)
    cli::PrintStatus("daylight-saving window ignored: its end is not after its start; sending no window");
  const auto payload = DateTimePayload(value, thisYear);
  if (!payload) throw cli::UsageError("--date: no such date");

  Run run;
  run.exchange.DataHoraRelogio = value;
  SerialFlags flags;
  flags.EnviarDataHora = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk()) return FailureExit(run, t);
  std::cout << "payload";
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
  const char* name;  // "operation" / "siren"
  const char* format;
  Table (*read)(std::istream&);
  void (*write)(std::ostream&, const Table&);
  bool SerialFlags::*receive;
  bool SerialFlags::*send;
  Table SerialExchange::*table;
};

const ScheduleKind<THorariosOperacao> kOperation{"operation", kOperationFormat, ReadOperationText,
                                                 WriteOperationText, &SerialFlags::ReceberOperacao,
                                                 &SerialFlags::EnviarOperacao, &SerialExchange::HorariosOperacao};
const ScheduleKind<THorariosSirene> kSiren{"siren", kSirenFormat, ReadSirenText, WriteSirenText,
                                           &SerialFlags::ReceberSirene, &SerialFlags::EnviarSirene,
                                           &SerialExchange::HorariosSirene};

template <typename Table>
std::string ReadScheduleHelp(const ScheduleKind<Table>& k) {
  return std::string("usage: lumencerto-cli serial-read-") + k.name +
         " --port PORT --clock N [--file FILE]\n"
         "\n"
         "Reads the clock's 50 " + k.name + " schedules (ten exchanges of five entries) and\n"
         "writes them as a schedule file to FILE, or to stdout without --file. Nothing is\n"
         "written unless all ten groups were read.\n"
         "\n" + kTargetHelp + "  --file FILE    where to write the schedules\n\n" + k.format +
         "\nexit status:\n" + kCommonExits + "  11  FILE could not be written\n";
}

template <typename Table>
std::string SendScheduleHelp(const ScheduleKind<Table>& k) {
  return std::string("usage: lumencerto-cli serial-send-") + k.name +
         " --port PORT --clock N --file FILE\n"
         "\n"
         "Writes the 50 " + k.name + " schedules of FILE to the clock, in ten exchanges of five\n"
         "entries. The first group the clock does not acknowledge stops the transfer;\n"
         "the groups before it have been written.\n"
         "\n" + kTargetHelp + "  --file FILE    the schedule file to send\n\n" + k.format +
         "\nstdout: \"sent 50\" when every group was acknowledged.\n"
         "\nexit status:\n" + kCommonExits + "  11  FILE could not be read\n  16  FILE holds a fault (named by line on stderr)\n";
}

template <typename Table>
int ReadSchedule(const ScheduleKind<Table>& k, const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port", "clock", "file"}, {});
  NoPositionals(parsed, "serial-read schedules");
  const Target t = TargetFrom(parsed);
  Run run;
  SerialFlags flags;
  flags.*(k.receive) = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk()) return FailureExit(run, t);
  std::ostringstream text;
  k.write(text, run.exchange.*(k.table));
  const auto file = parsed.Value("file");
  if (!file || *file == "-") {
    std::cout << text.str();
    return cli::kExitOk;
  }
  std::ofstream out(PathFromUtf8(*file), std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  if (!out) {
    cli::PrintStatus("cannot write " + *file);
    return kExitFileUnusable;
  }
  return cli::kExitOk;
}

template <typename Table>
int SendSchedule(const ScheduleKind<Table>& k, const std::vector<std::string>& args) {
  const cli::Args parsed(args, {"port", "clock", "file"}, {});
  NoPositionals(parsed, "serial-send schedules");
  const Target t = TargetFrom(parsed);
  const auto file = parsed.Value("file");
  if (!file) throw cli::UsageError("--file is required");
  Table table{};
  {
    std::ifstream in(PathFromUtf8(*file), std::ios::binary);
    if (!in) {
      cli::PrintStatus("cannot read " + *file);
      return kExitFileUnusable;
    }
    try {
      table = k.read(in);
    } catch (const LumenError& e) {
      cli::PrintStatus(*file + ": " + e.what());
      return kExitScheduleFile;
    }
  }
  Run run;
  run.exchange.*(k.table) = table;
  SerialFlags flags;
  flags.*(k.send) = true;
  RunFlags(run, t, flags, false);
  if (!StatusIsOk()) return FailureExit(run, t);
  std::cout << "sent " << kScheduleEntries << '\n';
  return cli::kExitOk;
}

}  // namespace

void RegisterSerialCommands(cli::Registry& registry) {
  registry.Add({"serial-collect", "collect the records of a serial clock", CollectHelp(), SerialCollect});
  registry.Add({"serial-erase", "erase a serial clock's records (needs --confirm-erase)", EraseHelp(), SerialErase});
  registry.Add({"serial-read-time", "read a serial clock's date, time and daylight saving", ReadTimeHelp(),
                SerialReadTime});
  registry.Add({"serial-set-time", "set a serial clock's date, time and daylight saving", SetTimeHelp(),
                SerialSetTime});
  registry.Add({"serial-read-operation", "read a serial clock's 50 operation schedules", ReadScheduleHelp(kOperation),
                [](const std::vector<std::string>& a) { return ReadSchedule(kOperation, a); }});
  registry.Add({"serial-send-operation", "send 50 operation schedules to a serial clock", SendScheduleHelp(kOperation),
                [](const std::vector<std::string>& a) { return SendSchedule(kOperation, a); }});
  registry.Add({"serial-read-siren", "read a serial clock's 50 siren schedules", ReadScheduleHelp(kSiren),
                [](const std::vector<std::string>& a) { return ReadSchedule(kSiren, a); }});
  registry.Add({"serial-send-siren", "send 50 siren schedules to a serial clock", SendScheduleHelp(kSiren),
                [](const std::vector<std::string>& a) { return SendSchedule(kSiren, a); }});
}

}  // namespace lumen
