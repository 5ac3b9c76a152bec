#include <gtest/gtest.h>

#include <filesystem>

#include "app/core/errors.h"
#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

using test::ScriptedMessages;
using test::TempDir;

#ifdef _WIN32
constexpr char kSep = '\\';
#else
constexpr char kSep = '/';
#endif

// A first run against empty folders, with one shipped layout beside the program.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFile(program.file("LayOut LumenCerto.lsf"), "shipped"); }
  // The program builds WorkDir with the system's own separator.
  std::string Work() const { return documents.path() + kSep + "LumenCerto" + kSep; }
  StoredValue User(const std::string& name) { return *store.ReadUser(name); }

  ScriptedMessages messages;
  test::TestEnvironment env{test::FoldersOnly{}};
  TempDir& documents = env.documents;
  TempDir& program = env.program;
  MemorySettingsStore& store = env.store;
};

TEST_F(SettingsTest, FirstRunCreatesFoldersCopiesLayoutsAndStoresDefaults) {
  SyncSettings(false);
  EXPECT_EQ(WorkDir, Work());
  EXPECT_TRUE(DirectoryExists(Work() + "Banco"));
  EXPECT_EQ(test::ReadFile(Work() + "LayOut LumenCerto.lsf"), "shipped");
  ASSERT_EQ(store.user.size(), 7u);
  const std::vector<std::pair<std::string, StoredValue>> expected = {
      {"PortaParalela", std::int64_t{888}},
      {"ArquivoSaida", Work() + "Registros.txt"},
      {"ArqPersonal", Work() + "LayOut LumenCerto.lsf"},
      {"ArquivoIdioma", Work() + "ptBrasil.rez"},
      {"ModoComunicacao", std::int64_t{0}},
      {"Descriptografia", std::int64_t{0}},
      {"ArquivoT", std::string()},
  };
  EXPECT_EQ(store.user, expected);  // values and their order
  EXPECT_TRUE(messages.shown.empty());

  // A second start reads them back.
  Settings = ProgramSettings{};
  Settings.PortaParalela = 1;
  SyncSettings(false);
  EXPECT_EQ(Settings.PortaParalela, 888);
  EXPECT_EQ(Settings.ArqPersonal, Work() + "LayOut LumenCerto.lsf");
}

TEST_F(SettingsTest, UserLayoutIsNeverReplaced) {
  SyncSettings(false);
  test::WriteFile(Work() + "LayOut LumenCerto.lsf", "edited by the user");
  test::WriteFile(program.file("Outro.lsf"), "other");
  SyncSettings(true);
  EXPECT_EQ(test::ReadFile(Work() + "LayOut LumenCerto.lsf"), "edited by the user");
  EXPECT_EQ(test::ReadFile(Work() + "Outro.lsf"), "other");
}

TEST_F(SettingsTest, MissingValuesGetDefaultsAndStoredOnesStay) {
  store.user = {{"PortaParalela", std::int64_t{632}}};
  SyncSettings(false);
  EXPECT_EQ(Settings.PortaParalela, 632);
  EXPECT_EQ(store.user.size(), 7u);
  EXPECT_EQ(std::get<std::int64_t>(User("PortaParalela")), 632);
  EXPECT_EQ(Settings.ArquivoSaida, Work() + "Registros.txt");
}

TEST_F(SettingsTest, MachineWideValuesWinAtEverySave) {
  store.machineKeyExists = true;
  store.machine = {{"PortaParalela", std::int64_t{888}}, {"ArquivoIdioma", std::string("eng.rez")}};
  SyncSettings(false);
  Settings.PortaParalela = kPortLpt2;  // the user picks LPT2
  SyncSettings(true);
  EXPECT_EQ(Settings.PortaParalela, 888);
  EXPECT_EQ(std::get<std::int64_t>(User("PortaParalela")), 888);
  // The language stays the user's choice.
  EXPECT_EQ(Settings.ArquivoIdioma, Work() + "ptBrasil.rez");
}

