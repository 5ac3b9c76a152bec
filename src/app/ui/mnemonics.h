#pragma once
// Alt+letter shortcuts for translated captions. The language files hold the
// texts without "&" markers, so each window, once its captions are set, lets
// AssignMnemonics choose a letter for every button and menu item and mark it
// in the text: the text reads the same, with the letter underlined.
#include <QString>
#include <initializer_list>

class QObject;
class QWidget;

namespace lumen {

// The text as the user reads it: the marker taken out, "&&" back to "&".
QString PlainCaption(const QString& text);

// The letter a text is marked with ('\0' when none), in upper case.
QChar MnemonicLetter(const QString& text);

// Gives every button with a caption (push, tool, check and radio buttons),
// every menu of the menu bar and every menu item of `window` an Alt+letter
// shortcut, unique among what can be pressed at one time: the window's own
// buttons and menu titles together with the buttons of one tab page, and the
// items of one menu. Letters are A-Z and 0-9 of the caption; a control keeps
// the letter it was given a marker for when it is free, else takes its first
// letter, the first letter of a later word, or any other letter (one whose
// underline is not lost in a descender first), in that order.
// A control whose caption offers no free letter goes without. Controls listed
// in `first` choose before the others, so the main command of a window gets
// its natural letter. Call it again after the captions change.
void AssignMnemonics(QWidget* window, std::initializer_list<const QObject*> first = {});

}  // namespace lumen
