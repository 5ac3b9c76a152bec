/*
 * Drives the main window, TFrmCerto, through Qt Test in a fresh environment for each test: empty
 * folders, an in-memory settings store, the three language files copied into the program folder,
 * and the actions the window opens replaced by counters. Open resets the global Settings and
 * builds a window from the store, optionally with command-line arguments and a handler for them;
 * UserValue reads back what the window saved. The tests cover captions in each language, language
 * switching by mouse and keyboard along with Qt's own texts, Alt letters and function keys, the
 * fixed centred window, the restored tab, port and decryption choice, and start-ups that end the
 * program.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QCheckBox>
#include <QScreen>
#include <QStatusBar>
#include <QTranslator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/core/translation.h"
#include "app/platform/environment.h"
#include "app/ui/clickablelabel.h"
#include "app/ui/mnemonics.h"
#include "app/ui/qttranslations.h"
#include "app/ui/uprincipal.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::ScriptedMessages;

// Empty documents folder, a program folder holding the shipped files, a memory store.
class MainWindowTest : public ::testing::Test {
 protected:
  // Puts the language files in the program folder before any window opens; counters stand in for
  // the three parallel-tab actions, so a test sees a click without its window opening.
  void SetUp() override {
    for (const char* name : {"ptBrasil.rez", "espan.rez", "eng.rez"})
      std::filesystem::copy_file(std::string(LUMEN_DATA_DIR) + "/" + name, program.file(name));
    actions.openParallelCollection = [this](QWidget*) { ++opened["collect"]; };
    actions.openLayoutEditor = [this](QWidget*) { ++opened["layout"]; };
    actions.eraseParallelCartridge = [this](QWidget*) { ++opened["erase"]; };
  }
  void TearDown() override { ReleaseTranslationComponent(); }
  std::unique_ptr<TFrmCerto> Open(QStringList args = {},
                                  std::function<bool(const QStringList&)> commandLine = {}) {
    // Settings is a global that an earlier window may have changed; resetting it makes each window
    // load only what the store holds.
    Settings = ProgramSettings{};
    return std::make_unique<TFrmCerto>(actions, args, commandLine);
  }
  // An absent value reads as <missing>, a string as it is and an integer in decimal, so every
  // check compares text, such as "3" for tab 3.
  std::string UserValue(const std::string& name) {
    auto v = store.ReadUser(name);
    if (!v) return "<missing>";
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::to_string(std::get<std::int64_t>(*v));
  }
  static QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

  static QString Plain(const QAbstractButton* b) { return PlainCaption(b->text()); }

  // Checks captions, tooltips and tab titles against Translate for whichever language is loaded,
  // so the same checks serve every language.
  void ExpectTranslated(TFrmCerto& w) {
    EXPECT_EQ(Plain(w.sbtnArquivos), Tr("COLETAR"));
    EXPECT_EQ(w.sbtnArquivos->toolTip(), "F2 - " + Tr("COLETAR DADOS DO CARTUCHO"));
    EXPECT_EQ(w.sbtnLayOut->toolTip(),
              "F3 - " + Tr("CONVERTER ARQUIVOS E CRIAR ARQUIVOS DE LAYOUT PARA CONVERSÃO"));
    EXPECT_EQ(Plain(w.sbtnLimpar), Tr("LIMPAR"));
    EXPECT_EQ(Plain(w.sbtnRels), Tr("RELÓGIOS"));
    EXPECT_EQ(Plain(w.sbtnSafeRemoval), Tr("DESCONECTAR"));
    EXPECT_EQ(w.pgModos->tabText(0), Tr("COMUNICAÇÃO PARALELA"));
    EXPECT_EQ(w.pgModos->tabText(4), Tr("DESCRIPTOGRAFIA"));
    EXPECT_EQ(Plain(w.chkDescriptografia), Tr("ATIVARDESCRIPTOGRAFIAT"));
    EXPECT_EQ(w.rgrpPorta->title(), Tr("PORTA PARALELA"));
    EXPECT_EQ(w.GroupBox1->title(), Tr("IDIOMA"));
    EXPECT_EQ(w.imgEng->toolTip(), Tr("ALTERAR IDIOMA"));
    // Every caption is a real translation, never the bare key.
    EXPECT_NE(Plain(w.sbtnArquivos), "COLETAR");
    EXPECT_NE(w.pgModos->tabText(2), "COMUNICAÇÃO SERIAL");
  }

  ScriptedMessages messages;
  // The references below are bound to env's members; members are built in declaration order, so
  // env must stay declared before them.
  test::TestEnvironment env{test::FoldersOnly{}};
  test::TempDir& documents = env.documents;
  test::TempDir& program = env.program;
  MemorySettingsStore& store = env.store;
  MainWindowActions actions;
  std::map<std::string, int> opened;
};

// On a first start the Portuguese and Spanish files are copied to WorkDir and English is not; the
// window opens in Portuguese, on the first tab, with no message.
TEST_F(MainWindowTest, FirstStartCreatesWorkDirCopiesLanguageAndTranslates) {
  auto w = Open();
  EXPECT_FALSE(w->TerminateRequested());
  EXPECT_TRUE(FileExists(WorkDir + "ptBrasil.rez"));
  EXPECT_TRUE(FileExists(WorkDir + "espan.rez"));
  EXPECT_FALSE(FileExists(WorkDir + "eng.rez"));
  EXPECT_EQ(w->windowTitle(), "LumenCerto - 1.51");
  EXPECT_EQ(w->lblidioma->text(), "Português (Brasil)");
  EXPECT_EQ(w->pgModos->currentIndex(), 0);
  ExpectTranslated(*w);
  // The message is streamed only when the check fails, that is when shown holds an entry, so index
  // 0 exists at that point.
  EXPECT_TRUE(messages.shown.empty()) << messages.shown[0].text;
}

TEST_F(MainWindowTest, OpensInEachLanguageAndFlagsSwitchAndStoreTheBareName) {
  const std::pair<const char*, const char*> languages[] = {
      {"espan.rez", "Español"}, {"eng.rez", "English"}, {"ptBrasil.rez", "Português (Brasil)"}};
  for (const auto& [file, name] : languages) {
    store.user = {{"ArquivoIdioma", std::string(file)}};
    auto w = Open();
    EXPECT_EQ(w->lblidioma->text(), QString::fromUtf8(name));
    ExpectTranslated(*w);
  }
  // The loop's last language is Portuguese and store.user still holds it, so this window starts in
  // Portuguese.
  auto w = Open();
  const QString portuguese = w->sbtnArquivos->text();
  // A click on the English flag changes the global Settings and also writes the bare file name to
  // the store.
  QTest::mouseClick(w->imgEng, Qt::LeftButton);
  EXPECT_EQ(Settings.ArquivoIdioma, "eng.rez");
  EXPECT_EQ(UserValue("ArquivoIdioma"), "eng.rez");
  EXPECT_EQ(w->lblidioma->text(), "English");
  ExpectTranslated(*w);
  EXPECT_NE(w->sbtnArquivos->text(), portuguese);
  // Argument 1 chooses Spanish here; argument 0 chooses Portuguese in a later test.
  w->imgBrasilClick(1);
  EXPECT_EQ(UserValue("ArquivoIdioma"), "espan.rez");
  EXPECT_EQ(w->lblidioma->text(), "Español");
}

// Mode buttons are 72 x 40, wider only where a caption needs it: no caption
// is cut ("Desconectar" does not fit 72 pixels).
TEST_F(MainWindowTest, ModeButtonCaptionsAreWholeInEveryLanguage) {
  for (const char* file : {"ptBrasil.rez", "espan.rez", "eng.rez"}) {
    SCOPED_TRACE(file);
    store.user = {{"ArquivoIdioma", std::string(file)}};
    auto w = Open();
    // The window is shown and given an event pass for each tab, so the layouts have set real sizes
    // before they are measured.
    w->show();
    for (QWidget* page : {w->TabSheet1, w->TabSheet2, w->TabSheet3}) {
      w->pgModos->setCurrentWidget(page);
      QCoreApplication::processEvents();
      for (QToolButton* b : page->findChildren<QToolButton*>()) {
        if (b->isHidden()) continue;
        // Each visible button is at least as wide as its caption needs and at least 72 pixels, and
        // exactly 40 pixels high.
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_GE(b->width(), 72) << b->text().toStdString();
        EXPECT_EQ(b->height(), 40) << b->text().toStdString();
      }
    }
  }
}

// Qt's own texts (the buttons of question boxes, the file dialogs) follow the
// language: Portuguese and Spanish from Qt's translations, English without.
TEST_F(MainWindowTest, QtsOwnTextsFollowTheLanguageSwitch) {
  for (const char* file : {"qtbase_pt_BR.qm", "qtbase_es.qm"}) {
    bool found = false;
    // The test is skipped unless both Qt catalogues sit in one of the folders that
    // QtTranslationFolders lists.
    for (const QString& folder : QtTranslationFolders()) found = found || QFileInfo::exists(folder + "/" + file);
    if (!found) GTEST_SKIP() << file << " is not installed (Debian: qt6-translations-l10n)";
  }
  // Written as lambdas, so each check translates again through whatever translator is installed at
  // that moment.
  const auto yes = [] { return QCoreApplication::translate("QPlatformTheme", "&Yes"); };
  const auto no = [] { return QCoreApplication::translate("QPlatformTheme", "&No"); };
  auto w = Open();
  ASSERT_NE(InstalledQtTranslator(), nullptr);
  EXPECT_EQ(InstalledQtTranslator()->language(), "pt_BR");
  EXPECT_EQ(yes(), "&Sim");
  EXPECT_EQ(no(), QString::fromUtf8("&Não"));
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");

  QTest::mouseClick(w->imgEspanha, Qt::LeftButton);
  ASSERT_NE(InstalledQtTranslator(), nullptr);
  EXPECT_TRUE(InstalledQtTranslator()->language().startsWith("es"));
  EXPECT_EQ(yes(), QString::fromUtf8("&Sí"));

  QTest::mouseClick(w->imgEng, Qt::LeftButton);
  // English installs no Qt translator, and Qt's built-in English texts come back.
  EXPECT_EQ(InstalledQtTranslator(), nullptr);
  EXPECT_EQ(yes(), "&Yes");
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Look in:");

  // A start in English installs none; back to Portuguese installs it again.
  auto english = Open();
  EXPECT_EQ(InstalledQtTranslator(), nullptr);
  english->imgBrasilClick(0);
  EXPECT_EQ(yes(), "&Sim");
}

// The flags are reached with Tab and chosen with Space or Return; the flag of
// the language in use is marked.
TEST_F(MainWindowTest, FlagsWorkFromTheKeyboardAndTheActiveOneIsMarked) {
  auto w = Open();
  w->show();
  // Focus and key events need the window to be active, so the test waits for it.
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  w->pgModos->setCurrentWidget(w->TabSheet4);
  const auto marked = [&] {
    return std::vector<bool>{w->imgBrasil->isMarked(), w->imgEspanha->isMarked(), w->imgEng->isMarked()};
  };
  EXPECT_EQ(marked(), (std::vector<bool>{true, false, false}));

  w->imgBrasil->setFocus();
  QTest::keyClick(w->imgBrasil, Qt::Key_Tab);
  ASSERT_TRUE(w->imgEspanha->hasFocus());
  // Space on the focused flag chooses its language and moves the mark to that flag.
  QTest::keyClick(w->imgEspanha, Qt::Key_Space);
  EXPECT_EQ(UserValue("ArquivoIdioma"), "espan.rez");
  EXPECT_EQ(marked(), (std::vector<bool>{false, true, false}));

  QTest::keyClick(w->imgEspanha, Qt::Key_Tab);
  ASSERT_TRUE(w->imgEng->hasFocus());
  QTest::keyClick(w->imgEng, Qt::Key_Return);
  EXPECT_EQ(UserValue("ArquivoIdioma"), "eng.rez");
  EXPECT_EQ(w->lblidioma->text(), "English");
  EXPECT_EQ(marked(), (std::vector<bool>{false, false, true}));

  // Other keys change nothing.
  QTest::keyClick(w->imgEng, Qt::Key_A);
  EXPECT_EQ(UserValue("ArquivoIdioma"), "eng.rez");
}

// Every button of a tab has an Alt+letter of its own caption, unique on its
// tab, in every language; the letter clicks the button of the tab shown only.
TEST_F(MainWindowTest, EveryButtonHasAnAltLetterThatClicksItOnItsTab) {
  actions.openUsbCollection = [this](QWidget*) { ++opened["usb"]; };
  actions.openClockList = [this](QWidget*) { ++opened["clocks"]; };
  for (const char* file : {"ptBrasil.rez", "espan.rez", "eng.rez"}) {
    SCOPED_TRACE(file);
    store.user = {{"ArquivoIdioma", std::string(file)}};
    auto w = Open();
    for (QWidget* page : {w->TabSheet1, w->TabSheet2, w->TabSheet3, w->TabSheet4, w->TabSheet5}) {
      QSet<QChar> letters;
      for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) {
        const QString plain = PlainCaption(b->text());
        if (!plain.contains(QRegularExpression(QStringLiteral("[A-Za-z0-9]")))) continue;
        const QChar letter = MnemonicLetter(b->text());
        ASSERT_FALSE(letter.isNull()) << b->text().toStdString();
        // The letter is compared with the upper-cased caption, so it must occur in the caption
        // itself.
        EXPECT_TRUE(plain.toUpper().contains(letter)) << b->text().toStdString();
        // Letters must be unique on each tab; the set starts empty on each page.
        EXPECT_FALSE(letters.contains(letter)) << b->text().toStdString();
        letters.insert(letter);
      }
    }
  }

  auto w = Open();
  w->show();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  // Through the window system, as a shortcut is matched; a button's
  // shortcut clicks it a moment later.
  const auto alt = [&](const QAbstractButton* b, const char* opens) {
    // The letter's Unicode value is used as the key code, which matches Qt::Key for A to Z and 0
    // to 9.
    QTest::keyClick(w->windowHandle(), static_cast<Qt::Key>(MnemonicLetter(b->text()).unicode()), Qt::AltModifier);
    // Waits until the action's counter rises, because the button is clicked a moment after the
    // shortcut.
    return QTest::qWaitFor([&] { return opened[opens] > 0; });
  };
  w->pgModos->setCurrentWidget(w->TabSheet1);
  EXPECT_TRUE(alt(w->sbtnArquivos, "collect"));
  w->pgModos->setCurrentWidget(w->TabSheet2);
  EXPECT_TRUE(alt(w->sbtnColetarUSB, "usb"));
  w->pgModos->setCurrentWidget(w->TabSheet3);
  EXPECT_TRUE(alt(w->sbtnRels, "clocks"));
  // Each letter reached the button of the tab shown only.
  EXPECT_EQ(opened["collect"], 1);
  EXPECT_EQ(opened["usb"], 1);
}

// Fixed size without a maximise button or a size grip, placed in the middle
// of the screen by the program itself (no window manager needed).
TEST_F(MainWindowTest, TheWindowIsFixedAndCentredOnTheScreen) {
  auto w = Open();
  // The size is 570 x 429, with equal minimum and maximum sizes, so the window cannot be resized.
  EXPECT_EQ(w->size(), QSize(570, 429));
  EXPECT_EQ(w->minimumSize(), w->maximumSize());
  const Qt::WindowFlags flags = w->windowFlags();
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w->StatusBar->isSizeGripEnabled());
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  w->show();
  // Within the width of a window frame.
  EXPECT_LE(std::abs(w->frameGeometry().center().x() - screen.center().x()), 3);
  EXPECT_LE(std::abs(w->frameGeometry().center().y() - screen.center().y()), 3);
}

TEST_F(MainWindowTest, LastTabIsRestoredAndOutOfRangeKeepsTheDesignTab) {
  {
    auto w = Open();
    // Changing the tab saves it at once, as an integer that reads back as "3".
    w->pgModos->setCurrentIndex(3);
    EXPECT_EQ(UserValue("ModoComunicacao"), "3");
  }
  EXPECT_EQ(Open()->pgModos->currentIndex(), 3);
  store.WriteUser("ModoComunicacao", std::int64_t{7});
  auto w = Open();
  // 7 is past the last tab, so the tab set in the design, index 1, is kept.
  EXPECT_EQ(w->pgModos->currentIndex(), 1);
  EXPECT_EQ(UserValue("ModoComunicacao"), "7");  // opening saves nothing
}

TEST_F(MainWindowTest, FunctionKeysClickTheParallelButtonsFromAnyTabButNotWithAlt) {
  auto w = Open();
  w->show();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
  // F2 goes to the tab widget and F3 and F4 to the window, all on tab 2, yet each reaches its
  // parallel button; with Alt held, F2 and F4 do nothing, so each counter ends at 1.
  w->pgModos->setCurrentIndex(2);
  QTest::keyClick(w->pgModos, Qt::Key_F2);
  QTest::keyClick(w.get(), Qt::Key_F3);
  QTest::keyClick(w.get(), Qt::Key_F4);
  QTest::keyClick(w.get(), Qt::Key_F2, Qt::AltModifier);
  QTest::keyClick(w.get(), Qt::Key_F4, Qt::AltModifier);
  EXPECT_EQ(opened["collect"], 1);
  EXPECT_EQ(opened["layout"], 1);
  EXPECT_EQ(opened["erase"], 1);
}

TEST_F(MainWindowTest, PortChoicesAndAnUnknownStoredPort) {
  // 956 matches none of the choices: the first item is shown checked while Settings keeps 956.
  store.user = {{"PortaParalela", std::int64_t{956}}};
  auto w = Open();
  EXPECT_TRUE(w->rbLpt1->isChecked());
  EXPECT_EQ(Settings.PortaParalela, 956);  // in force until the user clicks an item
  QTest::mouseClick(w->rbLpt2, Qt::LeftButton);
  // Choosing LPT2 stores its address, 632, and a stored 632 checks that item on the next start.
  EXPECT_EQ(UserValue("PortaParalela"), "632");
  store.user = {{"PortaParalela", std::int64_t{632}}};
  EXPECT_TRUE(Open()->rbLpt2->isChecked());
}

TEST_F(MainWindowTest, DecryptionSwitchAndFileChoice) {
  auto w = Open();
  // The file button follows the switch: it is disabled while the switch is off and enabled as soon
  // as it is on.
  EXPECT_FALSE(w->bbtnBufT->isEnabled());
  w->chkDescriptografia->click();
  EXPECT_TRUE(w->bbtnBufT->isEnabled());
  EXPECT_EQ(UserValue("Descriptografia"), "1");
  // ScriptedMessages answers the next file dialog with this name; the dialog after it, with
  // nothing queued, acts as cancelled.
  messages.files.push_back(std::string("/dados/chave.dat"));
  w->bbtnBufT->click();
  EXPECT_EQ(w->eDescriptografia->text(), "/dados/chave.dat");
  EXPECT_EQ(UserValue("ArquivoT"), "/dados/chave.dat");
  w->bbtnBufT->click();  // cancelled: the empty name is what is kept
  EXPECT_EQ(UserValue("ArquivoT"), "");
  // A stored switch that is on comes back on, with its button enabled.
  store.WriteUser("Descriptografia", std::int64_t{1});
  auto again = Open();
  EXPECT_TRUE(again->chkDescriptografia->isChecked());
  EXPECT_TRUE(again->bbtnBufT->isEnabled());
}

TEST_F(MainWindowTest, CommandLineRequestEndsTheProgramWithTranslationsAvailable) {
  std::string translatedDuringRequest;
  // The handler runs while the window is being built; it receives the arguments, and its result
  // decides whether the program ends.
  auto w = Open({"QVT", "a.qvt", "b.lsf"}, [&](const QStringList& args) {
    translatedDuringRequest = Translate("DADOS INVALIDOS");
    return args.size() == 3;
  });
  EXPECT_TRUE(w->TerminateRequested());
  // The handler already sees the loaded language, so the key comes back translated.
  EXPECT_NE(translatedDuringRequest, "DADOS INVALIDOS");
  EXPECT_FALSE(Open({"x"}, [](const QStringList&) { return false; })->TerminateRequested());
}

TEST_F(MainWindowTest, MissingLanguageFileEndsTheProgramWithItsMessage) {
  // With the default language file gone from the program folder, the window shows the message
  // below and requests termination.
  std::filesystem::remove(program.file("ptBrasil.rez"));
  auto w = Open();
  EXPECT_TRUE(w->TerminateRequested());
  EXPECT_TRUE(messages.Contains("Faltando Arquivo de Idiomas Padrão! O Aplicativo será finalizado!"));
}

TEST_F(MainWindowTest, AStoredValueOfTheWrongTypeIsShownAndTheWindowStillOpens) {
  // A string is stored where an integer belongs: an error box appears with the Stop icon and a
  // text starting with "Erro: ", and the window still opens.
  store.user = {{"PortaParalela", std::string("LPT1")}};
  auto w = Open();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].text.rfind("Erro: ", 0), 0u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Stop);
  EXPECT_FALSE(w->TerminateRequested());
}

}  // namespace
}  // namespace lumen
