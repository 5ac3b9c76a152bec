// The clock list, the add dialog and the collection dialog driven headless,
// with a clock simulator on a pseudo-terminal behind the serial window.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/translation.h"
#include "app/ui/mainactions.h"
#include "records/core/cartridgemessage.h"
#include "serial/core/clockfile.h"
#include "serial/ui/uaddrels.h"
#include "serial/ui/udatahoraserial.h"
#include "serial/ui/uhorariooperacao.h"
#include "serial/ui/uhorariosirene.h"
#include "serial/ui/ucoleta.h"
#include "serial/ui/urels.h"
#include "serial/ui/userial.h"
#include "simfixture.h"

namespace lumen {
namespace {

// Windows that delete themselves on close are only deleted when control returns to the event loop.
// Sending the posted DeferredDelete events now frees them, so the global window pointers read null
// right afterwards.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Runs `act` once `ready` holds, from the event loop of the modal window the
// test is about to open; fails the test when it never does.
void WhenReady(std::function<bool()> ready, std::function<void()> act, int triesLeft = 300) {
  // A trigger that opens a modal window blocks the test until that window closes. This single-shot
  // timer runs inside the modal loop and polls every 10 ms, up to 300 times. The act lambdas may
  // capture test locals by reference because the trigger call does not return before the window is
  // gone.
  QTimer::singleShot(10, [=] {
    if (ready()) act();
    else if (triesLeft > 0) WhenReady(ready, act, triesLeft - 1);
    else ADD_FAILURE() << "the window never showed";
  });
}

// Builds the exact text that the message with this number shows, with the count filled in when one
// is given.
std::string Notice(int number, const std::string& count = {}) { return BreakNoticeText(CartridgeMessage(number, count)); }

class ClockListTest : public test::SimClockTest {
 protected:
  // The real port lister is saved and replaced, so the add dialog offers exactly COM1 and the
  // simulator's device. The destructor puts the saved lister back before it frees the windows.
  ClockListTest() : systemPorts_(SerialPortLister()) {
    SerialPortLister() = [this] { return std::vector<std::string>{"COM1", sim.DevicePath()}; };
  }
  ~ClockListTest() override {
    SerialPortLister() = systemPorts_;
    ClockWindows() = {};
    delete frmRels;
    DeleteClosedWindows();
  }

  // The list as the main window shows it, without its modal loop.
  TfrmRels& List() {
    // The list is assigned to the global frmRels and shown without exec, so the test keeps
    // control. The fixture's destructor deletes it.
    frmRels = new TfrmRels;
    frmRels->show();
    return *frmRels;
  }

  // The serial window the next operation uses, created first so its waits run scaled.
  void PrepareSerialWindow() {
    TfrmSerial* serial = SerialWindow();
    serial->Exchange().timing.scale = test::TestTimeScale();
    // Both the exchange waits and the timer's 500 ms period are scaled by the test time scale
    // before the serial window is used.
    serial->Timer1->setInterval(static_cast<int>(500 * test::TestTimeScale()));
  }

  std::function<std::vector<std::string>()> systemPorts_;

