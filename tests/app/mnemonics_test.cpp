// Alt+letter shortcuts chosen for translated captions.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <vector>

#include "app/ui/mnemonics.h"

namespace lumen {
namespace {

// Collects the buttons' current captions in layout order, so a whole case can be checked against
// its expected list in one comparison.
std::vector<QString> Texts(const std::vector<QPushButton*>& buttons) {
  std::vector<QString> out;
  for (const QPushButton* b : buttons) out.push_back(b->text());
  return out;
}

// Each case marks one window's buttons together, so every chosen letter is checked against the
// others in that window. For example, Coletar, Cancelar and Conversor take C first, then A and O,
// the next letters still free.
TEST(Mnemonics, LettersAreChosenInOrderAndUniqueWithinAWindow) {
  struct Case {
    const char* name;
    std::vector<QString> captions;
    int first;  // index of the button listed first, or -1
    // These are the captions expected after marking, with & before the chosen letter. A doubled &&
    // is a visible ampersand and not a marker, as the P&&D case shows.
    std::vector<QString> marked;
  } cases[] = {
      {"first letters, then the next free letter", {"Coletar", "Cancelar", "Conversor"}, -1,
       {"&Coletar", "C&ancelar", "C&onversor"}},
      {"a later word's first letter before other letters", {"Coletar", "Coletar Dados"}, -1,
       {"&Coletar", "Coletar &Dados"}},
      {"a designed marker is kept while free", {"Coletar &Dados", "Cancelar"}, -1, {"Coletar &Dados", "&Cancelar"}},
      {"the main command chooses first", {"Cancelar", "Coletar"}, 1, {"C&ancelar", "&Coletar"}},
      {"accented letters and signs are passed over", {"Ótimo", "(USB) Limpar", "..."}, -1,
       {"Ó&timo", "(&USB) Limpar", "..."}},
      {"an ampersand of the text stays visible", {"P&&D", "P"}, -1, {"&P&&D", "P"}},
      {"no free letter: no marker", {"AB", "BA", "A"}, -1, {"&AB", "&BA", "A"}},
      {"case does not make two letters", {"abc", "Abc"}, -1, {"&abc", "A&bc"}},
      {"a letter whose underline shows before one with a tail", {"Arquivo", "Ajuste automático"}, -1,
       {"&Arquivo", "Aj&uste automático"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case keeps the letters taken in one case out of the next.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::vector<QPushButton*> buttons;
    for (const QString& caption : c.captions) {
      buttons.push_back(new QPushButton(caption, &window));
      layout->addWidget(buttons.back());
    }
    // Buttons passed in the list choose before the others, whatever the layout order. So Coletar
    // takes C even though Cancelar comes first, and Cancelar is left with A.
    if (c.first >= 0) AssignMnemonics(&window, {buttons[c.first]});
    else AssignMnemonics(&window);
    EXPECT_EQ(Texts(buttons), c.marked);
    // Stripping the markers must give back the caption as it was given, so marking only adds or
    // moves an & and never changes the visible words.
    for (std::size_t i = 0; i < buttons.size(); ++i)
      EXPECT_EQ(PlainCaption(buttons[i]->text()), PlainCaption(c.captions[i]));
  }
}

// One window holds a menu bar, a loose button and a tab widget with two pages, and all of it is
// marked in a single call.
TEST(Mnemonics, TabPagesShareOnlyTheWindowsLettersAndMenusKeepTheirOwn) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* bar = new QMenuBar(&window);
  QMenu* file = bar->addMenu(QStringLiteral("Arquivo"));
  QAction* open = file->addAction(QStringLiteral("Abrir"));
  QAction* save = file->addAction(QStringLiteral("Salvar"));
  file->addSeparator();
  QAction* saveAs = file->addAction(QStringLiteral("Salvar como"));
  auto* cancel = new QPushButton(QStringLiteral("Cancelar"), &window);
  auto* tabs = new QTabWidget(&window);
  // The pages are made without a parent; addTab reparents them into the tab widget.
  auto* one = new QWidget;
  auto* two = new QWidget;
  auto* collectOne = new QPushButton(QStringLiteral("Coletar"), one);
  auto* eraseOne = new QPushButton(QStringLiteral("Apagar"), one);
  auto* collectTwo = new QPushButton(QStringLiteral("Coletar"), two);
  tabs->addTab(one, QStringLiteral("1"));
  tabs->addTab(two, QStringLiteral("2"));
  layout->addWidget(cancel);
  layout->addWidget(tabs);

  // The window-level captions take their first letters. Each page avoids those letters but not the
  // other page's letters, so both Coletar buttons skip C and take O.
  AssignMnemonics(&window);
  EXPECT_EQ(file->title(), "&Arquivo");
  EXPECT_EQ(cancel->text(), "&Cancelar");
  // Both pages avoid the window's letters; each page's buttons differ.
  EXPECT_EQ(collectOne->text(), "C&oletar");
  EXPECT_EQ(collectTwo->text(), "C&oletar");
  EXPECT_EQ(eraseOne->text(), "Apaga&r");  // "p" and "g" hide an underline in their tails
  // A menu's items: unique within the menu, whatever the window uses.
  EXPECT_EQ(open->text(), "&Abrir");
  EXPECT_EQ(save->text(), "&Salvar");
  // Salvar already holds S within this menu, so the second item takes the first letter of its
  // later word. The separator does not split the menu into separate groups.
  EXPECT_EQ(saveAs->text(), "Salvar &como");
}

// A language switch sets plain texts again: they are marked anew, and a
// window marked twice without a change stays as it was.
TEST(Mnemonics, CaptionsSetAgainAreMarkedAgain) {
  // Marking twice with no change of text must leave the single marker where it is, without adding
  // a second one or moving it.
  QWidget window;
  auto* collect = new QPushButton(QStringLiteral("Coletar"), &window);
  auto* cancel = new QPushButton(QStringLiteral("Cancelar"), &window);
  AssignMnemonics(&window, {collect});
  AssignMnemonics(&window, {collect});
  EXPECT_EQ(collect->text(), "&Coletar");
  EXPECT_EQ(cancel->text(), "C&ancelar");
  // The marked letter comes back in upper case: the a marked in C&ancelar is reported as A.
  EXPECT_EQ(MnemonicLetter(cancel->text()), QChar('A'));

  // New plain texts, as a language switch would set them, carry no markers, so the next call
  // chooses from the new words.
  collect->setText(QStringLiteral("Collect"));
  cancel->setText(QStringLiteral("Abbrechen"));
  AssignMnemonics(&window, {collect});
  EXPECT_EQ(collect->text(), "&Collect");
  EXPECT_EQ(cancel->text(), "&Abbrechen");
  // The chosen letter also becomes the button's shortcut, here Alt+C.
  EXPECT_EQ(collect->shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
}

}  // namespace
}  // namespace lumen
