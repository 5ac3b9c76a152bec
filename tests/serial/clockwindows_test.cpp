// The date/time dialog and the two schedule windows driven headless as a user
// would, with the clock simulator on a pseudo-terminal behind the serial window.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include "app/core/translation.h"
#include "serial/core/clockfile.h"
#include "serial/ui/udatahoraserial.h"
#include "serial/ui/uhorariooperacao.h"
#include "serial/ui/uhorariosirene.h"
#include "serial/ui/userial.h"
#include "simfixture.h"

namespace lumen {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Texts = std::vector<std::string>;

// Flushes pending deferred deletes. A closed window or a serial window freed with deleteLater is
// destroyed now, so tests that run no event loop see it gone, and QPointer copies of it read null.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// F1, address, code, length, payload, XOR of address..payload, F2.
Bytes Frame(std::uint8_t code, const Bytes& payload) {
  // Four header bytes come first: 0xF1, the simulated clock's address, the code and the payload
  // length. For code 0x80 with a 14-byte payload the length byte is 14 and the whole frame is 20
  // bytes long.
  Bytes frame{0xF1, test::kSimClock, code, static_cast<std::uint8_t>(payload.size())};
  for (std::uint8_t b : payload) frame.push_back(b);
  std::uint8_t x = 0;
  // Starting at index 1 leaves the 0xF1 start byte out of the XOR. The checksum and 0xF2 are
  // appended only after the loop, so they are not part of it either.
  for (std::size_t i = 1; i < frame.size(); ++i) x ^= frame[i];
  frame.push_back(x);
  frame.push_back(0xF2);
  return frame;
}

// The "key=value" lines of one section of a clock file, in file order.
Texts SectionLines(const std::string& fileName, const std::string& section) {
  // The text is split on CRLF only, so a line ending in a lone LF would stay joined to the next
  // line. Blank lines are dropped.
  const std::string text = test::ReadFile(fileName);
  Texts lines;
  bool inside = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // When the last line has no CRLF, end equals the size, and pos then lands two past the end,
    // which stops the loop.
    pos = end + 2;
    // Every header line switches collection on or off. Only lines under the named header are kept,
    // and a repeated header with that name would resume collection.
    if (!line.empty() && line.front() == '[') inside = line == "[" + section + "]";
    else if (inside && !line.empty()) lines.push_back(line);
  }
  return lines;
}