  using Texts = std::vector<std::string>;
  static Texts Captions(const TfrmRels& list) {
    Texts captions;
    for (int i = 0; i < list.lvRels->count(); ++i) captions.push_back(list.lvRels->item(i)->text().toStdString());
    return captions;
  }
  // Collects the enabled state of each popup action in menu order. kAllOn and kAllOff below expect
  // exactly six actions.
  static std::vector<bool> PopupEnabled(const TfrmRels& list) {
    std::vector<bool> enabled;
    for (QAction* item : list.pmRels->actions()) enabled.push_back(item->isEnabled());
    return enabled;
  }
  static void Select(TfrmRels& list, int row) {
    // Both the current item and the selection are set, because a click in the list sets both and
    // the list may depend on either.
    list.lvRels->setCurrentItem(list.lvRels->item(row));
    list.lvRels->item(row)->setSelected(true);
  }
};

const std::vector<bool> kAllOn(6, true);
const std::vector<bool> kAllOff(6, false);

TEST_F(ClockListTest, AddSelectCollectEraseAndDeleteThroughTheWindows) {
  CreateClockFile(1, "COM1", "Escritório");
  CreateClockFile(3, "COM2", "Doca");
  TfrmRels& list = List();
  EXPECT_EQ(Captions(list), (Texts{"01 - COM1 - Escritório", "03 - COM2 - Doca"}));
  EXPECT_EQ(PopupEnabled(list), kAllOff);

  // Add the simulated clock as number 05, with a description holding " - ".
  WhenReady([] { return frmAddRels && frmAddRels->isVisible(); },
            [this] {
              // With 01 and 03 taken, the first free number 02 is preselected, and the combo holds
              // 99 - 2 = 97 numbers.
              EXPECT_EQ(frmAddRels->cbxRels->currentText(), "02");
              EXPECT_EQ(frmAddRels->cbxRels->count(), 97);
              frmAddRels->cbxRels->setCurrentIndex(frmAddRels->cbxRels->findText("05"));
              frmAddRels->cbxPortaSerial->setCurrentIndex(
                  frmAddRels->cbxPortaSerial->findText(QString::fromStdString(sim.DevicePath())));
              // The description contains " - " itself, so the checks below show that the number
              // comes from the caption's first two characters and the port from the file, not from
              // splitting the caption.
              frmAddRels->eDesc->setText(QString::fromUtf8("Portaria - térreo"));
              frmAddRels->btnAdicionar->click();
            });
  // The trigger returns only after the modal add dialog has closed through the click above.
  list.miAdicionar->trigger();
  const std::string added = "05 - " + sim.DevicePath() + " - Portaria - térreo";
  ASSERT_EQ(Captions(list), (Texts{"01 - COM1 - Escritório", "03 - COM2 - Doca", added}));
  EXPECT_EQ(ReadProfileFile(ClockFileName(5)).Read("Atributos", "Porta"), sim.DevicePath());
  // The new clock comes selected, its number from the caption, its port from its file.
  EXPECT_EQ(PopupEnabled(list), kAllOn);
  EXPECT_EQ(list.NumeroSelecionado, 5);
  EXPECT_EQ(list.PortaSelecionada, sim.DevicePath());

  // Collect: the dialog shows the settings, the serial window collects, the
  // count message offers the erase, which asks again before it is sent.
  sim.SetRecords(sim::GenerateRecords(3));
  // The first Yes answers the count message, which offers the erase, and the second answers the
  // question asked before the erase is sent.
  messages.answers = {kResultYes, kResultYes};
  PrepareSerialWindow();
  bool collected = false;
  WhenReady([] { return frmColeta && frmColeta->isVisible(); },
            [&] {
              EXPECT_EQ(frmColeta->EdtArquivo->text().toStdString(), Settings.ArquivoSaida);
              frmColeta->btnColetar->click();
              collected = true;
              EXPECT_TRUE(frmColeta->isVisible());  // stays for viewing or collecting again
              frmColeta->btnCancelar->click();
            });
  list.miColeta->trigger();
  DeleteClosedWindows();
  EXPECT_TRUE(collected);
  EXPECT_EQ(frmColeta, nullptr);
  // The messages are expected in this order: the count with "3" filled in, then Notice(1), then
  // Notice(4).
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "3"), Notice(1), Notice(4)}));
  EXPECT_EQ(OutputLines(), 3);
  EXPECT_EQ(sim.RecordCount(), 0u);
  ASSERT_EQ(sim.Requests().size(), 3u);
  // The first request is the collect frame for address 05. Its checksum 0x96 is 0x05 ^ 0x93 ^
  // 0x00.
  EXPECT_EQ(sim.Requests()[0], test::V({0xF1, 0x05, 0x93, 0x00, 0x96, 0xF2}));

  // Delete asks first; No keeps the file and its schedules.
  messages.shown.clear();
  messages.answers = {kResultNo};
  list.miDelete->trigger();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::YesNo);
  // The delete question has Yes and No buttons, with No as the default, and names the clock by its
  // full caption.
  EXPECT_TRUE(messages.shown[0].style.noIsDefault);
  EXPECT_NE(messages.shown[0].text.find(added), std::string::npos);
  EXPECT_TRUE(FileExists(ClockFileName(5)));

  // The Delete key, and Yes.
  messages.answers = {kResultYes};
  list.activateWindow();
  // The test waits until the list window is active before sending Delete, so the key press arrives
  // as it would from a user.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
  QTest::keyClick(list.lvRels, Qt::Key_Delete);
  EXPECT_FALSE(FileExists(ClockFileName(5)));
  EXPECT_EQ(Captions(list), (Texts{"01 - COM1 - Escritório", "03 - COM2 - Doca"}));
  // Once the deleted clock's row is gone nothing is selected, so every popup item is disabled
  // again.
  EXPECT_EQ(PopupEnabled(list), kAllOff);
}

