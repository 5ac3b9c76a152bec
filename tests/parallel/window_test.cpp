// The collection window and the main window's parallel commands, end to end
// through the real loader and the simulated port-access library.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "app/core/fileutil.h"
#include "app/core/messages.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/ui/mainactions.h"
#include "records/core/cartridgemessage.h"
#include "parallel/ui/uarquivo.h"
#include "scriptedmessages.h"
#include "simcartridge.h"

namespace lumen {
namespace {

using test::ChipImage;

// Builds the exact text a message box shows for cartridge message `number`, so tests compare whole
// strings; `count` fills the message's placeholder, e.g. Notice(7, "5") for five records.
std::string Notice(int number, const std::string& count = {}) { return BreakNoticeText(CartridgeMessage(number, count)); }

// Windows released with deleteLater are destroyed only when deferred-delete events are delivered;
// the tests have no running event loop, so they send those events themselves.
void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class ParallelWindowTest : public ::testing::Test {
 protected:
  // Members are built before this body runs, so `sim` has already put the simulator folder in the
  // environment when `library` loads; the body then installs that library as the cartridge port
  // and wires the parallel commands into `actions`.
  ParallelWindowTest() : library({test::SimulatedLibraryFile()}) {
    // Copies the shipped layout to the layout setting, so by default the collect button's layout
    // check passes.
    test::CopyShippedLayout(Settings.ArqPersonal);
    SetCartridgePort(&library);
    WireParallelActions(actions);
  }
  ~ParallelWindowTest() override {
    // The port is detached before `library` is destroyed, then any window the test opened is
    // deleted and pending deferred deletions are flushed.
    SetCartridgePort(nullptr);
    delete FrmArquivo;
    DeleteClosedWindows();
  }

  // Opens the window as the main window does, without the modal loop.
  TFrmArquivo& Window() {
    // Sets the global FrmArquivo, the same pointer the destructor deletes and the main window's
    // command fills.
    FrmArquivo = new TFrmArquivo;
    FrmArquivo->show();
    return *FrmArquivo;
  }

  test::TestEnvironment env;
  test::ScriptedMessages messages;
  test::SimCartridge sim;  // before the library: the folder is named when it loads
  PortLibrary library;
  MainWindowActions actions;
};

// Chip 1 is blank, so collection stops there and chip 2's forced read failure never shows; only
// notice 7 with the count of chip 0's five records appears.
TEST_F(ParallelWindowTest, ThreeChipsWithChip1BlankConvertChip0OnlyAndNeverReadChip2) {
  sim.SetChips({ChipImage(5), ChipImage(0), ChipImage(4)});
  sim.Switch("fail-read-2");  // reading chip 2 would show message 6
  TFrmArquivo& window = Window();
  ASSERT_TRUE(window.btnColetar->isEnabled());
  // The one scripted answer is No to message 7, which leaves the chips as they were, as the last
  // check shows.
  messages.answers = {kResultNo};

  // Return in the output edit starts the collection just as the button does.
  QTest::keyClick(window.EdtArquivo, Qt::Key_Return);

  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Notice(7, "5")});
  // Each of chip 0's five records becomes one CRLF line in the output setting's file.
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 5);
  EXPECT_TRUE(window.isEnabled());
  EXPECT_TRUE(window.btnVisualizar->isEnabled());  // the output file exists now
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(5));
}

// Chip 0 reads, and chip 1 is forced to fail.
TEST_F(ParallelWindowTest, AFailedReadOfALaterChipSaysWhichChipAndWhatWasWritten) {
  sim.SetChips({ChipImage(3), ChipImage(4)});
  sim.Switch("fail-read-1");
  TFrmArquivo& window = Window();

  window.btnColetar->click();

  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Warning);
  // The nested FillPlaceholder fills the two %s in order: the failing chip counted from one and
  // the number of chips, both 2 here.
  EXPECT_NE(messages.shown[0].text.find(FillPlaceholder(FillPlaceholder(Translate("NAO FOI POSSIVEL LER O CHIP %s DE %s"), "2"), "2")),
            std::string::npos);
  EXPECT_NE(messages.shown[0].text.find(FillPlaceholder(Translate("%s REGISTROS DOS CHIPS ANTERIORES FORAM GRAVADOS"), "3")),
            std::string::npos);
  // The three records already read from chip 0 stay written.
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 3);
  EXPECT_TRUE(window.isEnabled());
}

