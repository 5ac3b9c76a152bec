// Every window of the program opened in each of the three languages: each
// label, button, check box, group title, tab and menu title must have the
// width its text needs (headless; needed width against width).
// With LUMEN_SCREENSHOT_DIR set, every window checked is also saved there as
// a PNG, one per language, for a person to look at (under xvfb-run).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QPixmap>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "app/platform/environment.h"
#include "app/ui/mnemonics.h"
#include "app/ui/uprincipal.h"
#include "parallel/ui/uarquivo.h"
#include "records/ui/uconversor.h"
#include "records/ui/uselconversao.h"
#include "scriptedmessages.h"
#include "serial/ui/uaddrels.h"
#include "serial/ui/ucoleta.h"
#include "serial/ui/udatahoraserial.h"
#include "serial/ui/uhorariooperacao.h"
#include "serial/ui/uhorariosirene.h"
#include "serial/ui/urels.h"
#include "testenv.h"
#include "usb/ui/uusb.h"

namespace lumen {
namespace {

// The width a tab asks for (QTabBar keeps it to itself and its subclasses).
struct TabBarHint : QTabBar {
  // tabSizeHint is protected. Naming it through this subclass passes the access check, and the
  // member pointer is then applied to any QTabBar.
  static int Width(const QTabBar* bar, int index) { return (bar->*(&TabBarHint::tabSizeHint))(index).width(); }
};

// Class name plus the object name when one is set, so a report can point at a widget that has no
// caption.
std::string Name(const QWidget* w) {
  std::string name = w->metaObject()->className();
  if (!w->objectName().isEmpty()) name += " " + w->objectName().toStdString();
  return name;
}

// Appends one report line of the form Name "caption": needs N, has M. The caption goes through
// PlainCaption first.
void Misfit(std::vector<std::string>& out, const QWidget* w, const QString& text, int needed, int actual) {
  std::ostringstream s;
  s << Name(w) << " \"" << PlainCaption(text).toStdString() << "\": needs " << needed << ", has " << actual;
  out.push_back(s.str());
}

// What does not fit in the window as it shows now.
std::vector<std::string> Misfits(QWidget* window) {
  std::vector<std::string> out;
  // findChildren searches recursively. Hidden widgets and widgets in another top-level window,
  // such as dialogs parented here, are skipped.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->window() != window) continue;
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        const QRect rect = tabs->tabRect(i);
        const int needed = TabBarHint::Width(tabs, i);
        // A tab misfits if it is narrower than its hint or reaches past the bar. The reported
        // width is the visible part: a bar 300 wide with a tab at left 250, width 80, reports
        // min(80, 50) = 50.
        if (rect.width() < needed || rect.right() >= tabs->width())
          Misfit(out, tabs, tabs->tabText(i), needed, std::min(rect.width(), tabs->width() - rect.left()));
      }
    } else if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      // A menu title misfits when its geometry lies outside the bar or is empty. The report
      // compares the bar's whole hint with its width.
      for (QAction* a : bar->actions())
        if (!bar->rect().contains(bar->actionGeometry(a)) || bar->actionGeometry(a).isEmpty())
          Misfit(out, bar, a->text(), bar->sizeHint().width(), bar->width());
    } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
      // The group box's minimum hint includes its title, so a cut title shows up as a hint wider
      // than the box.
      if (!box->title().isEmpty() && box->minimumSizeHint().width() > box->width())
        Misfit(out, box, box->title(), box->minimumSizeHint().width(), box->width());
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // Check boxes and push buttons both land here, because they derive from QAbstractButton.
      if (!button->text().isEmpty() && button->sizeHint().width() > button->width())
        Misfit(out, button, button->text(), button->sizeHint().width(), button->width());
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      if (label->text().isEmpty()) continue;
      if (label->wordWrap()) {
        // A wrapping label is judged by height: the height its text needs at its current width
        // against the height it has.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height()) Misfit(out, label, label->text(), needed, label->height());
      } else if (label->minimumSizeHint().width() > label->width()) {
        Misfit(out, label, label->text(), label->minimumSizeHint().width(), label->width());
      }
    }
  }
  return out;
}

// Puts each report on its own indented line, for failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

// The check itself: a cut caption of each kind is found, a whole one is not.
TEST(CaptionFit, FindsEveryKindOfCutCaption) {
  QWidget window;
  window.resize(400, 300);
  auto* layout = new QVBoxLayout(&window);
  auto* button = new QPushButton(QStringLiteral("&Desconectar"), &window);
  auto* check = new QCheckBox(QStringLiteral("Ativar descriptografia T"), &window);
  auto* label = new QLabel(QStringLiteral("Especifique onde será gravado o Arquivo:"), &window);
  auto* wrapped = new QLabel(QStringLiteral("Uma frase longa que precisa de várias linhas para caber aqui."), &window);
  wrapped->setWordWrap(true);
  auto* box = new QGroupBox(QStringLiteral("Personalizar Conforme:"), &window);
  auto* tabs = new QTabWidget(&window);
  // With no scroll buttons and no elision, tabs keep their full text width. A bar that is too
  // narrow then shows as a tab past its right edge.
  tabs->setUsesScrollButtons(false);
  tabs->tabBar()->setElideMode(Qt::ElideNone);
  for (const char* text : {"Comunicação Paralela", "Comunicação USB", "Comunicação Serial"})
    tabs->addTab(new QWidget, QString::fromUtf8(text));
  for (QWidget* w : std::initializer_list<QWidget*>{button, check, label, wrapped, box, tabs}) layout->addWidget(w);
  window.show();
  // Lets the layout apply its geometry before any size is measured.
  QCoreApplication::processEvents();
  // At 400 by 300 every caption must fit. This guards against the check reporting false misfits.
  EXPECT_EQ(Misfits(&window), std::vector<std::string>{});

  // At 40 pixels every caption is cut. The wrapped label instead gets one line's height at 120
  // pixels, so its misfit is in height.
  for (QWidget* w : std::initializer_list<QWidget*>{button, check, label, box, tabs}) w->setFixedWidth(40);
  wrapped->setFixedSize(120, wrapped->fontMetrics().height());
  QCoreApplication::processEvents();
  const std::string found = Joined(Misfits(&window));
  // The expected button text has no ampersand, so the report must show the caption without its
  // mnemonic marker.
  for (const char* text : {"\"Desconectar\"", "\"Ativar descriptografia T\"", "\"Especifique onde", "\"Uma frase",
                           "\"Personalizar Conforme:\"", "\"Comunicação Paralela\""})
    EXPECT_NE(found.find(text), std::string::npos) << text << found;
}

class CaptionFitTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Copies all three language files into the program folder, then selects this run's language in
    // the settings, the user store and the translator.
    for (const char* name : {"ptBrasil.rez", "espan.rez", "eng.rez"})
      std::filesystem::copy_file(std::string(LUMEN_DATA_DIR) + "/" + name, env.program.file(name));
    Settings.ArquivoIdioma = GetParam();
    env.store.WriteUser("ArquivoIdioma", std::string(GetParam()));
    env.translator.LanguageActive(GetParam());
    // The longest texts: the add dialog's warning with no port listed.
    ports_ = SerialPortLister();
    // Lists no serial ports, and keeps the real lister in ports_ for TearDown to put back.
    SerialPortLister() = [] { return std::vector<std::string>{}; };
  }
  void TearDown() override {
    SerialPortLister() = ports_;
    // Deletes objects queued with deleteLater now, while this test's environment still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Shows the window, lets it lay itself out and returns what does not fit.
  std::vector<std::string> Check(QWidget& window, const std::string& name) {
    // Shows the window and processes events so its layout settles. It saves the image before
    // measuring, so the picture matches what was checked.
    window.show();
    QCoreApplication::processEvents();
    Save(window, name);
    return Misfits(&window);
  }

  static void Save(QWidget& window, const std::string& name) {
    const QString folder = qEnvironmentVariable("LUMEN_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    std::string language = GetParam();
    // Keeps the language up to the first dot and turns spaces into dashes. For example,
    // "ptBrasil.rez" with "clock list" gives ptBrasil-clock-list.png.
    language = language.substr(0, language.find('.'));
    std::string file = language + "-" + name + ".png";
    std::replace(file.begin(), file.end(), ' ', '-');
    window.grab().save(folder + "/" + QString::fromStdString(file));
  }

  test::ScriptedMessages messages;
  test::TestEnvironment env{test::FoldersOnly{}};
  std::function<std::vector<std::string>()> ports_;
};

TEST_P(CaptionFitTest, TheMainWindowsTabs) {
  SyncSettings(false);
  {
    TFrmCerto main(MainWindowActions{}, {});
    // Each page is checked on its own, because only the current page's widgets are visible, and
    // Misfits skips hidden ones.
    for (int page = 0; page < main.pgModos->count(); ++page) {
      main.pgModos->setCurrentIndex(page);
      const auto misfits = Check(main, "main-tab" + std::to_string(page));
      EXPECT_TRUE(misfits.empty()) << "tab " << page << Joined(misfits);
    }
  }
  ReleaseTranslationComponent();
}

TEST_P(CaptionFitTest, EveryOtherWindow) {
  SyncSettings(false);
  Settings.ArquivoIdioma = GetParam();
  SetTranslationComponent(&env.translator);
  // A layout that does not exist: the collection windows say why they wait.
  Settings.ArqPersonal = WorkDir + "missing.lsf";
  const std::pair<const char*, std::function<std::unique_ptr<QWidget>()>> windows[] = {
      {"parallel collection", [] { return std::make_unique<TFrmArquivo>(); }},
      {"USB",
       [] {
         auto usb = std::make_unique<TfrmUsb>();
         // The unique_ptr owns the window, so Qt must not delete it on close. The timer is stopped
         // so it does not fire during processEvents.
         usb->setAttribute(Qt::WA_DeleteOnClose, false);
         usb->Timer1->stop();
         return usb;
       }},
      {"clock list", [] { return std::make_unique<TfrmRels>(); }},
      {"add a clock", [] { return std::make_unique<TfrmAddRels>(); }},
      {"clock collection", [] { return std::make_unique<TfrmColeta>(); }},
      {"date and time", [] { return std::make_unique<TfrmDataHoraSerial>(); }},
      {"operation schedules", [] { return std::make_unique<TfrmHorarioOperacao>(); }},
      {"siren schedules", [] { return std::make_unique<TfrmHorarioSirene>(); }},
      {"layout editor", [] { return std::make_unique<TFConversor>(); }},
      {"conversion", [] { return std::make_unique<TfrmSelConversao>(); }},
  };
  for (const auto& [name, make] : windows) {
    std::unique_ptr<QWidget> window = make();
    // Applied to every window, for the same ownership reason.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto misfits = Check(*window, name);
    EXPECT_TRUE(misfits.empty()) << name << Joined(misfits);
    // Hides the window before the next one is shown. The unique_ptr then destroys it at the end of
    // the iteration.
    window->hide();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionFitTest, ::testing::Values("ptBrasil.rez", "espan.rez", "eng.rez"),
                         [](const auto& info) {
                           // Names the test instances ptBrasil, espan and eng, from the text
                           // before the dot.
                           std::string name = info.param;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace lumen