TEST_F(ClockListTest, LimparErasesThroughTheSerialWindowAfterItsQuestion) {
  // The file uses the simulator's own number and device, so the erase sent by the serial window
  // reaches the simulated clock.
  CreateClockFile(test::kSimClock, sim.DevicePath(), "");
  sim.SetRecords(sim::GenerateRecords(2));
  TfrmRels& list = List();
  Select(list, 0);
  messages.answers = {kResultYes};
  PrepareSerialWindow();
  // A single Yes answers the question; the erase count on the simulator confirms that the erase
  // was carried out once.
  list.miExcluirRegistros->trigger();
  DeleteClosedWindows();
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(1), Notice(4)}));
  EXPECT_EQ(sim.EraseCount(), 1);
}

TEST_F(ClockListTest, PopupOpensByTabAndDoubleClickAndFollowsTheSelection) {
  CreateClockFile(2, "COM3", "Portaria");
  TfrmRels& list = List();
  QTest::keyClick(list.lvRels, Qt::Key_Tab);
  // With no selection, Tab stays ordinary keyboard navigation and no popup opens.
  EXPECT_FALSE(list.pmRels->isVisible());  // nothing selected: Tab is only Tab

  Select(list, 0);
  EXPECT_EQ(PopupEnabled(list), kAllOn);
  QTest::keyClick(list.lvRels, Qt::Key_Tab);
  EXPECT_TRUE(list.pmRels->isVisible());
  const QRect item = list.lvRels->visualItemRect(list.lvRels->item(0));
  // The popup opens at the selected item's top-left corner, mapped to screen coordinates and
  // shifted by 50 and 100 pixels.
  EXPECT_EQ(list.pmRels->pos(), list.lvRels->viewport()->mapToGlobal(item.topLeft()) + QPoint(50, 100));
  list.pmRels->hide();

  QTest::mouseDClick(list.lvRels->viewport(), Qt::LeftButton, {}, item.center());
  EXPECT_TRUE(list.pmRels->isVisible());
  list.pmRels->hide();

  // A rebuild keeps the selection while the file is there.
  list.ListaRelogios();
  EXPECT_EQ(PopupEnabled(list), kAllOn);
  list.lvRels->clearSelection();
  EXPECT_EQ(PopupEnabled(list), kAllOff);
}

TEST_F(ClockListTest, ThePopupItemsOpenTheClocksWindowsForTheSelectedClock) {
  CreateClockFile(2, "COM3", "Portaria");
  TfrmRels& list = List();
  Select(list, 0);
  // An item without a window says so.
  list.miDataHora->trigger();
  // Before the main window's wiring runs, this item only shows the "not yet available" message.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Translate("ESTA JANELA AINDA NÃO ESTÁ DISPONÍVEL")});

  // The main window's wiring points the three items at their windows.
  MainWindowActions actions;
  WireSerialActions(actions);
  struct Case {
    QAction* item;
    std::function<QDialog*()> window;
    std::function<std::pair<int, std::string>()> clock;
  };
  const Case cases[] = {
      {list.miDataHora, [] { return frmDataHoraSerial; },
       [] { return std::pair{frmDataHoraSerial->NumeroRelogio, frmDataHoraSerial->Porta}; }},
      {list.miHorarioOperacao, [] { return frmHorarioOperacao; },
       [] { return std::pair{frmHorarioOperacao->NumeroRelogio, frmHorarioOperacao->Porta}; }},
      {list.miHorarioSirene, [] { return frmHorarioSirene; },
       [] { return std::pair{frmHorarioSirene->NumeroRelogio, frmHorarioSirene->Porta}; }},
  };
  // Each item must open its window modally, passing number 2 and port COM3 from the selection.
  // Closing the window frees it, so its global pointer is null after the deferred deletes.
  for (const Case& c : cases) {
    std::pair<int, std::string> opened;
    bool modal = false;
    WhenReady([&] { return c.window() && c.window()->isVisible(); },
              [&] {
                opened = c.clock();
                modal = c.window()->isModal();
                c.window()->close();
              });
    c.item->trigger();
    DeleteClosedWindows();
    EXPECT_EQ(opened, (std::pair<int, std::string>{2, "COM3"})) << c.item->text().toStdString();
    EXPECT_TRUE(modal);
    EXPECT_EQ(c.window(), nullptr);  // freed on closing
  }
  // The only message is still the one from before the wiring; none of the three wired items showed
  // another.
  EXPECT_EQ(messages.Texts().size(), 1u);
}

