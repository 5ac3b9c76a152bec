// The Qt side of the message service: the default button of each question,
// and question boxes and file dialogs in the user's language.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/core/messages.h"
#include "app/ui/mnemonics.h"
#include "app/ui/qtmessageservice.h"
#include "app/ui/qttranslations.h"

namespace lumen {
namespace {

// Runs `check` on the modal dialog of type T once it shows.
template <typename T>
void WhenShown(std::function<void(T&)> check) {
  // The dialog is opened by a call that blocks in its own event loop, so this timer polls inside
  // that loop every 10 ms. Check runs once a visible dialog of type T is the active modal widget.
  // The timer has no parent and is freed by deleteLater after it stops.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, check] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      check(*dialog);
    }
  });
  timer->start();
}

// Returns true only if the Brazilian Portuguese and the Spanish qtbase catalogs each exist in some
// folder from QtTranslationFolders; the two files may sit in different folders.
bool QtTranslationsInstalled() {
  for (const char* file : {"qtbase_pt_BR.qm", "qtbase_es.qm"}) {
    bool found = false;
    for (const QString& folder : QtTranslationFolders()) found = found || QFileInfo::exists(folder + "/" + file);
    if (!found) return false;
  }
  return true;
}

// Return answers with the default button: No for every question whose Yes
// destroys data.
TEST(QtMessageService, ReturnAnswersTheDefaultButton) {
  // The service is installed globally for ShowMessageBox and ShowNotice, and it is cleared at the
  // end so the global does not point at this local object once it is destroyed.
  QtMessageService service;
  SetMessageService(&service);
  const struct {
    const char* name;
    std::function<int()> ask;
    int answer;
  } cases[] = {
      {"a plain question", [] { return ShowMessageBox("q", kBoxQuestion); }, kResultYes},
      {"erase question", [] { return ShowMessageBox("q", kBoxQuestionNoFirst); }, kResultNo},
      {"warning erase question", [] { return ShowMessageBox("q", kBoxWarningQuestionNoFirst); }, kResultNo},
      {"erase notice", [] { return ShowNotice("q", kNoticeQuestionNoFirst); }, kResultNo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pressing Return picks the default button, so the returned answer shows which button is the
    // default: Yes for a plain question, No for the NoFirst kinds.
    WhenShown<QMessageBox>([](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); });
    EXPECT_EQ(c.ask(), c.answer);
  }
  SetMessageService(nullptr);
}

TEST(QtMessageService, QuestionsAndFileDialogsSpeakTheLanguage) {
  if (!QtTranslationsInstalled()) GTEST_SKIP() << "Qt's translations are not installed (qt6-translations-l10n)";
  QtMessageService service;
  SetMessageService(&service);
  const struct {
    const char* languageFile;
    const char* yes;
    const char* no;
    const char* lookIn;
  } cases[] = {
      {"ptBrasil.rez", "Sim", "Não", "Procurar em:"},
      {"espan.rez", "Sí", "No", "Ver en:"},
      {"eng.rez", "Yes", "No", "Look in:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.languageFile);
    // The program's language file name selects Qt's catalogs, and the install must succeed for all
    // three cases, English included.
    ASSERT_TRUE(InstallQtTranslations(c.languageFile));
    QStringList buttons;
    WhenShown<QMessageBox>([&](QMessageBox& box) {
      // PlainCaption drops the mnemonic marker, so a button shown as &Sim still matches Sim.
      for (QAbstractButton* b : box.buttons()) buttons << PlainCaption(b->text());
      // Clicking No closes the box, which lets ShowMessageBox return and the loop go on to the
      // file dialog.
      box.button(QMessageBox::No)->click();
    });
    ShowMessageBox("q", kBoxQuestionNoFirst);
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.yes))) << buttons.join(',').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.no))) << buttons.join(',').toStdString();

    QStringList labels;
    WhenShown<QFileDialog>([&](QFileDialog& dialog) {
      for (const QLabel* label : dialog.findChildren<QLabel*>()) labels << label->text();
      // Rejecting the dialog makes RunFileDialog return no value, which the check below expects.
      dialog.reject();
    });
    FileDialogRequest request;
    request.filter = "Text|*.txt";
    EXPECT_FALSE(Messages().RunFileDialog(request).has_value());
    EXPECT_TRUE(labels.contains(QString::fromUtf8(c.lookIn))) << labels.join(',').toStdString();
  }
  // Leaves English installed, so later tests see the same dialog texts as the last case.
  InstallQtTranslations("eng.rez");
  SetMessageService(nullptr);
}

}  // namespace
}  // namespace lumen
