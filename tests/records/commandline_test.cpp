/*
 * Checks the handler that WireRecordsActions installs for the program's command line. It declines,
 * returning false and writing nothing, any argument list that is not exactly upper-case "QVT", an
 * existing raw copy and an existing layout. For a matching list it converts the raw copy into
 * registrosLC.txt in WorkDir without showing a message.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include "app/core/fileutil.h"
#include "app/core/settings.h"
#include "app/ui/mainactions.h"
#include "records/core/conversion.h"
#include "records/ui/recordswiring.h"
#include "recordfixtures.h"
#include "scriptedmessages.h"
#include "testenv.h"

namespace lumen {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST(QvtCommandLine, AppliesOnlyToTheExactRequest) {
  test::TestEnvironment env;
  test::ScriptedMessages messages;
  Settings.ArquivoIdioma = "ptBrasil.rez";
  MainWindowActions actions;
  WireRecordsActions(actions);
  ASSERT_TRUE(actions.handleCommandLine);

  const std::string layout = WorkDir + "layout.lsf";
  WriteLayout(layout, test::InitialLayout());
  const std::string raw = WorkDir + "20090314081502.qvt";
  test::WriteFile(raw, test::BytesOf(test::BlockOf({test::MakeRaw(1, 9, 3, 14, 8, 15, "00000000004711")})) + "\x03");

  const struct {
    const char* name;
    QStringList args;
  } ignored[] = {
      {"no parameters", {}},
      {"lower-case qvt", {"qvt", Q(raw), Q(layout)}},
      {"a fourth parameter", {"QVT", Q(raw), Q(layout), "x"}},
      {"two parameters", {"QVT", Q(raw)}},
      {"raw copy missing", {"QVT", Q(WorkDir + "none.qvt"), Q(layout)}},
      {"layout missing", {"QVT", Q(raw), Q(WorkDir + "none.lsf")}},
  };
  for (const auto& c : ignored) EXPECT_FALSE(actions.handleCommandLine(c.args)) << c.name;
  EXPECT_FALSE(FileExists(WorkDir + "registrosLC.txt"));

  // Names relative to the current folder, as another program passes them.
  const QString previous = QDir::currentPath();
  // Relative names are resolved against the current folder, which is restored right after the
  // call.
  ASSERT_TRUE(QDir::setCurrent(Q(WorkDir)));
  EXPECT_TRUE(actions.handleCommandLine({"QVT", "20090314081502.qvt", "layout.lsf"}));
  QDir::setCurrent(previous);
  // The copy's last byte 0x03 becomes clock "03", and access code 1 becomes "S".
  EXPECT_EQ(test::ReadFile(WorkDir + "registrosLC.txt"), "14/03/2009 08:15 00000000004711 03S\r\n");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
}  // namespace lumen