TEST_F(ClockListTest, AClockFileWithoutANumberListsButTalksToNoClock) {
  test::WriteFile(ClockFileName(4), "[Atributos]\r\nPorta=COM2\r\n");
  TfrmRels& list = List();
  // The file without Numero still appears, with an empty number, but its number resolves to 0, so
  // no collect window is created.
  ASSERT_EQ(Captions(list), Texts{" - COM2 - "});
  Select(list, 0);
  list.miColeta->trigger();
  EXPECT_EQ(frmColeta, nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(Translate("O RELÓGIO SELECIONADO NÃO TEM UM NÚMERO VÁLIDO")),
            std::string::npos);
  // It can still be deleted: the item knows the file it came from.
  messages.answers = {kResultYes};
  // Deleting works from the file the item was listed from, so it does not need a valid number.
  list.miDelete->trigger();
  EXPECT_FALSE(FileExists(ClockFileName(4)));
}

TEST_F(ClockListTest, AReadOnlyClockFileStaysWithTheStatusBarSayingSo) {
  CreateClockFile(2, "COM3", "Portaria");
  ::chmod(ClockFileName(2).c_str(), 0444);
  TfrmRels& list = List();
  Select(list, 0);
  messages.answers = {kResultYes};
  list.miDelete->trigger();
  // The read-only file is not removed; the failure is reported in the status bar and the row
  // stays.
  EXPECT_EQ(list.stbMain->currentMessage(), QString::fromUtf8("Não foi possível excluir o relógio"));
  EXPECT_EQ(list.lvRels->count(), 1);
}

TEST_F(ClockListTest, TheAddDialogRefusesWithoutANumberOrAPortAndWritesNothing) {
  struct Case {
    const char* name;
    int existing;  // clock files present beforehand, numbered 1..existing
    bool ports;
    const char* reasonKey;
  };
  const Case cases[] = {{"99 clocks", 99, true, "NÃO HÁ NÚMERO LIVRE PARA UM NOVO RELÓGIO"},
                        {"no serial port", 0, false, "NENHUMA PORTA SERIAL ENCONTRADA"}};
  for (const auto& c : cases) {
    // Creating files 1 to 99 leaves no free number. The second case empties the port list instead,
    // and the fixture's destructor restores it.
    for (int n = 1; n <= c.existing; ++n) test::WriteFile(ClockFileName(n), "");
    if (!c.ports) SerialPortLister() = [] { return std::vector<std::string>{}; };
    TfrmAddRels dialog;
    dialog.show();
    EXPECT_FALSE(dialog.btnAdicionar->isEnabled()) << c.name;
    EXPECT_TRUE(dialog.lblAviso->isVisible()) << c.name;
    EXPECT_EQ(dialog.lblAviso->text().toStdString(), Translate(c.reasonKey)) << c.name;
    // Calling the click handler directly gets past the disabled button, and it still must not add
    // a clock or write a file.
    dialog.btnAdicionarClick();
    EXPECT_EQ(dialog.NumeroAdicionado(), 0) << c.name;
    EXPECT_EQ(ExistingClockNumbers().size(), static_cast<std::size_t>(c.existing)) << c.name;
    // The files are removed after each case so the next case starts with an empty clock folder.
    for (int n = 1; n <= c.existing; ++n) std::filesystem::remove(PathFromUtf8(ClockFileName(n)));
  }
}

TEST_F(ClockListTest, AClockFileThatCannotBeWrittenIsToldAndNotListed) {
  CreateClockFile(1, "COM1", "Escritório");
  TfrmRels& list = List();
  // The clock folder replaced by a plain file: nothing can be written under it.
  const std::string folder = ClockFolder();
  // The real folder is moved aside and a plain file takes its name, so the clock file cannot be
  // written while the list already shows clock 01.
  std::filesystem::rename(PathFromUtf8(folder), PathFromUtf8(WorkDir + "Banco.saved"));
  test::WriteFile(WorkDir + "Banco", "");
  bool stayedOpen = false;
  WhenReady([] { return frmAddRels && frmAddRels->isVisible(); },
            [&] {
              frmAddRels->btnAdicionar->click();
              stayedOpen = frmAddRels->isVisible();
              frmAddRels->btnCancelar->click();
            });
  list.miAdicionar->trigger();
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Stop);
  // rfind with position 0 tests that the text starts with the translated message; more text may
  // follow it.
  EXPECT_EQ(messages.Texts()[0].rfind(Translate("NÃO FOI POSSÍVEL GRAVAR O ARQUIVO DO RELÓGIO"), 0), 0u);
  EXPECT_EQ(Captions(list), Texts{"01 - COM1 - Escritório"});
}