// Pads only to two digits, so 7 gives "07" and 12 gives "12". The entry numbers used here stop at
// 50.
std::string Nn(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// Builds the expected file lines for a table: five keys for each of the 50 entries, 250 lines in
// all. The value is unpadded std::to_string, so entry 1 of ClockOperation yields "01HoraIni=8" and
// "01Dias=3".
Texts OperationLines(const THorariosOperacao& t) {
  Texts lines;
  for (int n = 1; n <= 50; ++n) {
    const auto& e = t[n - 1];
    // All pairs in the braced list must deduce one type, const char* key plus the field's type,
    // for the initializer_list to form.
    for (auto [key, value] : {std::pair{"HoraIni", e.HoraIni}, {"MinutoIni", e.MinutoIni}, {"HoraFim", e.HoraFim},
                              {"MinutoFim", e.MinutoFim}, {"Dias", e.Dias}})
      lines.push_back(Nn(n) + key + "=" + std::to_string(value));
  }
  return lines;
}

// Same construction as OperationLines with four keys per entry, giving 200 lines. The keys are
// spelled exactly as the stored file is expected to hold them.
Texts SirenLines(const THorariosSirene& t) {
  Texts lines;
  for (int n = 1; n <= 50; ++n) {
    const auto& e = t[n - 1];
    for (auto [key, value] :
         {std::pair{"HoraDisp", e.HoraDisp}, {"MinutoDisp", e.MinutoDisp}, {"tempo", e.Tempo}, {"Dias", e.Dias}})
      lines.push_back(Nn(n) + key + "=" + std::to_string(value));
  }
  return lines;
}

// What a clock holds, as the simulator keeps it (wire order) and as the window
// table holds it.
sim::ClockSimulator::OperationTable SimOperation(const THorariosOperacao& t) {
  // Reorders each entry into wire order, with the day set first. ClockOperation entry 1, {8, 0,
  // 12, 0, 3}, becomes {3, 8, 0, 12, 0}. Values are narrowed to uint8_t, so a -1 would arrive as
  // 255.
  sim::ClockSimulator::OperationTable s{};
  for (int i = 0; i < 50; ++i)
    s[i] = {std::uint8_t(t[i].Dias), std::uint8_t(t[i].HoraIni), std::uint8_t(t[i].MinutoIni),
            std::uint8_t(t[i].HoraFim), std::uint8_t(t[i].MinutoFim)};
  return s;
}
// Siren wire order is day set, hour, minute, duration. ClockSiren entry 50, {17, 58, 60, 26},
// becomes {26, 17, 58, 60}.
sim::ClockSimulator::SirenTable SimSiren(const THorariosSirene& t) {
  sim::ClockSimulator::SirenTable s{};
  for (int i = 0; i < 50; ++i)
    s[i] = {std::uint8_t(t[i].Dias), std::uint8_t(t[i].HoraDisp), std::uint8_t(t[i].MinutoDisp),
            std::uint8_t(t[i].Tempo)};
  return s;
}

// Fields are HoraIni, MinutoIni, HoraFim, MinutoFim, Dias. Entry 2 has day set 0, so after a read
// only entries 1, 21 and 50 show as checked. Entry 50 runs past midnight.
THorariosOperacao ClockOperation() {
  THorariosOperacao t{};
  t[0] = {8, 0, 12, 0, 3};
  t[1] = {13, 30, 18, 0, 0};
  t[20] = {22, 15, 6, 45, 14};
  t[49] = {23, 59, 0, 1, 26};
  return t;
}

// Fields are HoraDisp, MinutoDisp, Tempo, Dias. Every active entry has a nonzero duration, so
// sending this table raises no silent-siren question. Entry 1's duration of 10 is what the spin
// box shows after a read.
THorariosSirene ClockSiren() {
  THorariosSirene t{};
  t[0] = {8, 0, 10, 1};
  t[5] = {12, 0, 5, 3};
  t[49] = {17, 58, 60, 26};
  return t;
}

// Each test starts with a clock file for the simulated clock whose port is the simulator's
// pseudo-terminal. The fixture keeps every window it opens so teardown can free the ones still
// alive.
class ClockWindowsTest : public test::SimClockTest {
 protected:
  void SetUp() override {
    SimClockTest::SetUp();
    // The device path goes into the file, not into the window. That is what lets a window opened
    // with "COM9" still talk to the simulator.
    CreateClockFile(test::kSimClock, sim.DevicePath(), "Portaria");
  }
  void TearDown() override {
    // A QPointer reads null once its window was destroyed, for example by a close that deleted it.
    // Such entries turn into delete of nullptr instead of a second delete.
    for (QPointer<QWidget>& window : windows_) delete window.data();
    DeleteClosedWindows();
  }

  // A window for the simulated clock, shown the way the clock list shows it
  // (without the modal loop). The port handed over is not the clock's: the
  // window reads it from the clock file.
  template <typename Window>
  Window& Open() {
    // The window is left unparented and owned by windows_. The returned reference must not be used
    // after the window is closed.
    auto* window = new Window;
    window->NumeroRelogio = test::kSimClock;
    // Deliberately wrong port: DateAndTime and the operation test both check that the window
    // replaces it with the path from the clock file.
    window->Porta = "COM9";
    window->show();
    windows_.emplace_back(window);
    return *window;
  }

  // Clicks a button that opens the serial window, whose waits run scaled.
  void Click(QPushButton* button) {
    // Destroys a serial window left behind by an earlier click, so the one configured below is the
    // one the button uses.
    DeleteClosedWindows();
    TfrmSerial* serial = SerialWindow();
    serial->Exchange().timing.scale = test::TestTimeScale();
    // Base interval of 500 ms scaled like the exchange waits. With a scale of 0.1 the timer fires
    // every 50 ms.
    serial->Timer1->setInterval(static_cast<int>(500 * test::TestTimeScale()));
    button->click();
    // A serial window that closed itself during the exchange is destroyed here. After a failed
    // read, frmSerial is null at this point.
    DeleteClosedWindows();
    // The button may have been refused: the serial window then waits unused.
    delete frmSerial;
  }

  // Column 0 text of each top-level item, in list order.
  static Texts Captions(const QTreeWidget* list) {
    Texts captions;
    for (int i = 0; i < list->topLevelItemCount(); ++i) captions.push_back(list->topLevelItem(i)->text(0).toStdString());
    return captions;
  }
  // One bool per top-level item: true only for Qt::Checked, so a partially checked state counts as
  // false.
  static std::vector<bool> Checks(const QTreeWidget* list) {
    std::vector<bool> checks;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      checks.push_back(list->topLevelItem(i)->checkState(0) == Qt::Checked);
    return checks;
  }
  // What marks each item as an entry no clock takes (its tooltip, with the
  // warning sign), empty for the others.
  static Texts Marks(const QTreeWidget* list) {
    Texts marks;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list->topLevelItem(i);
      // An empty string means neither icon nor tooltip. A tooltip is returned only when an icon
      // accompanies it. A mismatch yields a sentinel string that fails any expected value.
      marks.push_back(item->icon(0).isNull() == item->toolTip(0).isEmpty() ? item->toolTip(0).toStdString()
                                                                           : "icon and tooltip disagree");
    }
    return marks;
  }
  // Clearing first leaves exactly one selected item. The window takes its current entry from the
  // selection, as HorarioAtual becoming 4 after selecting index 4 shows.
  static void Select(QTreeWidget* list, int index) {
    list->clearSelection();
    list->topLevelItem(index)->setSelected(true);
  }
  // A choice from the shown day-set list, as a click in its drop-down makes it.
  static void Choose(QComboBox* list, int index) {
    // setCurrentIndex alone does not emit activated, Qt's signal for a user's choice. It is
    // emitted by hand so the window reacts as it would to a click.
    list->setCurrentIndex(index);
    emit list->activated(index);
  }
  // Text typed into the shown day-set list and confirmed with Enter.
  static void Type(QComboBox* list, const QString& text) {
    // Selecting all first makes the typed text replace whatever the editable list showed, instead
    // of being appended to it.
    list->lineEdit()->selectAll();
    QTest::keyClicks(list->lineEdit(), text);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
  }

  // Replaces one line of a section of the clock file ("" removes it).
  void EditClockFile(const std::string& section, const std::string& line, const std::string& replacement) {
    // The whole file is read and rewritten as bytes, so untouched lines keep their CRLF endings.
    std::string bytes = test::ReadFile(ClockFileName(test::kSimClock));
    // The match must have CRLF on both sides. That keeps the header from matching and excludes a
    // last line without a trailing CRLF. The +2 skips the leading CRLF, so a failed find wraps
    // npos to npos + 2.
    const auto at = bytes.find("\r\n" + line + "\r\n", bytes.find("[" + section + "]")) + 2;
    // A failed ASSERT returns only from this helper, and the calling test then continues.
    ASSERT_NE(at, std::string::npos + 2) << line;
    // Replacing line.size() + 2 bytes takes the trailing CRLF too, so an empty replacement deletes
    // the line outright.
    bytes.replace(at, line.size() + 2, replacement.empty() ? "" : replacement + "\r\n");
    test::WriteFile(ClockFileName(test::kSimClock), bytes);
  }

  std::string ClockFile() const { return ClockFileName(test::kSimClock); }

  // Windows created by Open, freed in TearDown unless already destroyed.
  std::vector<QPointer<QWidget>> windows_;
};

// ---- date and time -------------------------------------------------------

