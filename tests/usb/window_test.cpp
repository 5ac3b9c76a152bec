// The USB cartridge window against the simulator: the tick's connection
// check, the collection started by the button, the erase only after a Yes,
// the main window's erase in the bars-only form, safe removal, and the
// general error handler.
#include <QCoreApplication>
#include <QGroupBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>

#include "app/core/messages.h"
#include "app/core/translation.h"
#include "app/ui/mainactions.h"
#include "app/ui/uprincipal.h"
#include "records/core/cartridgemessage.h"
#include "usb/core/saferemoval.h"
#include "usb/ui/uusb.h"
#include "usbfixture.h"

namespace lumen {
namespace {

using test::ChipsOf;

constexpr std::uint8_t kErase = 0x81;
constexpr int kHour = 3600000;

class UsbWindowTest : public test::UsbSimTest {
 protected:
  UsbWindowTest() { usbRequests = {}; }
  ~UsbWindowTest() override {
    usbRequests = {};
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // A window whose ticks the test runs itself.
  static std::unique_ptr<TfrmUsb> ManualWindow() {
    auto frm = std::make_unique<TfrmUsb>();
    frm->setAttribute(Qt::WA_DeleteOnClose, false);
    frm->Timer1->setInterval(kHour);
    return frm;
  }
};

// The button asks for a collection, the next tick collects, the question
// decides: No never erases, Yes erases at the tick after. The simulator's log
// shows no erase command before the Yes.
TEST_F(UsbWindowTest, CollectsOnTheButtonAndErasesOnlyAfterYes) {
  test::CartridgeSimulator& sim = AddCartridge(2, 100);
  UsePorts({sim.DevicePath()});
  auto frm = ManualWindow();
  std::vector<int> auxValues;
  QObject::connect(frm->pgrAux, &QProgressBar::valueChanged, [&](int v) { auxValues.push_back(v); });

  frm->Timer1Timer();
  EXPECT_EQ(frm->StatusBarText(), QStringLiteral("conectado"));
  EXPECT_TRUE(frm->btnColetar->isEnabled());

  messages.answers = {kResultNo};
  frm->btnColetar->click();
  EXPECT_TRUE(usbRequests.collect);
  frm->Timer1Timer();
  EXPECT_FALSE(usbRequests.collect);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, CartridgeMessage(kMsgCollectedEraseOffer, "100"));
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 100);
  // Real progress while the chip arrived: positions between empty and full.
  EXPECT_TRUE(std::any_of(auxValues.begin(), auxValues.end(), [](int v) { return v > 0 && v < 65536; }));
  EXPECT_NE(std::find(auxValues.begin(), auxValues.end(), 65536), auxValues.end());
  frm->Timer1Timer();
  EXPECT_EQ(sim.CommandCount(kErase), 0);
  EXPECT_TRUE(frm->Timer1->isActive()) << "the tick starts the timer again";

  messages.answers = {kResultYes};
  frm->btnColetar->click();
  frm->Timer1Timer();
  EXPECT_TRUE(usbRequests.erase);
  EXPECT_EQ(sim.CommandCount(kErase), 0) << "the erase waits for the next tick";
  frm->Timer1Timer();
  EXPECT_EQ(ChipsOf(sim, kErase), (std::vector<int>{0, 1}));
  EXPECT_EQ(messages.shown.back().text, CartridgeMessage(kMsgEraseDone));
  EXPECT_EQ(sim.ChipImage(0), usbsim::ChipWithRecords({}, 7));
  EXPECT_EQ(test::CrLfLines(Settings.ArquivoSaida), 200);
  EXPECT_TRUE(frm->isEnabled());
}

// "conectado" stays untranslated in every language; the other state is translated.
TEST_F(UsbWindowTest, ConnectionStateInEveryLanguage) {
  test::CartridgeSimulator& sim = AddCartridge(2, 1);
  for (const char* language : {"ptBrasil.rez", "espan.rez", "eng.rez"}) {
    SCOPED_TRACE(language);
    env.translator.LanguageActive(language);
    UsePorts({});
    auto frm = ManualWindow();
    EXPECT_EQ(frm->windowTitle().toStdString(), Translate("LUMEN CERTO USB"));
    frm->Timer1Timer();
    EXPECT_EQ(frm->StatusBarText().toStdString(), Translate("NÃO CONECTADO"));
    EXPECT_FALSE(frm->btnColetar->isEnabled());
    UsePorts({sim.DevicePath()});
    frm->Timer1Timer();
    EXPECT_EQ(frm->StatusBarText(), QStringLiteral("conectado"));
    EXPECT_TRUE(frm->btnColetar->isEnabled());
  }
}

TEST_F(UsbWindowTest, SafeRemovalButtonFromVersionCode8) {
  for (const auto& [version, shown] : {std::pair{5, false}, std::pair{7, false}, std::pair{8, true}, std::pair{21, true}}) {
    UsePorts({}, static_cast<std::uint16_t>(version));
    auto frm = ManualWindow();
    EXPECT_EQ(!frm->sbtnSafeRemoval->isHidden(), shown) << "version " << version;
  }
}

// The main window's erase: a question whose default is No; after a Yes the
// window shows only its bars, erases at the first tick that finds the
// cartridge, says how it went and closes itself.
TEST_F(UsbWindowTest, EraseFromTheMainWindow) {
  test::CartridgeSimulator& sim = AddCartridge(2, 50);
  UsePorts({sim.DevicePath()});
  MainWindowActions actions;
  WireUsbActions(actions);

  messages.answers = {kResultNo};
  actions.eraseUsbCartridge(nullptr);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, CartridgeMessage(kMsgConfirmErase));
  EXPECT_TRUE(messages.shown[0].style.noIsDefault);
  EXPECT_EQ(frmUsb, nullptr);
  EXPECT_TRUE(sim.Commands().empty());