// Cancelling the decryption file's dialog empties the setting and leaves the
// box checked: the collection says so before reading the cartridge.
TEST_F(ParallelWindowTest, DecryptionWithoutAFileIsToldOnceBeforeAnyChipIsRead) {
  sim.SetChips({ChipImage(3), ChipImage(4)});
  // Reading chip 0 would show a message of its own. The single message asserted below therefore
  // proves the decryption check comes before any read.
  sim.Switch("fail-read-0");  // reading chip 0 would show another message
  Settings.Descriptografia = true;
  Settings.ArquivoT.clear();
  TFrmArquivo& window = Window();

  window.btnColetar->click();

  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_NE(messages.shown[0].text.find(Translate("DESCRIPTOGRAFIA ATIVADA SEM ARQUIVO")), std::string::npos);
  // Neither the output file nor any .qvt raw copy appears in WorkDir.
  EXPECT_FALSE(FileExists(Settings.ArquivoSaida));
  for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(WorkDir)))
    EXPECT_NE(entry.path().extension(), ".qvt");
  EXPECT_TRUE(window.isEnabled());
}

// Two rounds on the same window. Yes to 7 then No to 1 erases nothing. Yes to both then ends with
// message 4 and both chips zero-filled to kChipSize.
TEST_F(ParallelWindowTest, YesToMessage7AsksMessage1BeforeAnythingIsErased) {
  sim.SetChips({ChipImage(2), ChipImage(0)});
  TFrmArquivo& window = Window();

  messages.answers = {kResultYes, kResultNo};
  window.btnColetar->click();
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "2"), CartridgeMessage(1)}));
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(2));

  messages.shown.clear();
  messages.answers = {kResultYes, kResultYes};
  window.btnColetar->click();
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{Notice(7, "2"), CartridgeMessage(1), CartridgeMessage(4)}));
  EXPECT_EQ(sim.ChipBytes(0), std::vector<std::uint8_t>(kChipSize, 0));
  EXPECT_EQ(sim.ChipBytes(1), std::vector<std::uint8_t>(kChipSize, 0));
}

// Calls the main window's erase command directly. Message 1 is asked with Yes/No buttons. Chip 0's
// forced write failure adds message 2, yet chip 1 is still zeroed.
TEST_F(ParallelWindowTest, TheEraseCommandWithAFailingChip0ReportsMessage2AndStillWritesChip1) {
  sim.SetChips({ChipImage(2), ChipImage(3)});
  sim.Switch("fail-write-0");
  messages.answers = {kResultYes};

  actions.eraseParallelCartridge(nullptr);

  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{CartridgeMessage(1), CartridgeMessage(2)}));
  EXPECT_EQ(messages.shown[0].style.buttons, BoxButtons::YesNo);
  EXPECT_EQ(sim.ChipBytes(0), ChipImage(2));
  EXPECT_EQ(sim.ChipBytes(1), std::vector<std::uint8_t>(kChipSize, 0));
}