TEST_F(ClockListTest, AConfigTxtInTheCurrentFolderTakesTheNewClocksName) {
  test::TempDir cwd;
  const auto previous = std::filesystem::current_path();
  // The current folder is changed only around the click and restored right after it, before the
  // TempDir is removed at the end of the test.
  std::filesystem::current_path(cwd.path());
  test::WriteFile(cwd.file("config.txt"), "prepared");
  TfrmAddRels dialog;
  dialog.btnAdicionarClick();
  std::filesystem::current_path(previous);
  // The dialog, never shown, takes the first free number 1. config.txt is renamed to 01.ini in the
  // current folder, with its content kept, and the clock file 01 exists as well.
  EXPECT_EQ(dialog.NumeroAdicionado(), 1);
  EXPECT_FALSE(FileExists(cwd.file("config.txt")));
  EXPECT_EQ(test::ReadFile(cwd.file("01.ini")), "prepared");
  EXPECT_TRUE(FileExists(ClockFileName(1)));
}

// "Coletar" waits for an output name and an existing layout, and says which.
TEST_F(ClockListTest, TheCollectButtonSaysWhyItWaits) {
  TfrmColeta dialog;
  dialog.show();
  const std::string layout = WorkDir + "layout.lsf";
  test::CopyShippedLayout(layout);
  const struct {
    std::string output, layout;
    const char* reason;
  } cases[] = {
      {"  ", layout, "INFORME O ARQUIVO DE SAIDA"},
      {WorkDir + "out.txt", WorkDir + "missing.lsf", "O ARQUIVO DE LAYOUT NÃO EXISTE"},
      {WorkDir + "out.txt", layout, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output + " / " + c.layout);
    dialog.EdtArquivo->setText(QString::fromStdString(c.output));
    dialog.EdtPersonalizado->setText(QString::fromStdString(c.layout));
    EXPECT_EQ(dialog.btnColetar->isEnabled(), c.reason == nullptr);
    EXPECT_EQ(dialog.lblAviso->isVisible(), c.reason != nullptr);
    if (c.reason) {
      EXPECT_EQ(dialog.lblAviso->text().toStdString(), Translate(c.reason));
    }
  }
}

TEST_F(ClockListTest, VisualizarOpensTheOutputFileOrSaysWhyNot) {
  TfrmColeta dialog;
  QString opened;
  bool opens = true;
  // The hook replaces the real opener, so the test sees the name passed and decides whether
  // opening succeeds.
  dialog.openFile = [&](const QString& name) {
    opened = name;
    return opens;
  };
  dialog.btnVisualisarClick();  // no output file yet
  EXPECT_TRUE(opened.isEmpty());
  ASSERT_EQ(messages.Texts().size(), 1u);
  // With no output file the hook is not called. The message joins the translated text and the file
  // name with a single CR.
  EXPECT_EQ(messages.Texts()[0], Translate("ARQUIVO NÃO EXISTE") + "\r" + Settings.ArquivoSaida);

  test::WriteFile(Settings.ArquivoSaida, "x\r\n");
  dialog.btnVisualisarClick();
  EXPECT_EQ(opened.toStdString(), Settings.ArquivoSaida);
  EXPECT_EQ(messages.Texts().size(), 1u);

  opens = false;
  // An existing file that cannot be opened gives a second message, of the same form with its own
  // text.
  dialog.btnVisualisarClick();
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1], Translate("NÃO FOI POSSÍVEL ABRIR O ARQUIVO") + "\r" + Settings.ArquivoSaida);
}

TEST_F(ClockListTest, TheMainWindowsClocksButtonOpensTheList) {
  MainWindowActions actions;
  WireSerialActions(actions);
  ASSERT_TRUE(actions.openClockList);
  bool shown = false;
  WhenReady([] { return frmRels && frmRels->isVisible(); },
            [&] {
              shown = frmRels->isModal();
              frmRels->close();
            });
  // The wired action opens the list modally, and the list is freed after it closes.
  actions.openClockList(nullptr);
  DeleteClosedWindows();
  EXPECT_TRUE(shown);
  EXPECT_EQ(frmRels, nullptr);
}

}  // namespace
}  // namespace lumen
