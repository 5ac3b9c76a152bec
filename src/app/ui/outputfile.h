#pragma once
// What the collection windows share about their two files: why collecting
// is not possible yet, and showing the output file to the user.
#include <QString>
#include <functional>
#include <string>
#include <tuple>

class QGroupBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace lumen {

// One of the two file groups: the group, the name's edit, which takes the
// room, and its "..." button, whose property "tag" says which file it chooses.
std::tuple<QGroupBox*, QLineEdit*, QToolButton*> NewFileRow(const QString& title, int tag, QWidget* parent);

// The red line under the files that says why "Coletar" waits. Its room stays
// when it is hidden, so the buttons never move.
QLabel* NewReasonLabel(QWidget* parent);

// Why "Coletar" waits, in the language in use: no output file named (an
// empty name), or a layout file that does not exist. Empty when collecting
// can start.
QString CollectBlockedReason(const QString& outputName, const std::string& layoutName);

// Opens a file with the program the system associates with its type; false
// when the system could not (no such program, no desktop to ask).
bool OpenWithSystem(const QString& fileName);

// "Visualizar": opens the output file through `open` and tells the user when
// the file does not exist or could not be opened. True when it opened.
bool ViewOutputFile(const std::string& fileName, const std::function<bool(const QString&)>& open);

}  // namespace lumen