// The button is enabled only when the output name is not empty and the layout file exists. Each
// case is checked against a translated reason shown in lblAviso and the button's tooltip.
TEST_F(ParallelWindowTest, TheCollectButtonNeedsAnOutputNameAndAnExistingLayout) {
  TFrmArquivo& window = Window();
  const std::string layout = Settings.ArqPersonal;
  struct Case {
    std::string output, layout;
    const char* reason;  // the key of why the button is grey, or nullptr
  };
  const Case cases[] = {
      {"", layout, "INFORME O ARQUIVO DE SAIDA"},
      {WorkDir + "out.txt", WorkDir + "missing.lsf", "O ARQUIVO DE LAYOUT NÃO EXISTE"},
      {WorkDir + "out.txt", layout, nullptr},
  };
  // lblAviso->isVisible() is false for a child of a hidden window, so the window must be shown for
  // those checks to mean anything.
  window.show();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " / " + c.layout);
    window.EdtArquivo->setText(QString::fromStdString(c.output));
    window.EdtPersonalizado->setText(QString::fromStdString(c.layout));
    EXPECT_EQ(window.btnColetar->isEnabled(), c.reason == nullptr);
    // A grey button says why, beside it and in its tooltip.
    const QString reason = c.reason ? QString::fromStdString(Translate(c.reason)) : QString();
    EXPECT_EQ(window.lblAviso->isVisible(), c.reason != nullptr);
    if (c.reason) {
      EXPECT_EQ(window.lblAviso->text(), reason);
      EXPECT_EQ(window.btnColetar->toolTip(), reason);
    }
  }

  // Enter with collecting impossible does nothing.
  window.EdtArquivo->clear();
  // With an empty output name, Return on the layout edit starts nothing: no message is shown and
  // the window stays open.
  QTest::keyClick(window.EdtPersonalizado, Qt::Key_Return);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(window.isVisible());

  // Ctrl+A in the layout edit browses for the layout: choosing one enables collecting.
  window.EdtArquivo->setText(QString::fromStdString(WorkDir + "out.txt"));
  window.EdtPersonalizado->setText(QStringLiteral("nowhere.lsf"));
  // The scripted file dialog answers with the existing layout. The dialog's record is checked for
  // its single call and its filter.
  messages.files = {layout};
  QTest::keyClick(window.EdtPersonalizado, Qt::Key_A, Qt::ControlModifier);
  ASSERT_EQ(messages.dialogs.size(), 1u);
  EXPECT_EQ(messages.dialogs[0].filter, "LayOut Normal|*.lsf");
  EXPECT_EQ(window.EdtPersonalizado->text().toStdString(), layout);
  EXPECT_TRUE(window.btnColetar->isEnabled());
}

TEST_F(ParallelWindowTest, ViewOpensTheOutputSettingNotTheTypedNameOrSaysWhyNot) {
  TFrmArquivo& window = Window();
  QString opened;
  bool opens = true;
  // Replaces the program used to open files: it records the requested name and returns `opens`, so
  // tests can make opening succeed or fail.
  window.openFile = [&](const QString& name) {
    opened = name;
    return opens;
  };
  const std::string typed = WorkDir + "typed.txt";
  test::WriteFile(typed, "x\r\n");
  window.EdtArquivo->setText(QString::fromStdString(typed));
  ASSERT_TRUE(window.btnVisualizar->isEnabled());
  // The typed name must differ from the setting, or the checks below could not tell which one was
  // opened.
  ASSERT_NE(Settings.ArquivoSaida, typed);

  // The setting's file does not exist: said, nothing opened.
  window.btnVisualizar->click();
  EXPECT_TRUE(opened.isEmpty());
  // The message is the translated text, a carriage return, then the setting's path.
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{Translate("ARQUIVO NÃO EXISTE") + "\r" + Settings.ArquivoSaida});

  test::WriteFile(Settings.ArquivoSaida, "x\r\n");
  window.btnVisualizar->click();
  EXPECT_EQ(opened.toStdString(), Settings.ArquivoSaida);
  // A successful open adds no message, so the count stays at one.
  EXPECT_EQ(messages.Texts().size(), 1u);

  // No program to open it: said.
  opens = false;
  window.btnVisualizar->click();
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1], Translate("NÃO FOI POSSÍVEL ABRIR O ARQUIVO") + "\r" + Settings.ArquivoSaida);
}

TEST_F(ParallelWindowTest, F2OpensOneModalWindowThatFreesItselfOnEscape) {
  bool sawModal = false;
  // A zero-delay timer fires only once openParallelCollection's modal loop processes events. It
  // checks modality and title there, then closes the window with Escape.
  QTimer::singleShot(0, [&] {
    ASSERT_NE(FrmArquivo, nullptr);
    sawModal = FrmArquivo->isModal() && FrmArquivo->isVisible();
    EXPECT_EQ(FrmArquivo->windowTitle().toStdString(), Translate("COLETAR DADOS E PERSONALIZAR"));
    QTest::keyClick(FrmArquivo->EdtArquivo, Qt::Key_Escape);
  });
  actions.openParallelCollection(nullptr);
  EXPECT_TRUE(sawModal);
  EXPECT_EQ(FrmArquivo, nullptr);
  DeleteClosedWindows();
}

}  // namespace
}  // namespace lumen