TEST_F(ClockWindowsTest, DateAndTimeGoToTheClockAsShownWithOrWithoutAWindow) {
  // payload is the expected 14 bytes after the frame header. The start and end fields matter only
  // when window is true.
  struct Case {
    const char* name;
    QDate date;
    QTime time;
    bool window;
    QDate start;
    int startHour;
    QDate end;
    int endHour;
    Bytes payload;
  };
  // Payload bytes are day, month, two-digit year, hour, minute, one more byte, then the window's
  // start day, month, year and hour and its end day, month, year and hour. The first case holds
  // the no-window pattern, 1/1/01 hour 0 to 2/1/01 hour 0. The second case starts at 0x12 0x0A
  // 0x1A (18 Oct 26) and ends at 0x15 0x02 0x1B (21 Feb 27).
  const Case cases[] = {
      {"no window", {2026, 12, 6}, {14, 5}, false, {}, 0, {}, 0,
       {0x06, 0x0C, 0x1A, 0x0E, 0x05, 0x00, 0x01, 0x01, 0x01, 0x00, 0x02, 0x01, 0x01, 0x00}},
      {"window over the new year", {2026, 12, 7}, {9, 30}, true, {2026, 10, 18}, 0, {2027, 2, 21}, 0,
       {0x07, 0x0C, 0x1A, 0x09, 0x1E, 0x01, 0x12, 0x0A, 0x1A, 0x00, 0x15, 0x02, 0x1B, 0x00}},
      {"one day, hours in order", {2027, 3, 13}, {23, 59}, true, {2027, 3, 1}, 1, {2027, 3, 1}, 2,
       {13, 3, 27, 23, 59, 6, 1, 3, 27, 1, 1, 3, 27, 2}},
  };
  auto& dialog = Open<TfrmDataHoraSerial>();
  // Open set "COM9". The port now shown came from the clock file.
  EXPECT_EQ(dialog.Porta, sim.DevicePath());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.dtpData->setDate(c.date);
    dialog.dtpHorario->setTime(c.time);
    dialog.chkHorarioVerao->setChecked(c.window);
    if (c.window) {
      dialog.dtpInicioHorarioVerao->setDate(c.start);
      dialog.speIniVerHora->setValue(c.startHour);
      dialog.dtpFimHorarioVerao->setDate(c.end);
      dialog.speFimVerHora->setValue(c.endHour);
    }
    Click(dialog.btnEnviaDataHora);
    EXPECT_EQ(StatusSerial, "OK. ");
    ASSERT_FALSE(sim.Requests().empty());
    // Only the last request is compared, as a complete frame with code 0x80, checksum included.
    EXPECT_EQ(sim.Requests().back(), Frame(0x80, c.payload));
  }
  // No case, with or without a window, raised a message box.
  EXPECT_TRUE(messages.shown.empty());
}

