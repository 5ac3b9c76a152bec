#include "mnemonics.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVariant>
#include <map>
#include <vector>

namespace lumen {
namespace {

// What a control's text was before it was marked, and the marked text: a
// text that is still the marked one is marked again from its plain form.
constexpr const char* kPlainProperty = "lumenPlainCaption";
constexpr const char* kMarkedProperty = "lumenMarkedCaption";

// The position of the single "&" marker in a text, or -1.
int MarkerPosition(const QString& text) {
  for (int i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return i;
  }
  return -1;
}

bool Usable(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// One caption to mark: where its text lives and how to set it.
struct Caption {
  QObject* owner;
  QString plain;
  int preferred = -1;  // position in `plain` of the letter it was marked with
};

QString CurrentText(QObject* owner) {
  if (auto* button = qobject_cast<QAbstractButton*>(owner)) return button->text();
  if (auto* action = qobject_cast<QAction*>(owner)) return action->text();
  return {};
}

void SetText(QObject* owner, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(owner)) button->setText(text);
  else if (auto* action = qobject_cast<QAction*>(owner)) action->setText(text);
}

Caption Read(QObject* owner) {
  const QString text = CurrentText(owner);
  Caption caption{owner, {}, -1};
  if (owner->property(kMarkedProperty).toString() == text && !text.isEmpty()) {
    caption.plain = owner->property(kPlainProperty).toString();
    return caption;
  }
  // A text set since: a built-in caption may carry its designed marker.
  const int marker = MarkerPosition(text);
  caption.plain = PlainCaption(text);
  if (marker >= 0) caption.preferred = PlainCaption(text.left(marker)).size();
  return caption;
}

// An underline under these letters runs into their tails and goes unseen.
bool HasDescender(QChar c) { return QStringLiteral("gjpqy").contains(c); }

// Candidate positions: the designed letter, the first letter, the first
// letters of later words, then every other letter (those whose underline
// shows first).
std::vector<int> Candidates(const Caption& caption) {
  std::vector<int> order;
  const QString& t = caption.plain;
  if (caption.preferred >= 0 && caption.preferred < t.size()) order.push_back(caption.preferred);
  for (int i = 0; i < t.size(); ++i)
    if (Usable(t[i]) && (i == 0 || !t[i - 1].isLetterOrNumber())) order.push_back(i);
  for (int i = 0; i < t.size(); ++i)
    if (!HasDescender(t[i])) order.push_back(i);
  for (int i = 0; i < t.size(); ++i)
    if (HasDescender(t[i])) order.push_back(i);
  return order;
}

QString Escaped(const QString& plain) {
  QString out = plain;
  out.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return out;
}

void Mark(Caption& caption, QSet<QChar>& used) {
  int chosen = -1;
  for (int i : Candidates(caption)) {
    const QChar c = caption.plain[i];
    if (!Usable(c) || used.contains(c.toUpper())) continue;
    chosen = i;
    break;
  }
  QString text;
  if (chosen < 0) {
    text = Escaped(caption.plain);
  } else {
    used.insert(caption.plain[chosen].toUpper());
    text = Escaped(caption.plain.left(chosen)) + QLatin1Char('&') + Escaped(caption.plain.mid(chosen));
  }
  caption.owner->setProperty(kPlainProperty, caption.plain);
  caption.owner->setProperty(kMarkedProperty, text);
  if (CurrentText(caption.owner) != text) SetText(caption.owner, text);
}

// The tab page a widget sits on inside `window`, or nullptr.
QWidget* TabPageOf(QWidget* widget, QWidget* window) {
  for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
    QWidget* stack = w->parentWidget();
    if (stack && qobject_cast<QStackedWidget*>(stack) && qobject_cast<QTabWidget*>(stack->parentWidget())) return w;
  }
  return nullptr;
}

bool HasText(QObject* owner) { return !PlainCaption(CurrentText(owner)).trimmed().isEmpty(); }

// Captions in order: those listed first, then the rest as found.
void Order(std::vector<Caption>& captions, std::initializer_list<const QObject*> first) {
  std::vector<Caption> ordered;
  for (const QObject* f : first)
    for (const Caption& c : captions)
      if (c.owner == f) ordered.push_back(c);
  for (const Caption& c : captions) {
    bool listed = false;
    for (const QObject* f : first) listed = listed || c.owner == f;
    if (!listed) ordered.push_back(c);
  }
  captions.swap(ordered);
}

}  // namespace

QString PlainCaption(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

QChar MnemonicLetter(const QString& text) {
  const int marker = MarkerPosition(text);
  return marker < 0 ? QChar() : text[marker + 1].toUpper();
}

void AssignMnemonics(QWidget* window, std::initializer_list<const QObject*> first) {
  if (!window) return;
  std::vector<Caption> windowLevel;
  std::map<QWidget*, std::vector<Caption>> pages;
  std::vector<QMenu*> menus;

  for (QMenuBar* bar : window->findChildren<QMenuBar*>()) {
    if (bar->window() != window) continue;
    for (QAction* action : bar->actions())
      if (!action->isSeparator() && HasText(action)) windowLevel.push_back(Read(action));
  }
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->window() != window || !HasText(button)) continue;
    if (QWidget* page = TabPageOf(button, window)) pages[page].push_back(Read(button));
    else windowLevel.push_back(Read(button));
  }
  for (QMenu* menu : window->findChildren<QMenu*>()) menus.push_back(menu);

  Order(windowLevel, first);
  QSet<QChar> used;
  for (Caption& c : windowLevel) Mark(c, used);
  for (auto& [page, captions] : pages) {
    Order(captions, first);
    QSet<QChar> pageUsed = used;
    for (Caption& c : captions) Mark(c, pageUsed);
  }
  for (QMenu* menu : menus) {
    std::vector<Caption> items;
    for (QAction* action : menu->actions())
      if (!action->isSeparator() && HasText(action)) items.push_back(Read(action));
    Order(items, first);
    QSet<QChar> menuUsed;
    for (Caption& c : items) Mark(c, menuUsed);
  }
}

}  // namespace lumen
