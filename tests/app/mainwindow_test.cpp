#include <gtest/gtest.h>

#include <QCheckBox>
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
#include "app/ui/uprincipal.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::ScriptedMessages;

// Empty documents folder, a program folder holding the shipped files, a memory store.
class MainWindowTest : public ::testing::Test {
 protected:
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
    Settings = ProgramSettings{};
    return std::make_unique<TFrmCerto>(actions, args, commandLine);
  }
  std::string UserValue(const std::string& name) {
    auto v = store.ReadUser(name);
    if (!v) return "<missing>";
    if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::to_string(std::get<std::int64_t>(*v));
  }
  static QString Tr(const char* key) { return QString::fromStdString(Translate(key)); }

  void ExpectTranslated(TFrmCerto& w) {
    EXPECT_EQ(w.sbtnArquivos->text(), Tr("COLETAR"));
    EXPECT_EQ(w.sbtnArquivos->toolTip(), "F2 - " + Tr("COLETAR DADOS DO CARTUCHO"));
    EXPECT_EQ(w.sbtnLayOut->toolTip(),
              "F3 - " + Tr("CONVERTER ARQUIVOS E CRIAR ARQUIVOS DE LAYOUT PARA CONVERSÃO"));
    EXPECT_EQ(w.sbtnLimpar->text(), Tr("LIMPAR"));
    EXPECT_EQ(w.sbtnRels->text(), Tr("RELÓGIOS"));
    EXPECT_EQ(w.sbtnSafeRemoval->text(), Tr("DESCONECTAR"));
    EXPECT_EQ(w.pgModos->tabText(0), Tr("COMUNICAÇÃO PARALELA"));
    EXPECT_EQ(w.pgModos->tabText(4), Tr("DESCRIPTOGRAFIA"));
    EXPECT_EQ(w.chkDescriptografia->text(), Tr("ATIVARDESCRIPTOGRAFIAT"));
    EXPECT_EQ(w.rgrpPorta->title(), Tr("PORTA PARALELA"));
    EXPECT_EQ(w.GroupBox1->title(), Tr("IDIOMA"));
    EXPECT_EQ(w.imgEng->toolTip(), Tr("ALTERAR IDIOMA"));
    // Every caption is a real translation, never the bare key.
    EXPECT_NE(w.sbtnArquivos->text(), "COLETAR");
    EXPECT_NE(w.pgModos->tabText(2), "COMUNICAÇÃO SERIAL");
  }

  ScriptedMessages messages;
  test::TestEnvironment env{test::FoldersOnly{}};
  test::TempDir& documents = env.documents;
  test::TempDir& program = env.program;
  MemorySettingsStore& store = env.store;
  MainWindowActions actions;
  std::map<std::string, int> opened;
};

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
  auto w = Open();
  const QString portuguese = w->sbtnArquivos->text();
  QTest::mouseClick(w->imgEng, Qt::LeftButton);
  EXPECT_EQ(Settings.ArquivoIdioma, "eng.rez");
  EXPECT_EQ(UserValue("ArquivoIdioma"), "eng.rez");
  EXPECT_EQ(w->lblidioma->text(), "English");
  ExpectTranslated(*w);
  EXPECT_NE(w->sbtnArquivos->text(), portuguese);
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
    w->show();
    for (QWidget* page : {w->TabSheet1, w->TabSheet2, w->TabSheet3}) {
      w->pgModos->setCurrentWidget(page);
      QCoreApplication::processEvents();
      for (QToolButton* b : page->findChildren<QToolButton*>()) {
        if (b->isHidden()) continue;
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_GE(b->width(), 72) << b->text().toStdString();
        EXPECT_EQ(b->height(), 40) << b->text().toStdString();
      }
    }
  }
}

TEST_F(MainWindowTest, LastTabIsRestoredAndOutOfRangeKeepsTheDesignTab) {
  {
    auto w = Open();
    w->pgModos->setCurrentIndex(3);
    EXPECT_EQ(UserValue("ModoComunicacao"), "3");
  }
  EXPECT_EQ(Open()->pgModos->currentIndex(), 3);
  store.WriteUser("ModoComunicacao", std::int64_t{7});
  auto w = Open();
  EXPECT_EQ(w->pgModos->currentIndex(), 1);
  EXPECT_EQ(UserValue("ModoComunicacao"), "7");  // opening saves nothing
}

TEST_F(MainWindowTest, FunctionKeysClickTheParallelButtonsFromAnyTabButNotWithAlt) {
  auto w = Open();
  w->show();
  QApplication::setActiveWindow(w.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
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
  store.user = {{"PortaParalela", std::int64_t{956}}};
  auto w = Open();
  EXPECT_TRUE(w->rbLpt1->isChecked());
  EXPECT_EQ(Settings.PortaParalela, 956);  // in force until the user clicks an item
  QTest::mouseClick(w->rbLpt2, Qt::LeftButton);
  EXPECT_EQ(UserValue("PortaParalela"), "632");
  store.user = {{"PortaParalela", std::int64_t{632}}};
  EXPECT_TRUE(Open()->rbLpt2->isChecked());
}

TEST_F(MainWindowTest, DecryptionSwitchAndFileChoice) {
  auto w = Open();
  EXPECT_FALSE(w->bbtnBufT->isEnabled());
  w->chkDescriptografia->click();
  EXPECT_TRUE(w->bbtnBufT->isEnabled());
  EXPECT_EQ(UserValue("Descriptografia"), "1");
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
  auto w = Open({"QVT", "a.qvt", "b.lsf"}, [&](const QStringList& args) {
    translatedDuringRequest = Translate("DADOS INVALIDOS");
    return args.size() == 3;
  });
  EXPECT_TRUE(w->TerminateRequested());
  EXPECT_NE(translatedDuringRequest, "DADOS INVALIDOS");
  EXPECT_FALSE(Open({"x"}, [](const QStringList&) { return false; })->TerminateRequested());
}

TEST_F(MainWindowTest, MissingLanguageFileEndsTheProgramWithItsMessage) {
  std::filesystem::remove(program.file("ptBrasil.rez"));
  auto w = Open();
  EXPECT_TRUE(w->TerminateRequested());
  EXPECT_TRUE(messages.Contains("Faltando Arquivo de Idiomas Padrão! O Aplicativo será finalizado!"));
}

TEST_F(MainWindowTest, AStoredValueOfTheWrongTypeIsShownAndTheWindowStillOpens) {
  store.user = {{"PortaParalela", std::string("LPT1")}};
  auto w = Open();
  ASSERT_FALSE(messages.shown.empty());
  EXPECT_EQ(messages.shown[0].text.rfind("Erro: ", 0), 0u);
  EXPECT_EQ(messages.shown[0].style.icon, BoxIcon::Stop);
  EXPECT_FALSE(w->TerminateRequested());
}

}  // namespace
}  // namespace lumen