// Shows that a date read from the clock does not survive hiding and reshowing: the pickers go back
// to the PC clock.
TEST_F(ClockWindowsTest, EveryShowingStartsFromThePcsPresentTime) {
  auto& dialog = Open<TfrmDataHoraSerial>();
  auto near = [](const QDateTime& shown) {
    // Two minutes of slack covers the time between the dialog filling its pickers and this check.
    return std::abs(shown.secsTo(QDateTime::currentDateTime())) < 120;
  };
  EXPECT_TRUE(near(QDateTime(dialog.dtpData->date(), dialog.dtpHorario->time())));
  // The window pickers wait with their first dates until a read fills them.
  EXPECT_EQ(dialog.dtpInicioHorarioVerao->date(), QDate(2005, 7, 24));
  // These first dates hold only until a read or the user changes them, and the window controls
  // stay disabled while the box is unchecked.
  EXPECT_EQ(dialog.dtpFimHorarioVerao->date(), QDate(2006, 7, 24));
  EXPECT_FALSE(dialog.chkHorarioVerao->isChecked());
  EXPECT_FALSE(dialog.dtpInicioHorarioVerao->isEnabled());

  // Block order is day, month, year, hour, minute, one more byte, then eight window bytes, all
  // zero here.
  sim.SetDateTime({6, 12, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Click(dialog.btnRecebeDataHora);
  EXPECT_EQ(dialog.dtpData->date(), QDate(2026, 12, 6));
  dialog.hide();
  // Reshowing replaces the 6 Dec 2026 just read with the present time.
  dialog.show();
  EXPECT_TRUE(near(QDateTime(dialog.dtpData->date(), dialog.dtpHorario->time())));

  // Envia untouched sends the date shown, without a window.
  Click(dialog.btnEnviaDataHora);
  // Frame bytes 0 to 3 are the header, so payload byte k sits at frame index 4 + k.
  const Bytes sent = sim.Requests().back();
  const QDate today = dialog.dtpData->date();
  EXPECT_EQ(Bytes(sent.begin() + 4, sent.begin() + 7),
            (Bytes{std::uint8_t(today.day()), std::uint8_t(today.month()), std::uint8_t(today.year() % 100)}));
  // Payload bytes 6 to 13 carry the no-window pattern, because the check box was never ticked.
  EXPECT_EQ(Bytes(sent.begin() + 10, sent.begin() + 18), (Bytes{1, 1, 1, 0, 2, 1, 1, 0}));
}

// A window counts as valid only if its end, by date and hour together, comes strictly after its
// start. Equal date and hour is refused as well.
TEST_F(ClockWindowsTest, AWindowThatDoesNotEndAfterItStartsIsRefusedUntilCorrected) {
  struct Case {
    const char* name;
    QDate start;
    int startHour;
    QDate end;
    int endHour;
  };
  // The last case leaves the start at 18 Oct 2026 hour 0. The correction after the loop relies on
  // that.
  const Case cases[] = {
      {"same day, end hour before start hour", {2026, 10, 18}, 2, {2026, 10, 18}, 1},
      {"same day and hour", {2026, 10, 18}, 2, {2026, 10, 18}, 2},
      {"end a day before start", {2026, 10, 18}, 0, {2026, 10, 17}, 23},
  };
  auto& dialog = Open<TfrmDataHoraSerial>();
  dialog.chkHorarioVerao->setChecked(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    dialog.dtpInicioHorarioVerao->setDate(c.start);
    dialog.speIniVerHora->setValue(c.startHour);
    dialog.dtpFimHorarioVerao->setDate(c.end);
    dialog.speFimVerHora->setValue(c.endHour);
    Click(dialog.btnEnviaDataHora);
    // A refused window stops the send entirely. The clock does not even get the no-window pattern
    // in its place.
    EXPECT_TRUE(sim.Requests().empty());  // not even as "no window"
    EXPECT_EQ(messages.Texts(), Texts{Translate("O FIM DO HORARIO DE VERAO DEVE SER DEPOIS DO INICIO")});
  }
  dialog.dtpData->setDate({2026, 10, 18});
  dialog.dtpHorario->setTime({12, 0});
  dialog.dtpFimHorarioVerao->setDate({2026, 10, 18});
  // End 18 Oct hour 1 is one hour after the start of 18 Oct hour 0, the smallest span that passes.
  dialog.speFimVerHora->setValue(1);  // the last start was hour 0
  Click(dialog.btnEnviaDataHora);
  // Exactly one request, so none of the three refusals sent anything.
  ASSERT_EQ(sim.Requests().size(), 1u);
  EXPECT_EQ(sim.Requests()[0], Frame(0x80, {18, 10, 26, 12, 0, 0, 18, 10, 26, 0, 18, 10, 26, 1}));
}

// Three outcomes of a read: a real window is shown checked, the no-window pattern is shown
// unchecked with its dates and hours, and all-zero bytes leave the pickers as they were.
TEST_F(ClockWindowsTest, ReadingShowsTheClocksValuesByItsWindowRules) {
  struct Case {
    const char* name;
    sim::ClockSimulator::DateTimeBlock block;
    bool checked;
    QDate start;  // what the window pickers show afterwards
    int startHour;
    QDate end;
    int endHour;
  };
  // Before each read the window shows a checked window of its own.
  const QDate mine(2030, 5, 5), mineEnd(2030, 6, 6);
  // The first case's window bytes are 18/10/26 hour 3 to 21/2/27 hour 1. The second case shows the
  // pattern's 1/1/01 and 2/1/01 together with whatever hours came with them.
  const Case cases[] = {
      {"a window", {6, 12, 26, 14, 5, 0, 18, 10, 26, 3, 21, 2, 27, 1}, true, {2026, 10, 18}, 3, {2027, 2, 21}, 1},
      // The clock's "no daylight saving", whatever its hours: shown, unchecked.
      {"no-window pattern", {6, 12, 26, 14, 5, 0, 1, 1, 1, 5, 2, 1, 1, 7}, false, {2001, 1, 1}, 5, {2001, 1, 2}, 7},
      {"eight zeros", {6, 12, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, mine, 4, mineEnd, 5},
  };
  auto& dialog = Open<TfrmDataHoraSerial>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.chkHorarioVerao->setChecked(true);
    dialog.dtpInicioHorarioVerao->setDate(mine);
    dialog.speIniVerHora->setValue(4);
    dialog.dtpFimHorarioVerao->setDate(mineEnd);
    dialog.speFimVerHora->setValue(5);
    sim.SetDateTime(c.block);
    Click(dialog.btnRecebeDataHora);
    EXPECT_EQ(StatusSerial, "OK. ");
    EXPECT_EQ(dialog.dtpData->date(), QDate(2026, 12, 6));
    EXPECT_EQ(dialog.dtpHorario->time(), QTime(14, 5));
    EXPECT_EQ(dialog.chkHorarioVerao->isChecked(), c.checked);
    // The window controls are enabled exactly when the box ends up checked.
    EXPECT_EQ(dialog.dtpInicioHorarioVerao->isEnabled(), c.checked);
    EXPECT_EQ(dialog.speFimVerHora->isEnabled(), c.checked);
    EXPECT_EQ(dialog.dtpInicioHorarioVerao->date(), c.start);
    EXPECT_EQ(dialog.speIniVerHora->value(), c.startHour);
    EXPECT_EQ(dialog.dtpFimHorarioVerao->date(), c.end);
    EXPECT_EQ(dialog.speFimVerHora->value(), c.endHour);
  }
  EXPECT_TRUE(messages.shown.empty());
}

// Every bad read must leave the dialog as it was: date, start picker and the unchecked box.
TEST_F(ClockWindowsTest, AReadThatCannotBeShownClosesTheSerialWindowAndTellsTheUser) {
  struct Case {
    const char* name;
    sim::ClockSimulator::DateTimeBlock block;
    sim::Fault fault;
    const char* key;
  };
  // The fourth case has a window with only month and year set and its day 0, and that is refused
  // like the other impossible dates.
  const Case cases[] = {
      {"day 0", {0, 12, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, sim::Fault::None, kInvalidDateKey},
      {"month 13", {6, 13, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, sim::Fault::None, kInvalidDateKey},
      {"hour 25", {6, 12, 26, 25, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, sim::Fault::None, kInvalidDateKey},
      {"a window with some bytes only", {6, 12, 26, 14, 5, 0, 0, 10, 26, 0, 0, 0, 0, 0}, sim::Fault::None,
       kInvalidDateKey},
      {"no answer", {6, 12, 26, 14, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, sim::Fault::Silence, "ERRO_CABECALHO"},
  };
  auto& dialog = Open<TfrmDataHoraSerial>();
  const QDate date(2027, 1, 2), start(2027, 3, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messages.shown.clear();
    dialog.dtpData->setDate(date);
    dialog.dtpInicioHorarioVerao->setDate(start);
    sim.SetDateTime(c.block);
    SetFault(c.fault);
    Click(dialog.btnRecebeDataHora);
    // The serial window is gone after the failure, and Click's final delete then deletes null.
    EXPECT_EQ(frmSerial, nullptr);
    EXPECT_EQ(messages.Texts(), Texts{BreakNoticeText(Translate(c.key))});
    EXPECT_EQ(dialog.dtpData->date(), date);
    EXPECT_EQ(dialog.dtpInicioHorarioVerao->date(), start);
    EXPECT_FALSE(dialog.chkHorarioVerao->isChecked());
  }
}

// ---- operation schedules -------------------------------------------------

TEST_F(ClockWindowsTest, OperationSchedulesAreReceivedEditedSentAndStoredAsSent) {
  // Also shows that receiving fills the clock file, that edits stay out of the file until a send,
  // and that the selection survives the send.
  auto& window = Open<TfrmHorarioOperacao>();
  EXPECT_EQ(window.Porta, sim.DevicePath());
  // A new clock: 50 inactive entries, entry 1 shown as 00:00 to 00:00, code 0.
  const Texts captions = Captions(window.lvHorariosOp);
  ASSERT_EQ(captions.size(), 50u);
  EXPECT_EQ(captions.front(), Translate("HORARIO DE OPERACAO") + ": 01");
  EXPECT_EQ(captions.back(), Translate("HORARIO DE OPERACAO") + ": 50");
  EXPECT_EQ(Checks(window.lvHorariosOp), std::vector<bool>(50, false));
  EXPECT_EQ(window.lblInd->text(), "01");
  EXPECT_EQ(window.dtpIniOperacao->time(), QTime(0, 0));
  EXPECT_EQ(window.cbxDiasSemanaOperacao->currentIndex(), 0);
  // Without a language setting the default day-set list is the one shown and the Spanish one stays
  // hidden.
  EXPECT_TRUE(window.cbxDiasSemanaOperacao->isVisibleTo(&window));
  EXPECT_FALSE(window.cbxDiasSemanaOperacao_es->isVisibleTo(&window));

  // Recebe: the clock's table on screen and in the file.
  const THorariosOperacao clock = ClockOperation();
  sim.SetOperation(SimOperation(clock));
  Click(window.btnRecebeOperacao);
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_EQ(window.TabelaHorariosOperacao, clock);
  std::vector<bool> checks(50, false);
  // Entry 2 has day set 0, so it stays unchecked despite having hours.
  checks[0] = checks[20] = checks[49] = true;
  EXPECT_EQ(Checks(window.lvHorariosOp), checks);
  EXPECT_EQ(window.dtpIniOperacao->time(), QTime(8, 0));  // entry 1 still shown, now the clock's
  // A click on a check box changes nothing: the day set decides.
  for (int index : {0, 1}) {
    // Clicks 10 pixels in from the row's left edge, where the item's check box is drawn.
    const QRect row = window.lvHorariosOp->visualItemRect(window.lvHorariosOp->topLevelItem(index));
    QTest::mouseClick(window.lvHorariosOp->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 10, row.center().y()));
  }
  EXPECT_EQ(Checks(window.lvHorariosOp), checks);
  EXPECT_EQ(window.TabelaHorariosOperacao, clock);
  EXPECT_EQ(SectionLines(ClockFile(), "HorariosDeOperacao"), OperationLines(clock));

  // Edit entry 5: its check box follows the day set at once.
  Select(window.lvHorariosOp, 4);
  EXPECT_EQ(window.HorarioAtual, 4);
  EXPECT_EQ(window.lblInd->text(), "05");
  window.dtpIniOperacao->setTime({7, 15});
  window.dtpFimOperacao->setTime({11, 45});
  // In this list index 3 gives day set 3, which matches edited[4].Dias below. Index 0 is the empty
  // set and unchecks the entry.
  Choose(window.cbxDiasSemanaOperacao, 3);
  EXPECT_TRUE(Checks(window.lvHorariosOp)[4]);
  Choose(window.cbxDiasSemanaOperacao, 0);
  EXPECT_FALSE(Checks(window.lvHorariosOp)[4]);
  Choose(window.cbxDiasSemanaOperacao, 3);
  THorariosOperacao edited = clock;
  edited[4] = {7, 15, 11, 45, 3};
  EXPECT_EQ(window.TabelaHorariosOperacao, edited);
  // Nothing reaches the file before it reaches the clock.
  EXPECT_EQ(SectionLines(ClockFile(), "HorariosDeOperacao"), OperationLines(clock));

  // The same send also stores the edited table in the file, and only because the clock accepted
  // it.
  Click(window.btnEnviaOperacao);
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_EQ(sim.Operation(), SimOperation(edited));
  EXPECT_EQ(SectionLines(ClockFile(), "HorariosDeOperacao"), OperationLines(edited));
  EXPECT_EQ(window.HorarioAtual, 4);
  EXPECT_EQ(window.lvHorariosOp->selectedItems().value(0), window.lvHorariosOp->topLevelItem(4));
  EXPECT_TRUE(messages.shown.empty());
}

// ---- siren schedules -----------------------------------------------------

TEST_F(ClockWindowsTest, SirenSchedulesAreReceivedEditedSentAndStoredAsSent) {
  // The language is set before Open, because the window picks its day-set list when it is built.
  Settings.ArquivoIdioma = "eng.rez";
  auto& window = Open<TfrmHorarioSirene>();
  const Texts captions = Captions(window.lvHorariosSirene);
  ASSERT_EQ(captions.size(), 50u);
  // The siren caption has no colon, unlike the operation caption "...: 01".
  EXPECT_EQ(captions[6], Translate("HORARIO DE SIRENE") + " 07");
  EXPECT_EQ(window.speTempoSirene->value(), 0);  // "00" of a new clock file
  EXPECT_EQ(window.DaySetList(), window.cbxDiasSemanaSirene_en);
  EXPECT_TRUE(window.cbxDiasSemanaSirene_en->isVisibleTo(&window));
  EXPECT_FALSE(window.cbxDiasSemanaSirene->isVisibleTo(&window));

  const THorariosSirene clock = ClockSiren();
  sim.SetSiren(SimSiren(clock));
  Click(window.btnRecebeSirene);
  EXPECT_EQ(window.TabelaHorariosSirene, clock);
  EXPECT_EQ(window.speTempoSirene->value(), 10);
  EXPECT_EQ(SectionLines(ClockFile(), "HorariosDeSirene"), SirenLines(clock));

  // Entry 12: time, day set from the English list, and a duration typed too long.
  Select(window.lvHorariosSirene, 11);
  window.dtpDisparoSirene->setTime({6, 0});
  // Index 2 of the English list gives day set 2, as edited[11] below expects.
  Choose(window.cbxDiasSemanaSirene_en, 2);
  EXPECT_TRUE(Checks(window.lvHorariosSirene)[11]);
  // Typing "75" into a spin box whose limit is 60 ends at 60, and that is the duration the table
  // stores.
  window.speTempoSirene->selectAll();
  QTest::keyClicks(window.speTempoSirene, "75");
  QTest::keyClick(window.speTempoSirene, Qt::Key_Return);
  EXPECT_EQ(window.speTempoSirene->value(), 60);
  THorariosSirene edited = clock;
  edited[11] = {6, 0, 60, 2};
  EXPECT_EQ(window.TabelaHorariosSirene, edited);

  Click(window.btnEnrviaSirene);
  EXPECT_EQ(StatusSerial, "OK. ");
  EXPECT_TRUE(messages.shown.empty());  // every active entry sounds
  EXPECT_EQ(sim.Siren(), SimSiren(edited));
  EXPECT_EQ(SectionLines(ClockFile(), "HorariosDeSirene"), SirenLines(edited));
}

// An active entry, meaning a nonzero day set, with duration 0 triggers the question. One such
// entry gets the singular text. Several entries are listed as "3 / 12". Entry 20 has a duration
// and entry 7 is inactive, so neither is mentioned.
TEST_F(ClockWindowsTest, SilentSirensAreAskedAboutAndNoSendsNothing) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, THorarioSirene>> entries;  // entry number, values
    int answer;
    std::string question;  // empty: none asked
    bool sent;
  };
  // Entry values are {hour, minute, duration, day set}.
  const Case cases[] = {
      {"entries 3 and 12, No",
       {{3, {8, 0, 0, 3}}, {12, {9, 0, 0, 12}}, {20, {10, 0, 5, 1}}},
       kResultNo,
       "Os Horários de Sirene 3 / 12 estão com o tempo de acionamento zerados.\r Deseja continuar?",
       false},
      {"entry 12, Yes",
       {{12, {9, 0, 0, 12}}},
       kResultYes,
       "O Horário de Sirene 12 está com o tempo de acionamento zerado.\r Deseja continuar?",
       true},
      {"entry 7 inactive", {{7, {9, 0, 0, 0}}}, kResultNo, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THorariosSirene table{};
    for (const auto& [number, values] : c.entries) table[number - 1] = values;
    // Written before Open, so the window loads this table from the file.
    StoreSirenSchedules(ClockFile(), table);
    const std::string fileBefore = test::ReadFile(ClockFile());
    const std::size_t requestsBefore = sim.Requests().size();
    messages.shown.clear();
    // The single queued answer replies to the question, if one is asked.
    messages.answers = {c.answer};
    auto& window = Open<TfrmHorarioSirene>();
    Click(window.btnEnrviaSirene);
    if (c.question.empty()) {
      EXPECT_TRUE(messages.shown.empty());
    } else {
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.question);
      EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::YesNo);
    }
    // A complete siren send is ten requests. A No sends none of them.
    EXPECT_EQ(sim.Requests().size() - requestsBefore, c.sent ? 10u : 0u);
    if (c.sent) EXPECT_EQ(sim.Siren(), SimSiren(table));
    else EXPECT_EQ(test::ReadFile(ClockFile()), fileBefore);
    // The window's table is unchanged whether or not it was sent.
    EXPECT_EQ(window.TabelaHorariosSirene, table);
    // Closed so that the next case opens a fresh window on the newly stored file.
    window.close();
  }
}

// ---- failures and the faults they used to cause -----------------------

TEST_F(ClockWindowsTest, AFailedTransferLeavesTableListAndFileAsTheyWere) {
  // requests counts the frames that reached the simulator before the fault stopped the transfer.
  struct Case {
    const char* name;
    bool siren;
    bool send;
    sim::Fault fault;
    std::size_t requests;  // groups that went out before the failure stopped the rest
  };
  const Case cases[] = {
      {"operation read, no answer", false, false, sim::Fault::Silence, 4},
      {"operation write, bad checksum", false, true, sim::Fault::BadChecksum, 4},
      {"siren read, error reply", true, false, sim::Fault::ErrorReply, 4},
      {"siren write, cut short", true, true, sim::Fault::CutShort, 4},
  };
  // The file holds ClockOperation and ClockSiren, while the simulator's operation table is all
  // zero, so a partial read of it would show in the file or in the list.
  StoreOperationSchedules(ClockFile(), ClockOperation());
  StoreSirenSchedules(ClockFile(), ClockSiren());
  sim.SetOperation(SimOperation(THorariosOperacao{}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fileBefore = test::ReadFile(ClockFile());
    const std::size_t requestsBefore = sim.Requests().size();
    sim::SimOptions options = Options(c.fault);
    // The fault hits only group 3. Each case then expects four requests and nothing after them.
    options.failOnlyGroup = 3;
    sim.SetOptions(options);
    messages.shown.clear();

    // Both windows share TScheduleForm, whose lvHorarios, btnEnvia, btnRecebe and DaySetList let
    // one loop drive either window.
    TScheduleForm* window = c.siren ? static_cast<TScheduleForm*>(&Open<TfrmHorarioSirene>())
                                    : static_cast<TScheduleForm*>(&Open<TfrmHorarioOperacao>());
    // An edit not yet sent: entry 1 gets another day set.
    Select(window->lvHorarios, 0);
    // Index 7 of the shown list, an edit that neither the clock nor the file has yet.
    Choose(window->DaySetList(), 7);
    const Texts captions = Captions(window->lvHorarios);
    const std::vector<bool> checks = Checks(window->lvHorarios);
    THorariosOperacao operation{};
    THorariosSirene siren{};
    if (c.siren) siren = static_cast<TfrmHorarioSirene*>(window)->TabelaHorariosSirene;
    else operation = static_cast<TfrmHorarioOperacao*>(window)->TabelaHorariosOperacao;

    Click(c.send ? window->btnEnvia : window->btnRecebe);
    EXPECT_NE(StatusSerial, "OK. ");
    // The one message is the serial window's error. The schedule window adds none of its own.
    EXPECT_EQ(messages.shown.size(), 1u);  // the serial window's error
    EXPECT_EQ(sim.Requests().size() - requestsBefore, c.requests);
    EXPECT_EQ(test::ReadFile(ClockFile()), fileBefore);
    EXPECT_EQ(Captions(window->lvHorarios), captions);
    EXPECT_EQ(Checks(window->lvHorarios), checks);
    if (c.siren) EXPECT_EQ(static_cast<TfrmHorarioSirene*>(window)->TabelaHorariosSirene, siren);
    else EXPECT_EQ(static_cast<TfrmHorarioOperacao*>(window)->TabelaHorariosOperacao, operation);
    // The current entry stays on entry 1, the one selected before the click.
    EXPECT_EQ(window->HorarioAtual, 0);
    window->close();
  }
}

// The read still reaches the screen even though the file cannot be written.
TEST_F(ClockWindowsTest, AReadWhoseFileCannotBeWrittenShowsTheClocksTableAndSaysSo) {
  auto& window = Open<TfrmHorarioOperacao>();
  sim.SetOperation(SimOperation(ClockOperation()));
  // The clock was deleted from the list meanwhile: its file is not brought back.
  std::filesystem::remove(PathFromUtf8(ClockFile()));
  Click(window.btnRecebeOperacao);
  EXPECT_FALSE(FileExists(ClockFile()));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Stop);
  // rfind with position 0 tests for a prefix: the message begins with the translated text followed
  // by "\r".
  EXPECT_EQ(messages.Texts()[0].rfind(Translate("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DO RELÓGIO") + "\r", 0), 0u);
  EXPECT_NE(messages.Texts()[0].find(ClockFile()), std::string::npos);
  EXPECT_EQ(window.TabelaHorariosOperacao, ClockOperation());
  EXPECT_TRUE(Checks(window.lvHorariosOp)[0]);
}

// A bad key blocks the whole table. Nothing is shown and sending is refused until a read from the
// clock brings a whole table back.
TEST_F(ClockWindowsTest, AMissingOrNonNumberKeyIsNamedAndNoPartlyLoadedTableIsSent) {
  struct Case {
    const char* name;
    bool siren;
    const char* line;
    const char* replacement;
    const char* named;  // the section and key the message names
  };
  const Case cases[] = {
      {"operation key missing", false, "07MinutoFim=00", "", "[HorariosDeOperacao] 07MinutoFim"},
      {"operation key not a number", false, "07MinutoFim=00", "07MinutoFim=abc", "[HorariosDeOperacao] 07MinutoFim=abc"},
      {"siren duration empty", true, "12Tempo=00", "12Tempo=", "[HorariosDeSirene] 12Tempo="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is rebuilt each time, because the previous case's read rewrote it.
    std::filesystem::remove(PathFromUtf8(ClockFile()));
    CreateClockFile(test::kSimClock, sim.DevicePath(), "Portaria");
    EditClockFile(c.siren ? "HorariosDeSirene" : "HorariosDeOperacao", c.line, c.replacement);
    messages.shown.clear();
    const std::size_t requestsBefore = sim.Requests().size();
    TScheduleForm* window = c.siren ? static_cast<TScheduleForm*>(&Open<TfrmHorarioSirene>())
                                    : static_cast<TScheduleForm*>(&Open<TfrmHorarioOperacao>());
    // The message appears while the window is built, before any click.
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& told = messages.shown[0].text;
    EXPECT_NE(told.find(ClockFile()), std::string::npos) << told;
    EXPECT_NE(told.find(c.named), std::string::npos) << told;
    EXPECT_NE(told.find(Translate("OS HORARIOS NAO FORAM CARREGADOS")), std::string::npos) << told;
    EXPECT_FALSE(window->TabelaCarregada());
    EXPECT_EQ(window->lvHorarios->topLevelItemCount(), 0);  // no entry shown as a silent zero
    EXPECT_FALSE(window->btnEnvia->isEnabled());

    // The handler is called directly because QAbstractButton::click does nothing on a disabled
    // button. This shows the handler refuses on its own.
    window->btnEnviaClick();  // the button itself is off
    EXPECT_EQ(sim.Requests().size(), requestsBefore);
    EXPECT_EQ(messages.Texts().back(), Translate("OS HORARIOS NAO FORAM CARREGADOS"));

    // A read from the clock brings a whole table and mends the file.
    Click(window->btnRecebe);
    // The read that follows, through Click on btnRecebe, must leave a loaded table, a full list
    // and Envia enabled.
    EXPECT_TRUE(window->TabelaCarregada());
    EXPECT_EQ(window->lvHorarios->topLevelItemCount(), 50);
    EXPECT_TRUE(window->btnEnvia->isEnabled());
    // The loaders accept the rewritten file without throwing.
    if (c.siren) EXPECT_NO_THROW(LoadSirenSchedules(ClockFile()));
    else EXPECT_NO_THROW(LoadOperationSchedules(ClockFile()));
    window->close();
  }
}

// Unlike a missing key, out-of-range values load without a message. They are marked per entry and
// block only the send.
TEST_F(ClockWindowsTest, EntriesNoClockTakesAreShownAsSuchAndNotSentUntilCorrected) {
  EditClockFile("HorariosDeOperacao", "03HoraIni=00", "03HoraIni=25");
  EditClockFile("HorariosDeOperacao", "03MinutoIni=00", "03MinutoIni=70");
  EditClockFile("HorariosDeOperacao", "04Dias=00", "04Dias=30");
  EditClockFile("HorariosDeSirene", "05Tempo=00", "05Tempo=75");
  EditClockFile("HorariosDeSirene", "06Dias=00", "06Dias=-1");  // what typed text used to leave behind

  auto& operation = Open<TfrmHorarioOperacao>();
  EXPECT_TRUE(messages.shown.empty());
  const std::string invalid = Translate("VALORES INVALIDOS") + ": ";
  // The offending keys of one entry are joined with ", " after the translated label.
  EXPECT_EQ(Marks(operation.lvHorariosOp)[2], invalid + "03HoraIni=25, 03MinutoIni=70");
  EXPECT_EQ(Marks(operation.lvHorariosOp)[3], invalid + "04Dias=30");
  EXPECT_EQ(Marks(operation.lvHorariosOp)[4], "");
  Select(operation.lvHorariosOp, 2);  // showing it must not fail
  // Hour 25 and minute 70 cannot be shown, so the time picker shows 23:59 instead.
  EXPECT_EQ(operation.dtpIniOperacao->time(), QTime(23, 59));
  EXPECT_NE(operation.lblInvalido->text().toStdString().find("03HoraIni=25, 03MinutoIni=70"), std::string::npos);
  Select(operation.lvHorariosOp, 3);
  // Day set 30 matches no list item, so nothing is selected.
  EXPECT_EQ(operation.cbxDiasSemanaOperacao->currentIndex(), -1);
  EXPECT_EQ(operation.TabelaHorariosOperacao[3].Dias, 30);  // showing changes nothing

  Select(operation.lvHorariosOp, 0);
  Click(operation.btnEnviaOperacao);
  EXPECT_TRUE(sim.Requests().empty());
  // Entries are named by one-based number, joined with " / ", in list order.
  EXPECT_EQ(messages.Texts().back(),
            FillPlaceholder(Translate("OS HORARIOS %s TEM VALORES QUE O RELOGIO NAO ACEITA"), "3 / 4"));
  // Index 2, entry 3, is the first offending entry, and the send selects it.
  EXPECT_EQ(operation.HorarioAtual, 2);  // the first one to correct is shown

  // Corrected through the controls: the time of entry 3, a day set for entry 4.
  operation.dtpIniOperacao->setTime({6, 30});
  // A new start time replaces both bad fields of entry 3, so its warning clears.
  EXPECT_TRUE(operation.lblInvalido->text().isEmpty());
  Select(operation.lvHorariosOp, 3);
  operation.dtpFimOperacao->setTime({1, 0});
  // Editing the end time alone leaves the bad day set in place. Only a choice from the list
  // replaces it.
  EXPECT_EQ(operation.TabelaHorariosOperacao[3].Dias, 30);  // no day set chosen yet
  Choose(operation.cbxDiasSemanaOperacao, 5);
  Click(operation.btnEnviaOperacao);
  EXPECT_EQ(StatusSerial, "OK. ");
  // Wire order: day set 0, start 6:30, end 0:00.
  EXPECT_EQ(sim.Operation()[2], (std::array<std::uint8_t, 5>{0, 6, 30, 0, 0}));
  // Day set 5 chosen at index 5, start 0:00, end 1:00.
  EXPECT_EQ(sim.Operation()[3], (std::array<std::uint8_t, 5>{5, 0, 0, 1, 0}));
  // Closed before the siren window opens on the same file.
  operation.close();

  auto& siren = Open<TfrmHorarioSirene>();
  EXPECT_EQ(Marks(siren.lvHorariosSirene)[4], invalid + "05Tempo=75");
  EXPECT_EQ(Marks(siren.lvHorariosSirene)[5], invalid + "06Dias=-1");
  // A day set of -1 does not count as active, so entry 6 stays unchecked.
  EXPECT_FALSE(Checks(siren.lvHorariosSirene)[5]);
  Select(siren.lvHorariosSirene, 4);
  // The spin box shows its limit, 60, while the table keeps the 75 from the file.
  EXPECT_EQ(siren.speTempoSirene->value(), 60);
  EXPECT_EQ(siren.TabelaHorariosSirene[4].Tempo, 75);
  const std::size_t requests = sim.Requests().size();
  Click(siren.btnEnrviaSirene);
  // No request went out: the two bad entries block the whole send.
  EXPECT_EQ(sim.Requests().size(), requests);
  EXPECT_EQ(messages.Texts().back(),
            FillPlaceholder(Translate("OS HORARIOS %s TEM VALORES QUE O RELOGIO NAO ACEITA"), "5 / 6"));
}

// Typed text must name a list item, either by its name or by its number. A refusal shows a message
// and puts back the previous choice.
TEST_F(ClockWindowsTest, TextTypedIntoADaySetListIsRefusedUnlessItNamesADaySet) {
  // The Spanish list for a setting that holds the whole path of the Spanish file.
  Settings.ArquivoIdioma = WorkDir + "espan.rez";
  // The setting holds a whole path, yet the window still picks the Spanish list.
  auto& window = Open<TfrmHorarioOperacao>();
  QComboBox* list = window.cbxDiasSemanaOperacao_es;
  ASSERT_EQ(window.DaySetList(), list);
  EXPECT_TRUE(list->isVisibleTo(&window));
  EXPECT_FALSE(window.cbxDiasSemanaOperacao->isVisibleTo(&window));
  EXPECT_EQ(list->itemText(3), QString::fromUtf8("03 - LUN  A VIE"));

  // Entry 2 starts with day set 0, since the clock file is new.
  Select(window.lvHorariosOp, 1);
  Type(list, "cualquier cosa");
  EXPECT_EQ(messages.Texts(),
            Texts{FillPlaceholder(Translate("%s NAO E UM DOS DIAS DA SEMANA DA LISTA"), "cualquier cosa")});
  EXPECT_EQ(window.TabelaHorariosOperacao[1].Dias, 0);
  EXPECT_EQ(list->currentText(), QString::fromUtf8("00 - NINGUNO DÍA"));
  EXPECT_FALSE(Checks(window.lvHorariosOp)[1]);

  // The lowercase name selects "08 - LUNES", so day set 8 is stored and the entry becomes checked.
  Type(list, "lunes");
  EXPECT_EQ(window.TabelaHorariosOperacao[1].Dias, 8);
  EXPECT_TRUE(Checks(window.lvHorariosOp)[1]);
  EXPECT_EQ(list->currentText(), QString::fromUtf8("08 - LUNES"));
  // 255 is not the number of any listed day set, so it is refused and day set 8 stays. The second
  // message is this refusal.
  Type(list, "255");
  EXPECT_EQ(window.TabelaHorariosOperacao[1].Dias, 8);
  EXPECT_EQ(messages.shown.size(), 2u);

  Click(window.btnEnviaOperacao);
  // Byte 0 of entry 2 in wire order is the day set, which is 8 as typed.
  EXPECT_EQ(sim.Operation()[1][0], 8);
}

}  // namespace
}  // namespace lumen
