// The status rules every device window applies to its own status text.
#include <gtest/gtest.h>

#include "app/core/status.h"
#include "app/core/translation.h"
#include "testenv.h"

namespace lumen {
namespace {

TEST(DeviceStatus, OnlyOkAndTheRunningTextOfTheActiveLanguageLetTrafficGoOn) {
  test::TestEnvironment env("eng.rez");
  const std::string running = Translate("ERRO_EXECUTANDO");
  ASSERT_NE(running, "ERRO_EXECUTANDO");
  struct Case {
    std::string status;
    bool ok, traffic;
  } cases[] = {
      {"OK. ", true, true},
      {running, false, true},
      {"OK.", false, false},                        // the trailing blank belongs to it
      {"OK. 3 registros coletados", false, false},  // a result, not a state to go on from
      {"", false, false},
      {Translate("ERRO_CABECALHO"), false, false},
      {"Executando... ", false, false},             // the running text of another language
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StatusIsOk(c.status), c.ok) << c.status;
    EXPECT_EQ(StatusAllowsTraffic(c.status), c.traffic) << c.status;
  }
  EXPECT_EQ(RunningStatus(), running);
}

}  // namespace
}  // namespace lumen