TEST_F(SettingsTest, StoredValuesOfWrongTypeOrRangeRaise) {
  struct Case {
    StoredValue value;
    bool range;
  };
  const Case cases[] = {
      {std::string("LPT1"), false},
      {std::int64_t{70000}, true},
      {std::int64_t{-1}, true},
      {std::string("888"), false},  // a typeless store's decimal text is accepted
  };
  for (const auto& c : cases) {
    store.user = {{"PortaParalela", c.value}};
    if (std::holds_alternative<std::string>(c.value) && std::get<std::string>(c.value) == "888") {
      EXPECT_NO_THROW(SyncSettings(false));
      EXPECT_EQ(Settings.PortaParalela, 888);
    } else if (c.range) {
      EXPECT_THROW(SyncSettings(false), RangeError);
    } else {
      EXPECT_THROW(SyncSettings(false), LumenError);
    }
  }
}

TEST_F(SettingsTest, UnopenableUserKeyStopsAfterMachineValues) {
  store.userKeyOpens = false;
  Settings.PortaParalela = 956;
  EXPECT_NO_THROW(SyncSettings(true));
  EXPECT_TRUE(store.user.empty());
  EXPECT_EQ(Settings.PortaParalela, 956);
}

TEST_F(SettingsTest, ChooseFileKinds) {
  SyncSettings(false);
  // Kind 0 cancelled with an empty output name gives ".txt".
  Settings.ArquivoSaida.clear();
  EXPECT_EQ(ChooseFile(0), ".txt");
  EXPECT_EQ(Settings.ArquivoSaida, ".txt");
  ASSERT_EQ(messages.dialogs.size(), 1u);
  EXPECT_EQ(messages.dialogs[0].filter, "Arquivo de Texto|*.txt");
  EXPECT_FALSE(messages.dialogs[0].mustExist);

  // Kind 1: a name typed without extension gets ".lsf"; the dialog starts at ArqPersonal.
  const std::string before = Settings.ArqPersonal;
  messages.files.push_back(std::string("/tmp/meu layout"));
  EXPECT_EQ(ChooseFile(1), "/tmp/meu layout.lsf");
  EXPECT_EQ(messages.dialogs[1].initialName, before);
  EXPECT_TRUE(messages.dialogs[1].mustExist);
  EXPECT_EQ(Settings.ArqPersonal, "/tmp/meu layout.lsf");
  // Kind 1 cancelled keeps the previous name; a dot in a folder name is not an extension.
  EXPECT_EQ(ChooseFile(1), "/tmp/meu layout.lsf");
  messages.files.push_back(std::string("/tmp/v1.2/layout"));
  EXPECT_EQ(ChooseFile(1), "/tmp/v1.2/layout.lsf");

  // Kind 2 cancelled gives an empty name and stores nothing; nothing is appended.
  Settings.ArquivoT = "kept";
  EXPECT_EQ(ChooseFile(2), "");
  messages.files.push_back(std::string("/tmp/chave"));
  EXPECT_EQ(ChooseFile(2), "/tmp/chave");
  EXPECT_EQ(Settings.ArquivoT, "kept");
  EXPECT_EQ(messages.dialogs.back().filter, "Arquivo de Descriptografia|*.dat");
  EXPECT_TRUE(messages.dialogs.back().initialName.empty());
}

TEST_F(SettingsTest, FolderThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  // The documents "folder" is a file, so nothing can be created under it.
  test::WriteFile(documents.file("file"), "x");
  const std::string blocked = documents.file("file");
  SetDocumentsFolderProvider([blocked] { return blocked; });
  EXPECT_NO_THROW(SyncSettings(false));
  EXPECT_TRUE(messages.Contains("O sistema não conseguiu criar o diretório"));
  EXPECT_TRUE(messages.Contains("O sistem não conseguiu criar o diretório"));
}

}  // namespace
}  // namespace lumen
