/*
 * Tests the Qt-backed settings store against native settings files placed in temporary folders.
 * The fixture points both QSettings scopes at those folders and then installs the store, so
 * SyncSettings reads and writes those files instead of the memory store. The Machine and User
 * helpers open the files under the names the checks read back from. The tests cover defaults
 * written on first load, a save-and-load round trip, which machine-wide values take precedence
 * over user values, and a load that throws on a value of the wrong type.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include "app/core/settings.h"
#include "app/platform/qtsettingsstore.h"
#include "testenv.h"

namespace lumen {
namespace {

// The real store, with the per-user and machine-wide files moved into temporary folders.
class QtSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setPath affects only QSettings objects made after it, so it must run before the store or any
    // helper opens a file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(user.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, QString::fromStdString(machine.path()));
    SetSettingsStore(&store);  // the real store instead of the memory one
  }
  QSettings Machine() {
    return QSettings(QSettings::NativeFormat, QSettings::SystemScope, "Tarko", "LumenCerto");
  }
  QSettings User() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Tarko", "LumenCerto"); }

  test::TempDir user, machine;
  test::TestEnvironment env{test::FoldersOnly{}};
  test::TempDir& documents = env.documents;
  QtSettingsStore store;
};

TEST_F(QtSettingsTest, DefaultsRoundTripAndMachineValuesWin) {
  // A load with no file yet writes the defaults into the user scope, as the checks for 888 and an
  // empty ArquivoT show.
  SyncSettings(false);
  EXPECT_EQ(User().value("PortaParalela").toInt(), 888);
  EXPECT_EQ(User().value("ArquivoT").toString(), QString());

  Settings.PortaParalela = kPortLpt2;
  Settings.Descriptografia = true;
  Settings.ArquivoT = "/dados/chave.dat";
  SyncSettings(true);
  Settings = ProgramSettings{};
  SyncSettings(false);
  EXPECT_EQ(Settings.PortaParalela, kPortLpt2);
  EXPECT_TRUE(Settings.Descriptografia);
  EXPECT_EQ(Settings.ArquivoT, "/dados/chave.dat");

  {
    QSettings m = Machine();
    m.setValue("PortaParalela", 888);
    m.setValue("ModoComunicacao", 4);  // never taken from the machine-wide key
    m.sync();
  }
  // On this save, PortaParalela takes the machine's 888 both in memory and in the user file, while
  // ModoComunicacao keeps its default of 0.
  SyncSettings(true);
  EXPECT_EQ(Settings.PortaParalela, 888);
  EXPECT_EQ(User().value("PortaParalela").toInt(), 888);
  EXPECT_EQ(Settings.ModoComunicacao, 0);
}

TEST_F(QtSettingsTest, MachineValuesAreNotAFallbackForMissingUserValues) {
  {
    QSettings m = Machine();
    m.setValue("ArquivoIdioma", "eng.rez");
    m.sync();
  }
  SyncSettings(false);
  // The user file has no ArquivoIdioma, so the load uses the default under WorkDir and not the
  // machine's eng.rez.
  EXPECT_EQ(Settings.ArquivoIdioma, WorkDir + "ptBrasil.rez");
}

TEST_F(QtSettingsTest, TextWhereANumberBelongsIsATypeError) {
  {
    QSettings u = User();
    u.setValue("PortaParalela", "LPT1");
    u.sync();
  }
  // Text stored under a numeric key makes the load throw instead of falling back to a default.
  EXPECT_THROW(SyncSettings(false), std::exception);
}

}  // namespace
}  // namespace lumen