  messages.answers = {kResultYes};
  int barsHeight = -1;
  bool formsHidden = false;
  QTimer::singleShot(0, [&] {
    if (!frmUsb) return;
    barsHeight = frmUsb->height();
    formsHidden = frmUsb->grpArqSaida->isHidden() || !frmUsb->grpArqSaida->isVisibleTo(frmUsb);
  });
  // Only reached when the window failed to close itself.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { StopUsbWindow(); });
  guard.start(20000);
  actions.eraseUsbCartridge(nullptr);
  EXPECT_TRUE(guard.isActive()) << "the window closed itself";
  EXPECT_EQ(barsHeight, 20 + 10 + 10);
  EXPECT_TRUE(formsHidden);
  EXPECT_EQ(ChipsOf(sim, kErase), (std::vector<int>{0, 1}));
  EXPECT_EQ(messages.shown.back().text, CartridgeMessage(kMsgEraseDone));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmUsb, nullptr);
}

// A removal that did not happen is told, and the window goes on watching the
// connection; a No changes nothing.
TEST_F(UsbWindowTest, SafeRemovalThatFailsIsToldAndTheTimerRunsAgain) {
  test::TempDir emptySysfs;
  ::setenv("LUMEN_SYSFS_ROOT", emptySysfs.path().c_str(), 1);
  test::CartridgeSimulator& sim = AddCartridge(2, 1);
  UsePorts({sim.DevicePath()});
  auto frm = ManualWindow();
  frm->Timer1->stop();

  messages.answers = {kResultNo};
  frm->sbtnSafeRemovalClick();
  EXPECT_EQ(messages.shown.size(), 1u);
  EXPECT_FALSE(frm->Timer1->isActive());

  messages.shown.clear();
  messages.answers = {kResultYes};
  frm->sbtnSafeRemovalClick();
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[0].text, usb::RemovalQuestion());
  EXPECT_EQ(messages.shown[1].text.rfind(Translate("O CARTUCHO NÃO FOI REMOVIDO."), 0), 0u) << messages.shown[1].text;
  EXPECT_EQ(messages.shown[1].style.icon, BoxIcon::Warning);
  EXPECT_TRUE(frm->Timer1->isActive());
  ::unsetenv("LUMEN_SYSFS_ROOT");
}

// The general error handler shows the error, stops the window's timer and closes it.
TEST_F(UsbWindowTest, GeneralErrorHandlerClosesIt) {
  UsePorts({});
  MainWindowActions actions;
  WireUsbActions(actions);
  SetUsbWindowStopper(actions.stopUsbWindow);
  frmUsb = new TfrmUsb;
  frmUsb->show();
  ShowGeneralError("boom");
  EXPECT_EQ(messages.shown.at(0).text, "Erro: boom");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(frmUsb, nullptr);
  SetUsbWindowStopper(nullptr);
}

}  // namespace
}  // namespace lumen
